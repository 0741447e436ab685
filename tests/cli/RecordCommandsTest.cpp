// The companion's commands on one record and on erased records: show, set, erase (on a
// terminal and without one), compact and export --record, run as a program; each file it
// leaves is read back by the independent reader of the layout.

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "CliFixture.h"
#include "IndependentReader.h"

namespace {

const Texts Ana = {"1",         "Ana Sousa", "(351)912345678", "Rua Direita 7", "0035 0000 1234",
                   "123456789", "S\xE9",     "ana@exemplo.pt"};
// A phone without an area code keeps three blanks between its brackets.
const Texts Rui = {"2", "Rui Lopes", "(   )961234567", "Travessa do Outeiro", "", "501234987",
                   "",  ""};
// Even a phone with no digits keeps its shape: the brackets around three blanks, then nine more
// blanks, 14 characters like Ana's.
const Texts Eva = {"3", "Eva", "(   )         ", "", "", "", "", ""};

// What the fixture keeps beside the data file: the companion's standard streams.
const std::vector<std::string> Streams = {"stderr", "stdin", "stdout"};

TClientRecord Record(const Texts& texts) {
    return MakeRecord(texts);
}

// Every test starts from a fresh data file in which Ana, Rui and Eva are records 1, 2 and 3, so a
// record's number and its ClienteNo agree until a test moves records.
class RecordCommandsTest : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        makeDataFile(data(), {Ana, Rui, Eva});
    }

    // Runs the companion with its standard input on a terminal of its own, where typed is
    // typed; what it wrote on the terminal comes back as out.
    CliRun onTerminal(const std::vector<std::string>& args, const std::string& typed,
                      const std::vector<std::string>& language = {"LC_ALL=C.UTF-8"}) {
        CliRun result;
        int master = -1;
        int slave = -1;
        // master is the test's end of the terminal and slave the program's. Without a terminal the
        // test is marked failed and the default result goes back to the caller.
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no terminal: " << std::strerror(errno);
            return result;
        }
        const pid_t pid = ::fork();
        // The child takes a session of its own and puts the terminal on descriptors 0, 1 and 2.
        // Standard error therefore arrives in out together with standard output, and err stays
        // empty.
        if (pid == 0) {
            ::close(master);
            ::setsid();
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            ::dup2(slave, 2);
            std::vector<std::string> argv = {MALVORIN_CLI};
            argv.insert(argv.end(), args.begin(), args.end());
            // The pointers lead into the strings of argv, so argv must be complete before the
            // first is taken: a later insertion could move the strings. execv needs the null
            // pointer at the end.
            std::vector<char*> pointers;
            for (std::string& arg : argv) {
                pointers.push_back(arg.data());
            }
            pointers.push_back(nullptr);
            ::unsetenv("LANGUAGE");
            ::unsetenv("LANG");
            ::unsetenv("LC_ALL");
            // putenv keeps the pointer it is given instead of copying the text; language outlives
            // the call to execv, so the strings are still there when the environment is passed on.
            for (const std::string& variable : language) {
                ::putenv(const_cast<char*>(variable.c_str()));
            }
            ::execv(MALVORIN_CLI, pointers.data());
            ::_exit(127);
        }
        ::close(slave);
        // The answer waits in the terminal until the program reads it.
        EXPECT_EQ(::write(master, typed.data(), typed.size()), ssize_t(typed.size()));
        char buffer[4096];
        // Reads before waiting for the child: a program that fills the terminal's buffer would
        // block until someone reads, and waitpid would never return. The loop can end only because
        // the parent has closed its own slave; with that still open, read would wait on after the
        // program's end.
        for (;;) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;  // EIO once the program has ended
            }
            // The terminal echoes what was typed and turns each line feed into a carriage return
            // and line feed, so callers search out for a text rather than compare it whole.
            result.out.append(buffer, std::size_t(got));
        }
        ::close(master);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A program ended by a signal gives -1, which no test expects; 127 means that execv itself
        // failed.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    std::string fileBytes() const { return readFile(data()); }
};

TEST_F(RecordCommandsTest, ShowPrintsTheRecordsFieldsByTheirCsvNames) {
    const CliRun shown = cli({"show", data(), "1"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    // Freguesia is stored as the single byte E9 and shown in UTF-8.
    EXPECT_EQ(shown.out,
              "ClienteNo: 1\nNome: Ana Sousa\nTelefone: (351)912345678\nMorada: Rua Direita 7\n"
              "NIB: 0035 0000 1234\nNIF: 123456789\nFreguesia: S\u00e9\nEMail: ana@exemplo.pt\n");
    struct TCase {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // A number past the last record is a failure of the command, status 1; the number 0 or no
    // number at all is wrong usage, status 2. An empty err leaves the message unchecked.
    const TCase refused[] = {
        {{"show", data(), "4"},
         1,
         "malvorin-cli: there is no record 4 in " + data() + " (records: 3).\n"},
        {{"show", data(), "0"}, 2, ""},
        {{"show", data()}, 2, ""},
    };
    for (const TCase& c : refused) {
        SCOPED_TRACE(c.args.back());
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.out.empty());
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err);
        }
    }
}

TEST_F(RecordCommandsTest, SetCorrectsTheFieldsItNamesAndNothingElse) {
    struct TCase {
        std::vector<std::string> assignments;
        Texts expected;
    };
    // Index 3 is Morada and 6 is Freguesia. The assignment is given in UTF-8, but the record must
    // hold \xE3, the one byte of Windows-1252.
    Texts moved = Rui;
    moved[3] = "Rua Nova 3";
    moved[6] = "S\xE3o Vicente";
    // Gives Rui's texts with only the phone replaced, so that a change to any other field shows up
    // as a difference.
    const auto withPhone = [](const std::string& phone) {
        Texts texts = Rui;
        texts[2] = phone;
        return texts;
    };
    // Phones are brought to one shape: the last nine digits are the number and what precedes them
    // is the area code, filled with blanks on the left to three. So 21123456789 becomes (
    // 21)123456789, and 912 345 678 loses its spaces and gets an empty area code.
    const TCase cases[] = {
        {{"Morada=Rua Nova 3", "Freguesia=S\u00e3o Vicente"}, moved},
        {{"Telefone=(351)912345678"}, withPhone("(351)912345678")},
        {{"Telefone=( 21)123456789"}, withPhone("( 21)123456789")},
        {{"Telefone=()912345678"}, withPhone("(   )912345678")},
        {{"Telefone=912 345 678"}, withPhone("(   )912345678")},
        {{"Telefone=21123456789"}, withPhone("( 21)123456789")},
        {{"NIB=", "EMail=rui@exemplo.pt"},
         [] {
             // Rui's NIB is empty already, so clearing it is accepted and only the e-mail differs.
             Texts texts = Rui;
             texts[7] = "rui@exemplo.pt";
             return texts;
         }()},
        {{"Nome=" + std::string(200, 'x')},
         [] {
             // 200 characters is the most a name may have; the next test has 201 refused.
             Texts texts = Rui;
             texts[1] = std::string(200, 'x');
             return texts;
         }()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.assignments.front());
        // Written anew for each case, since the corrections of one would otherwise show in the
        // expected records of the next.
        makeDataFile(data(), {Ana, Rui, Eva});
        std::vector<std::string> args = {"set", data(), "2"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "record 2 corrected\n");
        // Compares all three records, so damage to a neighbour of record 2 is caught, and Streams
        // leaves no room for a journal left beside the data file.
        EXPECT_EQ(ReadIndependently(data()),
                  Reading({Record(Ana), Record(c.expected), Record(Eva)}, 0, "none", Streams));
    }
}

TEST_F(RecordCommandsTest, SetRefusesWhatTheCorrectionDialogRefusesAndWritesNothing) {
    struct TCase {
        std::vector<std::string> assignments;
        int status;
        std::string said;
    };
    // Status 2 is for arguments that are wrong in themselves: a field that is unknown, fixed or
    // given twice, or no equals sign. Status 1 is for texts the field cannot take. The phones fail
    // by an area code of four digits, a number of eight, a letter, or no digits at all.
    const TCase cases[] = {
        {{"ClienteNo=9"}, 2, "ClienteNo is the number the program gave the client"},
        {{"Apelido=Sousa"}, 2, "there is no field \"Apelido\"; the fields are ClienteNo,Nome,"},
        {{"Nome"}, 2, "\"Nome\" is not FIELD=TEXT"},
        {{"Nome=A", "Nome=B"}, 2, "Nome is given twice"},
        {{"Nome=" + std::string(201, 'x')}, 1, "Nome: 201 characters, more than its 200."},
        {{"NIF=" + std::string(71, '1')}, 1, "NIF: 71 characters, more than its 70."},
        {{"Nome=Rui \u03a9"}, 1, "Nome: the character U+03A9 cannot be stored in Windows-1252."},
        {{"Morada=\xff\xfe"}, 1, "Morada: the text is not UTF-8."},
        {{"Telefone=12345"}, 1, "Telefone: \"12345\" is no phone number"},
        {{"Telefone=(1234)912345678"}, 1, "is no phone number"},
        {{"Telefone=(351)91234567"}, 1, "is no phone number"},
        {{"Telefone="}, 1, "is no phone number"},
        {{"Telefone=(351)9123a5678"}, 1, "is no phone number"},
        // The first refusal does not hide the others, and the good assignment is not written.
        {{"Morada=Rua Nova", "Nome=\u03a9"}, 1, "nothing was written."},
    };
    // Read once, before the loop: no case may write, so each one must leave these same bytes and
    // the file need not be made again.
    const std::string before = fileBytes();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.assignments.front());
        std::vector<std::string> args = {"set", data(), "2"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, c.status);
        // Looks for a part of the message only, because some messages go on after the text given
        // here, such as the list of fields.
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(fileBytes(), before);
    }
    EXPECT_FALSE(std::filesystem::exists(data() + "-journal"));
}

TEST_F(RecordCommandsTest, EraseAsksOnATerminalAndWithoutOneNeedsYes) {
    const std::string before = fileBytes();
    // No terminal: refused as wrong usage, before anything is opened.
    CliRun run = cli({"erase", data(), "2"}, "y\n");
    // The "y" waiting on standard input does not count as an answer, because that input is no
    // terminal.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("give --yes to erase without asking"), std::string::npos);
    // On a terminal: the question names the client; anything but yes erases nothing.
    for (const std::string& typed : {std::string("\n"), std::string("n\n"), std::string("sim\n")}) {
        SCOPED_TRACE(typed);
        run = onTerminal({"erase", data(), "2"}, typed);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("Erase record 2 (client 2, Rui Lopes, NIF 501234987)? Its data "
                               "cannot be recovered. [y/N] "),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("nothing was erased."), std::string::npos);
        EXPECT_EQ(fileBytes(), before);
    }
    run = onTerminal({"erase", data(), "2"}, "y\n");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("record 2 erased"), std::string::npos);
    // Erasing blanks the record where it stands and does not close the gap, so Eva is still record
    // 3 for the next step.
    EXPECT_EQ(ReadIndependently(data()),
              Reading({Record(Ana), TClientRecord{}, Record(Eva)}, 0, "none", Streams));
    // In Portuguese the answer is s or sim.
    run = onTerminal({"erase", data(), "3"}, "sim\n", {"LANG=pt_PT.UTF-8"});
    EXPECT_EQ(run.status, 0) << run.out;
    // Eva has no NIF, so the question says "sem NIF" where Rui's gave the number.
    EXPECT_NE(run.out.find("Apagar o registo 3 (cliente 3, Eva, sem NIF)? Os seus dados n\u00e3o "
                           "podem ser recuperados. [s/N] "),
              std::string::npos)
        << run.out;
    // With --yes no question; an erased record is not erased again.
    run = cli({"erase", data(), "1", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "record 1 erased\n");
    run = cli({"erase", data(), "1", "--yes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "malvorin-cli: record 1 was erased.\n");
    // With every record erased the file still holds three blank ones; only compact takes them out.
    EXPECT_EQ(ReadIndependently(data()),
              Reading({TClientRecord{}, TClientRecord{}, TClientRecord{}}, 0, "none", Streams));
}

TEST_F(RecordCommandsTest, ErasedRecordsAreRefusedByShowSetAndExportRecord) {
    // Stops the test if the erasure fails, since everything below depends on record 2 being
    // erased.
    ASSERT_EQ(cli({"erase", data(), "2", "--yes"}).status, 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", data(), "2"},
          std::vector<std::string>{"set", data(), "2", "Nome=Rui"},
          std::vector<std::string>{"export", data(), "--record", "2"}}) {
        SCOPED_TRACE(args.front());
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "malvorin-cli: record 2 was erased.\n");
        EXPECT_TRUE(run.out.empty());
    }
    // The whole export shows it as a row of empty fields, in its place.
    const CliRun all = cli({"export", data()});
    // Seven commas are the eight empty fields of record 2. The row keeps its place, so the rows of
    // the export still match the record numbers.
    EXPECT_EQ(all.out, Header +
                           "\r\n1,Ana Sousa,(351)912345678,Rua Direita 7,0035 0000 1234,"
                           "123456789,S\u00e9,ana@exemplo.pt\r\n,,,,,,,\r\n3,Eva,(   )    "
                           "     ,,,,,\r\n");
}

TEST_F(RecordCommandsTest, CompactRemovesTheErasedRecordsAndSaysHowMany) {
    // Five records, of which the second and fourth are erased, and then 100 bytes that are too few
    // for a record.
    makeDataFile(data(), {Ana, {}, Rui, {}, Eva}, std::string(100, 'z'));
    // An empty Texts makes an all-empty record: every byte zero, an erased one.
    const CliRun run = cli({"compact", data()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "erased records removed: 2\nrecords kept: 3\n"
              "bytes after the last whole record left out: 100\n");
    // The records kept stay in their order, and neither the blanks nor the 100 extra bytes
    // survive.
    EXPECT_EQ(ReadIndependently(data()),
              Reading({Record(Ana), Record(Rui), Record(Eva)}, 0, "none", Streams));
    // A second run finds nothing to remove, and the line about extra bytes is missing because
    // there are none.
    EXPECT_EQ(cli({"compact", data()}).out, "erased records removed: 0\nrecords kept: 3\n");
    // Rui was record 3 before compacting and is record 2 now, while his ClienteNo is unchanged:
    // record numbers move, client numbers do not. The 13 characters are the first line with its
    // line feed.
    EXPECT_EQ(cli({"show", data(), "2"}).out.substr(0, 13), "ClienteNo: 2\n");
}

TEST_F(RecordCommandsTest, ExportRecordWritesOneClientInEveryFormat) {
    CliRun run = cli({"export", data(), "--record", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              Header + "\r\n2,Rui Lopes,(   )961234567,Travessa do Outeiro,,501234987,,\r\n");
    // The number may also follow an equals sign. With --output the rows go to the file, and
    // standard output has the count instead.
    run = cli({"export", data(), "--record=2", "--output", inDir("rui.csv")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "records exported: 1\n");
    EXPECT_EQ(readFile(inDir("rui.csv")),
              Header + "\r\n2,Rui Lopes,(   )961234567,Travessa do Outeiro,,501234987,,\r\n");
    run = cli({"export", data(), "--record", "1", "--output", inDir("ana.xlsx")});
    EXPECT_EQ(run.status, 0) << run.err;
    // openpyxl gives None for an empty cell, which is printed as an empty text. join accepts only
    // strings, so a NIF or ClienteNo stored as a number would end the script with an error: the
    // test also proves that the cells are text.
    const CliRun read = python(R"(import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
for row in sheet.iter_rows(values_only=True):
    print("|".join("" if v is None else v for v in row))
)",
                               {inDir("ana.xlsx")});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out,
              "ClienteNo|Nome|Telefone|Morada|NIB|NIF|Freguesia|EMail\n1|Ana "
              "Sousa|(351)912345678|Rua Direita 7|0035 0000 1234|123456789|S\u00e9|ana@"
              "exemplo.pt\n");
    // Past the last record nothing is written to standard output, not even the header row.
    run = cli({"export", data(), "--record", "4"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
}

}  // namespace
