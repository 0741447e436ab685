#include "Run.h"

#include <QIcon>

#include "AnsiText.h"
#include "ClientStore.h"
#include "DialogRunner.h"
#include "Messages.h"
#include "Program.h"
#include "QtTranslations.h"
#include "Shell.h"

int RunProgram(int argc, char* argv[]) {
    TApplication application(argc, argv);
    const TQtTranslations translations;
    // Every window and box sets this title itself as well.
    TApplication::setApplicationName(FromAnsi(ApplicationTitle));
    TApplication::setDesktopFileName(QStringLiteral("malvorin"));
    TApplication::setWindowIcon(QIcon(QStringLiteral(":/malvorin/malvorin.png")));

    TDialogRunner dialogs;
    TProgram program(ClientFile, dialogs);
    program.Show();
    return TApplication::exec();
}
