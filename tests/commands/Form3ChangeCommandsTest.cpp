// Correcting and erasing a client from the list window, against fake windows and a real data
// file: what the dialog and the question show, what is written, what another desk's change
// meanwhile makes of it, and erased clients that cannot be picked.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClientStore.h"
#include "DataFolder.h"
#include "Form3Commands.h"
#include "Messages.h"
#include "ViewFakes.h"

namespace {

// The street is made from the name, so two clients with different names differ in two fields. The
// NIF is set apart because MakeRecord is not given one, and may be empty.
TClientRecord Client(const std::string& number, const std::string& name, const std::string& nif) {
    TClientRecord record = MakeRecord(number, name, "(   )912345678", "Rua " + name);
    record.SetText(TClientField::NIF, nif);
    return record;
}

// Starts each test with three clients in a real file, already listed. Record positions count from
// 0 while grid rows count from 1 below the heading, so row 2 is position 1, Rui. The form works
// through its own file handle; the helpers open others on the same path to play another desk or to
// see what was really written.
class Form3ChangeCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The numbers 1, 2 and 7 keep the client number of the last record apart from its row, and
        // Eva has no NIF so that the wording for a missing one can be checked.
        clients = {Client("1", "Ana", "123456789"), Client("2", "Rui", "501234987"),
                   Client("7", "Eva", "")};
        file.Open(folder.Make("clients.dat", clients));
        form.FormActivate();
        // Drops what the first listing logged, so a test sees just its own command's dialogs.
        list.log.clear();
    }

    // What the file holds, read by another handle.
    TClientRecord OnDisk(TRecordPosition position) {
        // Opened by path on each call, so it reads the file that is there now, even after a
        // compaction or rename has put another in its place.
        TClientFile other;
        other.Open(folder.Path("clients.dat"), TOpenMode::ReadOnly);
        return other.Read(position);
    }
    // Another desk's change of the record at position.
    void ElsewhereChange(TRecordPosition position, const TClientRecord& now) {
        // Replace writes only if the record still equals the one it is given, so the helper hands
        // it what it has just read. A failed ASSERT_TRUE leaves this helper, not the test that
        // called it.
        TClientFile other;
        other.Open(folder.Path("clients.dat"));
        ASSERT_TRUE(other.Replace(position, other.Read(position), now).written);
    }

    // The form comes last because it is built from the two fake windows and the file, which have
    // to exist before it and outlive it.
    std::vector<TClientRecord> clients;
    TDataFolder folder;
    TClientFile file;
    TFakeMainView main;
    TFakeListView list;
    TForm3Commands form{list, main, file};
};

TEST_F(Form3ChangeCommandsTest, ACorrectionShowsTheClientAsTheFileHoldsItAndSavesWhatIsGiven) {
    const TClientRecord corrected = Client("2", "Rui Sousa", "501234987");
    // Row 2 is position 1, which is why the checks below look at clients[1] and OnDisk(1) and
    // expect the grid to be told of position 1.
    list.currentRow = 2;
    list.corrections = {corrected};
    form.Corrigircliente1Click();

    EXPECT_EQ(list.shownForCorrection, std::vector<TClientRecord>{clients[1]});
    EXPECT_EQ(OnDisk(1), corrected);
    EXPECT_EQ(OnDisk(0), clients[0]);
    EXPECT_EQ(list.changed,
              (std::vector<std::pair<TRecordPosition, TClientRecord>>{{1, corrected}}));
    EXPECT_TRUE(list.questions.empty());
    EXPECT_TRUE(main.log.empty()) << "the registration window was touched";
    EXPECT_FALSE(list.closed);
}

TEST_F(Form3ChangeCommandsTest, ACancelledCorrectionOrErasureWritesNothing) {
    // No correction and no answer is queued, and the fake then behaves as if the user cancelled.
    // The log still has to show that both the dialog and the question came up.
    list.currentRow = 3;
    form.Corrigircliente1Click();
    form.Apagarcliente1Click();  // the question rejected
    for (std::size_t k = 0; k < clients.size(); ++k) {
        EXPECT_EQ(OnDisk(TRecordPosition(k)), clients[k]);
    }
    EXPECT_TRUE(list.changed.empty());
    EXPECT_EQ(list.log, (std::vector<std::string>{"correction dialog", "ask Apagar cliente"}));
}

TEST_F(Form3ChangeCommandsTest, AnErasureAsksNamingTheClientFirst) {
    struct TCase {
        int row;
        std::string question;
    };
    // \xBA is the º of Windows-1252, the encoding the window texts are compared in. The second
    // case has no NIF and expects "sem NIF" in place of a number.
    const TCase cases[] = {
        {1, "Apagar o cliente N\xBA 1, Ana, NIF 123456789?"},
        {3, "Apagar o cliente N\xBA 7, Eva, sem NIF?"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.question);
        list.currentRow = c.row;
        // The fake collects questions, so the previous round's must go for the count of one to
        // hold. With no answer queued each question is rejected, and the clients are still there
        // for the erasure below.
        list.questions.clear();
        form.Apagarcliente1Click();
        ASSERT_EQ(list.questions.size(), 1u);
        EXPECT_EQ(list.questions[0],
                  (TQuestion{"Apagar cliente",
                             c.question + "\n\nTodos os dados deste cliente s\xE3o apagados do "
                                          "ficheiro e n\xE3o podem ser recuperados.",
                             "Apagar", "Cancelar"}));
    }
    list.currentRow = 2;
    list.answers = {true};
    form.Apagarcliente1Click();
    // The record is blanked where it stands and not taken out: Eva keeps position 2, and the grid
    // is given an empty record for position 1.
    EXPECT_TRUE(IsErased(OnDisk(1)));
    EXPECT_EQ(OnDisk(2), clients[2]);
    EXPECT_EQ(list.changed,
              (std::vector<std::pair<TRecordPosition, TClientRecord>>{{1, TClientRecord{}}}));
}

TEST_F(Form3ChangeCommandsTest, AClientChangedMeanwhileIsShownAsItIsNowAndNotOverwritten) {
    const TClientRecord theirs = Client("2", "Rui Teixeira", "501234987");
    const TClientRecord mine = Client("2", "Rui Sousa", "501234987");
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "Corrigir de novo" : "Deixar");
        // The round before left another text in the file. Putting Rui back first gives both rounds
        // the same start; in the first round it rewrites what is already there.
        ElsewhereChange(1, clients[1]);  // as it was
        // Assigning to the same object keeps the form's reference to it good while emptying its
        // logs and queues. The new fake knows no rows, so the form has to list again.
        list = TFakeListView();
        form.FormActivate();
        list.currentRow = 2;
        bool changedElsewhere = false;
        // Runs while the dialog is up, between the form's reading of the record and its saving.
        // The flag lets the other desk write just once, so a second try meets no new change.
        list.meanwhile = [&] {
            if (!changedElsewhere) {
                changedElsewhere = true;
                ElsewhereChange(1, theirs);
            }
        };
        // Two corrections are queued for the round that tries again; the other round stops after
        // the first.
        list.corrections = {mine, mine};
        list.answers = {again};
        form.Corrigircliente1Click();

        ASSERT_EQ(list.questions.size(), 1u);
        const TQuestion& told = list.questions[0];
        EXPECT_EQ(told.title, "Corrigir cliente");
        // Just the first line is compared whole. The record's fields follow it, and the searches
        // below include the line breaks on both sides so that they match complete lines.
        EXPECT_EQ(told.text.substr(0, told.text.find('\n')),
                  "Este cliente foi alterado entretanto (por exemplo noutro posto), e a "
                  "correc\xE7\xE3o n\xE3o foi gravada. O ficheiro tem agora:");
        EXPECT_NE(told.text.find("\nNome : Rui Teixeira\n"), std::string::npos) << told.text;
        EXPECT_NE(told.text.find("\nCliente N\xBA : 2\n"), std::string::npos);
        EXPECT_EQ(told.accept, "Corrigir de novo");
        EXPECT_EQ(told.reject, "Deixar");
        if (again) {
            // The second dialog starts from what the file holds, and that is saved over.
            EXPECT_EQ(list.shownForCorrection, (std::vector<TClientRecord>{clients[1], theirs}));
            EXPECT_EQ(OnDisk(1), mine);
        } else {
            EXPECT_EQ(list.shownForCorrection, std::vector<TClientRecord>{clients[1]});
            EXPECT_EQ(OnDisk(1), theirs);
        }
        ASSERT_FALSE(list.changed.empty());
        // Looks at the first update because trying again adds another one when the correction is
        // saved.
        EXPECT_EQ(list.changed.front().second, theirs) << "the row shows what the file holds";
    }
}

TEST_F(Form3ChangeCommandsTest, AClientErasedMeanwhileIsToldAndStaysErased) {
    struct TCase {
        const char* name;
        void (TForm3Commands::*command)();
        std::string told;
    };
    const TCase cases[] = {
        {"correction", &TForm3Commands::Corrigircliente1Click,
         "Este cliente foi apagado entretanto (por exemplo noutro posto), e a correc\xE7\xE3o "
         "n\xE3o foi gravada."},
        {"erasure", &TForm3Commands::Apagarcliente1Click,
         "Este cliente j\xE1 tinha sido apagado entretanto (por exemplo noutro posto)."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings Ana back after the first round's erasure, so the second command also starts with
        // a client that exists.
        ElsewhereChange(0, clients[0]);
        list = TFakeListView();
        main.log.clear();
        list.currentRow = 1;
        // The result of Erase is not checked: if the fake calls this again, the record is already
        // empty and stays so.
        list.meanwhile = [&] {
            TClientFile other;
            other.Open(folder.Path("clients.dat"));
            other.Erase(0, other.Read(0));
        };
        // Both a correction and a yes are queued; each command uses the one it asks for.
        list.corrections = {Client("1", "Ana Lopes", "")};
        list.answers = {true};
        (form.*c.command)();
        // Told as a plain message and not as a question, since with the client gone there is
        // nothing to try again.
        EXPECT_EQ(main.log, std::vector<std::string>{"info " + c.told});
        EXPECT_TRUE(IsErased(OnDisk(0)));
        // The row is emptied although this desk wrote nothing, so the grid follows the file.
        EXPECT_EQ(list.changed,
                  (std::vector<std::pair<TRecordPosition, TClientRecord>>{{0, TClientRecord{}}}));
    }
}

TEST_F(Form3ChangeCommandsTest, AnErasureOfAClientChangedMeanwhileAsksAgainWithWhatItHoldsNow) {
    const TClientRecord theirs = Client("7", "Eva Lima", "");
    list.currentRow = 3;
    bool once = false;
    list.meanwhile = [&] {
        if (!once) {
            once = true;
            ElsewhereChange(2, theirs);
        }
    };
    // The first yes was given for the old Eva and must not erase the changed record. The second
    // answers the new question, which shows Eva Lima, and that one counts.
    list.answers = {true, true};
    form.Apagarcliente1Click();
    ASSERT_EQ(list.questions.size(), 2u);
    EXPECT_EQ(list.questions[1].title, "Apagar cliente");
    EXPECT_NE(list.questions[1].text.find("e n\xE3o foi apagado"), std::string::npos);
    EXPECT_NE(list.questions[1].text.find("\nNome : Eva Lima\n"), std::string::npos);
    EXPECT_EQ(list.questions[1].accept, "Apagar");
    EXPECT_EQ(list.questions[1].reject, "Cancelar");
    EXPECT_TRUE(IsErased(OnDisk(2)));
}

TEST_F(Form3ChangeCommandsTest, AnErasedClientIsNeitherCopiedNorCorrectedNorErasedAgain) {
    ASSERT_TRUE(file.Erase(1, clients[1]).written);
    // Lists again so that the window knows of the erasure. Without it the commands would be tried
    // on a row still showing Rui.
    form.FormActivate();
    struct TCase {
        const char* name;
        void (TForm3Commands::*command)();
    };
    const TCase cases[] = {
        {"Ver Cliente", &TForm3Commands::BitBtn1Click},
        {"double-click or Enter", &TForm3Commands::StringGrid1DblClick},
        {"Corrigir cliente", &TForm3Commands::Corrigircliente1Click},
        {"Apagar cliente", &TForm3Commands::Apagarcliente1Click},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        list.selected = 1;
        list.currentRow = 2;
        list.log.clear();
        try {
            (form.*c.command)();
            // ADD_FAILURE records the fault and goes on, so the remaining commands are tried too;
            // FAIL would end the test here.
            ADD_FAILURE() << "an erased client was taken";
        } catch (const TErasedClientError& error) {
            EXPECT_EQ(ErrorBoxText(error.what()), "Este cliente foi apagado.");
        }
        EXPECT_TRUE(main.log.empty());
        EXPECT_TRUE(list.log.empty()) << "a dialog was shown";
        EXPECT_FALSE(list.closed);
    }
    // The erased client keeps an empty row, so the rows after it still match their record
    // positions.
    EXPECT_EQ(list.names, (std::vector<std::string>{"Ana", "", "Eva"}));
}

TEST_F(Form3ChangeCommandsTest, AFileReplacedMeanwhileIsListedAgainAndItsMovedRecordIsAConflict) {
    // Another desk erases Ana and compacts: Rui moves to the first row.
    {
        TClientFile other;
        other.Open(folder.Path("clients.dat"));
        // Erasing alone would leave the positions as they are; it is the compaction that moves Rui
        // from 1 to 0 and Eva from 2 to 1.
        ASSERT_TRUE(other.Erase(0, clients[0]).written);
        other.Compact();
    }
    list.currentRow = 2;  // Rui's row as this window still shows it
    list.corrections = {Client("2", "Rui Sousa", "501234987")};
    form.Corrigircliente1Click();
    // The dialog showed the row's Rui; the file's second record is now Eva, so nothing is
    // written, the list is loaded again from the new file, and the user is told.
    EXPECT_EQ(list.shownForCorrection, std::vector<TClientRecord>{clients[1]});
    // Two clients and the heading row make three.
    EXPECT_EQ(list.rowCount, 3);
    EXPECT_EQ(list.names, (std::vector<std::string>{"Rui", "Eva"}));
    ASSERT_EQ(list.questions.size(), 1u);
    EXPECT_NE(list.questions[0].text.find("\nNome : Eva\n"), std::string::npos);
    // No answer was queued, so the question was declined and both records must be as they were. A
    // save by position alone would have put Rui's correction over Eva.
    EXPECT_EQ(OnDisk(0), clients[1]);
    EXPECT_EQ(OnDisk(1), clients[2]);
}

TEST_F(Form3ChangeCommandsTest, EachShowingListsTheFileAtThePathAfterItWasReplaced) {
    const std::string replacement =
        folder.Make("new.dat", {Client("9", "Rita", ""), Client("10", "Luis", "")});
    // On POSIX a rename over an open file leaves the old handle on the old contents, so the form
    // has to open the path again to see Rita and Luis.
    ASSERT_EQ(std::rename(replacement.c_str(), folder.Path("clients.dat").c_str()), 0);
    form.FormActivate();
    EXPECT_EQ(list.rowCount, 3);
    EXPECT_EQ(list.names, (std::vector<std::string>{"Rita", "Luis"}));
    // Append returns the new record's position: 2 after the two clients of the new file. Written
    // to the old file with its three clients, it would be 3.
    EXPECT_EQ(file.Append(Client("11", "Rosa", "")), 2) << "an add after it went astray";
}

}  // namespace
