// Two desks on one data file: another desk's lock met by a read, a write or a lock of ours
// (as an SMB share enforces it) is waited out for up to 2 s; and the look a desk that shows the
// file takes at it tells what another desk did since the look before.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "ClientStore.h"
#include "DataFileFixture.h"
#include "FaultySystemCalls.h"
#include "FileWatch.h"
#include "HeldLockCalls.h"

namespace {

constexpr std::int64_t Second = 1'000'000'000;

using TRefused = THeldLockCalls::TRefused;

class LockRetryTest : public DataFileTest {
  protected:
    void SetUp() override {
        DataFileTest::SetUp();
        writeAll(bytesOf({TaggedRecord(0, 0), TaggedRecord(0, 1)}));
        file_.Open(path());
    }

    TClientFile file_;
};

struct TLockCase {
    const char* name;
    TRefused refused;
    int error;
    std::int64_t held;
    std::optional<std::string> message;  // nothing: the operation succeeds
};

TEST_F(LockRetryTest, ALockHeldUpToTwoSecondsIsWaitedOutAndALongerOneIsTold) {
    const TLockCase cases[] = {
        {"read, EACCES for 1.5 s", TRefused::Pread, EACCES, Second * 3 / 2, std::nullopt},
        {"read, EAGAIN for 1.5 s", TRefused::Pread, EAGAIN, Second * 3 / 2, std::nullopt},
        {"read, EACCES for 3 s", TRefused::Pread, EACCES, 3 * Second, "I/O error 13"},
        {"write, EACCES for 1.5 s", TRefused::Pwrite, EACCES, Second * 3 / 2, std::nullopt},
        {"write, EAGAIN for 3 s", TRefused::Pwrite, EAGAIN, 3 * Second, "I/O error 11"},
        {"lock, EACCES for 1.5 s", TRefused::Flock, EACCES, Second * 3 / 2, std::nullopt},
        {"lock, EAGAIN for 3 s", TRefused::Flock, EAGAIN, 3 * Second, "I/O error 11"},
        // Not a lock: told at once.
        {"read, EIO", TRefused::Pread, EIO, 3 * Second, "I/O error 5"},
    };
    for (const TLockCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(bytesOf({TaggedRecord(0, 0), TaggedRecord(0, 1)}));
        THeldLockCalls calls(c.refused, c.error, c.held);
        std::optional<std::string> message;
        {
            TInstalledCalls installed(calls);
            try {
                if (c.refused == TRefused::Pread) {
                    EXPECT_EQ(file_.Read(1), TaggedRecord(0, 1));
                } else {
                    EXPECT_EQ(file_.Append(TaggedRecord(1, 0)), 2);
                }
            } catch (const ClientFileError& error) {
                message = error.what();
            }
        }
        EXPECT_EQ(message, c.message);
        EXPECT_GT(calls.refusals, 0);
        if (c.error == EIO) {
            EXPECT_EQ(calls.pauses, 0);
            continue;
        }
        if (!c.message) {
            // Tried again until the other desk let go, and not long after.
            EXPECT_GE(calls.now, c.held);
            EXPECT_LT(calls.now, c.held + Second / 5);
        } else {
            // Given up after 2 s.
            EXPECT_GE(calls.now, 2 * Second);
            EXPECT_LE(calls.now, 2 * Second);
        }
        // An add that succeeded is in the file once; one that failed left nothing behind.
        if (c.refused != TRefused::Pread) {
            std::vector<TClientRecord> expected = {TaggedRecord(0, 0), TaggedRecord(0, 1)};
            if (!c.message) {
                expected.push_back(TaggedRecord(1, 0));
            }
            EXPECT_EQ(readAll(), bytesOf(expected));
        }
    }
}

// What another desk does, and what the next look tells of it.
class FileWatchTest : public DataFileTest {
  protected:
    void SetUp() override {
        DataFileTest::SetUp();
        writeAll(bytesOf({TaggedRecord(0, 0), TaggedRecord(0, 1), TaggedRecord(0, 2)}));
        shown_.Open(path());
        other_.Open(path());
    }

    void AwaitNextTick() { AwaitTimesPast(path(), inDir("tick")); }

    TClientFile shown_;  // this desk's
    TClientFile other_;  // another desk's
    TFileWatch watch_;
};

TEST_F(FileWatchTest, EachLookTellsWhatAnotherDeskDidSinceTheLookBefore) {
    using N = TFileWatch::TNews;
    ASSERT_EQ(watch_.Start(shown_), 3);
    struct TStep {
        const char* name;
        std::function<void()> act;
        N news;
        TRecordPosition records;
        TRecordPosition shown;
    };
    const TStep steps[] = {
        {"nothing", [] {}, N::None, 3, 3},
        {"an add", [&] { other_.Append(TaggedRecord(1, 0)); }, N::Grew, 4, 4},
        // A change in the add's clock tick would not have shown.
        {"nothing since", [] {}, N::Recent, 4, 4},
        {"nothing since then", [] {}, N::None, 4, 4},
        {"a correction",
         [&] { ASSERT_TRUE(other_.Replace(1, TaggedRecord(0, 1), TaggedRecord(2, 1)).written); },
         N::Changed, 4, 4},
        {"an erasure", [&] { ASSERT_TRUE(other_.Erase(0, TaggedRecord(0, 0)).written); },
         N::Changed, 4, 4},
        {"a torn record's bytes", [&] { appendTornRecord(100); }, N::Changed, 4, 4},
        {"cut short", [&] { truncateBy(100 + 2 * ClientRecordSize); }, N::Changed, 2, 4},
        // Records where rows are shown already are no new rows.
        {"added back", [&] { other_.Append(TaggedRecord(3, 0)); }, N::Changed, 3, 4},
        {"added past the rows",
         [&] {
             other_.AppendAll({TaggedRecord(3, 1), TaggedRecord(3, 2)});
         },
         N::Grew, 5, 5},
        // The records are still those of the file held.
        {"a compaction", [&] { other_.Compact(); }, N::Replaced, 5, 5},
        {"told again until started anew", [] {}, N::Replaced, 5, 5},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.name);
        // Each change in a clock tick of its own, as a poll a second apart sees them.
        AwaitNextTick();
        step.act();
        const TFileWatch::TCheck check = watch_.Check(shown_);
        EXPECT_EQ(check.news, step.news);
        EXPECT_EQ(check.records, step.records);
        EXPECT_EQ(watch_.ShownRecords(), step.shown);
    }
    shown_.Refresh();
    EXPECT_EQ(watch_.Start(shown_), 4);
    EXPECT_EQ(watch_.Check(shown_).news, N::None);
}

TEST_F(FileWatchTest, APathThatNamesNoFileLeavesTheShownFileAsItIs) {
    watch_.Start(shown_);
    ASSERT_EQ(::unlink(path().c_str()), 0);
    // The name's removal moved the file's change time: its rows are drawn again, once.
    EXPECT_EQ(watch_.Check(shown_).news, TFileWatch::TNews::Changed);
    EXPECT_EQ(watch_.Check(shown_).news, TFileWatch::TNews::Recent);
    EXPECT_EQ(watch_.Check(shown_).news, TFileWatch::TNews::None);
}

TEST_F(FileWatchTest, TheLookTakesTheSharedLockWithoutWaitingAndGoesOnWhenItIsHeld) {
    watch_.Start(shown_);
    TFaultySystemCalls calls;
    other_.Append(TaggedRecord(1, 0));
    // A writer at work holds the lock: the look neither waits nor fails.
    const int writer = ::open(path().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    {
        TInstalledCalls installed(calls);
        EXPECT_EQ(watch_.Check(shown_).news, TFileWatch::TNews::Grew);
    }
    ::close(writer);
    const std::vector<TCall> expected = {TCall::TryLock, TCall::Fstat, TCall::Fstatat};
    EXPECT_EQ(calls.calls, expected);
    EXPECT_FALSE(calls.locked);
}

}  // namespace
