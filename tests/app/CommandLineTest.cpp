// The program's command line: what it reads from its arguments, and the real program asked
// for its help and version where there is no display at all, in English and in Portuguese.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliFixture.h"
#include "CommandLine.h"

namespace {

using TAction = TCommandLine::TAction;

// Tests the reading of arguments at two levels. The table test calls ReadCommandLine directly,
// once per row, and compares the action, the file and whether a problem is told. The other tests
// run the built program with a chosen environment and compare its exit status and its two output
// streams. The rows show how the stages share the work: help, version and an unknown option are
// settled before Qt, while a file is reported only after it.
TEST(CommandLineTest, ArgumentsBeforeAndAfterQtTookItsOwn) {
    struct {
        std::vector<std::string> arguments;
        TCommandLineStage stage;
        TAction action;
        std::optional<std::string> file;
    } const cases[] = {
        {{}, TCommandLineStage::BeforeQt, TAction::Run, std::nullopt},
        {{"--help"}, TCommandLineStage::BeforeQt, TAction::Help, std::nullopt},
        {{"clientes.txt", "-h"}, TCommandLineStage::BeforeQt, TAction::Help, std::nullopt},
        {{"--version"}, TCommandLineStage::BeforeQt, TAction::Version, std::nullopt},
        {{"--bogus"}, TCommandLineStage::BeforeQt, TAction::Usage, std::nullopt},
        // Qt's own options wait for Qt, files for the second look.
        {{"-platform", "offscreen", "a.txt"},
         TCommandLineStage::BeforeQt,
         TAction::Run,
         std::nullopt},
        {{"a.txt"}, TCommandLineStage::AfterQt, TAction::Run, "a.txt"},
        {{"-x"}, TCommandLineStage::AfterQt, TAction::Usage, std::nullopt},
        {{"a.txt", "b.txt"}, TCommandLineStage::AfterQt, TAction::Usage, std::nullopt},
        // After "--" a file may start with "-", and "--help" is a file's name.
        {{"--", "-x.txt"}, TCommandLineStage::AfterQt, TAction::Run, "-x.txt"},
        {{"--", "--help"}, TCommandLineStage::BeforeQt, TAction::Run, std::nullopt},
        {{"--", "--help"}, TCommandLineStage::AfterQt, TAction::Run, "--help"},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& argument : c.arguments) {
            name += argument + " ";
        }
        // The trace names the failing row, such as "-- --help (before)"; the stage is needed
        // because that row and the next have the same arguments.
        SCOPED_TRACE(name + (c.stage == TCommandLineStage::BeforeQt ? "(before)" : "(after)"));
        const TCommandLine line = ReadCommandLine(c.arguments, c.stage);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.file, c.file);
        // A problem text must be there exactly when the action is Usage, and must be empty for
        // Run, Help and Version.
        EXPECT_EQ(line.problem.empty(), c.action != TAction::Usage);
    }
}

// The real program, where no window can be made: no display, and Qt told to use X.
class ProgramOutputTest : public CliTest {
  protected:
    // The language is a whole NAME=value entry, such as "LANG=pt_PT.UTF-8", placed in the
    // environment beside the display settings. With xcb chosen and no display named, Qt cannot
    // start its platform, so an answer that came only after Qt's start would never be printed.
    CliRun malvorin(const std::vector<std::string>& args, const std::string& language) {
        return run(MALVORIN_PROGRAM, args, "",
                   {language, "QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY="});
    }
};

TEST_F(ProgramOutputTest, HelpAndVersionNeedNoDisplayAndSpeakTheSystemsLanguage) {
    CliRun version = malvorin({"--version"}, "LC_ALL=C.UTF-8");
    EXPECT_EQ(version.status, 0) << version.err;
    // The pieces join at compile time, so MALVORIN_VERSION must be a string literal. The whole
    // output is compared: one more line would fail.
    EXPECT_EQ(version.out, "malvorin " MALVORIN_VERSION "\n");
    EXPECT_EQ(version.err, "");

    // The rows choose the language through different variables: LC_ALL, LANG and LANGUAGE.
    struct {
        const char* language;
        const char* option;
        const char* starts;
        const char* holds;
    } const cases[] = {
        {"LC_ALL=C.UTF-8", "--help", "usage: malvorin [FILE]\n", "Prints this text."},
        {"LANG=pt_PT.UTF-8", "--help", "uso: malvorin [FICHEIRO]\n", "Mostra este texto."},
        {"LANGUAGE=pt", "-h", "uso: malvorin [FICHEIRO]\n", "cópia de segurança"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const CliRun help = malvorin({c.option}, c.language);
        EXPECT_EQ(help.status, 0) << help.err;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test; the text in "holds" may stand anywhere.
        EXPECT_EQ(help.out.rfind(c.starts, 0), 0u) << help.out;
        EXPECT_NE(help.out.find(c.holds), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
    }
}

TEST_F(ProgramOutputTest, AnUnknownOptionIsWrongUsageWithoutAWindow) {
    const CliRun wrong = malvorin({"--bogus"}, "LC_ALL=C.UTF-8");
    // Wrong usage ends with 2, where help and version end with 0, and its text goes to the error
    // stream alone.
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err.rfind("malvorin: unknown option \"--bogus\"\nusage: malvorin [FILE]", 0),
              0u)
        << wrong.err;
    const CliRun portuguese = malvorin({"--bogus"}, "LANG=pt_PT.UTF-8");
    EXPECT_EQ(portuguese.err.rfind("malvorin: opção desconhecida \"--bogus\"", 0), 0u)
        << portuguese.err;
}

}  // namespace
