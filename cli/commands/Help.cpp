// help [COMMAND]: the whole help, or the part about one command.

#include "CliCommands.h"
#include "CliText.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"

// Without a name it prints the whole help, otherwise it looks the name up in the command table.
int RunHelp(const TCliArguments& arguments) {
    if (arguments.Positionals().empty()) {
        WriteOut(CliHelp());
    } else {
        const TCliCommand* command = FindCommand(CliCommands(), arguments.Positional(0));
        if (command == nullptr) {
            // Thrown before anything is written, so a mistyped name leaves standard output empty.
            throw TUsageError{Tr("unknown command \"%1\"", arguments.Positional(0))};
        }
        WriteOut(DescribeCommand(*command));
    }
    FinishOut();
    return ExitOk;
}
