// The program: the registration window as the main window, the client list window behind it,
// and the event loop until the registration window closes.

#include <QIcon>

#include "AnsiText.h"
#include "ClientStore.h"
#include "DialogRunner.h"
#include "Messages.h"
#include "Program.h"
#include "Shell.h"

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    // Every window and box sets this title itself as well.
    TApplication::setApplicationName(FromAnsi(ApplicationTitle));
    TApplication::setDesktopFileName(QStringLiteral("malvorin"));
    TApplication::setWindowIcon(QIcon(QStringLiteral(":/malvorin/malvorin.png")));

    TDialogRunner dialogs;
    TProgram program(ClientFile, dialogs);
    program.Show();
    return TApplication::exec();
}
