// malvorin-cli backup, verify and export to a PDF file, run as programs: backups checked with
// coreutils' sha256sum and taken while another process adds; the printed list read back with
// poppler's pdftotext and pdfinfo.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "ClientDataGenerator.h"
#include "ClientRecord.h"
#include "ClientStore.h"
#include "Journal.h"

namespace {

// Eight texts in the order of the record's fields, kept in UTF-8 so that they can be compared
// directly with what pdftotext prints. They go through Stored() before makeDataFile writes them.
const Texts Joao = {"1",
                    "João Gonçalves",
                    "(351)912345678",
                    "Praça da Conceição",
                    "000700000012345678906",
                    "123456789",
                    "Sé",
                    "joao@example.pt"};

// UTF-8 texts as the file stores them (Windows-1252).
Texts Stored(Texts texts) {
    // Works on the by-value copy, so the shared Joao stays in UTF-8 for the later comparisons.
    for (std::string& text : texts) {
        text = bench::Ansi(text);
    }
    return texts;
}

class BackupTest : public CliTest {
  protected:
    // The companion with a home of the test's own, in English unless told otherwise.
    CliRun companion(const std::vector<std::string>& args,
                     const std::string& language = "LC_ALL=C.UTF-8") {
        // Both variables point into the test's folder, so a backup made without naming a folder
        // lands under home/data there. The language is passed as a whole NAME=value entry: a LANG
        // entry takes the place of the LC_ALL one, which would otherwise win over it.
        return run(MALVORIN_CLI, args, "",
                   {language, "HOME=" + inDir("home"), "XDG_DATA_HOME=" + inDir("home/data")});
    }

    // Joins output, errors and exit status into one text, so a single comparison checks all three:
    // a good checksum gives "NAME: OK", a line break and "[0]".
    std::string shell(const std::string& command) {
        const CliRun result = run("/bin/sh", {"-c", command}, "", {"LC_ALL=C.UTF-8"});
        return result.out + result.err + "[" + std::to_string(result.status) + "]";
    }

    // The path "backup: PATH" names.
    static std::string BackupPath(const CliRun& result) {
        // The dot matches no line break, so the second group ends with the path even when
        // "removed:" lines follow. Without such a line the result is an empty string.
        std::smatch match;
        const std::regex line("^(backup|cópia): (.*)\n");
        return std::regex_search(result.out, match, line) ? match[2].str() : "";
    }
};

// No folder is given here, so the backup has to find its own place under XDG_DATA_HOME. The
// fixed-width date and time in its name make alphabetical order the order of age.
TEST_F(BackupTest, ABackupGoesIntoTheDailyBackupsFolderWithItsSha256) {
    makeDataFile(data(), {Stored(Joao), {"2", "Rui"}});
    const CliRun made = companion({"backup", data()});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string path = BackupPath(made);
    EXPECT_TRUE(std::regex_match(path, std::regex(inDir("home/data/malvorin/copias") +
                                                  "/clientes-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.dat")))
        << made.out;
    // The backup is a plain copy, byte for byte, with nothing added to the data; the digest lives
    // in the file beside it.
    EXPECT_EQ(readFile(path), readFile(data()));
    // coreutils reads the SHA-256 file the backup wrote.
    const std::string folder = std::filesystem::path(path).parent_path();
    const std::string name = std::filesystem::path(path).filename();
    // sha256sum looks names up from the current folder, hence the cd. Its answer repeats the name
    // it read, so this also proves that the checksum file holds the bare name and stays valid when
    // the folder moves.
    EXPECT_EQ(shell("cd '" + folder + "' && sha256sum -c '" + name + ".sha256'"),
              name + ": OK\n[0]");

    const CliRun verified = companion({"verify", path});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.out, path + ": intact (records: 2)\n");
    // Same file, other language: the verdict and the word for records change, the path and the
    // count do not.
    const CliRun portuguese = companion({"verify", path}, "LANG=pt_PT.UTF-8");
    EXPECT_EQ(portuguese.out, path + ": intacta (registos: 2)\n");
}

TEST_F(BackupTest, ABackupUndoesFirstAChangeACrashLeftUnfinished) {
    makeDataFile(data(), {Stored(Joao), {"2", "Rui"}});
    const std::string before = readFile(data());
    // A correction of the second client stopped by a crash after its write: its journal holds
    // the record's old bytes, the file already some new ones.
    struct stat status {};
    // The journal carries the data file's inode number, so it has to be read from the very file
    // that was just made.
    ASSERT_EQ(::stat(data().c_str(), &status), 0);
    // Describes the second record: it starts one ClientRecordSize into the file, and its old bytes
    // run from there to twice that size. The whole file's old length goes along, here two records.
    const TUndo undo{TJournalKind::Record, std::uint64_t(status.st_ino),
                     std::int64_t(ClientRecordSize), std::int64_t(before.size()),
                     std::vector<unsigned char>(before.begin() + ClientRecordSize,
                                                before.begin() + 2 * ClientRecordSize)};
    const std::vector<unsigned char> journal = EncodeJournal(undo);
    // Takes the canonical path, with symbolic links resolved, because the companion must arrive at
    // the same journal name from the path it is given.
    const std::string journalPath = JournalPath(std::filesystem::canonical(data()).string());
    // The stream is a temporary, closed at the end of this statement, so the journal is on disk
    // before the companion starts.
    std::ofstream(journalPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(journal.data()), std::streamsize(journal.size()));
    {
        // Opened for reading and writing, since writing alone would empty the file. The four bytes
        // replace the third to sixth of the second record, and the block's end closes the stream
        // before the file is read again.
        std::fstream file(data(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff(ClientRecordSize) + 2);
        file.write("Half", 4);
    }
    // Makes sure the damage is really there; otherwise the comparisons below would pass without
    // any recovery.
    ASSERT_NE(readFile(data()), before);

    // A folder named on the command line has to exist already: backup does not create it.
    std::filesystem::create_directory(inDir("copies"));
    const CliRun made = companion({"backup", data(), inDir("copies")});
    ASSERT_EQ(made.status, 0) << made.err;
    // The order matters: had the copy been taken before the undo, the backup would hold the
    // half-written record. Afterwards the data file is whole again too, and the journal is gone.
    EXPECT_EQ(readFile(BackupPath(made)), before);
    EXPECT_EQ(readFile(data()), before);
    EXPECT_FALSE(std::filesystem::exists(journalPath));
}

// The new backup counts among those kept: with --keep 2 and three old ones, the new one and that
// of 3 January stay, and the two oldest go.
TEST_F(BackupTest, KeepRemovesTheOldestBackupsOfThatFileOnly) {
    makeDataFile(data(), {{"1", "Ana"}});
    const std::string folder = inDir("copias");
    std::filesystem::create_directory(folder);
    const std::vector<std::string> old = {"clientes-2020-01-01-090000.dat",
                                          "clientes-2020-01-02-090000.dat",
                                          "clientes-2020-01-03-090000.dat"};
    // The contents are no real backups and the files are written at practically the same moment,
    // so the dates in the names are what can decide which is oldest.
    for (const std::string& name : old) {
        writeFile(folder + "/" + name, "x");
        writeFile(folder + "/" + name + ".sha256", "y");
    }
    // As old as the oldest, but with another stem in its name, so it neither counts towards the
    // two nor is removed.
    writeFile(folder + "/outro-2020-01-01-090000.dat", "another file's backup");

    const CliRun made = companion({"backup", data(), folder, "--keep", "2"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string path = BackupPath(made);
    // Removals are told oldest first, one line per backup; the .sha256 file that goes with each is
    // not mentioned.
    EXPECT_EQ(made.out, "backup: " + path + "\nremoved: " + folder + "/" + old[0] +
                            "\nremoved: " + folder + "/" + old[1] + "\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        left.push_back(entry.path().filename());
    }
    // A directory is listed in no particular order, so both lists are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    const std::string made_name = std::filesystem::path(path).filename();
    std::vector<std::string> expected = {old[2], old[2] + ".sha256", made_name,
                                         made_name + ".sha256", "outro-2020-01-01-090000.dat"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST_F(BackupTest, VerifyTellsADamagedBackupAndOneWithoutItsSha256) {
    makeDataFile(data(), {{"1", "Ana"}});
    const std::string folder = inDir("copias");
    std::filesystem::create_directory(folder);
    const std::string path = BackupPath(companion({"backup", data(), folder}));
    ASSERT_FALSE(path.empty());

    std::string bytes = readFile(path);
    // Flips one bit and keeps the length, so the digest alone can tell the difference.
    bytes[30] ^= 0x20;
    writeFile(path, bytes);
    const CliRun damaged = companion({"verify", path});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.out, "");
    EXPECT_NE(damaged.err.find("malvorin-cli: " + path + ": damaged: its SHA-256 is "),
              std::string::npos)
        << damaged.err;

    // The backup is still damaged, but without a digest that cannot be known, so the message
    // speaks of the absent SHA-256 only.
    std::filesystem::remove(path + ".sha256");
    const CliRun alone = companion({"verify", path});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.err,
              "malvorin-cli: " + path + ": there is no SHA-256 beside it (" + path + ".sha256)\n");

    // This one has neither data nor digest: the absent backup is what gets told.
    const CliRun missing = companion({"verify", inDir("nothing.dat")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "malvorin-cli: " + inDir("nothing.dat") + ": File not found.\n");
}

TEST_F(BackupTest, ABackupThatCannotBeMadeSaysWhyAndLeavesNothing) {
    makeDataFile(data(), {{"1", "Ana"}});
    const CliRun run = companion({"backup", data(), inDir("no such folder")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "malvorin-cli: cannot back up " + data() + " into " +
                           inDir("no such folder") + ": File not found.\n");
    // The failed attempt must not have created the folder on its way.
    EXPECT_FALSE(std::filesystem::exists(inDir("no such folder")));
}

// Another process adds clients one by one, the way the program does, while the companion takes
// backups: every backup is whole records, each the one written there.
TEST_F(BackupTest, BackupsTakenWhileAnotherProcessAddsHoldWholeRecords) {
    makeDataFile(data(), {});
    // Depends on k alone, so the parent can rebuild the record that the child must have written at
    // place k.
    const auto client = [](int k) {
        return MakeRecord({std::to_string(k), "Cliente " + std::to_string(k), "(   )912345678"});
    };
    const pid_t adder = ::fork();
    ASSERT_GE(adder, 0);
    // The child leaves through _exit, so it neither returns into the test run nor flushes output
    // buffers inherited from the parent.
    if (adder == 0) {
        TClientFile file;
        file.Open(data());
        for (int k = 0; k < 3000; ++k) {
            file.Append(client(k));
        }
        ::_exit(0);
    }
    std::vector<std::size_t> counts;
    // Each round has a folder of its own, so two backups taken within the same second cannot meet
    // under one name.
    for (int i = 0; i < 12; ++i) {
        const std::string folder = inDir("copias-" + std::to_string(i));
        std::filesystem::create_directory(folder);
        const CliRun made = companion({"backup", data(), folder});
        ASSERT_EQ(made.status, 0) << made.err;
        const std::string bytes = readFile(BackupPath(made));
        // A remainder would mean that the copy caught an append halfway.
        ASSERT_EQ(bytes.size() % ClientRecordSize, 0u) << "backup " << i << " holds half an add";
        for (std::size_t k = 0; k < bytes.size() / ClientRecordSize; ++k) {
            TClientRecord record;
            bytes.copy(reinterpret_cast<char*>(record.bytes.data()), ClientRecordSize,
                       k * ClientRecordSize);
            // A right length is not enough: each record is compared with the one made for its
            // place, which also shows up mixed, skipped or repeated records.
            ASSERT_EQ(record, client(int(k))) << "backup " << i << ", record " << k;
        }
        EXPECT_EQ(companion({"verify", BackupPath(made)}).status, 0);
        counts.push_back(bytes.size() / ClientRecordSize);
    }
    int status = 0;
    // Reaps the child; a status of 0 tells that it got through its loop of 3000 appends.
    ASSERT_EQ(::waitpid(adder, &status, 0), adder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The adder only appends, so a later backup never holds fewer records than an earlier one.
    // Equal counts are allowed, as the adder may finish before the last backups.
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
}

// The printed list as a PDF file: what pdftotext and pdfinfo read from it.
class PdfExportTest : public BackupTest {
  protected:
    // First and last page are the same number, so the text is that of one page; the final "-"
    // sends it to standard output.
    std::string pdfText(const std::string& pdf, int page) {
        const CliRun text =
            run("/usr/bin/pdftotext",
                {"-layout", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"}, "",
                {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(text.status, 0) << text.err;
        return text.out;
    }
    // Gives -1 when pdfinfo names no page count, a value that can equal no real one.
    int pdfPages(const std::string& pdf) {
        const CliRun info = run("/usr/bin/pdfinfo", {pdf}, "", {"LC_ALL=C.UTF-8"});
        std::smatch match;
        return std::regex_search(info.out, match, std::regex("Pages:\\s+(\\d+)"))
                   ? std::stoi(match[1])
                   : -1;
    }
};

TEST_F(PdfExportTest, ExportWritesThePrintedListWithHeadingsOnEveryPage) {
    std::vector<Texts> clients = {Stored(Joao)};
    // A hundred clients are enough to need a second page, which the test checks below before it
    // relies on it.
    for (int k = 2; k <= 100; ++k) {
        clients.push_back({std::to_string(k), "Cliente " + std::to_string(k)});
    }
    makeDataFile(data(), clients);
    const std::string pdf = inDir("clientes.pdf");
    const CliRun exported = companion({"export", data(), "--output", pdf});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "records exported: 100\n");
    EXPECT_EQ(exported.err, "");

    // Page 1 says how many pages there are; pdfinfo counts as many.
    std::smatch match;
    // Kept in a variable because the match points into this string. The companion ran in English,
    // yet the list is expected in Portuguese: the language of the messages does not change it.
    const std::string first = pdfText(pdf, 1);
    ASSERT_TRUE(std::regex_search(first, match, std::regex("página 1 de (\\d+)"))) << first;
    const int pages = std::stoi(match[1]);
    EXPECT_GE(pages, 2);
    EXPECT_EQ(pdfPages(pdf), pages);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::string text = pdfText(pdf, page);
        for (const char* heading : {"clientes.dat", "Cliente Nº :", "Nome :", "Telefone :",
                                    "Morada :", "NIB :", "NIF :", "Freguesia :", "e-Mail :"}) {
            EXPECT_NE(text.find(heading), std::string::npos) << heading;
        }
        // The number on the page has to follow its real place in the file, and the total has to be
        // the same on all of them.
        EXPECT_NE(text.find("página " + std::to_string(page) + " de " + std::to_string(pages)),
                  std::string::npos);
    }
    // The accented texts were stored as Windows-1252, so finding them as UTF-8 shows that they
    // were converted on the way to the page.
    for (const char* text :
         {"João Gonçalves", "Praça da Conceição", "Sé", "000700000012345678906"}) {
        EXPECT_NE(first.find(text), std::string::npos) << text;
    }
    // The last client stands on the last page and not on the first, so the records run on across
    // pages in file order.
    EXPECT_NE(pdfText(pdf, pages).find("Cliente 100"), std::string::npos);
    EXPECT_EQ(pdfText(pdf, 1).find("Cliente 100"), std::string::npos);
}

TEST_F(PdfExportTest, APdfThatCannotBeWrittenLeavesNothing) {
    makeDataFile(data(), {Stored(Joao)});
    const CliRun run = companion({"export", data(), "--output", inDir("none/clientes.pdf")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Only the program's prefix is required here; the reason after it is left open.
    EXPECT_NE(run.err.find("malvorin-cli: "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(inDir("none")));
}

}  // namespace
