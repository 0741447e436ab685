// The start of the program in a home of the test's own: the user's data folder with its
// first-try data file, where "Abrir BD" opens, the data file given on the command line, and
// the daily backup with its one message when it cannot be made.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "AnsiText.h"
#include "ClientBackup.h"
#include "Messages.h"
#include "Program.h"
#include "Run.h"
#include "UserData.h"
#include "WidgetTest.h"

namespace {

// An environment variable set (or unset) for as long as the guard lives.
class TEnvironment {
  public:
    TEnvironment(const char* name, const std::optional<QString>& value)
        : name_(name),
          saved_(qEnvironmentVariableIsSet(name) ? std::optional(qEnvironmentVariable(name))
                                                 : std::nullopt) {
        Set(value);
    }
    ~TEnvironment() { Set(saved_); }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

  private:
    void Set(const std::optional<QString>& value) {
        if (value) {
            qputenv(name_, value->toLocal8Bit());
        } else {
            qunsetenv(name_);
        }
    }
    const char* name_;
    std::optional<QString> saved_;
};

class FirstStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        App().SetDialogRunner(&runner_);
    }
    void TearDown() override { App().SetDialogRunner(nullptr); }

    QString Home() const { return dir_.filePath(QStringLiteral("home")); }
    // The data folder of a home without XDG_DATA_HOME.
    QString DataFolder() const { return Home() + QStringLiteral("/.local/share/malvorin"); }

    void Click(const char* button) {
        QTest::mouseClick(program_.Form1.findChild<QPushButton*>(QLatin1String(button)),
                          Qt::LeftButton);
    }

    // Starts the program as its start does, with line, and waits until it is active and its
    // first queued work (the command line's file) has run.
    void Start(const TCommandLine& line = {}) {
        PrepareStart(program_, line);
        program_.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program_.Form1));
        QCoreApplication::processEvents();
    }

    QFileDialog* OpenDialog() {
        return program_.Form1.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
    }

    QTemporaryDir dir_;
    TEnvironment home_{"HOME", Home()};
    TEnvironment dataHome_{"XDG_DATA_HOME", std::nullopt};
    TRecordingRunner runner_;
    TClientFile file_;
    TProgram program_{file_, runner_};
};

TEST_F(FirstStartTest, AnEmptyHomeGetsTheFirstTryFileWhereAbrirBDOpens) {
    ASSERT_TRUE(QDir().mkpath(Home()));
    Start();
    const QString first = DataFolder() + QStringLiteral("/clientes.txt");
    ASSERT_TRUE(QFile::exists(first));
    EXPECT_EQ(QFile(first).size(), 0);

    // "Abrir BD": the dialog is in the data folder, where the name alone finds the file.
    runner_.fileToChoose = QStringLiteral("clientes.txt");
    Click("BitBtn3");
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(QDir(OpenDialog()->directory()).canonicalPath(), QDir(DataFolder()).canonicalPath());
    EXPECT_TRUE(program_.Form1.Commands.FileOpened);
    EXPECT_EQ(QDir(QString::fromStdString(program_.Form1.Commands.DataFileName)).canonicalPath(),
              QDir(first).canonicalPath());
    EXPECT_TRUE(runner_.ErrorBoxes().empty());

    // The day's backup of it, in the data folder's backup folder.
    program_.DailyBackups()->WaitUntilIdle();
    const std::vector<std::string> backups =
        BackupsOf((DataFolder() + QStringLiteral("/copias")).toStdString(), "clientes.txt");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(VerifyBackup(backups.front()).state, TBackupState::Intact);
}

TEST_F(FirstStartTest, AFolderWithDataFilesGetsNoneAndKeepsItsFiles) {
    struct {
        const char* file;
        const char* bytes;
    } const cases[] = {
        {"meus.dat", ""},              // another data file: no first-try file beside it
        {"clientes.txt", "a client"},  // a first-try file in use stays as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QDir(DataFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        const QString path = DataFolder() + u'/' + QLatin1String(c.file);
        std::ofstream(path.toStdString()) << c.bytes;
        ASSERT_TRUE(PrepareUserDataFolder());
        EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files), QStringList{QLatin1String(c.file)});
        EXPECT_EQ(QFile(path).size(), qint64(std::strlen(c.bytes)));
    }
}

TEST_F(FirstStartTest, ADataHomeThatCannotHoldTheFolderStartsWithoutIt) {
    // XDG_DATA_HOME names a file: no folder can be made in it.
    const QString taken = dir_.filePath(QStringLiteral("taken"));
    std::ofstream(taken.toStdString()) << "x";
    const TEnvironment dataHome("XDG_DATA_HOME", taken);
    EXPECT_FALSE(PrepareUserDataFolder());
    Start();
    EXPECT_TRUE(runner_.shown.empty());
    EXPECT_EQ(program_.Form1.findChild<QLineEdit*>(QStringLiteral("EditCod"))->text(),
              QStringLiteral("1"));
}

TEST_F(FirstStartTest, TheCommandLinesFileOpensAtStartAsAbrirBDOpensIt) {
    const QString folder = dir_.filePath(QStringLiteral("loja"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/clientes.dat");
    std::ofstream(path.toStdString()).flush();
    TCommandLine line;
    line.file = path.toStdString();
    Start(line);

    EXPECT_TRUE(program_.Form1.Commands.FileOpened);
    EXPECT_EQ(program_.Form1.Commands.DataFileName, path.toStdString());
    EXPECT_EQ(program_.Form1.Commands.LastClientNo, 1);
    EXPECT_TRUE(runner_.shown.empty());
    // The first client goes into it, and "Abrir BD" opens in its folder.
    program_.Form1.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("Ana"));
    Click("BitBtn7");
    EXPECT_EQ(QFile(path).size(), qint64(ClientRecordSize));
    Click("BitBtn3");  // cancelled
    EXPECT_EQ(QDir(OpenDialog()->directory()).canonicalPath(), QDir(folder).canonicalPath());
}

TEST_F(FirstStartTest, ACommandLineFileThatIsNotThereIsToldAsAbrirBDTellsIt) {
    TCommandLine line;
    line.file = dir_.filePath(QStringLiteral("missing.dat")).toStdString();
    Start(line);
    const std::vector<TShownDialog> errors = runner_.ErrorBoxes();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().text, QStringLiteral("File not found."));
    EXPECT_EQ(errors.front().title, QStringLiteral("Malvorin 1.25"));
    EXPECT_FALSE(program_.Form1.Commands.FileOpened);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(*line.file)));
}

TEST_F(FirstStartTest, ADailyBackupThatCannotBeMadeIsToldOnceAndTheWorkGoesOn) {
    // The backup folder's place is taken by a file.
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    std::ofstream((DataFolder() + QStringLiteral("/copias")).toStdString()) << "x";
    Start();
    const QString first = DataFolder() + QStringLiteral("/clientes.txt");
    const QString second = DataFolder() + QStringLiteral("/outro.dat");
    std::ofstream(second.toStdString()).flush();

    for (const QString& path : {first, second, first}) {
        runner_.fileToChoose = path;
        Click("BitBtn3");
        program_.DailyBackups()->WaitUntilIdle();
        QCoreApplication::processEvents();  // the backup's word reaches the windows' thread
        EXPECT_TRUE(program_.Form1.Commands.FileOpened);
    }
    const std::vector<TShownDialog> errors = runner_.ErrorBoxes();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().text,
              FromAnsi(ErrorBoxText(BackupFailedMessage(
                  first.toStdString(), (DataFolder() + QStringLiteral("/copias")).toStdString(),
                  "File not found"))));
    // The work goes on: a client is added to the open file.
    Click("BitBtn7");
    EXPECT_EQ(QFile(first).size(), qint64(ClientRecordSize));
}

}  // namespace
