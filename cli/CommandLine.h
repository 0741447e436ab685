#pragma once
// The companion's command line: the shape of the one table that describes every command
// (cli/CliCommands.cpp holds the table itself), and everything made from it: the parse of a
// command's arguments, its usage line, its help and the usage errors.
//
// A command is a row: its name, its positional arguments, the options it takes and its help
// paragraph, and the function that runs it with the arguments checked against the row. The
// parse itself is Qt's QCommandLineParser (both --output OUT and --output=OUT, "--" before
// arguments that start with a dash); every error it leaves to us is said from the table.
//
// Texts of a row (names shown in usage, help) are English sources of the catalogue, marked
// with TrNoop and translated where they are shown.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view CliProgram = "malvorin-cli";

// Marks a text of the table as one of the companion's texts (tools/cli-catalogue.py finds it);
// Tr translates it where it is shown.
constexpr const char* TrNoop(const char* source) {
    return source;
}

// What a positional argument or an option's value is.
enum class TCliValue {
    None,    // an option given alone, with no value (a flag such as --yes)
    Text,    // any text (an option's value not empty)
    Number,  // a whole number in decimal digits, at least the row's minimum
};

// How often a positional argument comes. The ones that come once are first; after them at
// most one Optional or one Many, as the last.
enum class TCliCount {
    One,       // FILE
    Optional,  // [DIR]
    Many,      // FIELD=TEXT...: once or more
};

// A further check of a value once its kind is right; it may put the value in its usual form
// (an alias by its name). Returns what is wrong, in the user's language, or nothing.
using TCliCheck = std::optional<std::string> (*)(std::string& value);

struct TCliPositional {
    const char* name;  // as usage shows it: "FILE", "N", "FIELD=TEXT"
    TCliCount count = TCliCount::One;
    TCliValue value = TCliValue::Text;
    std::int64_t minimum = 1;  // of a Number
};

struct TCliOption {
    std::string_view name;              // "--output"; two dashes, lower-case letters, dashes
    const char* valueName = nullptr;    // "OUT", "N"; nullptr for a flag
    TCliValue value = TCliValue::None;  // None exactly when valueName is nullptr
    const char* help = "";              // a sentence or a few
    TCliCheck check = nullptr;          // of the value, after its kind
    std::int64_t minimum = 1;           // of a Number
};

class TCliArguments;

struct TCliCommand {
    std::string_view name;
    std::vector<TCliPositional> positionals = {};
    std::vector<TCliOption> options = {};
    const char* help = "";  // the paragraph help gives the command; "\n" starts a line of its own
    // Runs the command; returns the exit status. May throw TUsageError for a problem the row
    // cannot say (two options that do not go together).
    int (*run)(const TCliArguments& arguments) = nullptr;
};

// Wrong usage; message says what is wrong, in the user's language. The program prints it with
// the usage and exits with 2.
struct TUsageError {
    std::string message;
};

// A command's arguments as its row checked them: every positional there, every value of its
// kind and checked, no option twice.
class TCliArguments {
  public:
    // The positional arguments in the order given, the bytes as given.
    const std::vector<std::string>& Positionals() const { return positionals_; }
    const std::string& Positional(std::size_t index) const { return positionals_.at(index); }
    // The positional at index, a Number in the row.
    std::int64_t PositionalNumber(std::size_t index) const;

    // Whether option ("--yes") was given.
    bool Has(std::string_view option) const { return options_.find(option) != options_.end(); }
    // The value of option ("--output"), when given.
    std::optional<std::string> Value(std::string_view option) const;
    // The value of option, a Number in the row, when given.
    std::optional<std::int64_t> Number(std::string_view option) const;

  private:
    friend TCliArguments ParseCommandLine(std::span<const TCliCommand> table,
                                          const TCliCommand& command,
                                          const std::vector<std::string>& args);
    std::vector<std::string> positionals_;
    std::map<std::string, std::string, std::less<>> options_;
};

// The row of table named name, or nullptr.
const TCliCommand* FindCommand(std::span<const TCliCommand> table, std::string_view name);

// Checks args (those after the command's name) against command's row; throws TUsageError for
// the first thing wrong. table is every row, so an option of another command is named as such.
TCliArguments ParseCommandLine(std::span<const TCliCommand> table, const TCliCommand& command,
                               const std::vector<std::string>& args);

// "usage: malvorin-cli export FILE [--output OUT]\n", in the user's language.
std::string CommandUsage(const TCliCommand& command);
// The usage of every command of table, one line each, then "--help | --version".
std::string TableUsage(std::span<const TCliCommand> table);
// The "Commands:" part of the help: each command's usage, paragraph and options.
std::string DescribeCommands(std::span<const TCliCommand> table);
// What help COMMAND prints: the usage, the paragraph, the options.
std::string DescribeCommand(const TCliCommand& command);
