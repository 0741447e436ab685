#pragma once
// The program's command line: malvorin [FILE], malvorin --help, malvorin --version. Qt's own
// options (-platform, -style ...) are Qt's.

#include <optional>
#include <string>
#include <vector>

struct TCommandLine {
    enum class TAction { Run, Help, Version, Usage };
    TAction action = TAction::Run;
    std::optional<std::string> file;  // the data file to open at start
    std::string problem;              // what is wrong, for Usage (UTF-8, the user's language)
};

// Before the application object is made, arguments are all of them: only --help (-h) and
// --version are answered, and an option "--..." of no meaning is wrong usage; the rest waits.
// After it, arguments are those Qt left: at most one FILE, and no other option ("--" ends the
// options, so a file name may start with "-").
enum class TCommandLineStage { BeforeQt, AfterQt };
TCommandLine ReadCommandLine(const std::vector<std::string>& arguments, TCommandLineStage stage);

// Prints what line asks for (help or version on standard output, wrong usage on standard
// error, in the system's language) and returns the exit status: 0, or 2 for wrong usage.
int Answer(const TCommandLine& line);
