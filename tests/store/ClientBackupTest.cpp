// Backups of a data file: the copy, its SHA-256 beside it (checked with coreutils' sha256sum),
// the names, the rotation, the check, failures of the copy's folder and of the data file's
// reads, and copies taken while another process adds.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ClientBackup.h"
#include "ClientStore.h"
#include "DataFileFixture.h"
#include "FaultySystemCalls.h"

namespace {

std::tm Moment(int year, int month, int day, int hour, int minute, int second) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    return when;
}

const std::tm Noon = Moment(2026, 12, 21, 12, 0, 5);

std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return "popen failed";
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    const int status = ::pclose(pipe);
    return out + "[" + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "]";
}

std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Touch(const std::string& path, const std::string& bytes = "") {
    std::ofstream(path, std::ios::binary) << bytes;
}

class ClientBackupTest : public DataFileTest {
  protected:
    void SetUp() override {
        DataFileTest::SetUp();
        folder_ = inDir("copias");
        std::filesystem::create_directory(folder_);
    }

    const std::string& folder() const { return folder_; }

    // Takes a backup in a child process once setUp has set the child up (it returns what went
    // wrong, or nothing); returns "made" or the failure's code and message.
    std::string backupInChild(const std::function<std::string()>& setUp) {
        return RunInChild([&]() -> std::string {
            if (std::string failure = setUp(); !failure.empty()) {
                return failure;
            }
            try {
                BackupClientFile(path(), folder(), Noon);
                return "made";
            } catch (const ClientFileError& error) {
                return Describe(error);
            }
        });
    }

    TBackupCopy backup(const std::tm& when = Noon) {
        std::optional<TBackupCopy> made = BackupClientFile(path(), folder_, when);
        EXPECT_TRUE(made);
        return made.value_or(TBackupCopy{});
    }

  private:
    std::string folder_;
};

TEST_F(ClientBackupTest, TheCopyHoldsEveryByteAndItsSha256AsSha256sumReadsIt) {
    appendTagged(3);
    appendTornRecord(100);  // a torn tail is the file's too: the copy is the file as it is

    const TBackupCopy made = backup();

    EXPECT_EQ(made.path, folder() + "/clients-2026-12-21-120005.dat");
    EXPECT_EQ(made.digestPath, made.path + ".sha256");
    EXPECT_EQ(Bytes(made.path), Bytes(path()));
    EXPECT_EQ(made.bytes, fileLength());
    // Nothing else in the folder: no temporary file stays behind.
    EXPECT_EQ(Names(folder()), (std::set<std::string>{"clients-2026-12-21-120005.dat",
                                                      "clients-2026-12-21-120005.dat.sha256"}));
    // The SHA-256 file as coreutils writes and checks it.
    EXPECT_EQ(Shell("cd '" + folder() + "' && sha256sum -c clients-2026-12-21-120005.dat.sha256"),
              "clients-2026-12-21-120005.dat: OK\n[0]");
    EXPECT_EQ(Shell("sha256sum '" + path() + "' | cut -c1-64"), made.sha256 + "\n[0]");
    // Personal data: the copy is its owner's alone.
    struct stat info {};
    ASSERT_EQ(::stat(made.path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_GE(made.lockHeld.count(), 0);
}

TEST_F(ClientBackupTest, AnEmptyFileAndALargeOneCopyWhole) {
    // Empty, and more than one read's worth with an odd tail.
    for (const std::size_t size : {std::size_t{0}, (std::size_t{3} << 20) + 5}) {
        SCOPED_TRACE(size);
        makeFile(size);
        const TBackupCopy made = backup(Moment(2026, 1, 2, 3, 4, int(size % 60)));
        EXPECT_EQ(Bytes(made.path), Bytes(path()));
        EXPECT_EQ(VerifyBackup(made.path).state, TBackupState::Intact);
    }
}

TEST_F(ClientBackupTest, NamesKeepTheStemAndTheSuffix) {
    struct {
        const char* file;
        const char* backup;
    } const cases[] = {
        {"clientes.txt", "clientes-2026-03-04-050607.txt"},
        {"a.b.dat", "a.b-2026-03-04-050607.dat"},
        {"dados", "dados-2026-03-04-050607"},
        {".escondido", ".escondido-2026-03-04-050607"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackupName(c.file, Moment(2026, 3, 4, 5, 6, 7)), c.backup);
    }
}

TEST_F(ClientBackupTest, TheBackupsOfAFileAreFoundOldestFirstAndTheOldestRemoved) {
    appendTagged(1);
    const std::string days[] = {"2026-12-19", "2026-12-20", "2026-12-21"};
    for (int day = 19; day <= 21; ++day) {
        backup(Moment(2026, 12, day, 9, 0, 0));
        backup(Moment(2026, 12, day, 17, 30, 0));
    }
    // Not backups of clients.dat: other names, a stamp out of pattern, a temporary file.
    for (const char* stranger :
         {"clients.dat", "clients-old.dat", "clients-2026-12-2x-090000.dat",
          "clients-2026-12-18-090000.txt", "outro-2026-12-18-090000.dat",
          ".clients-2026-12-18-090000.dat.Ab12Cd", "clients-2026-12-18-090000.dat.sha256"}) {
        Touch(folder() + "/" + stranger);
    }

    const std::vector<std::string> all = BackupsOf(folder(), "clients.dat");
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.front(), folder() + "/clients-2026-12-19-090000.dat");
    EXPECT_EQ(all.back(), folder() + "/clients-2026-12-21-173000.dat");
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

    EXPECT_TRUE(HasBackupOfDay(folder(), "clients.dat", Moment(2026, 12, 20, 23, 59, 59)));
    EXPECT_FALSE(HasBackupOfDay(folder(), "clients.dat", Moment(2026, 12, 22, 0, 0, 0)));
    EXPECT_FALSE(HasBackupOfDay(folder(), "outro.dat", Moment(2026, 12, 21, 0, 0, 0)));

    const std::vector<std::string> removed = RemoveOldBackups(folder(), "clients.dat", 4);
    EXPECT_EQ(removed, std::vector<std::string>(all.begin(), all.begin() + 2));
    for (const std::string& gone : removed) {
        EXPECT_FALSE(std::filesystem::exists(gone));
        EXPECT_FALSE(std::filesystem::exists(gone + ".sha256"));
    }
    EXPECT_EQ(BackupsOf(folder(), "clients.dat"),
              std::vector<std::string>(all.begin() + 2, all.end()));
    // Keeping as many as there are, or more, removes nothing; the strangers are all still there.
    EXPECT_TRUE(RemoveOldBackups(folder(), "clients.dat", 4).empty());
    EXPECT_TRUE(RemoveOldBackups(folder(), "clients.dat", 10).empty());
    EXPECT_TRUE(std::filesystem::exists(folder() + "/clients-2026-12-18-090000.dat.sha256"));
    EXPECT_TRUE(std::filesystem::exists(folder() + "/clients-old.dat"));
    EXPECT_TRUE(BackupsOf(inDir("no such folder"), "clients.dat").empty());
}

TEST_F(ClientBackupTest, TheCheckTellsAnIntactCopyFromADamagedOne) {
    appendTagged(2);
    const TBackupCopy made = backup();

    TBackupCheck check = VerifyBackup(made.path);
    EXPECT_EQ(check.state, TBackupState::Intact);
    EXPECT_EQ(check.actual, made.sha256);
    EXPECT_EQ(check.expected, made.sha256);
    EXPECT_EQ(check.bytes, made.bytes);

    // One byte changed in the copy.
    std::string bytes = Bytes(made.path);
    bytes[ClientRecordSize + 7] ^= 0x01;
    Touch(made.path, bytes);
    check = VerifyBackup(made.path);
    EXPECT_EQ(check.state, TBackupState::Damaged);
    EXPECT_EQ(check.expected, made.sha256);
    EXPECT_NE(check.actual, made.sha256);

    // A digest in capitals, as some tools write it, is the same digest.
    Touch(made.path, Bytes(path()));
    std::string upper = made.sha256;
    for (char& c : upper) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string name = std::filesystem::path(made.path).filename().string();
    Touch(made.digestPath, upper + " *" + name + "\n");
    EXPECT_EQ(VerifyBackup(made.path).state, TBackupState::Intact);

    // A SHA-256 file for another name, one that holds no digest, none at all.
    for (const std::string& text :
         {made.sha256 + "  other.dat\n", std::string("not a digest  ") + name + "\n",
          made.sha256.substr(1) + "  " + name + "\n"}) {
        Touch(made.digestPath, text);
        EXPECT_EQ(VerifyBackup(made.path).state, TBackupState::BadDigest) << text;
    }
    std::filesystem::remove(made.digestPath);
    EXPECT_EQ(VerifyBackup(made.path).state, TBackupState::NoDigest);

    try {
        VerifyBackup(folder() + "/missing.dat");
        ADD_FAILURE() << "a missing backup was checked";
    } catch (const ClientFileError& error) {
        EXPECT_EQ(error.Code(), IoFileNotFound);
    }
}

// Restoring as the README says: the backup copied beside the data file, then renamed over it.
// A program that has the data file open notices: its next add fails with "File not found" and
// goes nowhere; opened again, the file is the restored one.
TEST_F(ClientBackupTest, ARestoredBackupIsNoticedByAProgramThatHasTheFileOpen) {
    appendTagged(2);
    const TBackupCopy made = backup();
    TClientFile open;
    open.Open(path());
    open.Append(TaggedRecord(0, 2));  // added after the backup

    ASSERT_EQ(VerifyBackup(made.path).state, TBackupState::Intact);
    std::filesystem::copy_file(made.path, path() + ".new");
    std::filesystem::rename(path() + ".new", path());

    // The next add notices the replaced file, opens the restored one and lands in it, after
    // the backup's two records; the replaced file's third record is not in it.
    EXPECT_EQ(open.Append(TaggedRecord(0, 3)), 2);
    std::string expected = Bytes(made.path);
    const TClientRecord added = TaggedRecord(0, 3);
    expected.append(reinterpret_cast<const char*>(added.bytes.data()), added.bytes.size());
    EXPECT_EQ(Bytes(path()), expected);
    EXPECT_EQ(open.RecordCount(), 3);
}

TEST_F(ClientBackupTest, AFolderThatIsNotThereOrThatRefusesWritesTakesNoBackup) {
    appendTagged(2);
    try {
        BackupClientFile(path(), inDir("no such folder"), Noon);
        ADD_FAILURE() << "a backup went into a missing folder";
    } catch (const ClientFileError& error) {
        EXPECT_EQ(Describe(error), "2 File not found");
    }

    // A folder of someone else's: the backup runs as a user who may only read the data file.
    ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path().c_str(), 0644), 0);
    ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
    const std::string report = backupInChild([&]() -> std::string {
        if (::geteuid() == 0) {
            constexpr id_t Nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
                return "could not drop privileges";
            }
        } else if (::chmod(folder().c_str(), 0555) != 0) {
            return "chmod failed";
        }
        return "";
    });
    EXPECT_EQ(report, "5 File access denied");
    EXPECT_TRUE(Names(folder()).empty());
}

TEST_F(ClientBackupTest, NoRoomForTheCopyLeavesNothingBehind) {
    // More than the limit below: the copy cannot be written whole.
    makeFile(std::size_t{3} << 20);
    const std::string report = backupInChild([]() -> std::string {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1 << 20;
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "setrlimit failed";
    });
    EXPECT_EQ(report, "101 Disk full");
    EXPECT_TRUE(Names(folder()).empty());
}

TEST_F(ClientBackupTest, AFailingReadOfTheDataFileLeavesNothingAndLetsTheLockGo) {
    makeFile(std::size_t{3} << 20);
    TFaultySystemCalls calls;
    {
        const TInstalledCalls installed(calls);
        // Count the calls of one backup, then fail the second read of the data file.
        backup(Moment(2026, 1, 1, 0, 0, 0));
        std::size_t reads = 0, failAt = 0;
        for (std::size_t i = 0; i < calls.calls.size(); ++i) {
            if (calls.calls[i] == TCall::Pread && ++reads == 2) {
                failAt = i;
            }
        }
        ASSERT_EQ(reads, 3u);
        calls.calls.clear();
        calls.FailCall(failAt, TFault{TFault::TKind::Error, EIO});
        try {
            BackupClientFile(path(), folder(), Noon);
            ADD_FAILURE() << "the backup did not see the failed read";
        } catch (const ClientFileError& error) {
            EXPECT_EQ(Describe(error), "5 I/O error 5");
        }
        EXPECT_FALSE(calls.locked);
        EXPECT_EQ(calls.openDescriptors, 0);
    }
    EXPECT_EQ(Names(folder()), (std::set<std::string>{"clients-2026-01-01-000000.dat",
                                                      "clients-2026-01-01-000000.dat.sha256"}));
}

TEST_F(ClientBackupTest, ACancelledBackupLeavesNothing) {
    makeFile(std::size_t{3} << 20);
    const std::atomic<bool> cancel = true;
    EXPECT_FALSE(BackupClientFile(path(), folder(), Noon, &cancel));
    EXPECT_TRUE(Names(folder()).empty());
}

// Another process that adds clients the way the store does, under the exclusive lock, but
// writes each record in two halves with a pause between them, as a slow disk or a network
// folder would: a copy that did not wait for the lock would catch half a record. The writer
// stops when the guard ends.
class THalvesWriter {
  public:
    // Adds TaggedRecord(0, k) for k = first, first + 1, ... to the file at path.
    THalvesWriter(const std::string& path, int first) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ends[1]);
            ::_exit(Add(path, first, ends[0]));
        }
        ::close(ends[0]);
        stop_ = ends[1];
    }
    // Stops the writer; true when it added without a failure.
    bool Stop() {
        if (pid_ <= 0) {
            return false;
        }
        ::close(stop_);  // the writer's read sees the end of the pipe
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~THalvesWriter() { Stop(); }
    THalvesWriter(const THalvesWriter&) = delete;
    THalvesWriter& operator=(const THalvesWriter&) = delete;

  private:
    static int Add(const std::string& path, int first, int stop) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        char ignored;
        for (int k = first; ::read(stop, &ignored, 1) < 0 && errno == EAGAIN; ++k) {
            const TClientRecord record = TaggedRecord(0, k);
            constexpr std::size_t Half = ClientRecordSize / 2;
            const off_t at = off_t(k) * off_t(ClientRecordSize);
            const timespec pause{0, 200'000};
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 ||
                ::pwrite(fd, record.bytes.data(), Half, at) != ssize_t(Half) ||
                ::nanosleep(&pause, nullptr) != 0 ||
                ::pwrite(fd, record.bytes.data() + Half, ClientRecordSize - Half,
                         at + off_t(Half)) != ssize_t(ClientRecordSize - Half) ||
                ::flock(fd, LOCK_UN) != 0) {
                return 1;
            }
        }
        return 0;
    }

    pid_t pid_ = -1;
    int stop_ = -1;
};

TEST_F(ClientBackupTest, CopiesTakenWhileAnotherProcessAddsHoldWholeRecordsInOrder) {
    appendTagged(2);
    THalvesWriter writer(path(), 2);

    std::vector<std::size_t> counts = {2};
    for (int i = 0; i < 20; ++i) {
        // Each copy once the writer has added since the one before (it never waits for us).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::size_t(fileLength()) < (counts.back() + 1) * ClientRecordSize) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer stopped adding";
            std::this_thread::yield();
        }
        const TBackupCopy made = backup(Moment(2026, 12, 21, 10, 0, i));
        const std::string bytes = Bytes(made.path);
        ASSERT_EQ(bytes.size() % ClientRecordSize, 0u) << "backup " << i << " holds half an add";
        const std::size_t count = bytes.size() / ClientRecordSize;
        for (std::size_t k = 0; k < count; ++k) {
            TClientRecord record;
            bytes.copy(reinterpret_cast<char*>(record.bytes.data()), ClientRecordSize,
                       k * ClientRecordSize);
            ASSERT_EQ(record, TaggedRecord(0, int(k))) << "backup " << i << ", record " << k;
        }
        EXPECT_EQ(VerifyBackup(made.path).state, TBackupState::Intact);
        counts.push_back(count);
    }
    EXPECT_TRUE(writer.Stop());

    // Every copy has the adds before it, and more than the copy before it.
    EXPECT_TRUE(std::adjacent_find(counts.begin(), counts.end(), std::greater_equal<>()) ==
                counts.end());
}

}  // namespace
