// The shell: the error box and the information dialog, and how a failure in an event handler
// reaches the error box while the program carries on.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "ClientStore.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "PhoneEdit.h"
#include "Shell.h"
#include "WidgetTest.h"

namespace {

// Tests the message boxes first on their own, as built by MakeErrorBox and MakeInfoBox, then the
// way an exception thrown in an event handler becomes an error box. For the second part small
// widgets throw on demand, and the recording runner set on the application keeps what would be
// shown. The tests vary how the failing event arrives: sent directly, posted, nested in another
// event, inside a modal loop, or through a focus change during a click. Several of them check when
// the box appears as well as its text.
TEST(MessageBoxesTest, ErrorBoxShowsTheMessageWithItsFullStopUnderTheTitle) {
    struct TCase {
        const char* name;
        std::string message;
        QString text;
    };
    // The full stop is left out after a full stop, an exclamation mark, a closing parenthesis or a
    // space, and for an empty message. Other punctuation does not prevent it: the row ending in
    // ">" still gets one.
    const TCase cases[] = {
        {"file not found", "File not found", "File not found."},
        {"general form", "I/O error 131", "I/O error 131."},
        {"ends in a full stop", "Done.", "Done."},
        {"ends in an exclamation mark", "Stop!", "Stop!"},
        {"ends in a closing parenthesis", "code (5)", "code (5)"},
        {"ends in a space", "trailing ", "trailing "},
        {"empty", "", ""},
        {"Windows-1252 letter at the end", "N\xBA", "Nº."},
        {"markup is shown as text", "<b>bold</b>", "<b>bold</b>."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMessageBox> box = MakeErrorBox(c.message);
        EXPECT_EQ(box->text(), c.text);
        // text() returns the same string in either format, so only this check notices if markup
        // would be rendered: Qt's default format would show "<b>bold</b>" in bold type.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Malvorin 1.25"));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->parentWidget(), nullptr);
    }
}

TEST(MessageBoxesTest, InformationDialogHasNoIconAndOneOkButton) {
    const std::unique_ptr<QMessageBox> box =
        MakeInfoBox("Abrir Primeiro o ficheiro da Base de dados");
    EXPECT_EQ(box->text(), QStringLiteral("Abrir Primeiro o ficheiro da Base de dados"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Malvorin 1.25"));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    // Must stop the test on failure, because front() below needs a button in the list.
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("OK"));
    EXPECT_EQ(box->buttonRole(box->buttons().front()), QMessageBox::AcceptRole);
    EXPECT_EQ(box->parentWidget(), nullptr);
}

TEST(MessageBoxesTest, InformationDialogIsCentredOnTheScreen) {
    const std::unique_ptr<QMessageBox> box = MakeInfoBox("Abrir Primeiro o ficheiro");
    box->show();
    // The frame's place is settled only once the window is on the screen, so the wait comes before
    // measuring.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    const QPoint offset = box->frameGeometry().center() - box->screen()->geometry().center();
    // The Manhattan length adds both distances: an offset of (2, -2) gives 4 and passes, (3, 2)
    // gives 5 and fails.
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
}

// A widget whose handler of a custom event fails with a given exception.
class TFailingWidget : public QWidget {
  public:
    // User is the first event type Qt leaves to applications, so Qt's own events do not set off
    // the failure.
    static constexpr QEvent::Type FailEvent = QEvent::User;
    // Must be set before the event is sent, since calling an empty std::function throws an
    // exception of its own.
    std::function<void()> fail;
    int handled = 0;

  protected:
    bool event(QEvent* event) override {
        if (event->type() == FailEvent) {
            // Counted before the call, because fail() may throw and skip whatever follows it.
            ++handled;
            fail();
            return true;
        }
        return QWidget::event(event);
    }
};

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override { App().SetDialogRunner(&runner); }
    void TearDown() override { App().SetDialogRunner(nullptr); }

    // sendEvent delivers at once, so the event may live on the stack, and the tests can look at
    // the runner as soon as this returns.
    void SendFail() {
        QEvent event(TFailingWidget::FailEvent);
        QCoreApplication::sendEvent(&failing, &event);
    }

    TRecordingRunner runner;
    TFailingWidget failing;
};

TEST_F(ShellTest, FailureInAHandlerIsShownInTheErrorBoxAndTheProgramGoesOn) {
    struct TCase {
        const char* name;
        std::function<void()> fail;
        QString text;
    };
    const TCase cases[] = {
        {"data file failure", [] { throw ClientFileError(IoFileNotFound); }, "File not found."},
        {"general I/O code", [] { throw ClientFileError(IoNegativeSeek); }, "I/O error 131."},
        {"phone refusal", [] { throw TInvalidInputError(); },
         "Invalid input value.  Use escape key to abandon changes."},
        {"any other failure", [] { throw std::runtime_error("disk on fire"); }, "disk on fire."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so that the size of 1 below counts this row's box alone.
        runner.shown.clear();
        failing.fail = c.fail;
        SendFail();
        ASSERT_EQ(runner.shown.size(), 1u);
        EXPECT_EQ(runner.shown[0].text, c.text);
        EXPECT_EQ(runner.shown[0].title, QStringLiteral("Malvorin 1.25"));
        EXPECT_EQ(runner.shown[0].icon, QMessageBox::Critical);
        EXPECT_EQ(runner.shown[0].buttons, QStringList{"OK"});
    }
    // The next event is handled as usual.
    runner.shown.clear();
    failing.fail = [] {};
    SendFail();
    EXPECT_TRUE(runner.shown.empty());
    // Four failing rows and the one quiet handler make five, so no event was dropped after a
    // failure.
    EXPECT_EQ(failing.handled, 5);
}

TEST_F(ShellTest, FailureInAPostedEventIsShownFromTheEventLoop) {
    failing.fail = [] { throw ClientFileError(IoAccessDenied); };
    // The event queue takes ownership of a posted event and deletes it, so this one must come from
    // the heap, unlike the one in SendFail.
    QCoreApplication::postEvent(&failing, new QEvent(TFailingWidget::FailEvent));
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    // The 0 comes from the timer's exit(0), which shows that the exception did not break out of
    // the loop.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    ASSERT_EQ(runner.shown.size(), 1u);
    EXPECT_EQ(runner.shown[0].text,
              QString::fromStdString(ErrorBoxText(ClientFileMessage(IoAccessDenied))));
}

// Sends the failing event from inside its own handler of another event.
class TOuterWidget : public QWidget {
  public:
    // Differs from FailEvent, so that the two widgets' events cannot be confused.
    static constexpr QEvent::Type OuterEvent = QEvent::Type(QEvent::User + 1);
    QWidget* inner = nullptr;
    bool finished = false;

  protected:
    bool event(QEvent* event) override {
        if (event->type() == OuterEvent) {
            QEvent fail(TFailingWidget::FailEvent);
            QCoreApplication::sendEvent(inner, &fail);
            // Reached only if the inner sendEvent returns normally; an exception passing through
            // it would leave this false.
            finished = true;
            return true;
        }
        return QWidget::event(event);
    }
};

TEST_F(ShellTest, FailureInsideAnotherEventIsShownOnceThatEventIsHandled) {
    TOuterWidget outer;
    outer.inner = &failing;
    failing.fail = [] { throw ClientFileError(IoFileNotFound); };
    bool outerFinishedWhenShown = false;
    // The runner calls this as the box is to be shown, so it catches the state at that moment. A
    // box shown straight from the inner event would find finished still false.
    runner.answer = [&](QDialog&) {
        outerFinishedWhenShown = outer.finished;
        return int(QDialog::Accepted);
    };
    QEvent event(TOuterWidget::OuterEvent);
    QCoreApplication::sendEvent(&outer, &event);
    ASSERT_EQ(runner.shown.size(), 1u);
    EXPECT_TRUE(outerFinishedWhenShown);
}

// The counterpart of the test before: here the box must not wait for the outer handler, which ends
// only when its modal loop does. A failure inside a long-open dialog would otherwise stay unseen
// until that dialog closed.
TEST_F(ShellTest, FailureInsideAModalLoopIsShownWhileThatLoopRuns) {
    QEventLoop modal;
    bool loopRunningWhenShown = false;
    runner.answer = [&](QDialog&) {
        loopRunningWhenShown = modal.isRunning();
        return int(QDialog::Accepted);
    };
    // A second widget is needed because the handler of the first one is still busy running the
    // loop.
    TFailingWidget inner;
    inner.fail = [] { throw ClientFileError(IoFileNotFound); };
    // This handler runs a modal loop, as a dialog does, and the failure comes in there.
    failing.fail = [&] {
        QTimer::singleShot(0, [&inner] {
            QEvent fail(TFailingWidget::FailEvent);
            QCoreApplication::sendEvent(&inner, &fail);
        });
        // Both timers fire only once exec() below is running; the failure is queued ahead of the
        // quit, so it comes in while the loop is alive.
        QTimer::singleShot(0, &modal, &QEventLoop::quit);
        modal.exec();
    };
    SendFail();
    ASSERT_EQ(runner.shown.size(), 1u);
    EXPECT_TRUE(loopRunningWhenShown);
}

// A field that fails whenever the focus leaves it for another field of its window.
class TRefusingEdit : public QLineEdit {
  protected:
    // Only a focus loss by mouse is refused; one by keyboard or by a change of window passes. The
    // base class runs first to finish its own work, and the focus is taken back before the throw,
    // since nothing after it would run.
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (event->reason() == Qt::MouseFocusReason) {
            setFocus();
            throw std::runtime_error("refused");
        }
    }
};

TEST_F(ShellTest, ClickWhoseFocusChangeFailsPressesNoButton) {
    QWidget window;
    // The layout belongs to the window, and widgets added to it become the window's children, so
    // they are deleted with it.
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TRefusingEdit;
    auto* button = new QPushButton(QStringLiteral("Go"));
    layout->addWidget(edit);
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QSignalSpy clicks(button, &QPushButton::clicked);

    // The press moves the focus to the button, which makes the field throw. The checks below want
    // the whole click dropped: no clicked signal, no button left held down, and the focus back in
    // the field.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(runner.shown.size(), 1u);
    EXPECT_EQ(runner.shown[0].text, QStringLiteral("refused."));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(button->isDown());
    EXPECT_TRUE(edit->hasFocus());

    // The next click is the user's again.
    button->setFocusPolicy(Qt::NoFocus);
    // With NoFocus the click leaves the focus in the field, so nothing is refused and the button
    // works.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    // Still the one box from the first click.
    EXPECT_EQ(runner.shown.size(), 1u);
}

}  // namespace
