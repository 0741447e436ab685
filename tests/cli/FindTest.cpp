// malvorin-cli find: the records found, with their numbers, in each exchange format, and the
// exit status that says whether anything was found.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliFixture.h"

namespace {

// Runs the find command against a small data file that SetUp writes afresh for each test, then
// checks the exit status, standard output and standard error. The four records place their matches
// in different columns and leave a gap in the numbering. A CSV written with --output is compared
// as bytes, while the spreadsheet formats are read back through Python libraries, so those checks
// do not rest on the program's own reader.
class FindTest : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        std::string bytes;
        // The texts are in single-byte characters, so \xE7 here is expected as \xC3\xA7 in the
        // UTF-8 output. The erased record keeps its place, which is why the one after it is still
        // found as number 4.
        const std::vector<Texts> records = {
            {"1", "Ana Concei\xE7\xE3o", "(351)912345678", "Rua do Carmo, n\xBA 5", "", "", "Lapa"},
            {"2", "Rui", "(   )         "},
            {},  // erased: every byte zero
            {"4", "Jos\xE9 Carmo", "(   )213456789", "", "PT50000700000012345678905"},
        };
        makeDataFile(data(), records, "torn");
    }
};

TEST_F(FindTest, PrintsTheRecordsFoundWithTheirNumbersAsCsv) {
    // Record 1 matches by its address and record 4 by its name. The address contains a comma, so
    // its CSV field has to come out quoted.
    const CliRun run = cli({"find", data(), "CARMO"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Registo," + Header + "\r\n" +
                  "1,1,Ana Concei\xC3\xA7\xC3\xA3o,(351)912345678,\"Rua do Carmo, n\xC2\xBA 5\",,,"
                  "Lapa,\r\n"
                  "4,4,Jos\xC3\xA9 Carmo,(   )213456789,,PT50000700000012345678905,,,\r\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(FindTest, FindsAsTheListWindowDoes) {
    struct TCase {
        std::vector<std::string> text;  // the argument, in UTF-8 as a terminal gives it
        std::string numbers;            // the Registo column of what is found
    };
    // Case, accents, and the spaces and hyphens within numbers make no difference. The search with
    // +351 finds record 4 even though that record's prefix is blank.
    const std::vector<TCase> cases = {
        {{"conceicao"}, "1"},
        {{"JOSÉ"}, "4"},
        {{"912 345 678"}, "1"},
        {{"+351 213-456-789"}, "4"},
        {{"PT50 0007 0000 0012"}, "4"},
        {{"nº 5"}, "1"},
        {{""}, "1 2 4"},  // every record but the erased one
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text[0]);
        const CliRun run = cli({"find", data(), c.text[0]});
        EXPECT_EQ(run.status, 0) << run.err;
        std::string numbers;
        // The first line break ends the header, so collecting starts at the first record. Each
        // pass takes the text up to the next comma, and the final break has nothing after it,
        // which ends the loop. The empty search builds "1", "1 2", then "1 2 4". This relies on no
        // field holding a line break.
        std::size_t at = run.out.find("\r\n");
        while (at != std::string::npos && at + 2 < run.out.size()) {
            const std::size_t comma = run.out.find(',', at + 2);
            numbers += (numbers.empty() ? "" : " ") + run.out.substr(at + 2, comma - at - 2);
            at = run.out.find("\r\n", comma);
        }
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST_F(FindTest, NothingFoundExitsWithOneAndAFailureSaysWhy) {
    CliRun run = cli({"find", data(), "xyzzy"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Registo," + Header + "\r\n");
    // A character a data file cannot hold is in no record.
    run = cli({"find", data(), "\xE2\x82\xAC\xC5\x81"});
    // The text is € followed by Ł; Windows-1252 has the first but not the second.
    EXPECT_EQ(run.status, 1);
    run = cli({"find", inDir("none.dat"), "a"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "malvorin-cli: " + inDir("none.dat") + ": File not found.\n");
    // Leaving out the search text gives status 2, apart from the 1 shared by an empty result and
    // an unreadable file.
    run = cli({"find", data()});
    EXPECT_EQ(run.status, 2);
}

TEST_F(FindTest, WritesOutAsAWorkbookOrCsvAndSaysHowManyItFound) {
    const std::string csv = inDir("found.csv");
    CliRun run = cli({"find", data(), "carmo", "--output", csv});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "records found: 2\n");
    EXPECT_EQ(readFile(csv), cli({"find", data(), "carmo"}).out);

    const std::string book = inDir("found.xlsx");
    run = cli({"find", data(), "carmo", "--output", book}, "", {"LANG=pt_PT.UTF-8"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "registos encontrados: 2\n");
    // Registo comes first, so row[5] is NIB. The repr quotes show that the record number is stored
    // as text, and an empty cell reads as None.
    const CliRun seen = python(R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in sheet.iter_rows(values_only=True):
    print(repr(row[0]), row[1], row[2], row[5])
)",
                               {book});
    ASSERT_EQ(seen.status, 0) << seen.err;
    EXPECT_EQ(seen.out,
              "'Registo' ClienteNo Nome NIB\n"
              "'1' 1 Ana Concei\xC3\xA7\xC3\xA3o None\n"
              "'4' 4 Jos\xC3\xA9 Carmo PT50000700000012345678905\n");

    // An OpenDocument spreadsheet, read by odfpy (Debian's python3-odf).
    const std::string ods = inDir("found.ods");
    run = cli({"find", data(), "carmo", "--output", ods});
    EXPECT_EQ(run.status, 0) << run.err;
    const CliRun odf = python(R"(
import sys
from odf.opendocument import load
from odf.table import Table, TableRow, TableCell
from odf import teletype
table = load(sys.argv[1]).spreadsheet.getElementsByType(Table)[0]
for row in table.getElementsByType(TableRow):
    print("|".join(teletype.extractText(c) for c in row.getElementsByType(TableCell)[:3]))
)",
                              {ods});
    ASSERT_EQ(odf.status, 0) << odf.err;
    EXPECT_EQ(odf.out,
              "Registo|ClienteNo|Nome\n"
              "1|1|Ana Concei\xC3\xA7\xC3\xA3o\n"
              "4|4|Jos\xC3\xA9 Carmo\n");

    // Nothing found: the file is written all the same, and the status says so.
    run = cli({"find", data(), "xyzzy", "--output", csv});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "records found: 0\n");
    // The same path held two records earlier in this test, so a header alone also proves the old
    // content was replaced.
    EXPECT_EQ(readFile(csv), "Registo," + Header + "\r\n");
}

}  // namespace
