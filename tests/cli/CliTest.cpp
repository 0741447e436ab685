// malvorin-cli run as a program, on data files made in a temporary folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "ClientRecord.h"
#include "FileSnapshot.h"

namespace {

// The trailing 24 bytes are too few for a record, so they must give no row. A text is quoted when
// it holds a comma, a quote or a line break, and a quote inside is doubled; the blanks of "(   )
// " need no quotes and are kept to the last one. The stored bytes are Windows-1252 and the output
// is UTF-8, so \xE3 comes out as ã.
TEST_F(CliTest, ExportWritesHeaderThenEveryRecordQuotedWhereNeeded) {
    makeDataFile(data(),
                 {
                     {"1", "Ana, Sofia", "(   )         ", "Rua \"Nova\"", "", "",
                      "Linha 1\r\nLinha 2", "ana@example.pt"},
                     {"2", "Jo\xE3o", "(351)912345678", "Rua 25 de Abril, n\xBA 3", "0035", "2012",
                      "Bel\xE9m", "a\nb"},
                 },
                 std::string(24, 'x'));
    const CliRun run = cli({"export", data()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Rows end in CR LF, but a line break inside a text keeps its own form: the CR LF of the first
    // Freguesia and the lone LF of the second EMail both stay as stored.
    EXPECT_EQ(run.out,
              "ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail\r\n"
              "1,\"Ana, Sofia\",(   )         ,\"Rua \"\"Nova\"\"\",,,\"Linha 1\r\nLinha 2\","
              "ana@example.pt\r\n"
              "2,João,(351)912345678,\"Rua 25 de Abril, nº 3\",0035,2012,Belém,\"a\nb\"\r\n");
}

TEST_F(CliTest, ExportOfFileWithoutWholeRecordIsHeaderOnly) {
    // Zero bytes and one byte less than a record are the two ends of the range of sizes that hold
    // no record; neither is an error.
    for (const std::size_t size : {std::size_t(0), ClientRecordSize - 1}) {
        SCOPED_TRACE(size);
        writeFile(data(), std::string(size, 'A'));
        const CliRun run = cli({"export", data()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, Header + "\r\n");
    }
}

TEST_F(CliTest, ImportThenExportRoundTripsPortugueseTexts) {
    ASSERT_EQ(cli({"new", data()}).status, 0);
    // The snapshot has to be taken after new and before import, so that the later comparison is
    // about what the import did.
    const TFileSnapshot before = TFileSnapshot::Of(data());
    // LF line ends, and no line end after the last record.
    const std::string csv = Header +
                            "\n"
                            "1,João Gonçalves,(   )213456789,\"Rua 25 de Abril, nº 3\",,,"
                            "Conceição,joao@example.pt\n"
                            "2,Maria da Conceição,(351)912345678,Praça do Comércio,0035,2012,"
                            "Santo António,";
    const CliRun imported = cli({"import", data()}, csv);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "records added: 2\n");
    EXPECT_EQ(imported.err, "");
    EXPECT_TRUE(PrefixUnchanged(before));

    // The expected texts are the Windows-1252 bytes in the file, one for each character. The
    // letter a after \xE7 is written \x61 because a hexadecimal escape takes in every hexadecimal
    // digit that follows it: "\xE7a" would be read as one escape too large for a char.
    EXPECT_EQ(recordsOf(data()),
              (std::vector<Texts>{
                  {"1", "Jo\xE3o Gon\xE7\x61lves", "(   )213456789", "Rua 25 de Abril, n\xBA 3", "",
                   "", "Concei\xE7\xE3o", "joao@example.pt"},
                  {"2", "Maria da Concei\xE7\xE3o", "(351)912345678", "Pra\xE7\x61 do Com\xE9rcio",
                   "0035", "2012", "Santo Ant\xF3nio", ""},
              }));

    const CliRun exported = cli({"export", data()});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // Export ends each row in CR LF, the last one too, so the expected text is the input with the
    // missing final line end added and a CR put before each LF. This works because the input
    // already quotes just what export quotes, the Morada with a comma.
    std::string expected = csv + "\n";
    // After the insert the LF stands at at + 1, so the search goes on from at + 2; from a smaller
    // step it would find the same LF again and never end. In "a\nb" the LF is at 1, the CR goes in
    // there, and the search resumes at 3, on the b.
    for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) {
        expected.insert(at, "\r");
    }
    EXPECT_EQ(exported.out, expected);
}

// Every byte a client's text holds comes out of export and back in through import unchanged.
TEST_F(CliTest, EveryByteSurvivesExportAndImport) {
    std::string low, high;
    // Bytes below 0x20 are left out because import refuses control characters. The 224 others are
    // split to fit their fields: 168 (0x20 to 199) go into Nome, which holds 200, and 56 (200 to
    // 255) into Morada.
    for (int b = 0x20; b < 256; ++b) {
        (b < 200 ? low : high).push_back(static_cast<char>(b));
    }
    // The last two texts try the quoting: ";," holds both separators, and the two quotes of EMail
    // become six in the CSV, each doubled and the pair enclosed.
    makeDataFile(data(), {{"1", low, "", high, "", "", ";,", "\"\""}});
    const CliRun exported = cli({"export", data()});
    ASSERT_EQ(exported.status, 0) << exported.err;

    const std::string copy = inDir("copia.dat");
    ASSERT_EQ(cli({"new", copy}).status, 0);
    const CliRun imported = cli({"import", copy}, exported.out);
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The whole files are compared, not just the texts, so the bytes of a record that no text
    // fills must also come out the same from import as from MakeRecord.
    EXPECT_EQ(readFile(copy), readFile(data()));
}

// New records start right after the last whole record, not at the end of the file. Otherwise the
// 24 trailing bytes would shift every new record off its place, since a record is found by its
// position.
TEST_F(CliTest, ImportAppendsInOrderAfterExistingRecordsOverTrailingBytes) {
    makeDataFile(data(), {{"7", "Rui"}}, std::string(24, '\xFF'));
    const TFileSnapshot before = TFileSnapshot::Of(data());
    const CliRun run =
        cli({"import", data()}, Header + "\r\n8,Ana,,,,,,\r\n9,Bruno,,,,,,\r\n10,Carla,,,,,,\r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "records added: 3\n");
    const std::vector<Texts> records = recordsOf(data());
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0][1], "Rui");
    // The three numbers joined check the order in one comparison: "8", "9" and "10" give "8910"
    // only when the records stand as they did in the CSV.
    EXPECT_EQ(records[1][0] + records[2][0] + records[3][0], "8910");
    EXPECT_EQ(records[3][1], "Carla");
    // An exact multiple of the record size shows that the trailing bytes were overwritten and that
    // none are left at the end.
    EXPECT_EQ(readFile(data()).size(), 4 * ClientRecordSize);
    EXPECT_TRUE(PrefixUnchanged(before));
}

// A CSV with a header and no records is valid input: the run succeeds and reports 0, and the data
// file must not be touched.
TEST_F(CliTest, ImportOfHeaderOnlyAddsNothing) {
    makeDataFile(data(), {{"1", "Ana"}});
    const std::string before = readFile(data());
    const TFileSnapshot snapshot = TFileSnapshot::Of(data());
    const CliRun run = cli({"import", data()}, Header + "\r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "records added: 0\n");
    EXPECT_TRUE(FileUnchanged(snapshot));
    EXPECT_EQ(readFile(data()), before);
}

TEST_F(CliTest, ImportCutsTextsToTheirFieldAndSaysSo) {
    ASSERT_EQ(cli({"new", data()}).status, 0);
    // Each ã is two bytes in UTF-8 but one in the data file. With 300 of them, 600 bytes of input,
    // the message must count characters (200 of 300), and the cut must not fall by UTF-8 bytes,
    // which would keep only 100.
    std::string name;
    for (int i = 0; i < 300; ++i) {
        name += "ã";
    }
    const TFileSnapshot before = TFileSnapshot::Of(data());
    const CliRun run =
        cli({"import", data()}, Header + "\n1234567890123456789012345," + name + ",,,,,,\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(PrefixUnchanged(before));
    EXPECT_EQ(run.out, "records added: 1\n");
    EXPECT_EQ(run.err,
              "line 2: ClienteNo cut to 20 of its 25 characters\n"
              "line 2: Nome cut to 200 of its 300 characters\n");
    const std::vector<Texts> records = recordsOf(data());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][0], "12345678901234567890");
    EXPECT_EQ(records[0][1], std::string(200, '\xE3'));
}

struct AcceptedCase {
    const char* name;
    std::string csv;
    // In file order and in Windows-1252 bytes, as they are compared with the stored texts
    // directly.
    std::vector<std::string> names;  // the Nome of each record added
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of AcceptedCase.
// Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.name;
}

// CliTest is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base. Each case is a test of its own, with a new temporary folder.
class CliAccepts : public CliTest, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(CliAccepts, ImportsEveryRecord) {
    const AcceptedCase& c = GetParam();
    ASSERT_EQ(cli({"new", data()}).status, 0);
    const TFileSnapshot before = TFileSnapshot::Of(data());
    const CliRun run = cli({"import", data()}, c.csv);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(PrefixUnchanged(before));
    std::vector<std::string> names;
    for (const Texts& texts : recordsOf(data())) {
        names.push_back(texts[1]);
    }
    // Comparing whole vectors checks the number of records and their order along with the names,
    // so a record too many, such as one made from a blank last line, fails here.
    EXPECT_EQ(names, c.names);
}

// The last argument makes each case's name the end of its test's name, as in
// Csv/CliAccepts.ImportsEveryRecord/CrLf. GoogleTest needs these names to be unique and without
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Csv, CliAccepts,
    ::testing::Values(
        AcceptedCase{"CrLf", Header + "\r\n1,Ana,,,,,,\r\n2,Rui,,,,,,\r\n", {"Ana", "Rui"}},
        AcceptedCase{"Lf", Header + "\n1,Ana,,,,,,\n2,Rui,,,,,,\n", {"Ana", "Rui"}},
        AcceptedCase{"NoFinalLineEnd", Header + "\n1,Ana,,,,,,\n2,Rui,,,,,,", {"Ana", "Rui"}},
        AcceptedCase{"ByteOrderMark", "\xEF\xBB\xBF" + Header + "\r\n1,Ana,,,,,,\r\n", {"Ana"}},
        AcceptedCase{"QuotedHeaderAndFields",
                     "\"ClienteNo\",\"Nome\",Telefone,Morada,NIB,NIF,Freguesia,\"EMail\"\n"
                     "\"1\",\"Ana\",\"\",,,,,\"\"\n",
                     {"Ana"}},
        AcceptedCase{"OneBlankLineAtTheEnd", Header + "\r\n1,Ana,,,,,,\r\n\r\n", {"Ana"}},
        // The separator is the header's, however many of the other the data hold.
        AcceptedCase{"CommasWithSemicolonsInsideQuotes",
                     Header + "\r\n1,\"a;b;c;d;e;f;g;h;i;j\",,,,,,\r\n",
                     {"a;b;c;d;e;f;g;h;i;j"}},
        AcceptedCase{"SemicolonsWithCommasInsideQuotes",
                     "ClienteNo;Nome;Telefone;Morada;NIB;NIF;Freguesia;EMail\r\n"
                     "1;\"a,b,c,d,e,f,g,h,i,j\";;;;;;\r\n",
                     {"a,b,c,d,e,f,g,h,i,j"}},
        AcceptedCase{"DoubledQuotes", Header + "\n1,\"\"\"Ana\"\", a\",,,,,,\n", {"\"Ana\", a"}}),
    [](const ::testing::TestParamInfo<AcceptedCase>& info) { return info.param.name; });

struct RefusedCase {
    const char* name;
    std::string csv;
    int line;
    // What the message says after "line N: ", where a case checks it.
    std::string reason = "";
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class CliRefuses : public CliTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(CliRefuses, ImportAddsNothingAndNamesTheLine) {
    const RefusedCase& c = GetParam();
    makeDataFile(data(), {{"1", "Ana"}}, "tail");
    const std::string before = readFile(data());
    const TFileSnapshot snapshot = TFileSnapshot::Of(data());
    const CliRun run = cli({"import", data()}, c.csv);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(FileUnchanged(snapshot));
    const std::string prefix = "line " + std::to_string(c.line) + ": ";
    EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
    // A case without a reason compares zero characters here and so checks the line number only.
    EXPECT_EQ(run.err.substr(prefix.size(), c.reason.size()), c.reason) << run.err;
    // The first line break must be the last character, so exactly one message is printed, even for
    // input with more than one fault.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readFile(data()), before);
}

// Seven commas make eight fields, as a record needs, and the line end is included, so each Good
// put into a CSV moves what follows down by one line.
const std::string Good = "1,Ana,,,,,,\r\n";

// The messages count characters from 1: in "Ana\r\nSofia" the CR is character 4. The byte
// sequences C0 AF and E0 9F BF are longer than their characters need, ED A0 80 encodes a
// surrogate, and a lone C3 lacks its second byte; UTF-8 allows none of them. In ControlCharacter
// the literal is split after \x13 because the b would count as another hexadecimal digit. In
// CutToANumber, 60 ones, a comma and 9 zeros fill the 70 characters, so the cut drops just "abc".
INSTANTIATE_TEST_SUITE_P(
    Csv, CliRefuses,
    ::testing::Values(
        RefusedCase{"NoInputAtAll", "", 1},
        RefusedCase{"BadHeader", "ClienteNo,Nome,Telefone\r\n" + Good, 1},
        RefusedCase{"HeaderInOtherCase", "clienteno,nome,telefone,morada,nib,nif,freguesia,email\n",
                    1},
        RefusedCase{"HeaderMissingRecordsGiven", Good + Good, 1},
        RefusedCase{"SevenFieldsOnLine3", Header + "\r\n" + Good + "2,Rui,,,,,\r\n", 3},
        RefusedCase{"NineFieldsOnLine2", Header + "\r\n1,Ana,,,,,,,\r\n" + Good, 2},
        RefusedCase{"BlankLineInBetween", Header + "\r\n" + Good + "\r\n" + Good, 3},
        RefusedCase{"QuoteInUnquotedField", Header + "\r\n1,An\"a,,,,,,\r\n", 2},
        RefusedCase{"TextAfterClosingQuote", Header + "\r\n1,\"Ana\" Sofia,,,,,,\r\n", 2},
        RefusedCase{"QuoteNeverClosed", Header + "\r\n" + Good + "2,\"Rui,,,,,,\r\n", 3},
        RefusedCase{"LineBreakInsideQuotes", Header + "\r\n1,\"Ana\r\nSofia\",,,,,,\r\n", 2,
                    "Nome holds the control character U+000D at character 4"},
        RefusedCase{"TwoBlankLinesAtTheEnd", Header + "\r\n" + Good + "\r\n\r\n", 3,
                    "an empty line"},
        RefusedCase{"CarriageReturnAlone", Header + "\r\n1,Ana,,,,,,\r2,Rui,,,,,,\r\n", 2},
        RefusedCase{"NotInWindows1252", Header + "\r\n" + Good + "2,Āna,,,,,,\r\n", 3,
                    "Nome: the character U+0100"},
        RefusedCase{"CjkInEMail", Header + "\r\n1,Ana,,,,,,中@example.pt\r\n", 2},
        RefusedCase{"Emoji", Header + "\r\n1,Ana 😀,,,,,,\r\n", 2},
        RefusedCase{"Latin1NotUtf8", Header + "\r\n1,Jo\xE3o,,,,,,\r\n", 2,
                    "Nome is not valid UTF-8"},
        RefusedCase{"OverlongUtf8", Header + "\r\n1,\xC0\xAF,,,,,,\r\n", 2,
                    "Nome is not valid UTF-8"},
        RefusedCase{"EncodedSurrogate", Header + "\r\n1,\xED\xA0\x80,,,,,,\r\n", 2,
                    "Nome is not valid UTF-8"},
        RefusedCase{"OverlongThreeBytes", Header + "\r\n1,\xE0\x9F\xBF,,,,,,\r\n", 2,
                    "Nome is not valid UTF-8"},
        RefusedCase{"ControlCharacter",
                    Header + "\r\n1,Ana,,,,,,a\x13"
                             "b@x.pt\r\n",
                    2, "EMail holds the control character U+0013 at character 2"},
        RefusedCase{"ZeroByte",
                    Header + "\r\n1,Ana,,,,,,\r\n2,R" + std::string(1, '\0') + "ui,,,,,,\r\n", 3,
                    "Nome holds the control character U+0000 at character 2"},
        RefusedCase{"Utf8CutShort", Header + "\r\n1,,,,,,,Jo\xC3", 2, "EMail is not valid UTF-8"},
        // Whole, the NIB is no number; cut to its 70 characters it would read as one, and its
        // own export would then be refused.
        RefusedCase{"CutToANumber",
                    Header + "\r\n1,Ana,,,\"" + std::string(60, '1') + "," + std::string(9, '0') +
                        "abc\",,,\r\n",
                    2,
                    "NIB cut to its 70 characters would read " + std::string(60, '1') + "," +
                        std::string(9, '0') + ", which a spreadsheet takes for a number"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// Standard input that is a pipe is read as a file is (copied aside first, so it can be read as
// often as the import needs).
TEST_F(CliTest, ImportReadsAPipe) {
    makeDataFile(data(), {{"1", "Ana"}});
    const std::string in = inDir("novos.csv");
    writeFile(in, Header + "\r\n2,Rui,,,,,,\r\n3,Eva,,,,,,\r\n");
    // After the -c script, "sh" becomes $0 and the paths $1 to $3; quoted in the script, they stay
    // whole if the folder's name has spaces. The status of a pipeline is that of its last command,
    // so piped.status is malvorin-cli's, not cat's.
    const CliRun piped =
        run("/bin/sh", {"-c", "cat \"$1\" | \"$2\" import \"$3\"", "sh", in, MALVORIN_CLI, data()},
            "", {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "records added: 2\n");
    std::vector<std::string> names;
    for (const Texts& texts : recordsOf(data())) {
        names.push_back(texts[1]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Ana", "Rui", "Eva"}));
}

// A CSV saved as UTF-16 ("Unicode text") is told as such, with how to save it instead.
TEST_F(CliTest, Utf16CsvIsToldHowToSaveIt) {
    makeDataFile(data(), {});
    const TFileSnapshot before = TFileSnapshot::Of(data());
    std::string utf16 = "\xFF\xFE";
    for (const char c : Header + "\r\n1,Ana,,,,,,\r\n") {
        // The braces make a string of two characters, c and a zero byte, which is c in
        // little-endian UTF-16 as the whole text is ASCII. Parentheses would mean c copies of the
        // zero byte.
        utf16 += std::string{c, '\0'};
    }
    // The second input lacks the two bytes of the byte order mark, so UTF-16 must also be
    // recognised from the text itself.
    for (const std::string& input : {utf16, utf16.substr(2)}) {
        const CliRun run = cli({"import", data()}, input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "malvorin-cli: standard input: it is UTF-16 (Unicode) text, which import does "
                  "not read; save it as CSV in UTF-8 (in Calc: Text CSV, character set Unicode "
                  "(UTF-8)), or in Windows-1252 and import it with --encoding windows-1252; "
                  "nothing was added.\n");
    }
    EXPECT_TRUE(FileUnchanged(before));
}

// --encoding utf-8 given is the default, not another code page.
TEST_F(CliTest, ExplicitUtf8EncodingReadsUtf8) {
    makeDataFile(data(), {});
    // Both spellings must be accepted, in either case and with or without the hyphen. The two runs
    // import into the same file, hence the two records below.
    for (const char* encoding : {"utf-8", "UTF8"}) {
        const CliRun run =
            cli({"import", data(), "--encoding", encoding}, Header + "\n1,João,,,,,,\n");
        EXPECT_EQ(run.status, 0) << run.err;
    }
    const std::vector<Texts> records = recordsOf(data());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][1], "Jo\xE3o");
    EXPECT_EQ(records[1][1], "Jo\xE3o");
}

// FILE and --input swapped: the workbook, CSV, vCards or zip given as FILE is never written to.
TEST_F(CliTest, ImportIntoAnExchangeFileIsRefused) {
    makeDataFile(data(), {{"1", "Ana"}});
    const std::string workbook = inDir("clientes.xlsx");
    ASSERT_EQ(cli({"export", data(), "--output", workbook}).status, 0);
    const std::string csvAsData = inDir("csv.dat");
    writeFile(csvAsData, Header + "\r\n" + std::string(800, 'x'));
    const std::string zipAsData = inDir("zip.dat");
    // The same bytes under two names: clientes.xlsx is refused by its name, as a workbook, and
    // zip.dat by its content, as a zip.
    writeFile(zipAsData, readFile(workbook));
    const std::string cards = inDir("contactos.vcf");
    ASSERT_EQ(cli({"export", data(), "--output", cards}).status, 0);
    const std::string cardsAsData = inDir("cards.dat");
    // The lower-case begin:vcard must be recognised too. The 800 bytes after it, as in csv.dat,
    // make the file longer than one record, so its size alone would let it pass for a data file.
    writeFile(cardsAsData, "begin:vcard\r\n" + std::string(800, 'x'));
    const std::string input = inDir("novos.csv");
    writeFile(input, Header + "\r\n2,Rui,,,,,,\r\n");
    struct Case {
        std::string file;
        std::string what;
    };
    for (const Case& c :
         {Case{workbook, "a file of the format workbook"}, Case{csvAsData, "a CSV file"},
          Case{zipAsData, "a zip (a workbook, a spreadsheet or an archive)"},
          Case{cards, "a file of the format vCard"}, Case{cardsAsData, "a vCard file"}}) {
        SCOPED_TRACE(c.file);
        const std::string before = readFile(c.file);
        const CliRun run = cli({"import", c.file, "--input", input});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "malvorin-cli: " + c.file + " is " + c.what +
                               ", not a data file; the file to import is given with --input, as "
                               "in \"malvorin-cli import clientes.dat --input " +
                               c.file + "\"; nothing was added.\n");
        EXPECT_EQ(readFile(c.file), before);
    }
}

// An import that fails while it writes gives back the bytes after the last whole record as
// they were; here the system refuses to let the file grow past 8 KB.
TEST_F(CliTest, FailedImportKeepsTheTornTail) {
    const std::string tail = "\x01\x02torn record bytes\xFF";
    makeDataFile(data(), {{"1", "Ana"}, {"2", "Rui"}}, tail);
    const std::string before = readFile(data());
    std::string csv = Header + "\r\n";
    // A record takes 738 bytes, so the 22 records would need 16236, twice the limit. The 1496
    // bytes there at the start lie below it, so the failure can only come while the file grows.
    for (int i = 0; i < 20; ++i) {
        csv += std::to_string(i + 3) + ",Cliente,,,,,,\r\n";
    }
    limitFileSize(8192);
    const CliRun run = cli({"import", data()}, csv);
    // The limit holds for every program the fixture starts until it is set back to 0.
    limitFileSize(0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "malvorin-cli: " + data() + ": Disk full.\n");
    EXPECT_EQ(readFile(data()), before);
}

TEST_F(CliTest, ImportNamesTheFieldAndCharacterItRefuses) {
    makeDataFile(data(), {});
    const TFileSnapshot before = TFileSnapshot::Of(data());
    // The ā is valid UTF-8, unlike the faulty bytes of other cases, but Windows-1252 has no place
    // for it, though it has one for ã. The message gives the character itself beside its number.
    const CliRun run = cli({"import", data()}, Header + "\n1,Ana,,,,,Sāo Pedro,\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(FileUnchanged(before));
    EXPECT_EQ(run.err,
              "line 2: Freguesia: the character U+0101 (ā) cannot be stored in Windows-1252; "
              "nothing was added\n");
}

TEST_F(CliTest, InfoCountsRecordsAndTrailingBytes) {
    // 1500 bytes are 2 records of 738 and 24 bytes over. Records are counted by size alone, so
    // those filled with zero bytes count as well.
    writeFile(data(), std::string(1500, '\0'));
    const CliRun run = cli({"info", data()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "records: 2\ntrailing bytes: 24\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(CliTest, NewMakesAnEmptyFileWithTheUsualMode) {
    // umask can only be read by setting it, so it is set to 0 and put back at once. The child
    // inherits it, and the mode expected below follows from it: with a mask of 022, 0666 becomes
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const CliRun made = cli({"new", data()});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out + made.err, "");
    struct stat info {};
    ASSERT_EQ(::stat(data().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);

    const CliRun run = cli({"info", data()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "records: 0\ntrailing bytes: 0\n");
}

TEST_F(CliTest, NewRefusesAnExistingFileAndLeavesItAlone) {
    makeDataFile(data(), {{"1", "Ana"}}, "tail");
    const std::string before = readFile(data());
    const CliRun run = cli({"new", data()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "malvorin-cli: " + data() +
                           " already exists; new makes only new files and left it alone.\n");
    // Not even the trailing bytes may change, so the whole content is compared.
    EXPECT_EQ(readFile(data()), before);
}

TEST_F(CliTest, NewInAMissingFolderSaysSo) {
    const std::string path = inDir("nowhere/clientes.dat");
    const CliRun run = cli({"new", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "malvorin-cli: " + path + ": the folder it names does not exist.\n");
    // The missing folder must not be made on the way to the failure.
    EXPECT_FALSE(std::filesystem::exists(inDir("nowhere")));
}

TEST_F(CliTest, MissingFileIsNotFoundForEveryCommandThatOpens) {
    for (const char* command : {"info", "export", "import"}) {
        SCOPED_TRACE(command);
        // The CSV on standard input is a good one, so for import too the missing data file is the
        // only possible cause of failure. Import must not create it: only new makes files.
        const CliRun run = cli({command, data()}, Header + "\r\n" + Good);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "malvorin-cli: " + data() + ": File not found.\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(data()));
    }
}

// The store's message after the file it is about.
TEST_F(CliTest, StoreFailuresNameTheFileWithTheStoreMessage) {
    // inDir("") is the temporary folder itself with a slash at its end, a path that exists but
    // cannot be opened as a data file.
    const CliRun directory = cli({"info", inDir("")});
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.err, "malvorin-cli: " + inDir("") + ": File access denied.\n");
    // A missing folder gives another message than a missing file in a folder that exists, which is
    // "File not found."
    const CliRun missingFolder = cli({"export", inDir("nowhere/clientes.dat")});
    EXPECT_EQ(missingFolder.status, 1);
    EXPECT_EQ(missingFolder.err,
              "malvorin-cli: " + inDir("nowhere/clientes.dat") + ": Invalid filename.\n");
}

TEST_F(CliTest, WrongUsageExitsWith2) {
    // In order: no command, an unknown command, a missing FILE, one FILE too many, and a command
    // in capitals, as commands are matched by case. Status 2 sets these apart from a command that
    // was understood but failed, which gives 1.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"list", "x.dat"}, {"export"}, {"info", "a.dat", "b.dat"}, {"NEW", "x.dat"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::ostringstream shown;
        for (const std::string& arg : args) {
            shown << arg << ' ';
        }
        SCOPED_TRACE(shown.str());
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: malvorin-cli"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(inDir("x.dat")));
}

TEST_F(CliTest, HelpDescribesEveryCommand) {
    // Help asked for is a success and goes to standard output, while the usage shown after a
    // mistake goes to standard error. After a command, --help is answered even though its FILE is
    // missing.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"export", "--help"}}) {
        SCOPED_TRACE(args[0]);
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // Each text is searched for on its own, so the help may change its order and wording
        // around them, but the column names must appear exactly as in the CSV header.
        for (const char* word :
             {"usage: malvorin-cli", "new FILE", "info FILE", "export FILE", "import FILE",
              "show FILE N", "set FILE N FIELD=TEXT...", "erase FILE N [--yes]", "compact FILE",
              Header.c_str(), "line N: ", "FILE-journal"}) {
            EXPECT_NE(run.out.find(word), std::string::npos) << word;
        }
    }
}

}  // namespace
