/*
 * Turns an argument list into a TCommandLine and answers the requests that end the program at
 * once. The same reader serves two passes, and the stage decides what it may judge: before Qt has
 * seen the list, single-dash options and file names pass without remark, and afterwards whatever
 * is left must have a meaning. Reading prints nothing; a problem travels inside the result until
 * Answer writes it and gives the exit status.
 */
#include "CommandLine.h"

#include <cstdio>

#include "ProgramText.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;

// This text is also the key under which its translation is looked up, so a change here must be
// made in the catalogues too.
constexpr char UsageText[] =
    "usage: malvorin [FILE]\n"
    "       malvorin --help | --version\n";

constexpr char HelpText[] =
    R"(Malvorin is a client register for a small business: a form in Portuguese for a client's
details, which "Adicionar Utilizador" adds to a data file, and a list of the file's clients
("Banco de Dados") to browse, find by name, print (Ctrl+P) and copy back into the form.

  FILE          A data file to open at start, as "Abrir BD" opens one; a failure is shown
                as "Abrir BD" shows it.
  --help        Prints this text.
  --version     Prints the program's version.

The data folder is $XDG_DATA_HOME/malvorin, or ~/.local/share/malvorin. At start, when it
holds no data file, the program makes the empty data file clientes.txt there for a first try,
and "Abrir BD" opens in that folder. Once a day, at the first data file opened that day, a
backup of it goes into the folder copias inside the data folder; the last seven of each data
file are kept. malvorin-cli works on data files from the command line.

Qt's own options (-platform, -style ...) are taken as well.
)";

// The pieces are joined at compile time, so MALVORIN_VERSION must be a string literal.
constexpr char VersionText[] = "malvorin " MALVORIN_VERSION "\n";

// An empty argument and a lone "-" are no options, so after Qt they count as FILE.
bool IsOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

TCommandLine Wrong(std::string problem) {
    TCommandLine line;
    line.action = TCommandLine::TAction::Usage;
    line.problem = std::move(problem);
    return line;
}

}  // namespace

TCommandLine ReadCommandLine(const std::vector<std::string>& arguments, TCommandLineStage stage) {
    TCommandLine line;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
            continue;
        }
        // The first argument that decides ends the reading: "--help --bad" is Help, "--bad --help"
        // is Usage.
        if (options && (argument == "--help" || argument == "-h")) {
            line.action = TCommandLine::TAction::Help;
            return line;
        }
        if (options && argument == "--version") {
            line.action = TCommandLine::TAction::Version;
            return line;
        }
        const bool longOption = argument.rfind("--", 0) == 0;
        if (options && IsOption(argument) && (longOption || stage == TCommandLineStage::AfterQt)) {
            return Wrong(ProgramText("unknown option \"%1\"", argument));
        }
        if (stage == TCommandLineStage::AfterQt) {
            // An optional tells "not given" from "given but empty", so an empty first FILE still
            // makes a second one wrong.
            if (line.file) {
                return Wrong(ProgramText("one FILE at most"));
            }
            line.file = argument;
        }
    }
    return line;
}

int Answer(const TCommandLine& line) {
    switch (line.action) {
        case TCommandLine::TAction::Help:
            std::fputs((ProgramText(UsageText) + "\n" + ProgramText(HelpText)).c_str(), stdout);
            // Output is buffered, so a full disk may show only at the flush; the status is then 1.
            return std::fflush(stdout) == 0 ? ExitOk : 1;
        case TCommandLine::TAction::Version:
            std::fputs(VersionText, stdout);
            return std::fflush(stdout) == 0 ? ExitOk : 1;
        case TCommandLine::TAction::Usage:
            std::fprintf(stderr, "malvorin: %s\n%s", line.problem.c_str(),
                         ProgramText(UsageText).c_str());
            return ExitUsage;
        case TCommandLine::TAction::Run:
            break;
    }
    return ExitOk;
}
