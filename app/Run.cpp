/*
 * Starts the program in a fixed order: command line, application object, Qt's texts, windows,
 * event loop. What it makes lives on one function's stack, so the windows are destroyed before the
 * translations, and these before the application object they are installed in.
 */
#include "Run.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <algorithm>
#include <string>
#include <vector>

#include "AnsiText.h"
#include "ClientOrder.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "DialogRunner.h"
#include "Messages.h"
#include "Program.h"
#include "ProgramText.h"
#include "QtTranslations.h"
#include "Shell.h"
#include "UserData.h"

namespace {

std::vector<std::string> Arguments(int argc, char* argv[]) {
    // Leaves out the program's name; with argc 0 both ends are argv and the list is empty.
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

}  // namespace

int RunProgram(int argc, char* argv[]) {
    // --help and --version are answered before anything needs a display.
    LoadProgramCatalogue();
    if (const TCommandLine early =
            ReadCommandLine(Arguments(argc, argv), TCommandLineStage::BeforeQt);
        early.action != TCommandLine::TAction::Run) {
        return Answer(early);
    }
    GiveFreedMemoryBackAtOnce();
    TApplication application(argc, argv);
    // The application object has taken Qt's options out of argc and argv by now: "-style fusion
    // a.txt" has become "a.txt".
    const TCommandLine line = ReadCommandLine(Arguments(argc, argv), TCommandLineStage::AfterQt);
    if (line.action != TCommandLine::TAction::Run) {
        return Answer(line);
    }
    const TQtTranslations translations;
    // Every window and box sets this title itself as well.
    TApplication::setApplicationName(FromAnsi(ApplicationTitle));
    TApplication::setDesktopFileName(QStringLiteral("malvorin"));
    TApplication::setWindowIcon(QIcon(QStringLiteral(":/malvorin/malvorin.png")));

    TDialogRunner dialogs;
    TProgram program(ClientFile, dialogs);
    PrepareStart(program, line);
    program.Show();
    return TApplication::exec();
}

void PrepareStart(TProgram& program, const TCommandLine& line) {
    const bool dataFolder = PrepareUserDataFolder();
    if (line.file) {
        // Decoded for the folder alone; the opening below gets the bytes as they were typed.
        const QString file = QFile::decodeName(QByteArray::fromStdString(*line.file));
        program.Form1.SetOpenFolder(QFileInfo(file).absolutePath());
        program.Form1.OpenWhenActivated(*line.file);
    } else if (dataFolder) {
        program.Form1.SetOpenFolder(QFile::decodeName(QByteArray::fromStdString(UserDataFolder())));
    }
    // Must come before the windows are shown: the FILE is opened at the first activation, and its
    // backup hangs on the hook set here.
    program.KeepDailyBackups(BackupFolder());
}
