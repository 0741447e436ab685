#include "Shell.h"

#include <QThread>
#include <exception>
#include <optional>

#include "MessageBoxes.h"

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    installEventFilter(this);
}

void TApplication::SetDialogRunner(TDialogRunner* runner) {
    runner_ = runner != nullptr ? runner : &defaultRunner_;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // Each event loop (the program's, or that of a modal dialog) has its own outermost event.
    const int loopLevel = QThread::currentThread()->loopLevel();
    const int enclosingLevel = dispatchLoopLevel_;
    const bool outermost = enclosingLevel != loopLevel;
    dispatchLoopLevel_ = loopLevel;

    std::optional<std::string> failure;
    bool handled = false;
    try {
        handled = QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // ClientFileError, the phone field's refusal, or any other failure: its message.
        failure = error.what();
    }
    dispatchLoopLevel_ = enclosingLevel;

    if (failure) {
        failures_.push_back(std::move(*failure));
        // The user input that led here (the click whose focus change failed) goes no further.
        dropInput_ = true;
    }
    if (outermost && !failures_.empty()) {
        std::vector<std::string> failures;
        failures.swap(failures_);
        dropInput_ = false;
        for (const std::string& message : failures) {
            runner_->Exec(*MakeErrorBox(message));
        }
    }
    return handled;
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
    if (dropInput_ && IsUserInput(event->type())) {
        event->accept();
        return true;
    }
    return QApplication::eventFilter(watched, event);
}
