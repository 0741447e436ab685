// malvorin-cli check: every planted fault found, in its record, and nothing in clean files,
// among them the benchmark generator's clients (NIFs and NIBs with their check digits).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliFixture.h"
#include "ClientDataGenerator.h"
#include "ClientStore.h"
#include "FileSnapshot.h"

namespace {

TEST_F(CliTest, CheckFindsEveryPlantedFault) {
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
    const TFileSnapshot before = TFileSnapshot::Of(data());
    const CliRun run = cli({"check", data()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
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

TEST_F(CliTest, CheckSaysOneFindingAndNothingFound) {
    makeDataFile(data(), {{"1", "Ana", "", "", "", "", "", "ana"}});
    const CliRun one = cli({"check", data()});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.out, "record 1: e-mail ana: no @\n1 records checked, 1 finding\n");

    makeDataFile(data(), {});
    const CliRun empty = cli({"check", data()});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "0 records checked, nothing found\n");

    const CliRun missing = cli({"check", inDir("nowhere.dat")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "malvorin-cli: " + inDir("nowhere.dat") + ": File not found.\n");
}

// The generator of malvorin-bench makes NIFs and NIBs (also as PT50 IBANs) with right check
// digits, phones as the form stores them and distinct client numbers.
TEST_F(CliTest, CheckFindsNothingInGeneratedClients) {
    constexpr std::int64_t Count = 100'000;
    ASSERT_EQ(cli({"new", data()}).status, 0);
    {
        TClientFile file;
        file.Open(data());
        std::vector<TClientRecord> records;
        records.reserve(Count);
        for (std::int64_t i = 0; i < Count; ++i) {
            records.push_back(bench::MakeClient(i, Count));
        }
        file.AppendAll(records);
    }
    const CliRun run = cli({"check", data()});
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 2000);
    EXPECT_EQ(run.out, "100000 records checked, nothing found\n");
}

}  // namespace
