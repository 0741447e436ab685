#pragma once
// The client list's name box: an edit box with a drop-down list of the clients' names in file
// order, which completes a name while the user types its start.

#include <QAbstractListModel>
#include <QComboBox>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ListLoad.h"

// The names, kept packed as their Windows-1252 bytes and decoded only for display. Item i is
// the name of record i; an erased record's item is empty, cannot be selected, and has the hint
// "Cliente apagado". Changes are only collected; Publish tells the views of them, except a
// changed name (Change), which they are told of at once.
class TNameListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    explicit TNameListModel(QObject* parent = nullptr);

    void Clear();
    void Add(std::string_view name);
    // Every name at once, in place of the names held.
    void Take(TPackedNames&& names);
    // Item i is now name, of an erased record or not.
    void Change(int i, std::string_view name, bool erased);
    // names go after the names held; the views are told of the new items alone.
    void Append(TPackedNames&& names);
    bool IsErased(int i) const { return names_.IsErased(i); }

    // Resets the model once when anything changed since the last Publish. Returns whether it
    // did.
    bool Publish();

    int Count() const { return names_.Count(); }
    // The items whose names differ in names (TPackedNames::Differences).
    std::vector<int> Differences(const TPackedNames& names) const {
        return names_.Differences(names);
    }
    std::string_view NameBytes(int i) const { return names_.Name(i); }

    // The search key of text: its Windows-1252 bytes case-folded, or nothing when text holds a
    // character the code page cannot hold (no name can start with it then).
    static std::optional<std::string> FoldedKey(const QString& text);
    // The byte every Windows-1252 byte folds to, so that two texts are equal ignoring case
    // exactly when their folded bytes are equal.
    static const std::array<unsigned char, 256>& FoldTable();

    // The first item at or after from whose name starts with foldedKey (from FoldedKey),
    // ignoring case; -1 when none does. An erased record's item is never found.
    int FindPrefix(std::string_view foldedKey, int from = 0) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    bool Valid(const QModelIndex& index) const;

    TPackedNames names_;
    int shownRows_ = 0;
    bool dirty_ = false;
};

// An editable combo box over a TNameListModel that keeps the selected item itself: Qt's own
// current index follows it where it can, but an editable QComboBox cannot hold "no item" without
// clearing its text, so SelectedIndex is the one to ask.
//
// Typing a character looks up the text before the selected part (the whole text when nothing
// is selected) followed by the character as a name prefix, ignoring case. The first such name
// in file order becomes the selected item and the box shows the search text as typed followed
// by the rest of the name, which is selected so that typing on replaces it. Without a match the
// character is typed normally and no item is selected. Backspace, and every other edit, leaves
// no item selected. Choosing a name from the list selects it.
class TNameComboBox : public QComboBox {
    Q_OBJECT

  public:
    explicit TNameComboBox(QWidget* parent = nullptr);

    TNameListModel& Names() { return *names_; }

    // Changes to the list are collected; Publish shows them in the drop-down in one step,
    // keeping the edit box's text and the selected item.
    void Publish();
    // Empties the list and the edit text.
    void ClearNames();
    void AddName(std::string_view name);
    void TakeNames(TPackedNames&& names);
    // Item i is now name, of an erased record or not; an erased item that was selected is no
    // longer.
    void ChangeName(int i, std::string_view name, bool erased);
    // names go after the names held, shown at once; the edit box's text, the selected item and
    // the look-up's place stay as they are.
    void AppendNames(TPackedNames&& names);

    // Called before the box acts on the user's input (keys, the drop-down, the mouse wheel),
    // so that names still being read can be waited for.
    std::function<void()> beforeUse;

    // The selected item, -1 when none is.
    int SelectedIndex() const { return selected_; }

    // The type-ahead look-up: the first item whose name starts with text, ignoring case.
    // Resumes from the previous match when text extends the previous search text.
    int FindName(const QString& text);

    void showPopup() override;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Characters an input method commits (dead keys, composed letters) are typed like keys.
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    // The edit box as the user left it, put back after the list changed under it.
    struct TEditState {
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };
    TEditState SaveEdit() const;
    void RestoreEdit(const TEditState& state);

    void Type(QChar c);
    void Backspace();
    // Shows text with no item selected and the cursor at cursor.
    void ShowUnselected(const QString& text, int cursor);
    void Select(int index, const QString& search);

    TNameListModel* names_;
    int selected_ = -1;

    // The previous look-up, for resuming.
    std::optional<std::string> lastKey_;
    int lastMatch_ = -1;
};
