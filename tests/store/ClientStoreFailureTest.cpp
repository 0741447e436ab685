// Every way an operation on the data file fails, with its code and message.

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "ClientStore.h"
#include "DataFileFixture.h"
#include "FileSnapshot.h"

namespace {

using ClientStoreFailureTest = DataFileTest;

// Runs action and returns "<code> <message>" of the ClientFileError it raised, or "no error".
std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ClientFileError& error) {
        return Describe(error);
    }
    return "no error";
}

// Codes without a text of their own fall back to "I/O error" and the number. That includes 103 and
// 131, although the store has names for them.
TEST(ClientFileMessageTest, EachCodeHasItsText) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {IoFileNotFound, "File not found"},
        {IoInvalidFilename, "Invalid filename"},
        {IoTooManyOpenFiles, "Too many open files"},
        {IoAccessDenied, "File access denied"},
        {IoReadBeyondEnd, "Read beyond end of file"},
        {IoDiskFull, "Disk full"},
        {IoFileNotOpen, "I/O error 103"},
        {IoNegativeSeek, "I/O error 131"},
        {EOVERFLOW, "I/O error 75"},
        {0, "I/O error 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ClientFileMessage(c.code), c.message);
        const ClientFileError error(c.code);
        EXPECT_EQ(error.Code(), c.code);
        // One catch of std::exception sees the same message.
        const std::exception& asException = error;
        EXPECT_STREQ(asException.what(), c.message);
    }
}

// The system gives the same "no such file" error for a missing file and for a missing folder on
// the way to it, so the store has to tell them apart: code 2 when just the last part is absent,
// code 3 when the folder part is missing or is no folder.
TEST_F(ClientStoreFailureTest, OpenFailuresMapToTheirCodes) {
    std::filesystem::create_directory(inDir("folder"));
    const struct {
        const char* name;
        std::string path;
        const char* failure;
    } cases[] = {
        {"missing file", inDir("missing.dat"), "2 File not found"},
        {"missing file, trailing slash", inDir("missing.dat/"), "2 File not found"},
        {"missing directory part", inDir("nowhere/clients.dat"), "3 Invalid filename"},
        {"missing directories", inDir("a/b/c/clients.dat"), "3 Invalid filename"},
        {"regular file as directory part", path() + "/clients.dat", "3 Invalid filename"},
        {"empty path", "", "3 Invalid filename"},
        {"directory as the file", inDir("folder"), "5 File access denied"},
        {"root directory as the file", "/", "5 File access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TClientFile file;
        EXPECT_EQ(FailureOf([&] { file.Open(c.path); }), c.failure);
        EXPECT_FALSE(file.IsOpen());
        // The handle keeps the path it was asked for even though the open failed, so a message can
        // name it.
        EXPECT_EQ(file.Path(), c.path);
    }
    // Open must not create what it does not find.
    EXPECT_FALSE(std::filesystem::exists(inDir("missing.dat")));
    EXPECT_FALSE(std::filesystem::exists(inDir("nowhere")));
}

TEST_F(ClientStoreFailureTest, FailedOpenClosesTheFileUntilAnOpenSucceeds) {
    appendTagged(2);
    TClientFile file;
    file.Open(path());
    // The handle was open on a good file. The failed open leaves it closed instead of falling back
    // to that file, so later calls cannot work on the wrong data.
    EXPECT_EQ(FailureOf([&] { file.Open(inDir("missing.dat")); }), "2 File not found");
    EXPECT_EQ(file.Path(), inDir("missing.dat"));

    // Being open is checked before the arguments, so Seek(-1) gives 103 here and not 131.
    // WriteNext differs from the rest: it does no seek and reports 5, while Write seeks first and
    // stops there with 103.
    const struct {
        const char* name;
        std::function<void()> action;
        const char* failure;
    } cases[] = {
        {"Read", [&] { file.Read(0); }, "103 I/O error 103"},
        {"ReadNext", [&] { file.ReadNext(); }, "103 I/O error 103"},
        {"ReadNextBatch", [&] { file.ReadNextBatch(10); }, "103 I/O error 103"},
        {"Seek", [&] { file.Seek(0); }, "103 I/O error 103"},
        {"Seek negative", [&] { file.Seek(-1); }, "103 I/O error 103"},
        {"RecordCount", [&] { file.RecordCount(); }, "103 I/O error 103"},
        {"TrailingBytes", [&] { file.TrailingBytes(); }, "103 I/O error 103"},
        {"AtEnd", [&] { file.AtEnd(); }, "103 I/O error 103"},
        {"Write (its seek fails first)", [&] { file.Write(0, TClientRecord{}); },
         "103 I/O error 103"},
        {"Append", [&] { file.Append(TClientRecord{}); }, "103 I/O error 103"},
        {"AppendAll", [&] { file.AppendAll({TClientRecord{}}); }, "103 I/O error 103"},
        {"WriteNext", [&] { file.WriteNext(TClientRecord{}); }, "5 File access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureOf(c.action), c.failure);
    }
    // Two records are 1476 bytes; none of the refused writes reached the file opened earlier.
    EXPECT_EQ(fileLength(), 2 * 738);

    file.Open(path());
    EXPECT_EQ(file.RecordCount(), 2);
    // A new open starts reading at the first record.
    EXPECT_EQ(file.ReadNext(), TaggedRecord(0, 0));
}

// A handle that was never opened gives the same codes as one closed by a failed open.
TEST_F(ClientStoreFailureTest, NeverOpenedFileRefusesEveryOperation) {
    TClientFile file;
    EXPECT_EQ(FailureOf([&] { file.RecordCount(); }), "103 I/O error 103");
    EXPECT_EQ(FailureOf([&] { file.ReadNext(); }), "103 I/O error 103");
    EXPECT_EQ(FailureOf([&] { file.WriteNext(TClientRecord{}); }), "5 File access denied");
}

// The free functions work on one handle shared by the whole program, so a failed open takes the
// file away from all of its users until the next one succeeds.
TEST_F(ClientStoreFailureTest, ProgramWideFileIsClosedAfterAFailedOpen) {
    appendTagged(1);
    OpenClientFile(path());
    EXPECT_EQ(ClientRecordCount(), 1);
    EXPECT_EQ(FailureOf([&] { OpenClientFile(inDir("nowhere/x.dat")); }), "3 Invalid filename");
    EXPECT_EQ(FailureOf([] { ClientRecordCount(); }), "103 I/O error 103");
    EXPECT_EQ(FailureOf([] { ReadClientRecord(0); }), "103 I/O error 103");
    EXPECT_EQ(FailureOf([] { SeekClientFile(0); }), "103 I/O error 103");
    EXPECT_EQ(FailureOf([] { AtEndOfClientFile(); }), "103 I/O error 103");
    EXPECT_EQ(FailureOf([] { ReadNextClientRecord(); }), "103 I/O error 103");
    EXPECT_EQ(FailureOf([] { WriteNextClientRecord(TClientRecord{}); }), "5 File access denied");
    OpenClientFile(path());
    EXPECT_EQ(ReadClientRecord(0), TaggedRecord(0, 0));
}

TEST_F(ClientStoreFailureTest, NegativeOrUnreachablePositionsFailBeforeAnyTransfer) {
    appendTagged(2);
    TClientFile file;
    file.Open(path());
    // Sets a position that a failed call would visibly disturb; the ReadNext at the end must still
    // find record 1.
    file.Seek(1);
    EXPECT_EQ(FailureOf([&] { file.Read(-1); }), "131 I/O error 131");
    EXPECT_EQ(FailureOf([&] { file.Seek(-1); }), "131 I/O error 131");
    EXPECT_EQ(FailureOf([&] { file.Write(-5, TaggedRecord(1, 1)); }), "131 I/O error 131");
    // The byte offset is the position times 738, which for the largest position does not fit, so
    // the seek has to notice the overflow before it uses the product.
    const auto tooFar = std::numeric_limits<TRecordPosition>::max();
    EXPECT_EQ(FailureOf([&] { file.Seek(tooFar); }), "75 I/O error 75");
    // No failed seek moved the position or changed the file.
    EXPECT_EQ(file.ReadNext(), TaggedRecord(0, 1));
    EXPECT_EQ(fileLength(), 2 * 738);
}

// A position is readable when 738 bytes lie there in full. A 737-byte file is one byte short and
// has a record count of 0, so even position 0 is beyond the end.
TEST_F(ClientStoreFailureTest, ReadingWhereNoWholeRecordLiesIsBeyondTheEnd) {
    const struct {
        const char* name;
        int records;
        std::size_t tornBytes;
    } cases[] = {
        {"empty file", 0, 0},    {"737-byte file", 0, 737},
        {"at the count", 2, 0},  {"over a torn last record", 2, 100},
        {"over one byte", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeFile(0);
        appendTagged(c.records);
        std::vector<unsigned char> bytes = readAll();
        bytes.resize(bytes.size() + c.tornBytes, 0x33);
        writeAll(bytes);
        TClientFile file;
        file.Open(path());
        EXPECT_EQ(FailureOf([&] { file.Read(file.RecordCount()); }), "100 Read beyond end of file");
        // Seeking past the end is allowed, as a position says nothing about what is stored there;
        // the error comes from the read.
        file.Seek(file.RecordCount() + 3);
        EXPECT_EQ(FailureOf([&] { file.ReadNext(); }), "100 Read beyond end of file");
    }
}

TEST_F(ClientStoreFailureTest, TooManyOpenFiles) {
    appendTagged(1);
    // Runs in a child because the descriptor limit belongs to the process and would spoil the
    // tests that follow.
    const std::string report = RunInChild([&]() -> std::string {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // Lowers the soft limit alone, so that the loop below needs few descriptors to reach it.
        limit.rlim_cur = 64;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return "setrlimit failed";
        }
        std::vector<int> fillers;
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                // The loop must end because this process has reached its limit; another cause
                // would test something else.
                if (errno != EMFILE) {
                    return "filler open failed otherwise";
                }
                break;
            }
            fillers.push_back(fd);
        }
        TClientFile file;
        std::exception_ptr failure;
        try {
            file.Open(path());
        } catch (...) {
            failure = std::current_exception();
        }
        // Looked at only once descriptors are free again: the undefined-behaviour checker needs
        // a pipe to check the error object's type.
        for (const int fd : fillers) {
            ::close(fd);
        }
        std::string result = "opened";
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const ClientFileError& error) {
                result = Describe(error);
            }
        }
        // The same handle is used again, which shows that the failed open left it fit for another
        // try.
        file.Open(path());
        return result + " | then " + std::to_string(file.RecordCount());
    });
    EXPECT_EQ(report, "4 Too many open files | then 1");
}

// Access refused by the file's mode. As root (as in CI) the child takes on an unprivileged
// identity first; a test user is refused by the modes alone.
TEST_F(ClientStoreFailureTest, FileWithoutWritePermissionIsAccessDenied) {
    // The child may run as another user, who has to be able to pass through the folder to reach
    // the files in it.
    std::filesystem::permissions(dir(), std::filesystem::perms(0755));
    const std::string privateFile = inDir("private.dat");
    const std::string readOnlyFile = inDir("readonly.dat");
    const std::string sharedFile = inDir("shared.dat");
    for (const auto& [name, mode] : {std::pair{privateFile, 0600}, std::pair{readOnlyFile, 0444},
                                     std::pair{sharedFile, 0666}}) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        // The mode given to open is reduced by the umask, so 0666 might arrive as 0644. chmod sets
        // it exactly.
        ASSERT_EQ(::chmod(name.c_str(), mode_t(mode)), 0);
    }

    const std::string report = RunInChild([&]() -> std::string {
        if (::geteuid() == 0) {
            constexpr id_t Nobody = 65534;
            // The order matters: once the user id is given up, the process may no longer change
            // its groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
                return "could not drop privileges";
            }
            // The file belongs to the user who made it, so changing its mode must now fail.
            // Success would mean that privileges remain and that the modes below would refuse
            // nothing.
            if (::chmod(privateFile.c_str(), 0600) == 0) {
                return "still privileged";
            }
        } else if (::chmod(privateFile.c_str(), 0400) != 0) {
            return "chmod failed";  // our own file: without root, 0400 is what refuses us
        }
        std::string result;
        // Opening for reading and writing is the default, so the file with mode 0444 is refused
        // although it could be read.
        for (const std::string& name : {privateFile, readOnlyFile}) {
            TClientFile file;
            try {
                file.Open(name);
                result += "opened;";
            } catch (const ClientFileError& error) {
                result += Describe(error) + ";";
            }
        }
        // Opened for reading only, the same file reads, and refuses every write.
        TClientFile reader;
        // The file is empty, so the counts before and after the three refused writes are both 0.
        reader.Open(readOnlyFile, TOpenMode::ReadOnly);
        result += " reader " + std::to_string(reader.RecordCount());
        for (const auto& write : std::initializer_list<std::function<void()>>{
                 [&] { reader.Write(0, TClientRecord{}); }, [&] { reader.Append(TClientRecord{}); },
                 [&] { reader.AppendAll({TClientRecord{}}); }}) {
            try {
                write();
                result += " written";
            } catch (const ClientFileError& error) {
                result += " " + std::to_string(error.Code());
            }
        }
        result += " still " + std::to_string(reader.RecordCount()) + ";";
        // A file that others may write to accepts the append, so the refusals above come from the
        // modes of those files and not from the child's identity or the folder.
        TClientFile shared;
        shared.Open(sharedFile);
        shared.Append(TClientRecord{});
        return result + " shared " + std::to_string(shared.RecordCount());
    });
    EXPECT_EQ(report,
              "5 File access denied;5 File access denied; reader 0 5 5 5 still 0; shared 1");
}

// An open descriptor outlives the name of its file, so an append through it would succeed and the
// client would be lost with the file. The add therefore depends on the path still being there.
TEST_F(ClientStoreFailureTest, AFileRemovedSinceItWasOpenedTakesNoAdd) {
    appendTagged(2);
    TClientFile file;
    file.Open(path());
    ASSERT_EQ(::unlink(path().c_str()), 0);
    EXPECT_EQ(FailureOf([&] { file.Append(TaggedRecord(3, 0)); }), "2 File not found");
    EXPECT_EQ(FailureOf([&] { file.AppendAll({TaggedRecord(3, 1)}); }), "2 File not found");
    // Its records can still be read through the open handle; nothing was added.
    EXPECT_EQ(file.RecordCount(), 2);
    EXPECT_EQ(file.Read(1), TaggedRecord(0, 1));
    // The refused adds must not make a new file at the path either.
    EXPECT_FALSE(std::filesystem::exists(path()));
}

// A device is not a data file, also not one that answers every write with "no space": it is
// refused at open. A real file stopped by the file size limit gives "Disk full" below.
TEST_F(ClientStoreFailureTest, FullDeviceIsNotADataFile) {
    TClientFile file;
    EXPECT_EQ(FailureOf([&] { file.Open("/dev/full"); }), "5 File access denied");
    EXPECT_FALSE(file.IsOpen());
}

// A system error whose number meets one of the store's codes keeps its own meaning: a read
// the device refuses (EIO, which is 5 like "File access denied") is shown as "I/O error 5".
// Reading this process's own memory at address 0 is such a read.
TEST_F(ClientStoreFailureTest, SystemErrorWithTheNumberOfAStoreCodeKeepsTheGeneralMessage) {
    TClientFile file;
    file.Open("/proc/self/mem");
    // The position after an open is 0, so this reads at address 0. The number alone cannot decide
    // the text, because "File access denied" is also 5; the error has to know whether its code
    // came from the system.
    EXPECT_EQ(FailureOf([&] { file.ReadNext(); }), "5 I/O error 5");
}

// The process's file size limit stops a write part-way (EFBIG). The file keeps its length and
// its earlier records, and stays usable.
TEST_F(ClientStoreFailureTest, WriteStoppedByTheFileSizeLimitLeavesTheFileAsItWas) {
    enum class Op { Append, AppendAll, WriteNext };
    const struct {
        const char* name;
        std::size_t trailing;
        Op op;
        // In "append over trailing bytes" the file is 1500 bytes and the limit 1550. The record
        // starts at 1476, so 74 of its bytes go in, and the first 24 replace the trailing ones.
        // Cutting the file back is not enough; those 24 must be restored.
        std::int64_t roomLeft;  // bytes the limit allows past the current length
    } cases[] = {
        {"append cut mid-record", 0, Op::Append, 100},
        {"append at the limit", 0, Op::Append, 0},
        {"append over trailing bytes", 24, Op::Append, 50},
        {"write next cut mid-record", 0, Op::WriteNext, 737},
        {"append all cut in the second record", 0, Op::AppendAll, 738 + 300},
        {"append all cut in the last record", 10, Op::AppendAll, 2 * 738},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeFile(0);
        appendTagged(2);
        std::vector<unsigned char> bytes = readAll();
        bytes.resize(bytes.size() + c.trailing, 0x44);
        writeAll(bytes);
        const std::int64_t lengthBefore = fileLength();
        const TFileSnapshot before = TFileSnapshot::Of(path());

        // The limit and the signal setting belong to the process, so a child takes them on. By
        // default SIGXFSZ ends the process; ignored, it lets the write return its error to the
        // store.
        const std::string report = RunInChild([&]() -> std::string {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlim_t size = rlim_t(lengthBefore + c.roomLeft);
            const rlimit limit{size, size};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                return "setrlimit failed";
            }
            TClientFile file;
            file.Open(path());
            try {
                switch (c.op) {
                    case Op::Append:
                        file.Append(TaggedRecord(3, 0));
                        break;
                    case Op::AppendAll:
                        file.AppendAll(
                            {TaggedRecord(3, 0), TaggedRecord(3, 1), TaggedRecord(3, 2)});
                        break;
                    case Op::WriteNext:
                        // Position 2 is the end of the two records, so this write would extend the
                        // file.
                        file.Seek(2);
                        file.WriteNext(TaggedRecord(3, 0));
                        break;
                }
            } catch (const ClientFileError& error) {
                return Describe(error);
            }
            return "no error";
        });
        EXPECT_EQ(report, "101 Disk full");
        EXPECT_EQ(fileLength(), lengthBefore);
        // Every byte as it was, those after the last whole record too.
        EXPECT_EQ(readAll(), bytes);
        EXPECT_TRUE(PrefixUnchanged(before));

        // This process has no size limit, so it finds the file as the child left it. The append
        // goes to position 2, over whatever trailing bytes the case had put there.
        const TFileSnapshot beforeAppend = TFileSnapshot::Of(path());
        TClientFile file;
        file.Open(path());
        EXPECT_EQ(file.Append(TaggedRecord(3, 9)), 2);
        EXPECT_TRUE(PrefixUnchanged(beforeAppend));
        EXPECT_EQ(recordOnDisk(2), TaggedRecord(3, 9));
    }
}

}  // namespace
