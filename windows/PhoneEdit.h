#pragma once
// The phone field: an optional three-digit area code in brackets and nine required digits.

#include <QLineEdit>
#include <QString>
#include <stdexcept>

// The refusal of an incomplete phone number; the shell shows it in the error box.
class TInvalidInputError : public std::runtime_error {
  public:
    TInvalidInputError();
};

class TPhoneEdit : public QLineEdit {
    Q_OBJECT

  public:
    explicit TPhoneEdit(QWidget* parent = nullptr);

    // The stored form, always 14 characters: "(", the three area positions, ")", the nine
    // number positions. Blanks read as spaces, and the area digits typed are right-aligned
    // behind leading blanks (area "21" reads "( 21)"). The empty field is "(   )         ".
    QString Text() const;

    // Shows a stored text. A text of that shape (digits or blanks in the area and number
    // positions) is shown as it is, except that the number's blanks come after its digits.
    // Any other text is read for its digits: the last nine become the number and up to three
    // before them the area code; fewer than nine digits fill the number from its start.
    // Leaves the field unchanged as far as Escape and validation are concerned.
    void SetText(const QString& text);

    // Index of the first blank among the nine required positions, or -1 when all are digits.
    int FirstBlankRequired() const;

    // Refuses a changed text whose number is incomplete, as leaving the field does (the focus
    // comes back to the field and TInvalidInputError is raised); nothing otherwise.
    void RefuseIncomplete();

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Beeps, takes the focus back with the cursor on the first blank number position, and
    // throws TInvalidInputError.
    [[noreturn]] void Refuse();

    QString entryText_;        // Text() when the user last moved into the field
    bool refocusing_ = false;  // the focus comes back because of a refusal
};
