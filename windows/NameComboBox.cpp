#include "NameComboBox.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>
#include <algorithm>
#include <limits>

#include "AnsiText.h"
#include "Messages.h"

namespace {

// Height of a drop-down item in pixels.
constexpr int ItemHeight = 13;

// Every item of the drop-down is one line of the same height, so the list measures one item
// instead of all of them.
class TItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight};
    }
};

bool IsTyped(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    const QString text = event.text();
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (!c.isPrint()) {
            return false;
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TNameListModel

TNameListModel::TNameListModel(QObject* parent) : QAbstractListModel(parent) {}

void TNameListModel::Clear() {
    names_.Clear();
    dirty_ = true;
}

void TNameListModel::Add(std::string_view name) {
    names_.Add(name);
    dirty_ = true;
}

void TNameListModel::Take(TPackedNames&& names) {
    names_ = std::move(names);
    dirty_ = true;
}

void TNameListModel::Change(int i, std::string_view name, bool erased) {
    names_.Change(i, name, erased);
    if (i >= 0 && i < shownRows_) {
        const QModelIndex changed = index(i, 0);
        emit dataChanged(changed, changed);
    }
}

void TNameListModel::Append(TPackedNames&& names) {
    if (names.Count() == 0) {
        return;
    }
    if (dirty_) {
        names_.Append(std::move(names));  // shown with the rest at the next Publish
        return;
    }
    // A list counts its items in int: names past that are not added.
    const int added = std::min(names.Count(), std::numeric_limits<int>::max() - Count());
    if (added == 0) {
        return;
    }
    beginInsertRows(QModelIndex(), shownRows_, shownRows_ + added - 1);
    names_.Append(std::move(names));
    shownRows_ = Count();
    endInsertRows();
}

bool TNameListModel::Publish() {
    if (!dirty_) {
        return false;
    }
    dirty_ = false;
    beginResetModel();
    shownRows_ = Count();
    endResetModel();
    return true;
}

const std::array<unsigned char, 256>& TNameListModel::FoldTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> fold{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const std::optional<std::string> folded =
                ToAnsi(FromAnsi(std::string_view(&byte, 1)).toCaseFolded());
            // A character whose folded form the code page lacks (the micro sign) shares it
            // with no other character of the code page, so it stands for itself.
            fold[static_cast<std::size_t>(b)] = folded && folded->size() == 1
                                                    ? static_cast<unsigned char>((*folded)[0])
                                                    : static_cast<unsigned char>(b);
        }
        return fold;
    }();
    return table;
}

std::optional<std::string> TNameListModel::FoldedKey(const QString& text) {
    std::optional<std::string> key = ToAnsi(text);
    if (key) {
        const auto& fold = FoldTable();
        for (char& c : *key) {
            c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
        }
    }
    return key;
}

int TNameListModel::FindPrefix(std::string_view foldedKey, int from) const {
    const std::size_t n = foldedKey.size();
    if (n == 0) {
        // Every name starts with nothing; an erased record has none.
        for (int i = std::max(from, 0); i < Count(); ++i) {
            if (!names_.IsErased(i)) {
                return i;
            }
        }
        return -1;
    }
    // Copies the scan keeps in registers: the name bytes it reads could otherwise stand for
    // any of them.
    const unsigned char* const fold = FoldTable().data();
    const auto* const key = reinterpret_cast<const unsigned char*>(foldedKey.data());
    const unsigned char first = key[0];
    return names_.FindFrom(from,
                           [fold, key, n, first](const unsigned char* name, std::size_t length) {
                               if (length < n || fold[name[0]] != first) {
                                   return false;
                               }
                               std::size_t k = 1;
                               while (k < n && fold[name[k]] == key[k]) {
                                   ++k;
                               }
                               return k == n;
                           });
}

bool TNameListModel::Valid(const QModelIndex& index) const {
    // Names cleared but not yet published read as empty.
    return index.isValid() && index.model() == this && index.row() < shownRows_ &&
           index.column() == 0;
}

int TNameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

QVariant TNameListModel::data(const QModelIndex& index, int role) const {
    if (!Valid(index)) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return FromAnsi(NameBytes(index.row()));
    }
    if ((role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) &&
        names_.IsErased(index.row())) {
        return FromAnsi(ErasedClientHint);
    }
    return {};
}

Qt::ItemFlags TNameListModel::flags(const QModelIndex& index) const {
    if (!Valid(index)) {
        return Qt::NoItemFlags;
    }
    // Neither the drop-down, the arrow keys nor the wheel stop on an erased client.
    if (names_.IsErased(index.row())) {
        return Qt::ItemNeverHasChildren;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------------------------------------
// TNameComboBox

TNameComboBox::TNameComboBox(QWidget* parent)
    : QComboBox(parent), names_(new TNameListModel(this)) {
    setEditable(true);
    setModel(names_);
    // The look-up is ours: Qt's completer scans an unsorted list through data() and does not
    // keep "first in file order" at a million names.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    // The default policy measures every item's text on the first showing.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setItemDelegate(new TItemDelegate(this));
    if (auto* list = qobject_cast<QListView*>(view())) {
        list->setUniformItemSizes(true);
    }

    QLineEdit* edit = lineEdit();
    // When editing finishes (focus leaves, Enter), QComboBox looks the text up as a whole name
    // and makes it the current item, which rewrites the typed text with the name's spelling.
    // The selected item is ours, and the text stays as typed.
    disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
    disconnect(edit, &QLineEdit::returnPressed, this, nullptr);
    connect(edit, &QLineEdit::textEdited, this, [this] { selected_ = -1; });
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!names_->IsErased(index)) {
            selected_ = index;
        }
    });
}

TNameComboBox::TEditState TNameComboBox::SaveEdit() const {
    const QLineEdit* edit = lineEdit();
    return {edit->text(), edit->cursorPosition(), edit->selectionStart(),
            static_cast<int>(edit->selectedText().size())};
}

void TNameComboBox::RestoreEdit(const TEditState& state) {
    // A reset, or names coming into an empty list, makes QComboBox pick the first item and show
    // it; the box keeps its own text and selected item instead.
    const int current = selected_ < names_->Count() ? selected_ : -1;
    if (currentIndex() != current) {
        QComboBox::setCurrentIndex(current);
    }
    QLineEdit* edit = lineEdit();
    if (edit->text() != state.text) {
        edit->setText(state.text);
    }
    if (state.selectionStart >= 0) {
        edit->setSelection(state.selectionStart, state.selectionLength);
    } else {
        edit->setCursorPosition(state.cursor);
    }
}

void TNameComboBox::Publish() {
    const TEditState edit = SaveEdit();
    if (!names_->Publish()) {
        return;
    }
    lastKey_.reset();
    RestoreEdit(edit);
}

void TNameComboBox::AppendNames(TPackedNames&& names) {
    if (names.Count() == 0) {
        return;
    }
    const TEditState edit = SaveEdit();
    names_->Append(std::move(names));
    // The first match of the text typed is still the first: the new names come after it. A
    // text that matched nothing may match a new name.
    if (lastMatch_ < 0) {
        lastKey_.reset();
    }
    RestoreEdit(edit);
}

void TNameComboBox::ClearNames() {
    names_->Clear();
    selected_ = -1;
    lastKey_.reset();
    lineEdit()->clear();
}

void TNameComboBox::AddName(std::string_view name) {
    names_->Add(name);
}

void TNameComboBox::TakeNames(TPackedNames&& names) {
    names_->Take(std::move(names));
}

void TNameComboBox::ChangeName(int i, std::string_view name, bool erased) {
    names_->Change(i, name, erased);
    lastKey_.reset();
    if (erased && selected_ == i) {
        QLineEdit* edit = lineEdit();
        ShowUnselected(edit->text(), edit->cursorPosition());
    }
}

void TNameComboBox::showPopup() {
    if (beforeUse) {
        beforeUse();
    }
    QComboBox::showPopup();
}

bool TNameComboBox::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
            if (beforeUse) {
                beforeUse();
            }
            break;
        default:
            break;
    }
    return QComboBox::event(event);
}

int TNameComboBox::FindName(const QString& text) {
    std::optional<std::string> key = TNameListModel::FoldedKey(text);
    if (!key) {
        lastKey_.reset();
        return -1;
    }
    int from = 0;
    if (lastKey_ && key->starts_with(*lastKey_)) {
        // Every name that starts with the new text starts with the previous one, and none
        // before the previous match does.
        if (lastMatch_ < 0) {
            lastKey_ = std::move(key);
            return -1;
        }
        from = lastMatch_;
    }
    lastMatch_ = names_->FindPrefix(*key, from);
    lastKey_ = std::move(key);
    return lastMatch_;
}

void TNameComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        Backspace();
        event->accept();
        return;
    }
    if (IsTyped(*event)) {
        for (const QChar c : event->text()) {
            Type(c);
        }
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TNameComboBox::inputMethodEvent(QInputMethodEvent* event) {
    // A plain commit (no text being composed, nothing to replace) is what a key would type;
    // anything else is the input method at work in the edit box.
    if (event->preeditString().isEmpty() && event->replacementLength() == 0 &&
        !event->commitString().isEmpty()) {
        QInputMethodEvent endComposing;  // the edit box drops what it showed while composing
        QComboBox::inputMethodEvent(&endComposing);
        for (const QChar c : event->commitString()) {
            Type(c);
        }
        event->accept();
        return;
    }
    QComboBox::inputMethodEvent(event);
}

void TNameComboBox::Type(QChar c) {
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const bool selection = edit->hasSelectedText();
    const int from = selection ? edit->selectionStart() : edit->cursorPosition();
    const int to = selection ? from + static_cast<int>(edit->selectedText().size()) : from;

    const QString search = (selection ? text.left(from) : text) + c;
    const int found = FindName(search);
    if (found >= 0) {
        Select(found, search);
        return;
    }
    const QString typed = text.left(from) + c + text.mid(to);
    if (typed.size() > edit->maxLength()) {
        return;
    }
    ShowUnselected(typed, from + 1);
}

void TNameComboBox::Backspace() {
    QLineEdit* edit = lineEdit();
    QString text = edit->text();
    int cursor = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        cursor = edit->selectionStart();
        text.remove(cursor, edit->selectedText().size());
    } else if (cursor > 0) {
        const int n = cursor > 1 && text.at(cursor - 1).isLowSurrogate() &&
                              text.at(cursor - 2).isHighSurrogate()
                          ? 2
                          : 1;
        cursor -= n;
        text.remove(cursor, n);
    }
    ShowUnselected(text, cursor);
}

void TNameComboBox::ShowUnselected(const QString& text, int cursor) {
    selected_ = -1;
    if (currentIndex() != -1) {
        QComboBox::setCurrentIndex(-1);  // clears the text
    }
    QLineEdit* edit = lineEdit();
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

void TNameComboBox::Select(int index, const QString& search) {
    selected_ = index;
    QComboBox::setCurrentIndex(index);  // shows the name as it is spelt
    const QString name = itemText(index);
    QLineEdit* edit = lineEdit();
    edit->setText(search + name.mid(search.size()));
    if (name.size() > search.size()) {
        edit->setSelection(static_cast<int>(search.size()),
                           static_cast<int>(name.size() - search.size()));
    } else {
        edit->setCursorPosition(static_cast<int>(search.size()));
    }
}
