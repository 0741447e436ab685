#include "PhoneEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

#include "Messages.h"

namespace {

// The field's positions: "(" 1-3 ")" 5-13.
constexpr int AreaFirst = 1;
constexpr int AreaLength = 3;
constexpr int NumberFirst = AreaFirst + AreaLength + 1;
constexpr int NumberLength = 9;
constexpr int PhoneLength = NumberFirst + NumberLength;

// Qt's 0 is an optional digit and 9 a required one; "_" marks a position not yet typed.
constexpr char16_t Blank = u'_';
const QString PhoneMask = QStringLiteral("(000)999999999;_");

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

QString AsciiDigits(QStringView text) {
    QString digits;
    for (QChar c : text) {
        if (IsAsciiDigit(c)) {
            digits += c;
        }
    }
    return digits;
}

// The stored shape: "(", three digits or spaces, ")", nine digits or spaces.
bool HasPhoneShape(const QString& text) {
    if (text.size() != PhoneLength || text[0] != u'(' || text[NumberFirst - 1] != u')') {
        return false;
    }
    for (int i = AreaFirst; i < PhoneLength; ++i) {
        if (i != NumberFirst - 1 && text[i] != u' ' && !IsAsciiDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// Qt's mask takes any Unicode digit for a digit position; the data file holds the ASCII ones
// only, so an edit that brings in any other digit is refused as a whole.
class TAsciiDigitsValidator : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*pos*/) const override {
        for (QChar c : input) {
            if (c.isDigit() && !IsAsciiDigit(c)) {
                return Invalid;
            }
        }
        return Acceptable;
    }
};

}  // namespace

TInvalidInputError::TInvalidInputError() : std::runtime_error(std::string(InvalidInputMessage)) {}

TPhoneEdit::TPhoneEdit(QWidget* parent) : QLineEdit(parent) {
    setInputMask(PhoneMask);
    setValidator(new TAsciiDigitsValidator(this));
    entryText_ = Text();
}

QString TPhoneEdit::Text() const {
    const QString shown = displayText();
    const QString area = AsciiDigits(QStringView(shown).mid(AreaFirst, AreaLength));
    QString text = u'(' + area.rightJustified(AreaLength, u' ') + u')';
    for (int i = NumberFirst; i < PhoneLength; ++i) {
        text += i < shown.size() && IsAsciiDigit(shown[i]) ? shown[i] : QChar(u' ');
    }
    return text;
}

void TPhoneEdit::SetText(const QString& text) {
    QString area;
    QString number;
    if (HasPhoneShape(text)) {
        area = AsciiDigits(QStringView(text).mid(AreaFirst, AreaLength));
        number = AsciiDigits(QStringView(text).mid(NumberFirst, NumberLength));
    } else {
        const QString digits = AsciiDigits(text);
        if (digits.size() >= NumberLength) {
            number = digits.right(NumberLength);
            area = digits.chopped(NumberLength).right(AreaLength);
        } else {
            number = digits;
        }
    }
    // The mask accepts a blank only in an optional position, so the area is given with its
    // blanks and the number with its digits only; the mask fills the rest with blanks.
    setText(u'(' + area.rightJustified(AreaLength, Blank) + u')' + number);
    entryText_ = Text();
}

int TPhoneEdit::FirstBlankRequired() const {
    const QString shown = displayText();
    for (int i = NumberFirst; i < PhoneLength; ++i) {
        if (i >= shown.size() || !IsAsciiDigit(shown[i])) {
            return i;
        }
    }
    return -1;
}

void TPhoneEdit::RefuseIncomplete() {
    if (isModified() && FirstBlankRequired() >= 0) {
        Refuse();
    }
}

void TPhoneEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Coming back from another window, a menu or a refusal is no new visit: Escape still
    // restores what the field held when the user moved into it.
    const Qt::FocusReason reason = event->reason();
    if (!refocusing_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
        reason != Qt::MenuBarFocusReason) {
        entryText_ = Text();
        setModified(false);
    }
}

void TPhoneEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Losing the focus to another window (the error box among them) or to a menu is not
    // leaving the field.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::MenuBarFocusReason || !isModified()) {
        return;
    }
    RefuseIncomplete();
    // Shown as it is stored: the area's digits behind its blanks.
    SetText(Text());
}

void TPhoneEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            if (isModified()) {
                SetText(entryText_);
                event->accept();
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            RefuseIncomplete();
            break;
        default:
            break;
    }
    QLineEdit::keyPressEvent(event);
}

void TPhoneEdit::Refuse() {
    QApplication::beep();
    const int blank = FirstBlankRequired();
    if (!hasFocus()) {
        // Taken back while the focus is still moving away; the return is no new visit.
        refocusing_ = true;
        setFocus(Qt::OtherFocusReason);
        refocusing_ = false;
    }
    deselect();
    setCursorPosition(blank);
    throw TInvalidInputError();
}
