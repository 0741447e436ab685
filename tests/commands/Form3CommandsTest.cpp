/*
 * Drives TForm3Commands with fake views and a data file written for the test, then checks what
 * reached the views. A test usually opens its records, calls FormActivate to load the list, sets
 * list.selected or list.currentRow, and runs a command that copies a record into the main window.
 * The fakes keep texts, rows and a log of calls, so order and silence can be checked as well as
 * content. The last tests change the same file through a second TClientFile, or make fstat fail,
 * and watch what Poll does.
 */
#include "Form3Commands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClientStore.h"
#include "DataFileFixture.h"
#include "DataFolder.h"
#include "FaultySystemCalls.h"
#include "Form1Commands.h"
#include "Messages.h"
#include "ViewFakes.h"

namespace {

// The third client is numbered 7 but sits at index 2 and in grid row 3, so a mix-up of number,
// index and row shows up in a test.
const std::vector<TClientRecord> ThreeClients = {
    MakeRecord("1", "Ana", "(123)456789012", "Ana"),
    MakeRecord("2", "Rui", "(   )912345678", "Rui"),
    MakeRecord("7", "Eva", EmptyPhone, "Eva"),
};

class Form3CommandsTest : public ::testing::Test {
  protected:
    // The trailing bytes follow the last record and need not make a whole one. A test may call
    // this again to put other records in place of the first.
    void Open(const std::vector<TClientRecord>& records, const std::string& trailing = "") {
        file.Open(folder.Make("clients.dat", records, trailing));
    }
    std::vector<int> RowNumbers() const {
        std::vector<int> numbers;
        for (const auto& [row, record] : list.rows) {
            numbers.push_back(row);
        }
        return numbers;
    }
    // Gives each field its own text, such as "typed 0", so any field a command overwrites can be
    // told. The log is cleared last, so that it holds only what the command under test does.
    void FillMainWindow() {
        for (int i = 0; i < static_cast<int>(ClientFieldCount); ++i) {
            main.Field(static_cast<TMainField>(i)) = "typed " + std::to_string(i);
        }
        main.log.clear();
    }
    // Relies on TMainField and TClientField numbering the client's fields alike. With fromField 1
    // the client number, field 0, is left out of the comparison.
    void ExpectMainWindowShows(const TClientRecord& record, int fromField) {
        for (int i = fromField; i < static_cast<int>(ClientFieldCount); ++i) {
            SCOPED_TRACE(MainFieldName(static_cast<TMainField>(i)));
            EXPECT_EQ(main.Field(static_cast<TMainField>(i)),
                      record.Text(static_cast<TClientField>(i)));
        }
    }

    TDataFolder folder;
    TClientFile file;
    TFakeMainView main;
    TFakeListView list;
    // Stays below the views and the file: members are built in declaration order, and this one is
    // given all three.
    TForm3Commands form{list, main, file};
};

TEST_F(Form3CommandsTest, LoadListsEveryRecordInFileOrder) {
    Open(ThreeClients);

    form.FormActivate();

    // The headers start at column 1. In "\xBA :" the space ends the hex escape, which would
    // otherwise take in any hex digit after it.
    EXPECT_EQ(list.headers, (std::map<int, std::string>{{1, "Cliente N\xBA :"},
                                                        {2, "Nome :"},
                                                        {3, "Telefone :"},
                                                        {4, "Morada :"},
                                                        {5, "NIB :"},
                                                        {6, "NIF :"},
                                                        {7, "Freguesia :"},
                                                        {8, "e-Mail :"}}));
    EXPECT_EQ(RowNumbers(), (std::vector<int>{1, 2, 3}));
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(list.rows[row], ThreeClients[row - 1]) << "row " << row;
    }
    // One more than the records, because row 0 is the header: 3 clients give 4 rows.
    EXPECT_EQ(list.rowCount, 4);
    EXPECT_EQ(list.names, (std::vector<std::string>{"Ana", "Rui", "Eva"}));
    EXPECT_EQ(list.log, (std::vector<std::string>{"begin", "row count 4", "end"}));
}

TEST_F(Form3CommandsTest, LoadListsEqualNamesAndLeavesOutATrailingPartialRecord) {
    // One byte short of a record is the longest tail that must still not be listed.
    Open({MakeRecord("1", "Ana"), MakeRecord("2", "Ana"), MakeRecord("3", "Rui")},
         std::string(ClientRecordSize - 1, 'x'));

    form.FormActivate();

    EXPECT_EQ(RowNumbers(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.rowCount, 4);
    EXPECT_EQ(list.names, (std::vector<std::string>{"Ana", "Ana", "Rui"}));
}

TEST_F(Form3CommandsTest, LoadReadsPastTheEndOfAReadChunk) {
    // More records than one read fetches, so rows continue across chunk boundaries.
    std::vector<TClientRecord> records;
    for (int k = 0; k < 4098; ++k) {
        records.push_back(MakeRecord(std::to_string(k + 1), "Client " + std::to_string(k)));
    }
    Open(records);

    form.FormActivate();

    // Checked with ASSERT, here and in the loop, so that one shifted row ends the test instead of
    // reporting thousands of mismatches.
    ASSERT_EQ(list.rows.size(), records.size());
    for (int row = 1; row <= static_cast<int>(records.size()); ++row) {
        ASSERT_EQ(list.rows[row], records[row - 1]) << "row " << row;
        ASSERT_EQ(list.names[row - 1], "Client " + std::to_string(row - 1));
    }
    EXPECT_EQ(list.names.size(), records.size());
    EXPECT_EQ(list.rowCount, 4099);
}

TEST_F(Form3CommandsTest, EachShowingReloadsTheFile) {
    Open(ThreeClients);
    form.FormActivate();
    // The record goes to the file only; the list learns of it at the next activation. Four names
    // afterwards, not seven, show that the reload drops the old ones first.
    file.Append(MakeRecord("8", "Rita"));

    form.FormActivate();

    EXPECT_EQ(list.rowCount, 5);
    EXPECT_EQ(list.names, (std::vector<std::string>{"Ana", "Rui", "Eva", "Rita"}));
    EXPECT_EQ(list.rows[4], MakeRecord("8", "Rita"));
}

TEST_F(Form3CommandsTest, EmptyFileShowsOnlyTheHeaderRow) {
    Open({});
    FillMainWindow();

    form.FormActivate();
    EXPECT_EQ(list.rowCount, 1);
    EXPECT_TRUE(list.rows.empty());
    EXPECT_TRUE(list.names.empty());

    // Row r stands for record r - 1, so the header row asks for record -1 and the seek is refused.
    list.currentRow = 0;
    try {
        form.StringGrid1DblClick();
        FAIL() << "the header row fetched a record";
    } catch (const ClientFileError& error) {
        EXPECT_EQ(error.Code(), IoNegativeSeek);
        EXPECT_EQ(ErrorBoxText(std::string(error.what())), "I/O error 131.");
    }
    EXPECT_TRUE(main.log.empty());
    EXPECT_FALSE(list.closed);
}

TEST_F(Form3CommandsTest, FailedLoadKeepsWhatWasDoneAndStillEndsTheLoad) {
    Open(ThreeClients);
    // A failed open leaves the object closed instead of on the earlier file, so the load below
    // meets IoFileNotOpen.
    EXPECT_THROW(file.Open(folder.Path("missing.dat")), ClientFileError);

    try {
        form.FormActivate();
        FAIL() << "a closed file loaded";
    } catch (const ClientFileError& error) {
        EXPECT_EQ(error.Code(), IoFileNotOpen);
    }

    // The headers are complete although the load failed, so they do not depend on reading the
    // file.
    EXPECT_EQ(list.headers.size(), ClientFieldCount);
    EXPECT_EQ(list.headers.count(0), 0u);
    EXPECT_TRUE(list.names.empty());
    EXPECT_TRUE(list.rows.empty());
    EXPECT_EQ(list.rowCount, 6);  // from before the load
    EXPECT_EQ(list.log, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(Form3CommandsTest, ShowPickedClientCopiesAllFieldsAndClosesWithoutTouchingTheCounter) {
    // Shares the main window and the file with the form under test. After activation, two clicks
    // bring its counter to 3 and a third shows 4; a pick that fed the shown 7 into the counter
    // would change that last number.
    TForm1Commands registration(main, file);
    registration.FormActivate();
    registration.BitBtn2Click();
    registration.BitBtn2Click();
    Open(ThreeClients);
    form.FormActivate();
    FillMainWindow();

    // The names list has no header row, so its index is the record's own: 2 is the third client.
    list.selected = 2;
    form.BitBtn1Click();

    ExpectMainWindowShows(ThreeClients[2], 0);
    EXPECT_EQ(main.Field(TMainField::EditCod), "7");
    EXPECT_TRUE(list.closed);
    EXPECT_EQ(registration.LastClientNo, 3);
    registration.BitBtn2Click();
    EXPECT_EQ(main.Field(TMainField::EditCod), "4");
}

TEST_F(Form3CommandsTest, ShowPickedClientTakesTheRecordAtTheNamesIndex) {
    // With equal names only the position tells the two apart; a lookup by name would stop at the
    // first.
    Open({MakeRecord("1", "Ana", EmptyPhone, "first"),
          MakeRecord("2", "Ana", EmptyPhone, "second")});
    form.FormActivate();

    list.selected = 1;
    form.BitBtn1Click();

    EXPECT_EQ(main.Field(TMainField::EditCod), "2");
    EXPECT_EQ(main.Field(TMainField::Edit3), "second 3");
}

// One failing command with the state it starts from. The command is a member pointer, so that
// picks and double clicks share one test body.
struct TFailedCopyCase {
    const char* name;
    void (TForm3Commands::*command)();
    int selected;
    int currentRow;
    int code;
};

class Form3FailedCopyTest : public Form3CommandsTest,
                            public ::testing::WithParamInterface<TFailedCopyCase> {};

TEST_P(Form3FailedCopyTest, CopiesNothingAndStaysOpen) {
    Open(ThreeClients);
    form.FormActivate();
    FillMainWindow();
    // A copy taken before the command, so that a record copied only in part would also be noticed.
    const auto fields = main.fields;
    list.selected = GetParam().selected;
    list.currentRow = GetParam().currentRow;

    try {
        (form.*GetParam().command)();
        FAIL() << "no failure";
    } catch (const ClientFileError& error) {
        EXPECT_EQ(error.Code(), GetParam().code);
    }

    EXPECT_EQ(main.fields, fields);
    EXPECT_TRUE(main.log.empty());
    EXPECT_FALSE(list.closed);
}

// Both sides of the valid range 0 to 2 are tried. A pick uses selected as it is, so -1 and 3 fail;
// a double click takes one off the row, so rows 0 and 4 lead to the same records -1 and 3. The
// pick cases keep a valid row 1, so their failure can only come from the selection.
INSTANTIATE_TEST_SUITE_P(
    Commands, Form3FailedCopyTest,
    ::testing::Values(TFailedCopyCase{"PickWithNoNameSelected", &TForm3Commands::BitBtn1Click, -1,
                                      1, IoNegativeSeek},
                      TFailedCopyCase{"PickPastTheLastRecord", &TForm3Commands::BitBtn1Click, 3, 1,
                                      IoReadBeyondEnd},
                      TFailedCopyCase{"DoubleClickOnTheHeaderRow",
                                      &TForm3Commands::StringGrid1DblClick, -1, 0, IoNegativeSeek},
                      TFailedCopyCase{"DoubleClickPastTheLastRecord",
                                      &TForm3Commands::StringGrid1DblClick, -1, 4,
                                      IoReadBeyondEnd}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form3CommandsTest, DoubleClickCopiesTheRowsDetailsAndStaysOpen) {
    Open(ThreeClients);
    form.FormActivate();
    FillMainWindow();

    list.currentRow = 2;
    form.StringGrid1DblClick();

    // Row 2 is record 1. The comparison starts at field 1 because a double click leaves the client
    // number alone, unlike a pick.
    ExpectMainWindowShows(ThreeClients[1], 1);
    EXPECT_EQ(main.Field(TMainField::EditCod), "typed 0");
    EXPECT_FALSE(list.closed);
    // One log entry for each copied field. The count also rules out a write to the number field
    // that happened to leave its text unchanged.
    EXPECT_EQ(main.log.size(), ClientFieldCount - 1);
}

// A find that shows no client leaves no row to act on: the row's commands do nothing and say
// nothing (the header row of an empty file still answers with 131, as above).
TEST_F(Form3CommandsTest, RowCommandsWithNoClientShownDoNothing) {
    Open(ThreeClients);
    form.FormActivate();
    FillMainWindow();
    list.log.clear();
    list.currentRow = -1;
    // A yes is held ready, so that an erase doing nothing cannot be put down to a refused
    // question.
    list.answers = {true};
    for (void (TForm3Commands::*command)() :
         {&TForm3Commands::StringGrid1DblClick, &TForm3Commands::Corrigircliente1Click,
          &TForm3Commands::Apagarcliente1Click}) {
        (form.*command)();
    }
    EXPECT_TRUE(main.log.empty());
    EXPECT_TRUE(list.log.empty());
    EXPECT_FALSE(list.closed);
}

TEST_F(Form3CommandsTest, BackClosesTheWindow) {
    // Closing needs neither an open file nor a loaded list.
    form.BitBtn2Click();
    EXPECT_TRUE(list.closed);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Another desk at work on the shown file

TEST_F(Form3CommandsTest, ThePollShowsAnotherDesksAddCorrectionAndCompaction) {
    Open({TaggedRecord(0, 0), TaggedRecord(0, 1), TaggedRecord(0, 2)});
    form.FormActivate();
    // Stands for the other desk: its changes can reach the form only through the file on disk.
    TClientFile other;
    other.Open(file.Path());
    const auto name = [](int tag, int i) {
        return std::string(TaggedRecord(tag, i).TextView(TClientField::Nome));
    };

    // Without a change in the file, a poll must not touch the view at all.
    list.log.clear();
    form.Poll();
    EXPECT_TRUE(list.log.empty());

    other.AppendAll({TaggedRecord(1, 0), TaggedRecord(1, 1)});
    form.Poll();
    // The two new rows and names: only theirs are read, after the names held.
    EXPECT_EQ(list.log, (std::vector<std::string>{"row count 6", "end", "names from 3"}));
    EXPECT_EQ(list.names, (std::vector<std::string>{name(0, 0), name(0, 1), name(0, 2), name(1, 0),
                                                    name(1, 1)}));
    EXPECT_EQ(list.rows.at(5), TaggedRecord(1, 1));

    form.Poll();  // the rows on the screen once more, as a change in the add's tick would not show
    list.log.clear();
    // A correction adds no record, so its file time has to differ from that of the last write for
    // the poll to notice it.
    AwaitTimesPast(file.Path(), folder.Path("tick"));
    ASSERT_TRUE(other.Replace(1, TaggedRecord(0, 1), TaggedRecord(2, 1)).written);
    form.Poll();
    EXPECT_EQ(list.log, (std::vector<std::string>{"reread", "end", "recheck"}));
    EXPECT_EQ(list.rows.at(2), TaggedRecord(2, 1));
    EXPECT_EQ(list.names.at(1), name(2, 1));

    AwaitTimesPast(file.Path(), folder.Path("tick"));
    // Erasing one of five records and compacting leaves four, so the row count becomes 5 and the
    // corrected client moves up from row 2 to row 1. One poll takes in both steps.
    ASSERT_TRUE(other.Erase(0, TaggedRecord(0, 0)).written);
    other.Compact();
    list.log.clear();
    form.Poll();
    // The new file loaded afresh.
    EXPECT_EQ(list.log.front(), "begin");
    EXPECT_EQ(list.rowCount, 5);
    EXPECT_EQ(list.rows.at(1), TaggedRecord(2, 1));
    EXPECT_EQ(list.names.size(), 4u);
}

// Fails every fstat while failing is set.
class TFailingLook : public TSystemCalls {
  public:
    bool failing = true;
    // Sets errno and returns -1, as a real fstat does when it fails; otherwise the call goes
    // through to the system.
    int Fstat(int fd, struct stat* info) override {
        if (failing) {
            errno = EIO;
            return -1;
        }
        return TSystemCalls::Fstat(fd, info);
    }
};

TEST_F(Form3CommandsTest, AFailingPollIsToldOnceUntilAPollSucceedsAgain) {
    Open({TaggedRecord(0, 0)});
    form.FormActivate();
    TFailingLook calls;
    // Installed after the load, which needs a working fstat. It is declared after the calls object
    // it is given, so it is destroyed first.
    TInstalledCalls installed(calls);
    EXPECT_THROW(form.Poll(), ClientFileError);
    EXPECT_NO_THROW(form.Poll());
    EXPECT_NO_THROW(form.Poll());
    // The successful poll ends the silence, so the next failure is raised again instead of being
    // taken for the old one.
    calls.failing = false;
    EXPECT_NO_THROW(form.Poll());
    calls.failing = true;
    EXPECT_THROW(form.Poll(), ClientFileError);
}
