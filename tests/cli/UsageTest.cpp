// The companion's usage, help and usage errors through the program itself: each error the
// command table gives, with the usage of its command (or of them all), in both languages.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "FileSnapshot.h"

namespace {

// Runs malvorin-cli with wrong and right command lines and compares its exit status, both output
// streams and the files left behind with what is expected. A table of UsageCase rows goes to
// expectUsageErrors, which puts real paths in place of the placeholders, runs each row through
// cli() and wants status 2, nothing on standard output, and the problem followed by the usage. The
// later tests call cli() directly, for option values, file names and help. The usage texts are
// compared byte for byte, so new wording or spacing in the program has to be repeated here.
const std::string NewUsage = "usage: malvorin-cli new FILE\n";
const std::string InfoUsage = "usage: malvorin-cli info FILE\n";
// The 27 spaces of the second line put [--record N] under FILE, since "usage: malvorin-cli export
// " is 27 characters long. The first line has 88 characters and would have 101 with [--record N]
// on it.
const std::string ExportUsage =
    "usage: malvorin-cli export FILE [--output OUT] [--separator ;] [--encoding windows-1252]\n"
    "                           [--record N]\n";
const std::string ImportUsage =
    "usage: malvorin-cli import FILE [--input IN] [--encoding windows-1252]\n";
const std::string CheckUsage = "usage: malvorin-cli check FILE\n";
const std::string ShowUsage = "usage: malvorin-cli show FILE N\n";
const std::string SetUsage = "usage: malvorin-cli set FILE N FIELD=TEXT...\n";
const std::string EraseUsage = "usage: malvorin-cli erase FILE N [--yes]\n";
const std::string CompactUsage = "usage: malvorin-cli compact FILE\n";
const std::string HelpUsage = "usage: malvorin-cli help [COMMAND]\n";
const std::string BackupUsage = "usage: malvorin-cli backup FILE [DIR] [--keep N]\n";
const std::string VerifyUsage = "usage: malvorin-cli verify BACKUP\n";
// The order of the commands counts, as the text is compared whole. Seven spaces stand in for
// "usage: " from the second command on. A command added here also needs its line in the Portuguese
// list below.
const std::string AllUsage =
    "usage: malvorin-cli new FILE\n"
    "       malvorin-cli info FILE\n"
    "       malvorin-cli export FILE [--output OUT] [--separator ;] [--encoding windows-1252]\n"
    "                           [--record N]\n"
    "       malvorin-cli import FILE [--input IN] [--encoding windows-1252]\n"
    "       malvorin-cli check FILE\n"
    "       malvorin-cli backup FILE [DIR] [--keep N]\n"
    "       malvorin-cli verify BACKUP\n"
    "       malvorin-cli find FILE TEXT [--output OUT] [--separator ;]\n"
    "       malvorin-cli show FILE N\n"
    "       malvorin-cli set FILE N FIELD=TEXT...\n"
    "       malvorin-cli erase FILE N [--yes]\n"
    "       malvorin-cli compact FILE\n"
    "       malvorin-cli help [COMMAND]\n"
    "       malvorin-cli --help | --version\n";

struct UsageCase {
    std::vector<std::string> args;  // "DATA" is the test's data file
    std::string problem;            // after "malvorin-cli: "
    // Follows the problem's line directly and brings its own final newline, so nothing else may be
    // printed after it.
    std::string usage;
};

class UsageTest : public CliTest {
  protected:
    // Runs each case on a data file of one record, which none of them may change.
    void expectUsageErrors(const std::vector<UsageCase>& cases,
                           const std::vector<std::string>& language = {"LC_ALL=C.UTF-8"}) {
        // Record 1 exists, so a row such as erase DATA 1 fails for the reason it names and not for
        // want of the record.
        makeDataFile(data(), {{"1", "Ana"}});
        // Taken after the file is made and before the first run, so that a change by any row
        // shows.
        const TFileSnapshot before = TFileSnapshot::Of(data());
        for (const UsageCase& c : cases) {
            std::vector<std::string> args;
            std::string shown;
            for (const std::string& arg : c.args) {
                // Only a whole argument is replaced: "OTHER" becomes the path of c.csv in the
                // test's directory, while "--output=OTHER" is passed on as it stands.
                args.push_back(arg == "DATA" ? data() : arg == "OTHER" ? inDir("c.csv") : arg);
                shown += arg + " ";
            }
            // A failure then names the row by its arguments as written in the table, with the
            // placeholders rather than the paths.
            SCOPED_TRACE(shown);
            // LC_ALL takes precedence over LANG, so the default language gives English even where
            // LANG says otherwise; the Portuguese rows set LANG.
            const CliRun run = cli(args, "", language);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            // The whole of standard error is compared, so a warning before the problem or a second
            // error after it fails the row.
            EXPECT_EQ(run.err, "malvorin-cli: " + c.problem + "\n" + c.usage);
        }
        // Checked once after the loop, outside the trace: a failure here says that some row
        // changed the file, not which one.
        EXPECT_TRUE(FileUnchanged(before));
        // Rows name c.csv as output and as input, and it is never made. An export must therefore
        // be refused before it creates its output, and an import before it misses its input.
        EXPECT_FALSE(std::filesystem::exists(inDir("c.csv")));
    }
};

// Without a known command the usage of all commands follows; once the command is known, only its
// own does. That is why "list" alone gives AllUsage but "help list" gives HelpUsage, with the same
// problem text.
TEST_F(UsageTest, EachErrorOfTheTableComesWithTheUsageOfItsCommand) {
    // Many rows differ from a valid call in one point. In "info -- DATA --input" the double dash
    // turns --input into a second file, so the complaint is about the number of files. "Export"
    // and "--Output" show that case matters in commands and options, while "c.XLSX" and "c.Vcf"
    // show that it does not in file endings. "--record -1" takes -1 as the value, so the number is
    // refused and not an unknown option.
    expectUsageErrors({
        {{}, "a command is missing", AllUsage},
        {{"list", "DATA"}, "unknown command \"list\"", AllUsage},
        {{"Export", "DATA"}, "unknown command \"Export\"", AllUsage},
        {{"--output", "DATA"}, "unknown command \"--output\"", AllUsage},
        {{"info"}, "info takes one FILE", InfoUsage},
        {{"new", "DATA", "OTHER"}, "new takes one FILE", NewUsage},
        {{"info", "--", "DATA", "--input"}, "info takes one FILE", InfoUsage},
        {{"export", "DATA", "--input", "OTHER"}, "export takes no --input", ExportUsage},
        {{"check", "DATA", "--output=OTHER"}, "check takes no --output", CheckUsage},
        {{"info", "DATA", "--encoding", "utf-8"}, "info takes no --encoding", InfoUsage},
        {{"export", "DATA", "--bogus"}, "unknown option \"--bogus\"", ExportUsage},
        {{"export", "DATA", "--output", "OTHER", "--Output"},
         "unknown option \"--Output\"",
         ExportUsage},
        {{"import", "DATA", "-i", "OTHER"}, "unknown option \"-i\"", ImportUsage},
        {{"export", "DATA", "--x"}, "unknown option \"--x\"", ExportUsage},
        {{"export", "DATA", "--output"}, "Missing value after '--output'.", ExportUsage},
        {{"export", "DATA", "--output="}, "--output needs a value", ExportUsage},
        {{"import", "DATA", "--input", ""}, "--input needs a value", ImportUsage},
        {{"import", "DATA", "--input", "OTHER", "--input=OTHER"},
         "--input is given twice",
         ImportUsage},
        {{"import", "DATA", "--encoding=utf-8", "--input", "OTHER", "--encoding", "utf-8"},
         "--encoding is given twice",
         ImportUsage},
        {{"export", "DATA", "--output", "c.txt"},
         "c.txt must end in .csv, .xlsx, .ods or .vcf, or .pdf for the printed list",
         ExportUsage},
        {{"export", "DATA", "--output", "c.pdf", "--separator", ";"},
         "--encoding and --separator are for CSV, not for the printed list",
         ExportUsage},
        // The printed list is written, never read.
        {{"import", "DATA", "--input", "c.pdf"},
         "c.pdf must end in .csv, .xlsx, .ods or .vcf",
         ImportUsage},
        {{"backup"}, "backup takes FILE [DIR]; FILE is missing", BackupUsage},
        {{"backup", "DATA", "DIR", "MORE"},
         "backup takes FILE [DIR]; \"MORE\" is one too many",
         BackupUsage},
        {{"backup", "DATA", "--keep", "0"},
         "--keep must be a whole number of at least 1, not \"0\"",
         BackupUsage},
        {{"backup", "DATA", "--output=c.csv"}, "backup takes no --output", BackupUsage},
        {{"verify"}, "verify takes one BACKUP", VerifyUsage},
        {{"import", "DATA", "--input=c.csv.txt"},
         "c.csv.txt must end in .csv, .xlsx, .ods or .vcf",
         ImportUsage},
        {{"import", "DATA", "--encoding", "latin-9"},
         "--encoding takes windows-1252 or utf-8, not \"latin-9\"",
         ImportUsage},
        {{"import", "DATA", "--input", "c.XLSX", "--encoding", "cp1252"},
         "--encoding is for CSV; a workbook says its own",
         ImportUsage},
        {{"import", "DATA", "--input", "c.Vcf", "--encoding", "utf-8"},
         "--encoding is for CSV; a vCard is UTF-8 or says its own",
         ImportUsage},
        {{"show", "DATA"}, "show takes FILE N; N is missing", ShowUsage},
        {{"show", "DATA", "0"}, "N must be a whole number of at least 1, not \"0\"", ShowUsage},
        {{"show", "DATA", "1", "2"}, "show takes FILE N; \"2\" is one too many", ShowUsage},
        {{"set", "DATA", "1"}, "set takes FILE N FIELD=TEXT...; FIELD=TEXT is missing", SetUsage},
        {{"set", "DATA", "1", "Nome"}, "\"Nome\" is not FIELD=TEXT", SetUsage},
        {{"set", "DATA", "1", "ClienteNo=2"},
         "ClienteNo is the number the program gave the client, and is not corrected",
         SetUsage},
        {{"set", "DATA", "1", "nome=Ana"},
         "there is no field \"nome\"; the fields are "
         "ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail",
         SetUsage},
        {{"erase", "DATA", "x"}, "N must be a whole number of at least 1, not \"x\"", EraseUsage},
        {{"erase", "DATA", "1", "--yes=1"}, "Unexpected value after '--yes'.", EraseUsage},
        // Without a terminal to ask on (the test's standard input is a file).
        {{"erase", "DATA", "1"},
         "erase asks before it erases, and standard input is no terminal; give --yes to erase "
         "without asking",
         EraseUsage},
        {{"compact", "DATA", "OTHER"}, "compact takes one FILE", CompactUsage},
        {{"export", "DATA", "--record", "-1"},
         "--record must be a whole number of at least 1, not \"-1\"",
         ExportUsage},
        {{"help", "list"}, "unknown command \"list\"", HelpUsage},
        {{"help", "new", "info"}, "help takes [COMMAND]; \"info\" is one too many", HelpUsage},
        {{"help", "--output"}, "help takes no --output", HelpUsage},
    });
}

// Commands and option names stay as they are in Portuguese; the placeholders (FICHEIRO, SAIDA,
// CAMPO=TEXTO) and the messages are translated.
TEST_F(UsageTest, PortugueseErrorsIncludingQtsOwnComeWithPortugueseUsage) {
    // "uso: " is two characters shorter than "usage: ", so the second line is indented by 25
    // spaces here and not 27.
    const std::string exportUsage =
        "uso: malvorin-cli export FICHEIRO [--output SAIDA] [--separator ;] [--encoding "
        "windows-1252]\n"
        "                         [--record N]\n";
    const std::string importUsage =
        "uso: malvorin-cli import FICHEIRO [--input ENTRADA] [--encoding windows-1252]\n";
    expectUsageErrors(
        {
            {{"lista"},
             "comando desconhecido \"lista\"",
             "uso: malvorin-cli new FICHEIRO\n"
             "     malvorin-cli info FICHEIRO\n"
             "     malvorin-cli export FICHEIRO [--output SAIDA] [--separator ;] [--encoding "
             "windows-1252]\n"
             "                         [--record N]\n"
             "     malvorin-cli import FICHEIRO [--input ENTRADA] [--encoding windows-1252]\n"
             "     malvorin-cli check FICHEIRO\n"
             "     malvorin-cli backup FICHEIRO [PASTA] [--keep N]\n"
             "     malvorin-cli verify COPIA\n"
             "     malvorin-cli find FICHEIRO TEXTO [--output SAIDA] [--separator ;]\n"
             "     malvorin-cli show FICHEIRO N\n"
             "     malvorin-cli set FICHEIRO N CAMPO=TEXTO...\n"
             "     malvorin-cli erase FICHEIRO N [--yes]\n"
             "     malvorin-cli compact FICHEIRO\n"
             "     malvorin-cli help [COMANDO]\n"
             "     malvorin-cli --help | --version\n"},
            {{"export"}, "export aceita um FICHEIRO", exportUsage},
            {{"export", "DATA", "--input", "OTHER"}, "export não aceita --input", exportUsage},
            {{"export", "DATA", "--bogus"}, "opção desconhecida \"--bogus\"", exportUsage},
            {{"export", "DATA", "--output"}, "Falta um valor depois de '--output'.", exportUsage},
            {{"export", "DATA", "--output="}, "--output precisa de um valor", exportUsage},
            {{"import", "DATA", "--input=OTHER", "--input=OTHER"},
             "--input foi dado duas vezes",
             importUsage},
            {{"set", "DATA", "1", "Nome"},
             "\"Nome\" n\u00e3o \u00e9 CAMPO=TEXTO",
             "uso: malvorin-cli set FICHEIRO N CAMPO=TEXTO...\n"},
            {{"erase", "DATA", "1"},
             "o erase pergunta antes de apagar, e a entrada padr\u00e3o n\u00e3o \u00e9 um "
             "terminal; d\u00ea --yes para apagar sem perguntar",
             "uso: malvorin-cli erase FICHEIRO N [--yes]\n"},
            {{"help", "new", "info"},
             "help aceita [COMANDO]; \"info\" está a mais",
             "uso: malvorin-cli help [COMANDO]\n"},
        },
        {"LANG=pt_PT.UTF-8"});
}

// The value is given once as an argument of its own and once after an equals sign, and the two
// runs must not differ in message or in file.
TEST_F(UsageTest, BothFormsOfAnOptionGiveTheSameValue) {
    makeDataFile(data(), {{"1", "Ana"}, {"2", "Rui"}});
    const CliRun apart = cli({"export", data(), "--output", inDir("a.csv")});
    // Names the data file through inDir() and not data(); the comparisons below count on both
    // being the same file.
    const CliRun joined = cli({"export", inDir("clientes.dat"), "--output=" + inDir("b.csv")});
    // Stops the test here if an export failed, as the comparisons below read the files both runs
    // should have written.
    ASSERT_EQ(apart.status, 0) << apart.err;
    ASSERT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(apart.out, "records exported: 2\n");
    EXPECT_EQ(joined.out, apart.out);
    // Compares the contents, since equal messages would not show that both values reached the
    // writer unchanged.
    EXPECT_EQ(readFile(inDir("a.csv")), readFile(inDir("b.csv")));
    // A value may start with a dash or hold an equals sign.
    const CliRun dashed = cli({"export", data(), "--output", inDir("-x=y.csv")});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    // Reading the file back under its full name shows that the value was not cut at the equals
    // sign.
    EXPECT_EQ(readFile(inDir("-x=y.csv")), readFile(inDir("a.csv")));
}

TEST_F(UsageTest, FileNamesAreTakenByteForByteAndAfterDoubleDashNeverAsOptions) {
    // The byte E9 followed by "n" is not valid UTF-8, while the last name is. A program that
    // decoded its arguments as UTF-8 and encoded them again would lose the first and keep the
    // second.
    for (const std::string name :
         {"-clientes.dat", "--output", "cli\xE9ntes.dat", "clientes ção"}) {
        SCOPED_TRACE(name);
        const std::string path = inDir(name);
        const CliRun made = cli({"new", "--", path});
        EXPECT_EQ(made.status, 0) << made.err;
        // Status 0 is not enough: a file made under an altered name would report success too, but
        // would not be found at these bytes.
        EXPECT_TRUE(std::filesystem::exists(path));
        const CliRun info = cli({"info", "--", path});
        // The path must also be read back unchanged, and a new file has no records and nothing
        // after them.
        EXPECT_EQ(info.out, "records: 0\ntrailing bytes: 0\n") << info.err;
    }
    // The same invalid byte without the double dash before it, as the name must survive on the
    // ordinary path too.
    const std::string plain = inDir("cli\xE9ntes2.dat");
    EXPECT_EQ(cli({"new", plain}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(plain));
    // "-" is a file's name, not an option; so is --help after --.
    EXPECT_EQ(cli({"info", "-"}).err, "malvorin-cli: -: File not found.\n");
    // Taken as an option, --help would print the help; here it is opened as a file. The error has
    // no usage after it, because the command line itself is right.
    EXPECT_EQ(cli({"info", "--", "--help"}).err, "malvorin-cli: --help: File not found.\n");
}

TEST_F(UsageTest, HelpOfOneCommandIsItsUsageParagraphAndOptions) {
    const CliRun run = cli({"help", "export"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Searching backwards from position 0 can match only at position 0, so this tests that the
    // output starts with the text; found nowhere else, it gives npos and fails.
    EXPECT_EQ(run.out.rfind(ExportUsage + "\nWrites the records FILE holds", 0), 0u) << run.out;
    // Descriptions start in the same column whatever the option's length: "--output OUT" and six
    // spaces make 18 characters, as do "--input ENTRADA" and three in the Portuguese text below.
    EXPECT_NE(run.out.find("\nOptions:\n  --output OUT      Writes to OUT instead: a workbook"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("import"), std::string::npos) << "only export's part";

    const CliRun portuguese = cli({"help", "import"}, "", {"LANG=pt_PT.UTF-8"});
    EXPECT_EQ(portuguese.out.rfind("uso: malvorin-cli import FICHEIRO [--input ENTRADA]", 0), 0u);
    EXPECT_NE(portuguese.out.find("\nOpções:\n  --input ENTRADA   Lê antes ENTRADA"),
              std::string::npos)
        << portuguese.out;

    const CliRun noOptions = cli({"help", "new"});
    // The whole output is compared, so a command without options must not print an empty
    // "Options:" heading.
    EXPECT_EQ(noOptions.out, NewUsage +
                                 "\nMakes FILE as a new, empty data file. Refuses a FILE that "
                                 "already exists and never changes one.\n");
}

TEST_F(UsageTest, HelpWithoutCommandIsTheWholeHelpWithinItsWidth) {
    struct Case {
        std::vector<std::string> language;
        std::string helpLine;
    };
    for (const Case& c : {Case{{"LC_ALL=C.UTF-8"}, "\n  help [COMMAND]\n"},
                          Case{{"LANG=pt_PT.UTF-8"}, "\n  help [COMANDO]\n"}}) {
        SCOPED_TRACE(c.language.front());
        const CliRun help = cli({"help"}, "", c.language);
        EXPECT_EQ(help.status, 0) << help.err;
        // Both ways to ask for the whole help must give the same text in the same language.
        EXPECT_EQ(help.out, cli({"--help"}, "", c.language).out);
        // Shows that the language took effect; without it the Portuguese round could pass on
        // English text.
        EXPECT_NE(help.out.find(c.helpLine), std::string::npos);
        std::size_t widest = 0;
        // Takes one line per round without its newline and steps past it, so an empty line counts
        // as 0 characters.
        for (std::size_t at = 0, end; at < help.out.size(); at = end + 1) {
            end = help.out.find('\n', at);
            // Characters, not bytes: Portuguese letters are two bytes of UTF-8.
            std::size_t characters = 0;
            for (const char ch : help.out.substr(at, end - at)) {
                // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. The
                // two bytes of "ç" are C3 and A7: C3 & C0 is C0 and counts, A7 & C0 is 80 and does
                // not. "Opções:" is thus 7 characters in 9 bytes.
                characters += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            }
            widest = std::max(widest, characters);
        }
        // One limit holds for both languages, so a longer translation has to be wrapped and not
        // the limit raised for it.
        EXPECT_LE(widest, 95u);
    }
}

}  // namespace
