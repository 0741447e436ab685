// Start-up: the two windows, their order and wiring, and the end of the program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>

#include "Program.h"
#include "Shell.h"
#include "WidgetTest.h"

namespace {

// Builds the whole program, both windows over one client file, with a recording runner in place of
// real dialogs, and drives it by mouse clicks. The runner is given both to the program and to the
// application; the application outlives each test, so TearDown must take it back before the runner
// is destroyed. Tests that click first show the program and wait until Form1 is active.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        App().SetDialogRunner(&runner);
    }
    void TearDown() override { App().SetDialogRunner(nullptr); }

    void Click(const char* button) {
        QTest::mouseClick(program.Form1.findChild<QPushButton*>(QLatin1String(button)),
                          Qt::LeftButton);
    }

    QTemporaryDir dir;
    TRecordingRunner runner;
    TClientFile file;
    // Stays the last member: members are built in order and destroyed in reverse, so file and
    // runner exist before the program and outlive it.
    TProgram program{file, runner};
};

TEST_F(ProgramTest, RegistrationWindowIsShownAndTheListWindowWaitsHiddenOverIt) {
    EXPECT_FALSE(program.Form3.isVisible());
    EXPECT_EQ(program.Form3.parentWidget(), &program.Form1);
    EXPECT_TRUE(program.Form3.isWindow());

    program.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.Form1));
    EXPECT_EQ(QApplication::activeWindow(), &program.Form1);
    EXPECT_FALSE(program.Form3.isVisible());
    EXPECT_EQ(program.Form1.findChild<QLineEdit*>("EditCod")->text(), QStringLiteral("1"));
}

TEST_F(ProgramTest, ListButtonShowsTheListWindowOnceAFileIsOpen) {
    const QString path = dir.filePath(QStringLiteral("clientes.dat"));
    // The unnamed stream creates an empty file and closes it within this statement, before the
    // button opens it.
    std::ofstream(path.toStdString(), std::ios::binary);
    program.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.Form1));
    runner.fileToChoose = path;
    Click("BitBtn3");
    Click("BitBtn6");
    // The first entry belongs to the file choice of BitBtn3, the second to the list window of
    // BitBtn6.
    ASSERT_EQ(runner.shown.size(), 2u);
    EXPECT_EQ(runner.shown[1].dialog, &program.Form3);
    EXPECT_TRUE(runner.ErrorBoxes().empty());
}

TEST_F(ProgramTest, ClosingTheRegistrationWindowEndsTheEventLoop) {
    program.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.Form1));
    bool ended = true;
    // Queued, so that the window closes only once exec() is running.
    QTimer::singleShot(0, [this] { program.Form1.windowHandle()->close(); });
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&ended] {
        ended = false;
        QCoreApplication::exit(1);
    });
    // If closing does not end the loop within 5000 ms, the guard exits with 1 and the test fails
    // instead of hanging.
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(program.Form1.isVisible());
    EXPECT_FALSE(program.Form3.isVisible());
}

}  // namespace
