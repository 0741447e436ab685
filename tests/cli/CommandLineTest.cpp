// The command line read against a table of commands, in the process: a made-up table with what
// commands to come will need (several positionals, a repeated one, an optional one, flags,
// numbers), and the shape of the companion's own table.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "CommandLine.h"
#include "CommandSupport.h"

namespace {

// Parses made-up commands and renders their help, then compares both with literal texts. Parse
// finds the row named by the first word and gives the words after it to ParseCommandLine, while
// ErrorOf runs the same path and turns a thrown TUsageError into its text. The parse tests and
// most help tests read one constant table, so a change to a row can alter expected errors and
// usage lines together. The rows need a handler, but the tests stop before running one, so this
// one just returns 0. The last test applies the form rules to the rows of CliCommands() instead.
int Ran(const TCliArguments&) {
    return 0;
}

const TCliPositional File{"FILE"};
// A Number positional is still kept as typed: "012" stays "012" in Positionals(), while
// PositionalNumber reads it as 12. Values under 1 are refused.
const TCliPositional Record{"N", TCliCount::One, TCliValue::Number};
// Shared by two rows. It has no valueName and no value kind, which makes it a flag: "--yes=no" is
// an error.
const TCliOption Yes{.name = "--yes", .help = "Asks nothing."};

// The order counts: the help test takes set as Table[1] and backup as Table[2], and TableUsage
// prints the rows in this order. In usage lines a Many positional gets "..." after its name and an
// Optional one gets brackets.
const std::vector<TCliCommand> Table = {
    {.name = "show",
     .positionals = {File, Record},
     .options = {{.name = "--separator",
                  .valueName = "SEP",
                  .value = TCliValue::Text,
                  .help = "Puts SEP between the fields."}},
     .help = "Shows record N.",
     .run = Ran},
    {.name = "set",
     .positionals = {File, Record, {"FIELD=TEXT", TCliCount::Many}},
     .options = {Yes},
     .help = "Sets fields of record N.",
     .run = Ran},
    {.name = "backup",
     .positionals = {File, {"DIR", TCliCount::Optional}},
     .options = {{.name = "--keep",
                  .valueName = "N",
                  .value = TCliValue::Number,
                  .help = "Keeps the N newest copies.",
                  .minimum = 1},
                 Yes},
     .help = "Copies FILE into DIR.",
     .run = Ran},
    {.name = "export",
     .positionals = {File},
     .options = {{.name = "--record",
                  .valueName = "N",
                  .value = TCliValue::Number,
                  .help = "Only record N."},
                 {.name = "--encoding",
                  .valueName = "ENCODING",
                  .value = TCliValue::Text,
                  .help = "Writes in ENCODING.",
                  .check = CheckEncoding}},
     .help = "Writes every record.",
     .run = Ran},
};

// The list must begin with the name of a row in Table.
TCliArguments Parse(const std::vector<std::string>& args) {
    const TCliCommand* command = FindCommand(Table, args.front());
    EXPECT_NE(command, nullptr);
    // The command's own name is left out, so for {"show", "a.dat", "012"} positional 0 is "a.dat"
    // and positional 1 is "012".
    return ParseCommandLine(Table, *command, {args.begin() + 1, args.end()});
}

// A command that parses gives "(taken)", which equals no expected message, so a wrongly accepted
// command fails the comparison and shows why.
std::string ErrorOf(const std::vector<std::string>& args) {
    try {
        Parse(args);
    } catch (const TUsageError& error) {
        return error.message;
    }
    return "(taken)";
}

TEST(CommandLineTest, EachShapeOfArgumentsIsTaken) {
    const TCliArguments show = Parse({"show", "a.dat", "012"});
    EXPECT_EQ(show.Positionals(), (std::vector<std::string>{"a.dat", "012"}));
    // Read as decimal despite the leading zero; as octal it would be 10.
    EXPECT_EQ(show.PositionalNumber(1), 12);
    EXPECT_FALSE(show.Value("--separator"));

    // Options may stand between positionals. After "--" a word with dashes is a positional, so
    // "--x=1" is kept and the "--" itself is dropped.
    const TCliArguments set =
        Parse({"set", "a.dat", "3", "Nome=Ana", "--yes", "Morada=Rua 1", "--", "--x=1"});
    EXPECT_EQ(set.Positionals(),
              (std::vector<std::string>{"a.dat", "3", "Nome=Ana", "Morada=Rua 1", "--x=1"}));
    EXPECT_TRUE(set.Has("--yes"));

    // An optional positional left out shortens the list; no empty text takes its place.
    const TCliArguments alone = Parse({"backup", "a.dat"});
    EXPECT_EQ(alone.Positionals().size(), 1u);
    EXPECT_FALSE(alone.Has("--yes"));
    EXPECT_FALSE(alone.Number("--keep"));
    // The largest signed 64-bit number, joined by "=" and put before the positionals. One more,
    // 9223372036854775808, is refused in the next test.
    const TCliArguments backup = Parse({"backup", "--keep=9223372036854775807", "a.dat", "copias"});
    EXPECT_EQ(backup.Positional(1), "copias");
    EXPECT_EQ(backup.Number("--keep"), INT64_MAX);

    const TCliArguments exported = Parse({"export", "a.dat", "--encoding", "CP1252", "--record=1"});
    // The row's check gives back the canonical name, so later code need not know "CP1252".
    EXPECT_EQ(exported.Value("--encoding"), "windows-1252");
    EXPECT_EQ(exported.Number("--record"), 1);
}

TEST(CommandLineTest, EachWrongArgumentIsSaidFromTheTable) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Each message names the first thing wrong. "-1" alone is taken for an option and is unknown;
    // after "--" it is a positional and fails as a number. An option of another row gets "takes
    // no", while a name found in no row gets "unknown option".
    const Case cases[] = {
        {{"show", "a.dat"}, "show takes FILE N; N is missing"},
        {{"show", "a.dat", "1", "2"}, "show takes FILE N; \"2\" is one too many"},
        {{"set", "a.dat"}, "set takes FILE N FIELD=TEXT...; N is missing"},
        {{"set", "a.dat", "3"}, "set takes FILE N FIELD=TEXT...; FIELD=TEXT is missing"},
        {{"backup"}, "backup takes FILE [DIR]; FILE is missing"},
        {{"backup", "a", "b", "c"}, "backup takes FILE [DIR]; \"c\" is one too many"},
        {{"show", "a.dat", "x"}, "N must be a whole number of at least 1, not \"x\""},
        {{"show", "a.dat", "0"}, "N must be a whole number of at least 1, not \"0\""},
        {{"show", "a.dat", "5x"}, "N must be a whole number of at least 1, not \"5x\""},
        {{"show", "a.dat", "+5"}, "N must be a whole number of at least 1, not \"+5\""},
        {{"show", "a.dat", " 5"}, "N must be a whole number of at least 1, not \" 5\""},
        {{"show", "a.dat", "9223372036854775808"},
         "N must be a whole number of at least 1, not \"9223372036854775808\""},
        {{"show", "a.dat", "--", "-1"}, "N must be a whole number of at least 1, not \"-1\""},
        {{"show", "a.dat", "-1"}, "unknown option \"-1\""},
        {{"backup", "a", "--keep", "0"}, "--keep must be a whole number of at least 1, not \"0\""},
        {{"backup", "a", "--keep=two"}, "--keep must be a whole number of at least 1, not \"two\""},
        {{"export", "a", "--record", ""}, "--record needs a value"},
        {{"backup", "a", "--keep"}, "Missing value after '--keep'."},
        {{"backup", "a", "--yes=no"}, "Unexpected value after '--yes'."},
        {{"backup", "a", "--yes", "--keep", "2", "--yes"}, "--yes is given twice"},
        {{"export", "a", "--record", "1", "--record=2"}, "--record is given twice"},
        {{"show", "a", "1", "--yes"}, "show takes no --yes"},
        {{"show", "a", "1", "--keep", "2"}, "show takes no --keep"},
        {{"show", "a", "1", "--kep"}, "unknown option \"--kep\""},
        {{"export", "a", "--encoding", "latin-9"},
         "--encoding takes windows-1252 or utf-8, not \"latin-9\""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) {
            shown += arg + " ";
        }
        // Without the joined words a failure would show two messages but not which command gave
        // them.
        SCOPED_TRACE(shown);
        EXPECT_EQ(ErrorOf(c.args), c.error);
    }
}

TEST(CommandLineTest, UsageAndHelpComeFromTheRows) {
    EXPECT_EQ(CommandUsage(Table[1]), "usage: malvorin-cli set FILE N FIELD=TEXT... [--yes]\n");
    EXPECT_EQ(CommandUsage(Table[2]), "usage: malvorin-cli backup FILE [DIR] [--keep N] [--yes]\n");
    // The later lines are indented to stand under the first command, and the --help line is added
    // without a row of its own in Table.
    EXPECT_EQ(TableUsage(Table),
              "usage: malvorin-cli show FILE N [--separator SEP]\n"
              "       malvorin-cli set FILE N FIELD=TEXT... [--yes]\n"
              "       malvorin-cli backup FILE [DIR] [--keep N] [--yes]\n"
              "       malvorin-cli export FILE [--record N] [--encoding ENCODING]\n"
              "       malvorin-cli --help | --version\n");
    // The option texts start after 20 characters: "  --keep N" is 10 long and gets 10 spaces, "
    // --yes" is 7 and gets 13.
    EXPECT_EQ(DescribeCommand(Table[2]),
              "usage: malvorin-cli backup FILE [DIR] [--keep N] [--yes]\n"
              "\n"
              "Copies FILE into DIR.\n"
              "\n"
              "Options:\n"
              "  --keep N          Keeps the N newest copies.\n"
              "  --yes             Asks nothing.\n");
    const std::string commands = DescribeCommands(Table);
    // rfind from position 0 can match just at the start, so this compares the beginning of the
    // text and leaves the rows after show open.
    EXPECT_EQ(commands.rfind("Commands:\n"
                             "  show FILE N [--separator SEP]\n"
                             "                Shows record N.\n"
                             "                --separator SEP   Puts SEP between the fields.\n",
                             0),
              0u)
        << commands;
}

TEST(CommandLineTest, LongHelpIsWrappedAtWordsAndKeepsItsOwnLines) {
    const std::string words =
        "One two three four five six seven eight nine ten eleven twelve thirteen fourteen "
        "fifteen sixteen seventeen eighteen nineteen twenty.\n  kept: 1\n  kept: 2";
    const TCliCommand command{.name = "long", .help = words.c_str(), .run = Ran};
    // The pointer and the count 1 make a table of this one command. The first line ends at 87
    // characters; "fourteen" would bring it to 96, so it moves down, indented by 16. The two
    // "kept" lines keep their own two spaces on top of that indent.
    EXPECT_EQ(DescribeCommands({&command, 1}),
              "Commands:\n"
              "  long          One two three four five six seven eight nine ten eleven twelve "
              "thirteen\n"
              "                fourteen fifteen sixteen seventeen eighteen nineteen twenty.\n"
              "                  kept: 1\n"
              "                  kept: 2\n");
}

// What the parse and the help rely on: every row well formed.
TEST(CommandLineTest, EveryRowOfTheCompanionIsWellFormed) {
    std::set<std::string_view> names;
    // regex_match needs the whole name to fit. An option needs two characters or more after "--",
    // so "--x" would fail, while a command may be a single letter.
    const std::regex commandName("[a-z][a-z-]*"), optionName("--[a-z][a-z0-9-]+");
    for (const TCliCommand& command : CliCommands()) {
        SCOPED_TRACE(std::string(command.name));
        EXPECT_TRUE(names.insert(command.name).second) << "twice";
        EXPECT_TRUE(std::regex_match(std::string(command.name), commandName));
        EXPECT_NE(std::string(command.help), "");
        EXPECT_NE(command.run, nullptr);
        // With an optional or repeated positional in the middle, the words after it could not be
        // assigned to their names by counting.
        for (std::size_t i = 0; i < command.positionals.size(); ++i) {
            EXPECT_TRUE(command.positionals[i].count == TCliCount::One ||
                        i + 1 == command.positionals.size())
                << "only the last positional may be optional or repeated";
        }
        // Made anew for each command: two commands may share an option name, but one command may
        // not list it twice.
        std::set<std::string_view> options;
        for (const TCliOption& option : command.options) {
            SCOPED_TRACE(std::string(option.name));
            EXPECT_TRUE(options.insert(option.name).second) << "twice";
            EXPECT_TRUE(std::regex_match(std::string(option.name), optionName));
            // The two must agree: a value kind without a name leaves usage nothing to print after
            // the option, and a name without a kind would promise a value the option does not
            // take.
            EXPECT_EQ(option.valueName == nullptr, option.value == TCliValue::None);
            EXPECT_NE(std::string(option.help), "");
        }
    }
    EXPECT_NE(FindCommand(CliCommands(), "help"), nullptr);
}

}  // namespace
