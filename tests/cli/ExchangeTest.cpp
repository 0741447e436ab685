// Clients to a spreadsheet and back: workbooks (.xlsx) and CSV as spreadsheets in Portugal write
// it, each checked against an independent reader and writer (Debian's openpyxl and Python's csv
// module), and the damage a spreadsheet does to numbers refused.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "FileSnapshot.h"

namespace {

// Clients whose texts a spreadsheet would damage: accents, NIBs that start with 000, NIFs with
// a leading zero, phones with and without an area code, a quote, both separators.
const std::vector<Texts> Clients = {
    {"1", "Jo\xE3o Gon\xE7\x61lves", "(351)912345678", "Rua 25 de Abril, n\xBA 3; 2\xBA Esq.",
     "000700000012345678906", "012345678", "S\xE3o Sebasti\xE3o", "joao@example.pt"},
    {"2", "Maria da Concei\xE7\xE3o \"Sam\"", "(   )213456789", "Pra\xE7\x61 do Com\xE9rcio",
     "0035 0123 00000000001 24", "501234560", "Santo Ant\xF3nio", ""},
    {"3", "", "(   )         ", "Rua do Sol; 3\xBA, \"A\"", "PT50003300004536271845909", "",
     "\x80 e \xAA", "ana@sapo.pt"},
    {"0004", "\xC1gueda", "", "", "", "234567899", "", ""},
};

// Starts each test with a data file holding Clients. The tests export it, often let another
// program write the result again, and import that into a new file. The bytes of the two data files
// are then compared, so a lost zero, space or accent shows up whichever step lost it.
class ExchangeTest : public CliTest {
  protected:
    // The base goes first, so the data file is written into a fixture that is already set up.
    void SetUp() override {
        CliTest::SetUp();
        makeDataFile(data(), Clients);
    }

    // Imports in into a new data file and says whether it holds the same bytes as data().
    ::testing::AssertionResult importsAsTheOriginal(const std::vector<std::string>& options) {
        // The name is the same on each call, and a test may call this twice. Removing the earlier
        // copy lets "new" start afresh; remove does not complain when there is none.
        const std::string copy = inDir("copia.dat");
        std::filesystem::remove(copy);
        // Import adds to what a file holds, so the copy has to start without records for its bytes
        // to match.
        if (cli({"new", copy}).status != 0) {
            return ::testing::AssertionFailure() << "new failed";
        }
        // The options follow the data file, so the caller chooses the input and its encoding:
        // {"--input", saved} becomes import copy --input saved.
        std::vector<std::string> args = {"import", copy};
        args.insert(args.end(), options.begin(), options.end());
        const CliRun run = cli(args);
        if (run.status != 0) {
            return ::testing::AssertionFailure() << "import failed: " << run.err;
        }
        // The count is compared before the bytes, so a skipped or extra row is reported by the
        // program's own words. For the four clients the text is "records added: 4".
        if (run.out != "records added: " + std::to_string(Clients.size()) + "\n") {
            return ::testing::AssertionFailure() << run.out;
        }
        // The failure is told in words, because the contents are binary records that would be
        // unreadable in a log.
        if (readFile(copy) != readFile(data())) {
            return ::testing::AssertionFailure() << "the records differ from the original's";
        }
        return ::testing::AssertionSuccess();
    }
};

// Reads the workbook given as argv[1] with openpyxl, prints what a user sees of it, and saves
// it again as argv[2].
const char* const OpenpyxlResave = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
print("sheets", book.sheetnames)
print("frozen", sheet.freeze_panes)
print("bold", all(c.font.b for c in sheet[1]))
print("narrowest", min(sheet.column_dimensions[c].width for c in "ABCDEFGH") >= 10)
for row in sheet.iter_rows(min_row=2):
    for cell in row:
        if cell.value is not None and cell.data_type != "s":
            print("not text", cell.coordinate, cell.data_type)
print("nib", sheet["E2"].value, sheet["E2"].data_type)
print("nif", sheet["F2"].value, sheet["F2"].data_type)
book.save(sys.argv[2])
)";

// Two imports are compared with the original: the program's own workbook, and the same workbook as
// another library lays it out.
TEST_F(ExchangeTest, WorkbookSavedAgainByOpenpyxlImportsByteIdentical) {
    const std::string exported = inDir("clientes.xlsx");
    // No option names the format; the ending of the output file selects it.
    const CliRun run = cli({"export", data(), "--output", exported});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "records exported: 4\n");

    const std::string saved = inDir("guardado.xlsx");
    const CliRun seen = python(OpenpyxlResave, {exported, saved});
    ASSERT_EQ(seen.status, 0) << seen.err;
    // The comparison is exact, so a single "not text" line from the script would fail it. E2 and
    // F2 are the first client's NIB and NIF, whose leading zeros are there because the cells have
    // type "s", text.
    EXPECT_EQ(seen.out,
              "sheets ['Clientes']\n"
              "frozen A2\n"
              "bold True\n"
              "narrowest True\n"
              "nib 000700000012345678906 s\n"
              "nif 012345678 s\n");

    // Run first on the untouched export, so a fault of the program's own round trip is told apart
    // from one that appears after openpyxl has saved the file.
    EXPECT_TRUE(importsAsTheOriginal({"--input", exported}));
    EXPECT_TRUE(importsAsTheOriginal({"--input", saved}));
}

// Python's csv module writes the export again as a spreadsheet set up for Portugal saves it:
// ';' between the fields, Windows-1252, CR LF.
const char* const SemicolonCp1252 = R"(
import csv, sys
with open(sys.argv[1], encoding="utf-8", newline="") as source:
    rows = list(csv.reader(source))
with open(sys.argv[2], "w", encoding="cp1252", newline="") as target:
    csv.writer(target, delimiter=";", lineterminator="\r\n").writerows(rows)
)";

// The export is rewritten with another separator and encoding, then imported both with the
// encoding named and without it.
TEST_F(ExchangeTest, SemicolonWindows1252CsvImportsByteIdentical) {
    const std::string exported = inDir("clientes.csv");
    ASSERT_EQ(cli({"export", data(), "--output", exported}).status, 0);
    // Without --output the CSV goes to standard output, and both ways must give the same bytes.
    EXPECT_EQ(readFile(exported), cli({"export", data()}).out) << "the same CSV as before";

    const std::string saved = inDir("excel.csv");
    const CliRun rewritten = python(SemicolonCp1252, {exported, saved});
    ASSERT_EQ(rewritten.status, 0) << rewritten.err;
    // Makes sure the rewritten file really has ';' and the one-byte letters E3 and E7. If it were
    // still UTF-8 with commas, the imports below would prove nothing about this format.
    ASSERT_NE(readFile(saved).find("Jo\xE3o Gon\xE7\x61lves;"), std::string::npos);

    // The separator is not given: import has to find the ';' by itself.
    EXPECT_TRUE(importsAsTheOriginal({"--input", saved, "--encoding", "windows-1252"}));
    // The same import with "=" between option and value and with the options in the other order.
    EXPECT_TRUE(importsAsTheOriginal({"--encoding=windows-1252", "--input=" + saved}));

    // Without the option the Windows-1252 bytes are no UTF-8, and the message says what to do.
    const TFileSnapshot before = TFileSnapshot::Of(data());
    const CliRun refused = cli({"import", data(), "--input", saved});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "line 2: Nome is not valid UTF-8 (a file saved in Windows-1252 imports with "
              "--encoding windows-1252); nothing was added\n");
    EXPECT_TRUE(FileUnchanged(before));
}

// One damaged CSV and the start of the message it must give. The name becomes part of the test's
// name, so it has to be unique and free of spaces and punctuation.
struct DamageCase {
    const char* name;
    std::string csv;  // the lines after the header
    // Ends at the damaged value; the test adds TurnedIntoNumber, which is the same for each case.
    std::string err;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// DamageCase. Failures then show the case's name instead of its contents.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the fixture with the parameter, so each case runs with a set-up of its own.
class CsvDamage : public CliTest, public ::testing::WithParamInterface<DamageCase> {};

// The common end of the refusals for CSV, workbooks and OpenDocument files. A change in the
// program's wording is made here once.
const std::string TurnedIntoNumber =
    ": the spreadsheet turned the text into a number, which loses digits; format the column as "
    "text and type the values again; nothing was added\n";

// Damage in one row refuses the whole import: the rows before it are not added either, as the
// unchanged file shows.
TEST_P(CsvDamage, IsRefusedWithItsLineAndColumn) {
    const DamageCase& c = GetParam();
    makeDataFile(data(), {{"1", "Ana"}}, "tail");
    // Taken after the data file is made and before the import, so that a difference can come from
    // the import alone.
    const TFileSnapshot before = TFileSnapshot::Of(data());
    // No --input is given, so the CSV is handed over as standard input.
    const CliRun run = cli({"import", data()}, c.csv);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err + TurnedIntoNumber);
    EXPECT_TRUE(FileUnchanged(before));
}

INSTANTIATE_TEST_SUITE_P(
    Import, CsvDamage,
    ::testing::Values(
        DamageCase{"NibScientificPortuguese",
                   Header + "\r\n1,Ana,,,,,,\r\n2,Rui,,,\"7,00000123456789E+017\",,,\r\n",
                   "line 3: NIB holds 7,00000123456789E+017"},
        DamageCase{"NibScientificSemicolons",
                   "ClienteNo;Nome;Telefone;Morada;NIB;NIF;Freguesia;EMail\r\n"
                   "2;Rui;;;7,00000123456789E+017;;;\r\n",
                   "line 2: NIB holds 7,00000123456789E+017"},
        DamageCase{"NibScientificEnglish", Header + "\n1,Ana,,,7.00000123456789E+17,,,\n",
                   "line 2: NIB holds 7.00000123456789E+17"},
        DamageCase{"NifDecimalComma", Header + "\n1,Ana,,,,\"12345678,0\",,\n",
                   "line 2: NIF holds 12345678,0"},
        DamageCase{"PhoneDecimalPoint", Header + "\n1,Ana,912345678.0,,,,,\n",
                   "line 2: Telefone holds 912345678.0"},
        DamageCase{"ClientNumberExponent", Header + "\n1E+3,Ana,,,,,,\n",
                   "line 2: ClienteNo holds 1E+3"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// The counterpart of the damage cases: "1,5" in an address, "3.5" as Freguesia and "1E5" inside an
// e-mail address look like numbers but are ordinary text there, so the row must be accepted.
TEST_F(CliTest, NumbersInOtherColumnsAreNoDamage) {
    makeDataFile(data(), {});
    const CliRun run = cli({"import", data()}, Header + "\n1,Ana,,\"Rua 1,5\",,,3.5,a.1E5@x.pt\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // Record 0, field 3 is Morada. Its comma has to survive as part of the text instead of
    // splitting the field.
    EXPECT_EQ(recordsOf(data())[0][3], "Rua 1,5");
}

// Writes a workbook argv[1] with openpyxl: the header, then the rows of the Python literal
// argv[2] (ints and floats become number cells).
const char* const OpenpyxlWrite = R"(
import ast, sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Folha1"
sheet.append(["ClienteNo", "Nome", "Telefone", "Morada", "NIB", "NIF", "Freguesia", "EMail"])
for row in ast.literal_eval(sys.argv[2]):
    sheet.append(row)
book.save(sys.argv[1])
)";

// Rows to write into a workbook, with either the start of the refusal or the record that must
// appear. The name is used in the test's name, as in DamageCase.
struct WorkbookCase {
    const char* name;
    std::string rows;  // a Python list of rows
    std::string err;   // empty: accepted
    // The record added when accepted.
    Texts added = {"7", "Rui", "912345678", "", "", "123456789", "", ""};
};

// Prints the name of the case in place of its rows, in the same way as for DamageCase.
void PrintTo(const WorkbookCase& c, std::ostream* os) {
    *os << c.name;
}

// A separate suite from CsvDamage, because a workbook also says what type a cell has, which CSV
// cannot.
class WorkbookNumbers : public CliTest, public ::testing::WithParamInterface<WorkbookCase> {};

// One body serves both outcomes: an empty err means the row must be added as c.added, otherwise
// the import must fail and leave the file alone.
TEST_P(WorkbookNumbers, AreTakenAsDigitsOrRefused) {
    const WorkbookCase& c = GetParam();
    makeDataFile(data(), {{"1", "Ana"}});
    const std::string book = inDir("livro.xlsx");
    const CliRun written = python(OpenpyxlWrite, {book, c.rows});
    // A script that failed would leave no workbook, and the import would then be refused for the
    // wrong reason.
    ASSERT_EQ(written.status, 0) << written.err;
    const TFileSnapshot before = TFileSnapshot::Of(data());
    const CliRun run = cli({"import", data(), "--input", book});
    if (c.err.empty()) {
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<Texts> records = recordsOf(data());
        // Stops the test before records[1] is read if nothing was added. Record 0 is the client
        // the file started with.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1], c.added);
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err + TurnedIntoNumber);
        EXPECT_TRUE(FileUnchanged(before));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Import, WorkbookNumbers,
    ::testing::Values(WorkbookCase{"WholeNumbersAreDigits",
                                   "[[7, 'Rui', 912345678, None, None, 123456789]]", ""},
                      WorkbookCase{"NibNumberCell",
                                   "[['1', 'Ana'], [2, 'Rui', None, None, 700000123456789000000]]",
                                   "line 3: NIB is a number cell (7.00000123456789e+20)"},
                      WorkbookCase{"NibSmallNumberCell", "[[2, 'Rui', None, None, 35]]",
                                   "line 2: NIB is a number cell (35)"},
                      WorkbookCase{"SixteenDigits", "[[2, 'Rui', 3519123456789012]]",
                                   "line 2: Telefone is a number cell (3519123456789012)"},
                      WorkbookCase{"Fraction", "[[2, 'Rui', None, None, None, 12345678.5]]",
                                   "line 2: NIF is a number cell (12345678.5)"},
                      // A text cell is taken as it is: the spreadsheet did not guess its type.
                      WorkbookCase{"ScientificText",
                                   "[[2, 'Rui', None, None, '7,00000123456789E+017']]",
                                   "",
                                   {"2", "Rui", "", "", "7,00000123456789E+017", "", "", ""}},
                      WorkbookCase{"DecimalTextInNumberColumns",
                                   "[['3.1', 'Rui', None, None, None, '3.1']]",
                                   "",
                                   {"3.1", "Rui", "", "", "", "3.1", "", ""}}),
    [](const ::testing::TestParamInfo<WorkbookCase>& info) { return info.param.name; });

// Empty rows, in whatever way the workbook stores them, must neither add blank records nor stop
// the rows after them from being read.
TEST_F(CliTest, WorkbookRowsWithoutAValueAreNoRecords) {
    makeDataFile(data(), {});
    const std::string book = inDir("livro.xlsx");
    // A row left out (3), an empty row kept for its format (9), an empty text (10): no records.
    const CliRun written = python(R"(
import sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.append(["ClienteNo", "Nome", "Telefone", "Morada", "NIB", "NIF", "Freguesia", "EMail"])
sheet["B2"] = "Ana"
sheet["B4"] = "Rui"
sheet["C9"].number_format = "@"
sheet["A10"] = ""
book.save(sys.argv[1])
)",
                                  {book});
    // The workbook has to exist before the import can say anything about its rows.
    ASSERT_EQ(written.status, 0) << written.err;
    const CliRun run = cli({"import", data(), "--input", book});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<Texts> records = recordsOf(data());
    // Rows 2 and 4 hold the names. Checking the count first keeps the two index accesses below
    // within range.
    ASSERT_EQ(records.size(), 2u);
    // Joining the names compares both, and their order, in one line.
    EXPECT_EQ(records[0][1] + "|" + records[1][1], "Ana|Rui");
}

// Files that are no workbook, or a hostile one: each refused with a reason, the data file as
// it was, no file made anywhere.
TEST_F(CliTest, StrangeWorkbooksAreRefused) {
    makeDataFile(data(), {{"1", "Ana"}});
    const std::string made = inDir("strange.xlsx");
    const CliRun written = python(R"(
import sys, zipfile
folder = sys.argv[1]
open(folder + "/empty.xlsx", "wb").close()
open(folder + "/text.xlsx", "w").write("ClienteNo,Nome\n")
def book(name, parts):
    with zipfile.ZipFile(folder + "/" + name, "w", zipfile.ZIP_DEFLATED) as z:
        for part, text in parts.items():
            z.writestr(part, text)
book("nobook.xlsx", {"hello.txt": "hi"})
rels = '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' \
       '<Relationship Id="rId1" Type="x/worksheet" Target="%s"/></Relationships>'
workbook = '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
           'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">' \
           '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>'
def sheet(rows):
    return '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' \
           '<sheetData>' + rows + '</sheetData></worksheet>'
header = '<row r="1">' + ''.join('<c t="inlineStr"><is><t>%s</t></is></c>' % n for n in
         ["ClienteNo", "Nome", "Telefone", "Morada", "NIB", "NIF", "Freguesia", "EMail"]) + '</row>'
book("escape.xlsx", {"xl/workbook.xml": workbook,
                     "xl/_rels/workbook.xml.rels": rels % "../../../../etc/passwd"})
book("broken.xlsx", {"xl/workbook.xml": workbook,
                     "xl/_rels/workbook.xml.rels": rels % "worksheets/sheet1.xml",
                     "xl/worksheets/sheet1.xml": sheet(header + '<row r="2"><c>')})
book("entities.xlsx", {"xl/workbook.xml": workbook,
                       "xl/_rels/workbook.xml.rels": rels % "worksheets/sheet1.xml",
                       "xl/worksheets/sheet1.xml": '<!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">'
                           '<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>' + sheet(header)})
book("bad-shared.xlsx", {"xl/workbook.xml": workbook,
                         "xl/_rels/workbook.xml.rels": rels % "worksheets/sheet1.xml",
                         "xl/worksheets/sheet1.xml": sheet(header +
                             '<row r="2"><c r="B2" t="s"><v>99</v></c></row>')})
book("far-row.xlsx", {"xl/workbook.xml": workbook,
                      "xl/_rels/workbook.xml.rels": rels % "worksheets/sheet1.xml",
                      "xl/worksheets/sheet1.xml": sheet(header +
                          '<row r="2000000"><c r="B2000000" t="inlineStr"><is><t>x</t></is></c></row>')})
book("wide.xlsx", {"xl/workbook.xml": workbook,
                   "xl/_rels/workbook.xml.rels": rels % "worksheets/sheet1.xml",
                   "xl/worksheets/sheet1.xml": sheet(header +
                       '<row r="2"><c r="I2" t="inlineStr"><is><t>x</t></is></c></row>')})
# A zip bomb: a sheet of 400 MB of blanks packs to about 400 KB.
with zipfile.ZipFile(folder + "/bomb.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("xl/workbook.xml", workbook)
    z.writestr("xl/_rels/workbook.xml.rels", rels % "worksheets/sheet1.xml")
    with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as part:
        part.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">')
        blanks = b" " * (1 << 20)
        for _ in range(400):
            part.write(blanks)
        part.write(b'</worksheet>')
)",
                                  {inDir("")});
    // The script makes the files in one run, so a failure there ends the test before the loop
    // blames the program for files that do not exist.
    ASSERT_EQ(written.status, 0) << written.err;

    struct Case {
        const char* file;
        std::string err;  // what standard error says after "malvorin-cli: FILE: "
    };
    // Most refusals begin and end alike, so the table spells out just the reason between these two
    // texts.
    const std::string no = "not a workbook this program reads: ";
    const std::string nothing = "; nothing was added.\n";
    // Each file breaks at another stage: reading, unzipping, finding the parts, parsing the XML,
    // then the cells. The relationship starts in xl/, so its "../" steps end at the root and the
    // part looked for is etc/passwd inside the zip. Row 2000000 lies past 1048576, the last row of
    // a sheet. I2 is the ninth column under a header that ends at H. The script does not write
    // missing.xlsx.
    const Case cases[] = {
        {"empty.xlsx", no + "it is empty" + nothing},
        {"text.xlsx", no + "it is not a zip (Not a zip archive)" + nothing},
        {"nobook.xlsx", no + "it has no xl/workbook.xml" + nothing},
        // The relationship's way out of the zip stops at its root.
        {"escape.xlsx", no + "it has no etc/passwd" + nothing},
        {"broken.xlsx",
         no + "xl/worksheets/sheet1.xml: it is not well-formed XML (mismatched tag, line 1)" +
             nothing},
        {"entities.xlsx",
         no + "xl/worksheets/sheet1.xml: it has a document type declaration" + nothing},
        {"bad-shared.xlsx",
         no + "cell B2 names a shared string the workbook does not have" + nothing},
        {"far-row.xlsx", no + "its sheet has rows beyond the last row a sheet holds" + nothing},
        {"wide.xlsx",
         "line 2: cell I2 holds a value, but the header has 8 columns; nothing was "
         "added\n"},
        {"bomb.xlsx",
         no + "xl/worksheets/sheet1.xml unpacks to far more than a spreadsheet of clients does" +
             nothing},
        {"missing.xlsx", "cannot read " + inDir("missing.xlsx") + ": No such file or directory.\n"},
    };
    // One snapshot serves the whole loop, since none of these imports may change the data file.
    const TFileSnapshot before = TFileSnapshot::Of(data());
    // Counts the entries of the folder after the script has filled it; the second, default-made
    // iterator is the end of the listing.
    const auto filesBefore = std::distance(std::filesystem::directory_iterator(inDir("")), {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CliRun run = cli({"import", data(), "--input", inDir(c.file)});
        EXPECT_EQ(run.status, 1);
        // Errors about a row are printed bare, starting with "line ", as wide.xlsx shows.
        const bool row = c.err.rfind("line ", 0) == 0;
        // Errors about the file as a whole get its path put in front, except "cannot read", which
        // already names it. So empty.xlsx expects the program's name, the path and then the
        // reason, while missing.xlsx expects the program's name followed directly by "cannot
        // read".
        const bool named = !row && c.err.rfind("cannot read", 0) != 0;
        EXPECT_EQ(run.err,
                  (row ? "" : "malvorin-cli: ") + (named ? inDir(c.file) + ": " : "") + c.err);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(FileUnchanged(before));
    }
    // Counted once after the loop: an unpacked part or temporary file left by one of the imports
    // would raise the number.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(inDir("")), {}), filesBefore);
}

// Every byte a client's text holds comes back from a workbook unchanged, and so does text that
// reads like the format's own escapes of characters.
TEST_F(CliTest, EveryByteSurvivesAWorkbook) {
    // The 224 values from 0x20 to 0xFF are spread over two fields: 32 to 199 go to low, 168 bytes,
    // and 200 to 255 go to high, 56 bytes. Control characters below 0x20 are left out.
    std::string low, high;
    for (int b = 0x20; b < 256; ++b) {
        (b < 200 ? low : high).push_back(static_cast<char>(b));
    }
    // In a workbook "_x0041_" is the escape for "A" and "_x005F_" the one for "_". Written without
    // protection, the first would come back as "A". The others come close to the form: a capital
    // X, two digits, no closing underscore, a sign or a space where a digit belongs. The first
    // record adds the XML characters and quotes.
    makeDataFile(data(), {{"1", low, "", high, "", "", "<&>", "\"\""},
                          {"2", "_x0041_ _X0041_ _x00_ _x005F_", "a_x0041", "_x+041_ _x 41 _"}});
    const std::string book = inDir("bytes.xlsx");
    ASSERT_EQ(cli({"export", data(), "--output", book}).status, 0);
    const std::string copy = inDir("copia.dat");
    // The copy starts empty, so its bytes can equal the original's after the import.
    ASSERT_EQ(cli({"new", copy}).status, 0);
    const CliRun imported = cli({"import", copy, "--input", book});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // Compares the data files rather than the texts, so padding and field positions count too.
    EXPECT_EQ(readFile(copy), readFile(data()));
}

// First a successful export over an existing file, then three that fail at different points, with
// the good file compared again at the end.
TEST_F(ExchangeTest, ExportReplacesOutWholeOrNotAtAll) {
    const std::string out = inDir("clientes.xlsx");
    // The old content is no workbook, so anything left of it would show in the next checks.
    writeFile(out, "an older export");
    ASSERT_EQ(cli({"export", data(), "--output", out}).status, 0);
    // A workbook is a zip, and a zip with entries begins with the letters PK.
    EXPECT_EQ(readFile(out).substr(0, 2), "PK");
    EXPECT_TRUE(importsAsTheOriginal({"--input", out}));
    // Kept as the reference for the failures below.
    const std::string whole = readFile(out);

    // A failed export leaves OUT as it was, and no temporary file beside it.
    const CliRun missing = cli({"export", inDir("nowhere.dat"), "--output", out});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "malvorin-cli: " + inDir("nowhere.dat") + ": File not found.\n");
    // A folder already has the name of the output, so the export fails at the point of putting the
    // new file in its place.
    std::filesystem::create_directory(inDir("pasta.xlsx"));
    const CliRun intoFolder = cli({"export", data(), "--output", inDir("pasta.xlsx")});
    EXPECT_EQ(intoFolder.status, 1);
    // Just the start of the message is compared; what follows is the reason.
    EXPECT_EQ(intoFolder.err.rfind("malvorin-cli: cannot replace " + inDir("pasta.xlsx"), 0), 0u)
        << intoFolder.err;
    // Here the folder meant to hold the file is missing, so the message is "cannot write" instead
    // of "cannot replace".
    const CliRun noFolder = cli({"export", data(), "--output", inDir("nowhere/c.csv")});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_EQ(noFolder.err.rfind("malvorin-cli: cannot write " + inDir("nowhere/c.csv"), 0), 0u)
        << noFolder.err;
    EXPECT_EQ(readFile(out), whole);
    // Looks for names that begin with a dot, the form a temporary file would have here. It runs
    // after the three failures, so it covers them together.
    for (const auto& entry : std::filesystem::directory_iterator(inDir(""))) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

// A CSV for a spreadsheet set up for Portugal: ';' between the fields, Windows-1252. Python's
// csv module reads it as such, and it imports back byte for byte.
TEST_F(ExchangeTest, CsvExportForPortugueseSpreadsheets) {
    const std::string out = inDir("clientes.csv");
    // Both options are needed: the separator and the encoding are chosen independently of each
    // other.
    const CliRun run =
        cli({"export", data(), "--output", out, "--separator", ";", "--encoding", "windows-1252"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = readFile(out);
    // Cuts out the first two lines. The header has the same length with ';' as with ',', so
    // searching from Header.size() + 2 starts just behind its CR LF and finds the end of the first
    // client's line; the last + 2 includes that line end. The address is quoted because it
    // contains a ';'.
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n", Header.size() + 2) + 2),
              "ClienteNo;Nome;Telefone;Morada;NIB;NIF;Freguesia;EMail\r\n"
              "1;Jo\xE3o Gon\xE7\x61lves;(351)912345678;\"Rua 25 de Abril, n\xBA 3; 2\xBA Esq.\";"
              "000700000012345678906;012345678;S\xE3o Sebasti\xE3o;joao@example.pt\r\n");
    const CliRun read = python(R"(
import csv, sys
with open(sys.argv[1], encoding="cp1252", newline="") as f:
    for row in csv.reader(f, delimiter=";"):
        print("|".join(row))
)",
                               {out});
    ASSERT_EQ(read.status, 0) << read.err;
    // Python prints UTF-8, so the accents are compared in that form here, whereas the bytes above
    // were Windows-1252. The address must come out as one field with its ';' inside.
    EXPECT_NE(read.out.find("1|João Gonçalves|(351)912345678|Rua 25 de Abril, nº 3; 2º Esq.|"),
              std::string::npos)
        << read.out;
    EXPECT_TRUE(importsAsTheOriginal({"--input", out, "--encoding", "windows-1252"}));
    // The same with ',' and UTF-8 given: the default export.
    ASSERT_EQ(
        cli({"export", data(), "--output", out, "--separator", ",", "--encoding", "utf-8"}).status,
        0);
    // The file written with ';' is replaced, and naming the defaults must give the same bytes as
    // naming nothing.
    EXPECT_EQ(readFile(out), cli({"export", data()}).out);
}

// An export's file gets the mode every new file gets under the usual umask.
TEST_F(ExchangeTest, ExportedFilesGetTheUsualMode) {
    // umask returns the earlier mask, which is put back at the end. The programs started in
    // between inherit 027, and this value differs from the common 022, so a fixed mode in the
    // program would be noticed.
    const mode_t mask = ::umask(027);
    for (const char* name : {"c.csv", "c.xlsx", "c.ods"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(cli({"export", data(), "--output", inDir(name)}).status, 0);
        // The word struct is needed because stat is also the name of a function.
        struct stat info {};
        ASSERT_EQ(::stat(inDir(name).c_str(), &info), 0);
        // A new file asks for 0666, and 0666 without the bits of 027 is 0640. A temporary file
        // from mkstemp, renamed as it is, would show 0600 instead. The mask 0777 drops the file
        // type bits.
        EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
    ::umask(mask);
}

// A sheet holds 1,048,576 rows: the header and 1,048,575 clients. The data file of empty
// records is sparse, so it costs no disk.
TEST_F(CliTest, ASheetHoldsItsRowsAndNoMore) {
    const std::int64_t rows = 1'048'576;
    // Fails because the fixture has not made a data file yet. It shows that the empty file written
    // next is the whole starting point.
    ASSERT_EQ(::truncate(data().c_str(), 0), -1);
    writeFile(data(), "");
    // Growing a file with truncate fills it with zero bytes, so this makes 1048576 records without
    // writing them. The product is worked out in 64 bits.
    ASSERT_EQ(::truncate(data().c_str(), off_t(rows * std::int64_t(ClientRecordSize))), 0);
    for (const char* name : {"c.xlsx", "c.ods"}) {
        SCOPED_TRACE(name);
        const CliRun refused = cli({"export", data(), "--output", inDir(name)});
        EXPECT_EQ(refused.status, 1);
        // The header takes one of the 1048576 rows, which leaves 1048575 for clients, so the count
        // is one too high.
        EXPECT_EQ(refused.err,
                  "malvorin-cli: 1048576 records do not fit in a sheet (at most "
                  "1048575); export them as CSV.\n");
        // The refusal must come without leaving a partial sheet behind.
        EXPECT_FALSE(std::filesystem::exists(inDir(name)));
    }
    // One record fewer: 1048575 clients and the header fill the sheet exactly.
    ASSERT_EQ(::truncate(data().c_str(), off_t((rows - 1) * std::int64_t(ClientRecordSize))), 0);
    const CliRun fits = cli({"export", data(), "--output", inDir("c.xlsx")});
    EXPECT_EQ(fits.status, 0) << fits.err;
    // Empty records are exported and counted like others; the size of the file decides, not its
    // contents.
    EXPECT_EQ(fits.out, "records exported: 1048575\n");
}

// Reads the spreadsheet argv[1] with odfpy (Debian's python3-odf), prints each row's texts (its
// spaces as the format counts them) and the type of the first NIB's cell, and writes the rows
// again, as text cells, to argv[2].
const char* const OdfpyResave = R"(
import sys
from odf.opendocument import load, OpenDocumentSpreadsheet
from odf.table import Table, TableRow, TableCell
from odf.text import P
from odf import teletype
book = load(sys.argv[1])
tables = book.spreadsheet.getElementsByType(Table)
print("tables", [t.getAttribute("name") for t in tables])
rows = []
for row in tables[0].getElementsByType(TableRow):
    texts = []
    for cell in row.getElementsByType(TableCell):
        texts.append("\\n".join(teletype.extractText(p) for p in cell.getElementsByType(P)))
    rows.append(texts)
    print("|".join(texts))
first = tables[0].getElementsByType(TableRow)[1].getElementsByType(TableCell)[4]
print("nib", first.getAttribute("valuetype"))
copy = OpenDocumentSpreadsheet()
table = Table(name="Folha1")
for texts in rows:
    row = TableRow()
    for text in texts:
        cell = TableCell(valuetype="string") if text else TableCell()
        if text:
            paragraph = P()
            teletype.addTextToElement(paragraph, text)
            cell.addElement(paragraph)
        row.addElement(cell)
    table.addElement(row)
copy.spreadsheet.addElement(table)
copy.save(sys.argv[2])
)";

// The same path as for the workbook: check what another library sees, then import both the export
// and that library's copy.
TEST_F(ExchangeTest, OpenDocumentReadAndWrittenAgainByOdfpyImportsByteIdentical) {
    const std::string exported = inDir("clientes.ods");
    const CliRun run = cli({"export", data(), "--output", exported});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "records exported: 4\n");
    const std::string saved = inDir("guardado.ods");
    const CliRun seen = python(OdfpyResave, {exported, saved});
    ASSERT_EQ(seen.status, 0) << seen.err;
    // The run of spaces in the third client's telephone must come out at full length; OpenDocument
    // text collapses plain runs of spaces, so they have to be stored as counted spaces. The last
    // line shows that the first NIB is a text cell, which keeps its zeros.
    EXPECT_EQ(seen.out,
              "tables ['Clientes']\n"
              "ClienteNo|Nome|Telefone|Morada|NIB|NIF|Freguesia|EMail\n"
              "1|João Gonçalves|(351)912345678|Rua 25 de Abril, nº 3; 2º Esq.|"
              "000700000012345678906|012345678|São Sebastião|joao@example.pt\n"
              "2|Maria da Conceição \"Sam\"|(   )213456789|Praça do Comércio|"
              "0035 0123 00000000001 24|501234560|Santo António|\n"
              "3||(   )         |Rua do Sol; 3º, \"A\"|PT50003300004536271845909||€ e ª|"
              "ana@sapo.pt\n"
              "0004|Águeda||||234567899||\n"
              "nib string\n");
    // The program's own file first, so that a failure in the second import alone points to the
    // layout odfpy writes.
    EXPECT_TRUE(importsAsTheOriginal({"--input", exported}));
    EXPECT_TRUE(importsAsTheOriginal({"--input", saved}));
}

// LibreOffice Calc itself opens the spreadsheet and the workbook and saves each in its own
// format again (as a user's Calc would): both import byte for byte.
TEST_F(ExchangeTest, CalcSavesBothSpreadsheetsAgainByteIdentical) {
    const std::string ods = inDir("clientes.ods");
    const std::string xlsx = inDir("clientes.xlsx");
    ASSERT_EQ(cli({"export", data(), "--output", ods}).status, 0);
    ASSERT_EQ(cli({"export", data(), "--output", xlsx}).status, 0);
    const std::string saved = inDir("calc");
    // A folder of its own is needed because the converted files keep the names clientes.ods and
    // clientes.xlsx and would otherwise replace the exports.
    std::filesystem::create_directory(saved);
    // A profile of its own in the test's folder, so no user's Calc is touched.
    const CliRun calc = run("/usr/bin/soffice",
                            {"-env:UserInstallation=file://" + inDir("profile"), "--headless",
                             "--convert-to", "ods", "--outdir", saved, xlsx},
                            "", {"LC_ALL=C.UTF-8", "HOME=" + inDir("")});
    // The first conversion has to be finished and successful before the second one starts with the
    // same profile.
    ASSERT_EQ(calc.status, 0) << calc.err;
    // This call turns the .ods export into a workbook, and the call before turned the .xlsx export
    // into an .ods. The text after the colon names the filter Calc writes with.
    const CliRun calcXlsx =
        run("/usr/bin/soffice",
            {"-env:UserInstallation=file://" + inDir("profile"), "--headless", "--convert-to",
             "xlsx:Calc MS Excel 2007 XML", "--outdir", saved, ods},
            "", {"LC_ALL=C.UTF-8", "HOME=" + inDir("")});
    ASSERT_EQ(calcXlsx.status, 0) << calcXlsx.err;
    // The names come from the inputs with the new ending, so this .ods began as the program's
    // .xlsx, and the .xlsx in the next line as its .ods.
    EXPECT_TRUE(importsAsTheOriginal({"--input", saved + "/clientes.ods"}));
    EXPECT_TRUE(importsAsTheOriginal({"--input", saved + "/clientes.xlsx"}));
}

// Writes an OpenDocument spreadsheet argv[1] with odfpy: the header, then the cells of the Python
// literal argv[2], each (value type, value, text).
const char* const OdfpyWrite = R"(
import ast, sys
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableRow, TableCell
from odf.text import P
book = OpenDocumentSpreadsheet()
table = Table(name="Folha1")
rows = [[("string", None, n) for n in
         ["ClienteNo", "Nome", "Telefone", "Morada", "NIB", "NIF", "Freguesia", "EMail"]]]
rows += ast.literal_eval(sys.argv[2])
for cells in rows:
    row = TableRow()
    for kind, value, text in cells:
        if kind is None:
            cell = TableCell()
        elif kind == "float":
            cell = TableCell(valuetype="float", value=value)
        elif kind == "date":
            cell = TableCell(valuetype="date", datevalue=value)
        else:
            cell = TableCell(valuetype=kind)
        if text:
            cell.addElement(P(text=text))
        row.addElement(cell)
    table.addElement(row)
book.spreadsheet.addElement(table)
book.save(sys.argv[1])
)";

// Number cells and dates must meet the same judgement as in a workbook, although OpenDocument
// stores both the value and the text shown for it.
TEST_F(CliTest, OpenDocumentDamageIsRefusedAsInWorkbooks) {
    makeDataFile(data(), {{"1", "Ana"}});
    // A cell without type, value or text; it fills the columns between those a case is about.
    const std::string none = "(None, None, None)";
    struct Case {
        std::string cells;
        std::string err;
    };
    // A NIF has nine digits. 123456789 is complete and taken; 12345678 has eight, as 012345678
    // would after losing its zero, so it is refused. The third case puts a date in G, the seventh
    // column, Freguesia, and has a message with an ending of its own. That is why err holds the
    // complete text here, unlike in the parameterised cases.
    const Case cases[] = {
        {"[[('float', '7', '7'), ('string', None, 'Rui'), " + none + ", " + none + ", " + none +
             ", ('float', '123456789', '123456789')]]",
         ""},
        {"[[" + none + ", ('string', None, 'Rui'), " + none + ", " + none + ", " + none +
             ", ('float', '12345678', '12345678')]]",
         "line 2: NIF is a number cell (12345678)" + TurnedIntoNumber},
        {"[[" + none + ", ('string', None, 'Rui'), " + none + ", " + none + ", " + none + ", " +
             none + ", ('date', '2026-01-02', '02/01/2026')]]",
         "line 2: cell G2 (Freguesia) is formatted as a date or a time, so it holds a serial "
         "number (2026-01-02), not what was typed; format the column as text and type the "
         "values again; nothing was added\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        const std::string book = inDir("folha.ods");
        const CliRun written = python(OdfpyWrite, {book, c.cells});
        ASSERT_EQ(written.status, 0) << written.err;
        // Taken anew for each case, because the first one adds a record to the file.
        const TFileSnapshot before = TFileSnapshot::Of(data());
        const CliRun run = cli({"import", data(), "--input", book});
        if (c.err.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            // Added records go to the end, so the last one is the imported row; its number cells
            // became plain digits.
            EXPECT_EQ(recordsOf(data()).back(),
                      (Texts{"7", "Rui", "", "", "", "123456789", "", ""}));
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, c.err);
            EXPECT_TRUE(FileUnchanged(before));
        }
    }
}

// These commands are wrong in themselves, so they end with status 2 and the usage text, not with
// the status 1 of a failed import or export.
TEST_F(CliTest, ExchangeOptionsAreCheckedBeforeAnythingHappens) {
    makeDataFile(data(), {{"1", "Ana"}});
    // The groups are: an output or input ending that is not known, a missing value, an option of
    // another command, an unknown or repeated option, a value outside the allowed ones, and a
    // separator or encoding given for a format that takes none. The input files named here are not
    // created, so reading one first would end in status 1 instead.
    const std::vector<std::vector<std::string>> cases = {
        {"export", data(), "--output", inDir("c.txt")},
        {"export", data(), "--output"},
        {"export", data(), "--input", inDir("c.csv")},
        {"import", data(), "--output", inDir("c.csv")},
        {"import", data(), "--encoding", "latin-9"},
        {"import", data(), "--input", inDir("c.xlsx"), "--encoding", "windows-1252"},
        {"import", data(), "--input", inDir("a.csv"), "--input", inDir("b.csv")},
        {"check", data(), "--output", inDir("c.csv")},
        {"export", data(), "--bogus"},
        {"export", data(), "--separator", "|"},
        {"export", data(), "--output", inDir("c.xlsx"), "--separator", ";"},
        {"export", data(), "--output", inDir("c.ods"), "--encoding", "windows-1252"},
        {"import", data(), "--separator", ";"},
        {"import", data(), "--input", inDir("c.vcf"), "--encoding", "windows-1252"},
        {"export", data(), "--output", inDir("c.vcf"), "--separator", ";"},
        {"import", data(), "--input", inDir("c.vcard")},
    };
    // One snapshot for the whole list, as none of the commands may touch the data file.
    const TFileSnapshot before = TFileSnapshot::Of(data());
    for (const std::vector<std::string>& args : cases) {
        // args[2] is the first option. The commands have three words or more, but a few have no
        // fourth, so that one is asked for first.
        SCOPED_TRACE(args[2] + " " + (args.size() > 3 ? args[3] : ""));
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 2);
        // Searched for anywhere in the output, because the message about the mistake comes with
        // it.
        EXPECT_NE(run.err.find("usage: malvorin-cli"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(FileUnchanged(before));
    // Several of the commands name c.csv or c.txt as output. If one had been opened before the
    // options were checked, it would be here now.
    EXPECT_FALSE(std::filesystem::exists(inDir("c.csv")));
    EXPECT_FALSE(std::filesystem::exists(inDir("c.txt")));
}

}  // namespace
