// Writers killed with SIGKILL at random moments: a process appending one record at a time, and
// the companion importing a large CSV in one write. After every kill the file opens, the list
// loads, no whole record is lost or changed, a torn tail is written over by the next add, and an
// import is there whole or not at all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ReliabilitySupport.h"

extern char** environ;

namespace {

using CrashTest = DataFileTest;

// The record the crash tests expect at file position k: each writer writes position k's own.
constexpr int WriterTag = 5;
TClientRecord RecordAt(TRecordPosition k) {
    return TaggedRecord(WriterTag, int(k));
}

constexpr int ImportTag = 6;

void Pause(std::chrono::microseconds delay) {
    timespec wait{time_t(delay.count() / 1000000), long(delay.count() % 1000000) * 1000};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void KillAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The state of the file after a kill, as the program would find it.
struct TAfterKill {
    TRecordPosition count = 0;
    std::int64_t trailing = 0;
    std::vector<TClientRecord> listed;
};

// Opens the file as the program does and loads the list; both must work after any kill.
TAfterKill OpenAndList(const std::string& path) {
    TAfterKill after;
    TClientFile file;
    file.Open(path);
    after.count = file.RecordCount();
    after.trailing = file.TrailingBytes();
    TListed listed = LoadList(file);
    EXPECT_EQ(listed.problem, "");
    after.listed = std::move(listed.rows);
    EXPECT_EQ(TRecordPosition(after.listed.size()), after.count);
    return after;
}

// A torn tail is written over by the next add: the file becomes whole again with the new record
// at position count, and no earlier record changes.
void ExpectNextAppendWritesOverTheTail(const std::string& path, TRecordPosition count,
                                       const TClientRecord& record) {
    const TFileSnapshot before = TFileSnapshot::Of(path);
    TClientFile file;
    file.Open(path);
    EXPECT_EQ(file.Append(record), count);
    EXPECT_EQ(file.RecordCount(), count + 1);
    EXPECT_EQ(file.TrailingBytes(), 0);
    EXPECT_EQ(file.Read(count), record);
    EXPECT_TRUE(PrefixUnchanged(before));
}

TEST_F(CrashTest, KilledWriterLosesAtMostTheRecordInFlight) {
    constexpr int Kills = 24;
    constexpr int LongestDelayMicroseconds = 4000;
    std::mt19937_64 random(TestSeed());
    std::uniform_int_distribution<int> delays(0, LongestDelayMicroseconds);
    {
        TClientFile file;
        file.Open(path());
        for (int k = 0; k < 3; ++k) {
            file.Append(RecordAt(k));
        }
    }
    TRecordPosition lastCount = 3;
    int tornTails = 0;
    int inFlightKept = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        const int delay = delays(random);
        SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delay) + " us");
        const TFileSnapshot before = TFileSnapshot::Of(path());

        TPipe acks;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            acks.CloseRead();
            TClientFile file;
            file.Open(path());
            const TRecordPosition start = file.RecordCount();
            // Bounded, so a child the test forgets cannot fill the disk.
            for (TRecordPosition k = start; k < start + 100000; ++k) {
                const TRecordPosition at = file.Append(RecordAt(k));
                const std::int64_t said = at == k ? at : -1;
                if (!WriteWhole(acks.WriteEnd(), &said, sizeof said) || at != k) {
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
        acks.CloseWrite();
        // The first acknowledgement says the writer is in its loop; then a random moment.
        std::int64_t first = -2;
        ASSERT_EQ(::read(acks.ReadEnd(), &first, sizeof first), ssize_t(sizeof first));
        Pause(std::chrono::microseconds(delay));
        KillAndReap(pid);
        const std::string rest = ReadToEnd(acks.ReadEnd());
        ASSERT_EQ(rest.size() % sizeof(std::int64_t), 0u);
        std::vector<std::int64_t> acknowledged = {first};
        for (std::size_t at = 0; at < rest.size(); at += sizeof(std::int64_t)) {
            std::int64_t position;
            std::memcpy(&position, rest.data() + at, sizeof position);
            acknowledged.push_back(position);
        }
        for (std::size_t i = 0; i < acknowledged.size(); ++i) {
            ASSERT_EQ(acknowledged[i], lastCount + TRecordPosition(i)) << "acknowledgement " << i;
        }
        const TRecordPosition acked = lastCount + TRecordPosition(acknowledged.size());

        const TAfterKill after = OpenAndList(path());
        EXPECT_GE(after.count, lastCount) << "the count went down";
        EXPECT_TRUE(after.count == acked || after.count == acked + 1)
            << after.count << " records after " << acked << " acknowledged";
        inFlightKept += after.count == acked + 1;
        for (TRecordPosition k = 0; k < TRecordPosition(after.listed.size()); ++k) {
            ASSERT_EQ(after.listed[std::size_t(k)], RecordAt(k)) << "record " << k;
        }
        EXPECT_TRUE(PrefixUnchanged(before));
        if (after.trailing != 0) {
            ++tornTails;
            ExpectNextAppendWritesOverTheTail(path(), after.count, RecordAt(after.count));
            lastCount = after.count + 1;
        } else {
            lastCount = after.count;
        }
    }
    ReportFigure("writer_kills", std::to_string(Kills));
    ReportFigure("writer_kills_leaving_a_torn_tail", std::to_string(tornTails));
    ReportFigure("writer_kills_after_the_write_before_the_acknowledgement",
                 std::to_string(inFlightKept));
    ReportFigure("records_at_the_end", std::to_string(lastCount));
}

// Runs the companion on a CSV file as standard input, and returns its process id.
pid_t StartImport(const std::string& csv, const std::string& data, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, csv.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_APPEND, 0600);
    std::string program = MALVORIN_CLI;
    std::string command = "import";
    std::string file = data;
    char* argv[] = {program.data(), command.data(), file.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, MALVORIN_CLI, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << "cannot start " << MALVORIN_CLI << ": " << std::strerror(spawned);
    return spawned == 0 ? pid : -1;
}

std::int64_t LengthOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? std::int64_t(info.st_size) : -1;
}

TEST_F(CrashTest, AKilledImportIsThereWholeOrNotAtAllAfterTheNextOpen) {
    constexpr int Kills = 20;
    constexpr int ImportRecords = 10000;  // one write of about 7.4 MB
    constexpr int Existing = 3;
    constexpr std::size_t Torn = 300;  // a torn end the import writes over
    std::mt19937_64 random(TestSeed());

    // The CSV and the records its lines make (the companion cuts nothing: every text fits).
    std::string csv = "ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail\n";
    for (int i = 0; i < ImportRecords; ++i) {
        const TClientRecord record = TaggedRecord(ImportTag, i);
        for (std::size_t f = 0; f < ClientFieldCount; ++f) {
            csv += record.Text(static_cast<TClientField>(f));
            csv += f + 1 < ClientFieldCount ? ',' : '\n';
        }
    }
    const std::string csvPath = inDir("import.csv");
    {
        const int fd = ::open(csvPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WriteWhole(fd, csv.data(), csv.size()));
        ::close(fd);
    }
    const std::string output = inDir("import.out");
    const auto makeDataFile = [&] {
        makeFile(0);
        TClientFile file;
        file.Open(path());
        for (int k = 0; k < Existing; ++k) {
            file.Append(RecordAt(k));
        }
        appendTornRecord(Torn);
    };

    // One import left alone: it adds every record, and tells how long an import takes.
    makeDataFile();
    const auto started = std::chrono::steady_clock::now();
    const pid_t whole = StartImport(csvPath, path(), output);
    ASSERT_GT(whole, 0);
    int status = 0;
    while (::waitpid(whole, &status, 0) < 0 && errno == EINTR) {
    }
    const auto importTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(output).bytes;
    ASSERT_EQ(fileLength(), std::int64_t(Existing + ImportRecords) * 738);

    // Half the kills come at a random moment of the whole run; half as soon as the file starts
    // to grow (the one large write is then under way), plus a random few microseconds.
    std::uniform_int_distribution<long> anyMoment(0, long(importTime.count()));
    std::uniform_int_distribution<long> intoTheWrite(0, 300);
    int cutBack = 0;
    int nothingAdded = 0;
    int everythingAdded = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        const bool whenGrowing = kill % 2 == 1;
        const long delay = whenGrowing ? intoTheWrite(random) : anyMoment(random);
        SCOPED_TRACE("kill " + std::to_string(kill) + (whenGrowing ? " once growing" : "") +
                     " after " + std::to_string(delay) + " us");
        makeDataFile();
        const std::vector<unsigned char> before = readAll();
        const pid_t pid = StartImport(csvPath, path(), output);
        ASSERT_GT(pid, 0);
        bool ended = false;
        if (whenGrowing) {
            // Watch the file until the companion's write begins (or the companion ends).
            while (LengthOf(path()) == std::int64_t(before.size()) && !ended) {
                ended = ::waitpid(pid, &status, WNOHANG) == pid;
            }
        }
        if (!ended) {
            Pause(std::chrono::microseconds(delay));
            KillAndReap(pid);
        }
        const bool grown = LengthOf(path()) != std::int64_t(before.size());

        const TAfterKill after = OpenAndList(path());
        if (after.count == Existing) {
            // Nothing added: every byte as before, the torn end too.
            EXPECT_TRUE(readAll() == before) << "a killed import left part of itself";
            ++nothingAdded;
            cutBack += grown;
        } else {
            EXPECT_EQ(after.count, Existing + ImportRecords) << "part of an import is there";
            EXPECT_EQ(after.trailing, 0);
            ++everythingAdded;
        }
        for (TRecordPosition k = 0; k < TRecordPosition(after.listed.size()); ++k) {
            const TClientRecord expected =
                k < Existing ? RecordAt(k) : TaggedRecord(ImportTag, int(k - Existing));
            ASSERT_EQ(after.listed[std::size_t(k)], expected) << "record " << k;
        }
        EXPECT_FALSE(std::filesystem::exists(path() + "-journal"));
    }
    ReportFigure("import_seconds_uncut", std::to_string(double(importTime.count()) / 1e6));
    ReportFigure("import_kills", std::to_string(Kills));
    ReportFigure("import_kills_cut_back_by_the_next_open", std::to_string(cutBack));
    ReportFigure("import_kills_before_any_byte", std::to_string(nothingAdded - cutBack));
    ReportFigure("import_kills_after_every_record", std::to_string(everythingAdded));
    EXPECT_GT(cutBack, 0) << "no kill came during the import's write; the cut-back went untried";
}

}  // namespace
