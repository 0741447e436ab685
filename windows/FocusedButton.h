#pragma once
// Enter presses the focused button. Qt's push buttons answer Enter only as default buttons,
// and these windows have none; on the desktop the program comes from, Enter presses the
// button that has the focus.

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

// Presses window's focused button when event is a plain Enter; says whether it did.
inline bool PressFocusedButton(const QWidget& window, const QKeyEvent& event) {
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    if (!enter || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    auto* button = qobject_cast<QPushButton*>(window.focusWidget());
    if (button == nullptr) {
        return false;
    }
    button->click();
    return true;
}
