// malvorin-cli: the data file from the command line. Takes clients to and from a spreadsheet
// (CSV, .xlsx workbooks, .ods OpenDocument spreadsheets), checks a file's records, tells how many
// records a file holds, and makes new empty data files. Each command is a row of
// cli/CliCommands.cpp and a function in cli/commands/; this is the dispatch between them.
//
// Exit status: 0 done (check: nothing found), 1 failed (nothing was changed by a failed import;
// check: something found), 2 wrong usage.

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "CliCommands.h"
#include "CliText.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "ExchangeFormat.h"
#include "InputFile.h"
#include "Messages.h"
#include "OutputFile.h"

namespace {

// Prints problem and the usage (of command, or of every command), and gives the usage status.
int Usage(const TCliCommand* command, std::string_view problem) {
    PrintError(problem);
    const std::string usage =
        command != nullptr ? CommandUsage(*command) : TableUsage(CliCommands());
    std::fputs(usage.c_str(), stderr);
    return ExitUsage;
}

int Run(const std::vector<std::string>& args) {
    // --help and --version anywhere before a "--" win over everything else.
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg == "--help" || arg == "-h") {
            WriteOut(CliHelp());
            FinishOut();
            return ExitOk;
        }
        if (arg == "--version") {
            WriteOut(std::string(CliProgram) + " " + MALVORIN_VERSION + "\n");
            FinishOut();
            return ExitOk;
        }
    }
    if (args.empty()) {
        return Usage(nullptr, Tr("a command is missing"));
    }
    const TCliCommand* command = FindCommand(CliCommands(), args.front());
    if (command == nullptr) {
        return Usage(nullptr, Tr("unknown command \"%1\"", args.front()));
    }
    try {
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        const TCliArguments arguments = ParseCommandLine(CliCommands(), *command, rest);
        try {
            return command->run(arguments);
        } catch (const ClientFileError& error) {
            // The data file's message as the window shows it, after the file it is about.
            if (arguments.Positionals().empty()) {
                throw;
            }
            PrintError(arguments.Positional(0) + ": " + ErrorBoxText(error.what()));
            return ExitFailed;
        }
    } catch (const TUsageError& error) {
        return Usage(command, error.message);
    }
}

// The application only carries the translators, through which Qt's own texts (those of
// QCommandLineParser) are translated as well; it takes the environment's locale. A PDF file is
// drawn with Qt Gui's painter, whose fonts come with a GUI application: one on Qt's offscreen
// platform, which needs no display, and whose notes (no runtime folder ...) are no concern of
// the companion's user. Every other command makes do with the core application.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv,
                                                  const std::vector<std::string>& args) {
    if (!WritesPdf(args)) {
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        }
    });
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::unique_ptr<QCoreApplication> application = MakeApplication(argc, argv, args);
    LoadCliCatalogue();
    try {
        return Run(args);
    } catch (const ClientFileError& error) {
        PrintError(ErrorBoxText(error.what()));
    } catch (const StreamError& error) {
        PrintError(error.message + ".");
    } catch (const OutputFileError& error) {
        PrintError(std::string(error.what()) + ".");
    } catch (const TFormatError& error) {
        PrintError(std::string(error.what()) + ".");
    } catch (const TInputError& error) {
        PrintError(std::string(error.what()) + ".");
    } catch (const std::bad_alloc&) {
        PrintError(Tr("not enough memory."));
    }
    return ExitFailed;
}
