#pragma once
// What the registration commands need from the registration window. TForm1 provides it on its
// widgets; tests hand in a fake.

#include <optional>
#include <string>

// The window's eight input fields, in the order of the record fields they fill.
enum class TMainField : int { EditCod, Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7 };

class MainWindowView {
  public:
    virtual ~MainWindowView() = default;

    // Field texts are Windows-1252 bytes. Edit2's text is the phone mask's 14-character text,
    // and setting it formats the given text into the mask.
    virtual std::string FieldText(TMainField field) const = 0;
    virtual void SetFieldText(TMainField field, const std::string& text) = 0;

    virtual void MakeNumberReadOnly() = 0;
    virtual void FocusName() = 0;

    // The open-file dialog: the chosen path as the file system's bytes, or nothing on cancel.
    virtual std::optional<std::string> RunOpenDialog() = 0;

    // Shows the client list window modally and returns when it closes.
    virtual void ShowListWindow() = 0;

    // Closes the registration window, which ends the program.
    virtual void CloseWindow() = 0;

    // The information dialog; text in Windows-1252.
    virtual void ShowInfoMessage(const std::string& text) = 0;
};
