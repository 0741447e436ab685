/*
 * Drives the registration window's commands against a fake view and a real data file, checking
 * both what the window is told to do and which bytes reach the disk. Text put into the fake's
 * fields goes through an add into the open file, and the folder helper reads it back. The fake
 * logs each request as a line of text, so a test clears the log just before the command it studies
 * and then compares the exact sequence. The fixture activates the form before each test, and a
 * file has to be opened before an add or the list can work.
 */
#include "Form1Commands.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClientStore.h"
#include "DataFolder.h"
#include "FileSnapshot.h"
#include "HeldLockCalls.h"
#include "Messages.h"
#include "ViewFakes.h"

namespace {

const std::string OpenFirst = "info " + std::string(OpenFileFirstMessage);

class Form1CommandsTest : public ::testing::Test {
  protected:
    // Activation itself writes "read-only" and "set EditCod=1" to the log, so a test that compares
    // the whole log after a later command has to clear it first.
    void SetUp() override { form.FormActivate(); }

    // "Abrir BD" answered with a file of the folder (made here when records are given).
    void OpenFile(const std::string& name) {
        // The answer has to be in place before the click, because the click runs the dialog and
        // opens what it returns. An empty optional stands for a cancelled dialog.
        view.dialogAnswer = folder.Path(name);
        form.BitBtn3Click();
    }
    void OpenNewFile(const std::string& name, const std::vector<TClientRecord>& records = {},
                     const std::string& trailing = "") {
        // The trailing bytes follow the last whole record, which lets a test begin with a file
        // that ends in part of a record.
        folder.Make(name, records, trailing);
        OpenFile(name);
    }
    void Type(TMainField field, const std::string& text) { view.Field(field) = text; }
    void TypeDetails() {
        Type(TMainField::Edit1, "Ana");
        Type(TMainField::Edit2, "(123)456789012");
        Type(TMainField::Edit3, "Rua Direita 5");
        Type(TMainField::Edit7, "ana@example.com");
    }
    // Edit2 is compared with EmptyPhone because a cleared phone field still reads as its empty
    // mask, although the log shows it being set to an empty text. EditCod is left out: clearing
    // the details keeps the client number.
    void ExpectDetailsCleared() {
        EXPECT_EQ(view.Field(TMainField::Edit1), "");
        EXPECT_EQ(view.Field(TMainField::Edit2), EmptyPhone);
        for (TMainField field : {TMainField::Edit3, TMainField::Edit4, TMainField::Edit5,
                                 TMainField::Edit6, TMainField::Edit7}) {
            EXPECT_EQ(view.Field(field), "") << MainFieldName(field);
        }
    }

    // The form is built from the view and the file, so both are declared before it. Destruction
    // runs backwards: the form goes first and the folder last, after the file object that has one
    // of its files open.
    TDataFolder folder;
    TFakeMainView view;
    TClientFile file;
    TForm1Commands form{view, file};
};

// The order counts, since the tests compare whole logs: Edit1 to Edit7, each set once.
const std::vector<std::string> ClearDetailsLog = {
    "set Edit1=", "set Edit2=", "set Edit3=", "set Edit4=",
    "set Edit5=", "set Edit6=", "set Edit7="};

// Takes the first list by value so that it can grow without touching the caller's, and returns it
// so that calls can be nested to join three parts.
std::vector<std::string> Then(std::vector<std::string> first,
                              const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

TEST_F(Form1CommandsTest, StartsAtNumberOneWithNoFile) {
    EXPECT_EQ(form.LastClientNo, 1);
    EXPECT_EQ(view.Field(TMainField::EditCod), "1");
    EXPECT_EQ(view.log, (std::vector<std::string>{"read-only", "set EditCod=1"}));
    EXPECT_FALSE(form.FileOpened);
    EXPECT_EQ(form.DataFileName, "");
    EXPECT_FALSE(file.IsOpen());
}

// The command is a pointer to a member function, so one test body can run different buttons. The
// name ends up in the test's own name, where GoogleTest takes only letters, digits and
// underscores.
struct TBeforeOpenCase {
    const char* name;
    void (TForm1Commands::*command)();
    std::vector<std::string> log;
};

class Form1BeforeOpenTest : public Form1CommandsTest,
                            public ::testing::WithParamInterface<TBeforeOpenCase> {};

TEST_P(Form1BeforeOpenTest, AsksToOpenTheFileFirstAndChangesNothingElse) {
    TypeDetails();
    // A copy, not a reference: it is compared with the live fields after the command has run.
    const auto fields = view.fields;
    view.log.clear();

    (form.*GetParam().command)();

    EXPECT_EQ(view.log, GetParam().log);
    EXPECT_EQ(view.fields, fields);
    EXPECT_EQ(form.LastClientNo, 1);
    EXPECT_FALSE(form.FileOpened);
    EXPECT_FALSE(file.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Form1BeforeOpenTest,
    ::testing::Values(
        // The focus moves to the name field before the check.
        TBeforeOpenCase{"AddClient", &TForm1Commands::BitBtn7Click, {"focus", OpenFirst}},
        TBeforeOpenCase{"ShowList", &TForm1Commands::BitBtn6Click, {OpenFirst}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form1CommandsTest, NewClientCountsUpAndClearsTheDetailsInOrder) {
    TypeDetails();
    form.BitBtn2Click();
    TypeDetails();
    view.log.clear();

    form.BitBtn2Click();

    EXPECT_EQ(form.LastClientNo, 3);
    EXPECT_EQ(view.Field(TMainField::EditCod), "3");
    // The number is written before the details are cleared. Two clicks take it from 1 to 3, and
    // clearing the log between them leaves just the second click's lines.
    EXPECT_EQ(view.log, Then({"set EditCod=3"}, ClearDetailsLog));
    ExpectDetailsCleared();
}

TEST_F(Form1CommandsTest, CancelledOpenShowsTheCounterAndLeavesTheDetailsCleared) {
    form.BitBtn2Click();
    form.BitBtn2Click();
    TypeDetails();
    view.log.clear();

    view.dialogAnswer.reset();
    form.BitBtn3Click();

    // The dialog comes last in the log: the number is shown and the details are cleared before the
    // user is asked, so cancelling cannot bring the typed text back.
    EXPECT_EQ(view.log, Then(Then({"set EditCod=3"}, ClearDetailsLog), {"dialog"}));
    EXPECT_EQ(view.Field(TMainField::EditCod), "3");
    EXPECT_EQ(form.LastClientNo, 3);
    ExpectDetailsCleared();
    EXPECT_FALSE(form.FileOpened);
    EXPECT_EQ(form.DataFileName, "");
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(Form1CommandsTest, OpenBindsTheChosenFile) {
    TypeDetails();
    OpenNewFile("clients.dat");

    EXPECT_TRUE(form.FileOpened);
    EXPECT_EQ(form.DataFileName, folder.Path("clients.dat"));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Path(), folder.Path("clients.dat"));
    ExpectDetailsCleared();
}

// After the failed open the form keeps the new name and FileOpened stays true while the file
// itself is closed. The add therefore gets past the "open a file first" check and fails in the
// file layer with I/O error 103.
TEST_F(Form1CommandsTest, FailedOpenAfterAGoodOneLeavesTheFileClosedAndAddFails) {
    OpenNewFile("clients.dat", {MakeRecord("1", "Rui")});
    TypeDetails();

    // FAIL leaves the test if nothing is thrown. Catching by hand, where EXPECT_THROW would do for
    // the type, gives access to the code and the text.
    try {
        OpenFile("missing.dat");
        FAIL() << "opening a missing file succeeded";
    } catch (const ClientFileError& error) {
        EXPECT_EQ(error.Code(), IoFileNotFound);
        EXPECT_EQ(ErrorBoxText(std::string(error.what())), "File not found.");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Path("missing.dat")));
    EXPECT_EQ(form.DataFileName, folder.Path("missing.dat"));
    EXPECT_TRUE(form.FileOpened);
    EXPECT_FALSE(file.IsOpen());
    ExpectDetailsCleared();  // cleared before the dialog ran

    TypeDetails();
    // Taken of the file that was open earlier, to show that the failed add did not write to it
    // through some leftover handle.
    const TFileSnapshot before = TFileSnapshot::Of(folder.Path("clients.dat"));
    try {
        form.BitBtn7Click();
        FAIL() << "adding to a closed file succeeded";
    } catch (const ClientFileError& error) {
        EXPECT_EQ(error.Code(), IoFileNotOpen);
        EXPECT_EQ(ErrorBoxText(std::string(error.what())), "I/O error 103.");
    }
    EXPECT_EQ(folder.Records("clients.dat"), (std::vector{MakeRecord("1", "Rui")}));
    EXPECT_EQ(folder.Bytes("clients.dat").size(), ClientRecordSize);
    EXPECT_TRUE(FileUnchanged(before));
}

TEST_F(Form1CommandsTest, EachSuccessfulOpenIsToldAfterwardsAndAFailedOneIsNot) {
    std::vector<std::string> told;
    // The check runs inside the callback because the order matters: whoever is told must already
    // find the file open.
    form.AfterOpen = [&](const std::string& path) {
        EXPECT_TRUE(form.FileOpened && file.IsOpen());  // told once the file is open
        told.push_back(path);
    };
    OpenNewFile("clients.dat");
    EXPECT_THROW(OpenFile("missing.dat"), ClientFileError);
    view.dialogAnswer.reset();
    form.BitBtn3Click();  // cancelled
    // The file given at start opens as a chosen one does, without the dialog.
    folder.Make("loja.dat", {});
    // An unchanged log length proves that OpenDataFile asked nothing of the view, neither the
    // dialog nor the clearing of the details that the button does.
    const std::size_t writes = view.log.size();
    form.OpenDataFile(folder.Path("loja.dat"));
    EXPECT_EQ(view.log.size(), writes);  // no field touched
    EXPECT_EQ(form.DataFileName, folder.Path("loja.dat"));
    EXPECT_EQ(told, (std::vector{folder.Path("clients.dat"), folder.Path("loja.dat")}));
}

TEST_F(Form1CommandsTest, AddingTwiceStoresTheSameClientTwiceAndChangesNoField) {
    OpenNewFile("clients.dat");
    TypeDetails();
    const auto fields = view.fields;

    form.BitBtn7Click();
    const TFileSnapshot afterFirst = TFileSnapshot::Of(folder.Path("clients.dat"));
    form.BitBtn7Click();
    // The first add's bytes must still stand at the start of the file, so the second add went
    // behind them.
    EXPECT_TRUE(PrefixUnchanged(afterFirst));

    const auto records = folder.Records("clients.dat");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], records[1]);
    EXPECT_EQ(records[0].Text(TClientField::ClienteNo), "1");
    EXPECT_EQ(records[0].Text(TClientField::Nome), "Ana");
    EXPECT_EQ(view.fields, fields);
    // Adding does not advance the number; that is left to the new client button, which is why both
    // records carry number 1.
    EXPECT_EQ(form.LastClientNo, 1);
}

TEST_F(Form1CommandsTest, AnAddWaitsOutAnotherDesksLockOfUpToTwoSeconds) {
    OpenNewFile("clients.dat");
    TypeDetails();
    struct TCase {
        std::int64_t held;
        bool added;
    };
    // Times are in nanoseconds: a lock held 1.5 s ends within the two seconds an add waits, one
    // held 3 s does not, and the add then fails with EACCES, which is 13.
    for (const TCase c : {TCase{1'500'000'000, true}, TCase{3'000'000'000, false}}) {
        SCOPED_TRACE(c.held);
        // Counted anew in each round, since the first round's add stays in the file: 0 becomes 1,
        // then 1 stays 1.
        const std::size_t before = folder.Records("clients.dat").size();
        THeldLockCalls calls(THeldLockCalls::TRefused::Pwrite, EACCES, c.held);
        TSystemCalls* const installed = InstallSystemCalls(&calls);
        std::string failure;
        try {
            form.BitBtn7Click();
        } catch (const ClientFileError& error) {
            failure = error.what();
        }
        InstallSystemCalls(installed);
        EXPECT_EQ(failure, c.added ? "" : "I/O error 13");
        EXPECT_EQ(folder.Records("clients.dat").size(), before + (c.added ? 1 : 0));
    }
}

TEST_F(Form1CommandsTest, EveryFieldGoesToItsOwnRecordFieldCutToCapacity) {
    OpenNewFile("clients.dat");
    // A different letter per field, 300 of each: longer than every capacity.
    for (int i = 0; i < static_cast<int>(ClientFieldCount); ++i) {
        // The same index is cast to both enums, so the test relies on window fields and record
        // fields being numbered alike. A swapped pair would show up as the wrong letter.
        Type(static_cast<TMainField>(i), std::string(300, static_cast<char>('a' + i)));
    }
    const TFileSnapshot before = TFileSnapshot::Of(folder.Path("clients.dat"));

    form.BitBtn7Click();

    EXPECT_TRUE(PrefixUnchanged(before));

    const auto records = folder.Records("clients.dat");
    ASSERT_EQ(records.size(), 1u);
    for (int i = 0; i < static_cast<int>(ClientFieldCount); ++i) {
        SCOPED_TRACE(MainFieldName(static_cast<TMainField>(i)));
        EXPECT_EQ(records[0].Text(static_cast<TClientField>(i)),
                  std::string(ClientFieldCapacity[i], static_cast<char>('a' + i)));
    }
    // A literal beside the table lookup, so a wrong capacity in ClientFieldCapacity itself would
    // be noticed.
    EXPECT_EQ(records[0].Text(TClientField::Nome).size(), 200u);
}

TEST_F(Form1CommandsTest, AddedRecordHasTheFileFormatsBytes) {
    OpenNewFile("clients.dat");
    Type(TMainField::Edit1, "Ana");  // the phone field stays untouched

    form.BitBtn7Click();

    std::string expected(ClientRecordSize, '\0');
    // Each text is a length byte followed by its characters, and unused bytes are zero. The
    // literal is split because "\x011" would be read as one longer hex escape.
    expected.replace(0, 2,
                     "\x01"
                     "1");
    // The number takes byte 0 for its length and 20 for its text, so the name starts at 21. This
    // literal is split too, because the A of Ana is a hex digit.
    expected.replace(21, 4,
                     "\x03"
                     "Ana");
    // The name takes 1 + 200 bytes from 21, which puts the phone at 222. Its untouched mask is
    // stored as text: 14 characters (0x0E) plus the length byte make 15.
    expected.replace(222, 15, "\x0E(   )         ");
    EXPECT_EQ(folder.Bytes("clients.dat"), expected);
    EXPECT_EQ(folder.Records("clients.dat")[0].Text(TClientField::Telefone), "(   )         ");
}

TEST_F(Form1CommandsTest, AddWritesOverATrailingPartialRecord) {
    OpenNewFile("clients.dat", {MakeRecord("1", "Rui"), MakeRecord("2", "Eva")},
                std::string(24, 'x'));
    TypeDetails();
    const TFileSnapshot before = TFileSnapshot::Of(folder.Path("clients.dat"));

    form.BitBtn7Click();

    EXPECT_TRUE(PrefixUnchanged(before));
    // The new record starts at the end of the last whole one, over the 24 stray bytes. Appending
    // at the end of the file would give 24 bytes more and a record out of step.
    EXPECT_EQ(folder.Bytes("clients.dat").size(), 3 * ClientRecordSize);
    const auto records = folder.Records("clients.dat");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], MakeRecord("1", "Rui"));
    EXPECT_EQ(records[1], MakeRecord("2", "Eva"));
    EXPECT_EQ(records[2].Text(TClientField::Nome), "Ana");
}

TEST_F(Form1CommandsTest, ShowListAfterOpenShowsTheListWindow) {
    OpenNewFile("clients.dat");
    view.log.clear();

    form.BitBtn6Click();

    EXPECT_EQ(view.log, (std::vector<std::string>{"list"}));
}

TEST_F(Form1CommandsTest, ExitClosesTheWindow) {
    view.log.clear();
    form.BitBtn4Click();
    EXPECT_EQ(view.log, (std::vector<std::string>{"close"}));
}

TEST_F(Form1CommandsTest, CounterStopsAtItsLargestValue) {
    // One below the limit: the first click reaches 2147483647 and the second has to stay there, as
    // going past it would overflow a signed integer.
    form.LastClientNo = std::numeric_limits<std::int32_t>::max() - 1;

    form.BitBtn2Click();
    EXPECT_EQ(view.Field(TMainField::EditCod), "2147483647");
    form.BitBtn2Click();

    EXPECT_EQ(form.LastClientNo, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(view.Field(TMainField::EditCod), "2147483647");
}

}  // namespace
