// malvorin-cli check: every planted fault found, in its record, and nothing in clean files,
// among them the benchmark generator's clients (NIFs and NIBs with their check digits).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "ClientCheck.h"
#include "ClientDataGenerator.h"
#include "ClientStore.h"
#include "FileSnapshot.h"

namespace {

// One field's text and what check says of it (empty: nothing).
struct FieldCase {
    TClientField field;
    std::string text;
    std::string finding;
};

// Fills one field of an otherwise empty record and joins what comes back with " | ", so an
// unexpected second finding makes the comparison fail as well. CheckClientFields sees a single
// record: numbers shared between records are the business of TClientChecker.
std::string FindingsOf(const FieldCase& c) {
    TClientRecord record;
    record.SetText(c.field, c.text);
    std::string all;
    for (const std::string& finding : CheckClientFields(record)) {
        all += (all.empty() ? "" : " | ") + finding;
    }
    return all;
}

// Every NIF below but the wrong ones has its right check digit, so only the first digits
// decide; the boundaries are those a careless table would get wrong (4 and 45, 7 and 70, 9 and
// 90/98, 8 and its check digit).
TEST(CheckRules, NifFirstDigits) {
    // Completed with the digits that rule the number out: one where no NIF starts with that digit
    // (0), two where the second digit decides (45 is good, 44 and 46 are not).
    const std::string noStart = ": no NIF starts with ";
    // Told only when the check digit is right: 812345614 gets this text, while 812345615 is
    // reported for its check digit instead.
    const std::string obsolete =
        ": starts with 8, a number of sole traders that is no longer given; the client may "
        "have a newer one";
    // The last digit follows from the eight before it, weighted 9 down to 2: for 123456711 the sum
    // is 142, which leaves 10 when divided by 11, and 11 - 10 = 1. A remainder of 0 or 1 gives 0,
    // as in 451234510, whose sum is 143. A new case needs its digit worked out this way, or it
    // tests the check digit rather than the start.
    const FieldCase cases[] = {
        {TClientField::NIF, "123456711", ""},
        {TClientField::NIF, "234567813", ""},
        {TClientField::NIF, "345678915", ""},
        {TClientField::NIF, "451234510", ""},
        {TClientField::NIF, "501234519", ""},
        {TClientField::NIF, "600123413", ""},
        {TClientField::NIF, "701234512", ""},
        {TClientField::NIF, "712345612", ""},
        {TClientField::NIF, "741234513", ""},
        {TClientField::NIF, "791234517", ""},
        {TClientField::NIF, "901234516", ""},
        {TClientField::NIF, "911234519", ""},
        {TClientField::NIF, "981234518", ""},
        {TClientField::NIF, "991234510", ""},
        {TClientField::NIF, "012345610", "NIF 012345610" + noStart + "0"},
        {TClientField::NIF, "401234517", "NIF 401234517" + noStart + "40"},
        {TClientField::NIF, "441234518", "NIF 441234518" + noStart + "44"},
        {TClientField::NIF, "461234513", "NIF 461234513" + noStart + "46"},
        {TClientField::NIF, "491234511", "NIF 491234511" + noStart + "49"},
        {TClientField::NIF, "921234511", "NIF 921234511" + noStart + "92"},
        {TClientField::NIF, "971234515", "NIF 971234515" + noStart + "97"},
        // A wrong start is told before a wrong check digit.
        {TClientField::NIF, "012345611", "NIF 012345611" + noStart + "0"},
        {TClientField::NIF, "812345614", "NIF 812345614" + obsolete},
        {TClientField::NIF, "812345615", "NIF 812345615: the check digit is wrong"},
        {TClientField::NIF, "999999990",
         "NIF 999999990: the final consumer's number (for a sale without a NIF), not the "
         "client's own"},
        {TClientField::NIF, "999999999", "NIF 999999999: the check digit is wrong"},
        {TClientField::NIF, "45123451", "NIF 45123451: not 9 digits"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindingsOf(c), c.finding);
    }
}

// A phone the form filled: nine digits after the area; a Portuguese one (area blank or 351)
// starts as the numbering plan has it. Each first digit is tried, and a foreign area is left
// to its own plan.
TEST(CheckRules, PhoneNumberingPlan) {
    const std::string plan = ": a Portuguese number starts with 2, 3, 6, 7, 8 or 9";
    std::vector<FieldCase> cases;
    // Ten first digits with two areas make twenty cases. 0, 1, 4 and 5 must be reported with both
    // areas: "(   )112345678" and "(351)112345678" each break the plan.
    for (const char first : std::string("0123456789")) {
        const bool valid = std::string("236789").find(first) != std::string::npos;
        for (const std::string area : {"(   )", "(351)"}) {
            const std::string phone = area + first + "12345678";
            // An empty expected text stands for no finding. The message repeats the phone as
            // stored, area and brackets included.
            cases.push_back({TClientField::Telefone, phone, valid ? "" : "phone " + phone + plan});
        }
    }
    // With the areas 034 and 352, first digits that are wrong for Portugal pass.
    cases.push_back({TClientField::Telefone, "(034)112345678", ""});
    cases.push_back({TClientField::Telefone, "(352)012345678", ""});
    // The form's pattern with no digit filled in counts as no phone at all, not as a faulty one.
    cases.push_back({TClientField::Telefone, "(   )         ", ""});
    // Blanks are allowed in the area but not in the number, so eight digits and a blank fail. The
    // number also starts with 1, yet the pattern is told first and the plan is not mentioned.
    cases.push_back({TClientField::Telefone, "(   )11234567 ",
                     "phone (   )11234567 : not the pattern (ddd)ddddddddd (area digits may be "
                     "blank)"});
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindingsOf(c), c.finding);
    }
}

TEST(CheckRules, EMailWithABlank) {
    // A blank counts wherever it stands, first and last place included, and a tab or a no-break
    // space is one too. The no-break space goes in as the single Windows-1252 byte A0 and comes
    // back in the message as UTF-8, hence the two spellings.
    const FieldCase cases[] = {
        {TClientField::EMail, "ana@sapo.pt", ""},
        {TClientField::EMail, "ana silva@sapo.pt", "e-mail ana silva@sapo.pt: holds a blank"},
        {TClientField::EMail, " ana@sapo.pt", "e-mail  ana@sapo.pt: holds a blank"},
        {TClientField::EMail, "ana@sapo.pt ", "e-mail ana@sapo.pt : holds a blank"},
        {TClientField::EMail, "ana@sapo\t.pt", "e-mail ana@sapo\t.pt: holds a blank"},
        {TClientField::EMail, "ana\xA0@sapo.pt", "e-mail ana\u00A0@sapo.pt: holds a blank"},
        // One finding per field, the first that applies.
        {TClientField::EMail, "ana sapo.pt", "e-mail ana sapo.pt: no @"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindingsOf(c), c.finding);
    }
}

// Client numbers and NIFs are the same number whatever blanks they hold, anywhere in them;
// a field of blanks only is no number at all.
TEST(CheckRules, EqualNumbersIgnoreBlanks) {
    struct Case {
        std::string first, second;
        bool equal;
    };
    const Case cases[] = {
        {"12", "12", true},   {"12", " 1 2", true},   {"12", "12 ", true},  {"1\t2", "12", true},
        {"12", "123", false}, {"1 2 3", "12", false}, {"   ", "  ", false}, {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.first + "\" \"" + c.second + "\"");
        // The same pairs run through both fields, as the rule for equal numbers is shared by
        // client numbers and NIFs.
        for (const TClientField field : {TClientField::ClienteNo, TClientField::NIF}) {
            // A new checker for each pair and field: it remembers the numbers it has seen and
            // counts the records, and the message below relies on these two being records 1 and 2.
            TClientChecker checker;
            std::vector<std::string> findings;
            TClientRecord first, second;
            first.SetText(field, c.first);
            second.SetText(field, c.second);
            checker.Add(first, findings);
            // Drops what was said of the first record, so that what follows comes from the second
            // one alone.
            findings.clear();
            checker.Add(second, findings);
            const std::string name = field == TClientField::NIF ? "NIF " : "client number ";
            // Quotes the second text with its blanks: "12" followed by " 1 2" gives "client number
            // 1 2 is also that of record 1", with two spaces before the 1.
            const std::string same = "record 2: " + name + c.second + " is also that of record 1";
            // Counts this one line instead of comparing the whole list, because "12" as a NIF is
            // also reported for not having 9 digits. Exactly one is wanted, so a repeated report
            // fails too; for two blank fields it must be none.
            EXPECT_EQ(std::count(findings.begin(), findings.end(), same), c.equal ? 1 : 0)
                << name << ::testing::PrintToString(findings);
        }
    }
}

TEST_F(CliTest, CheckFindsEveryPlantedFault) {
    // The accented texts are written as Windows-1252 bytes, the way the file holds them. Some
    // fields are there to pass: record 4 repeats the NIB of record 1 with blanks, record 6 gives
    // it as an IBAN, and the NIF 501234560 of record 7 ends in 0 because its sum, 122, leaves 1.
    // Records 6 to 8 have no client number, which does not make them duplicates.
    makeDataFile(
        data(),
        {
            {"1", "Ana", "(351)912345678", "Rua", "000700000012345678906", "123456789", "S\xE9",
             "ana@example.pt"},
            {"2", "Rui", "(   )213456789", "", "00070000001234567890", "123456780", "",
             "rui.example.pt"},
            {"3", "Eva", "(351)91234567 ", "", "000700000012345678907", "12345678", "",
             "eva@x@sapo.pt"},
            {"1", "Jo\xE3o", "912345678", "", "0007 0000 0012 3456 7890 6", "123456789", "",
             "joao@localhost"},
            {"5", "", "(   )         ", "", "PT51000700000012345678906", "", "", ""},
            {"", "", "", "", "PT50 0007 0000 0012 3456 7890 6", "50123456X", "", "@sapo.pt"},
            {"", "", "(35a)912345678", "", "", "501234560", "", "x@sapo."},
            {"", "", "", "", "", "", "", ""},
        },
        std::string(100, 'x'));
    // Taken before the run, for the comparison at the end: check may read the file but must leave
    // it as it was.
    const TFileSnapshot before = TFileSnapshot::Of(data());
    const CliRun run = cli({"check", data()});
    // Findings are the result and not an error, so they go to standard output and the error output
    // stays empty, though the status is 1.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    // Records come in file order. Within record 4 the shared client number is told first and the
    // shared NIF last, after the e-mail. The total is 3 + 4 + 4 + 1 + 2 + 2 for records 2 to 7,
    // and 1 for the bytes at the end, which count as a finding but not as a record.
    EXPECT_EQ(run.out,
              "record 2: NIB 00070000001234567890: not 21 digits\n"
              "record 2: NIF 123456780: the check digit is wrong\n"
              "record 2: e-mail rui.example.pt: no @\n"
              "record 3: phone (351)91234567 : not the pattern (ddd)ddddddddd (area digits may "
              "be blank)\n"
              "record 3: NIB 000700000012345678907: the check digits are wrong\n"
              "record 3: NIF 12345678: not 9 digits\n"
              "record 3: e-mail eva@x@sapo.pt: more than one @\n"
              "record 4: client number 1 is also that of record 1\n"
              "record 4: phone 912345678: not the pattern (ddd)ddddddddd (area digits may be "
              "blank)\n"
              "record 4: e-mail joao@localhost: not a name, an @ and a domain with a dot\n"
              "record 4: NIF 123456789 is also that of record 1\n"
              "record 5: NIB PT51000700000012345678906: a Portuguese IBAN starts with PT50\n"
              "record 6: NIF 50123456X: not 9 digits\n"
              "record 6: e-mail @sapo.pt: not a name, an @ and a domain with a dot\n"
              "record 7: phone (35a)912345678: not the pattern (ddd)ddddddddd (area digits may "
              "be blank)\n"
              "record 7: e-mail x@sapo.: not a name, an @ and a domain with a dot\n"
              "after record 8: 100 bytes that make no whole record\n"
              "8 records checked, 17 findings\n");
    EXPECT_TRUE(FileUnchanged(before));
}

// Every summary line in the singular for one and in the plural otherwise, in both languages.
TEST_F(CliTest, CheckSummaryCountsInTheSingularForOne) {
    const std::vector<std::string> portuguese = {"LANG=pt_PT.UTF-8"};
    const Texts clean = {"1", "Ana"};
    const Texts other = {"3", "Eva"};
    // Its one fault is the e-mail without an @, so it adds exactly one finding.
    const Texts wrong = {"2", "Rui", "", "", "", "", "", "rui"};
    struct Case {
        std::vector<Texts> records;
        std::string tail;
        std::string english, portuguese;
    };
    // The two counts vary apart from each other: one record with two findings and two records with
    // one. A plural taken from the wrong count would therefore show. Bytes left over add a
    // finding, and their own line has to agree in number too.
    const Case cases[] = {
        {{clean},
         "",
         "1 record checked, nothing found\n",
         "1 registo verificado, nada encontrado\n"},
        {{clean, other},
         "",
         "2 records checked, nothing found\n",
         "2 registos verificados, nada encontrado\n"},
        {{wrong}, "", "1 record checked, 1 finding\n", "1 registo verificado, 1 problema\n"},
        {{wrong},
         "x",
         "after record 1: 1 byte that makes no whole record\n1 record checked, 2 findings\n",
         "depois do registo 1: 1 byte que não forma um registo inteiro\n"
         "1 registo verificado, 2 problemas\n"},
        {{clean, other},
         "xy",
         "after record 2: 2 bytes that make no whole record\n2 records checked, 1 finding\n",
         "depois do registo 2: 2 bytes que não formam um registo inteiro\n"
         "2 registos verificados, 1 problema\n"},
    };
    // The file is made anew for each case and then read twice, once in each language, so both
    // summaries speak of the same bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        makeDataFile(data(), c.records, c.tail);
        const CliRun english = cli({"check", data()});
        const CliRun local = cli({"check", data()}, "", portuguese);
        const auto summary = [](const std::string& out) {
            // The lines after the records' own findings ("record 1: ...", "registo 1: ...").
            std::size_t at = 0;
            // Takes the text up to the next digit as the line's opening. In "record 1: e-mail rui:
            // no @" that is "record " with a colon after the number, so the line is skipped.
            // "after record 1: ..." opens otherwise, and "1 record checked" opens with the digit
            // itself, so the rest is returned from there.
            for (;;) {
                const std::size_t digit = out.find_first_of("0123456789", at);
                const std::size_t colon = out.find_first_not_of("0123456789", digit);
                const std::string word =
                    out.substr(at, digit == std::string::npos ? 0 : digit - at);
                // The word is compared first: when no digit is left it is empty, the condition is
                // decided, and the colon's place, which then lies outside the text, is not looked
                // at.
                if ((word != "record " && word != "registo ") || out[colon] != ':') {
                    return out.substr(at);
                }
                at = out.find('\n', at) + 1;
            }
        };
        EXPECT_EQ(summary(english.out), c.english);
        EXPECT_EQ(summary(local.out), c.portuguese);
    }
}

TEST_F(CliTest, CheckSaysOneFindingAndNothingFound) {
    makeDataFile(data(), {{"1", "Ana", "", "", "", "", "", "ana"}});
    const CliRun one = cli({"check", data()});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.out, "record 1: e-mail ana: no @\n1 record checked, 1 finding\n");

    // A file without records is a valid one: status 0, and zero takes the plural.
    makeDataFile(data(), {});
    const CliRun empty = cli({"check", data()});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "0 records checked, nothing found\n");

    // A file that cannot be found also ends with status 1, so it is the message on the error
    // output that sets it apart from a file with findings.
    const CliRun missing = cli({"check", inDir("nowhere.dat")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "malvorin-cli: " + inDir("nowhere.dat") + ": File not found.\n");
}

// The generator of malvorin-bench makes NIFs and NIBs (also as PT50 IBANs) with right check
// digits, phones as the form stores them and distinct client numbers.
TEST_F(CliTest, CheckFindsNothingInGeneratedClients) {
    // Large enough for repeats to show: check also compares client numbers and NIFs between
    // records, so one number generated twice would fail the test.
    constexpr std::int64_t Count = 100'000;
    // The program itself creates the empty file that is opened and filled below.
    ASSERT_EQ(cli({"new", data()}).status, 0);
    {
        // The block ends the life of the file object before the companion is started on the same
        // path.
        TClientFile file;
        file.Open(data());
        std::vector<TClientRecord> records;
        records.reserve(Count);
        for (std::int64_t i = 0; i < Count; ++i) {
            records.push_back(bench::MakeClient(i, Count));
        }
        // Appends the whole batch in one call rather than a hundred thousand single ones.
        file.AppendAll(records);
    }
    const CliRun run = cli({"check", data()});
    // A mistake in the generator could give a line for every record, so only the start of the
    // output is shown on failure.
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 2000);
    EXPECT_EQ(run.out, "100000 records checked, nothing found\n");
}

}  // namespace
