// A crash at every step: a process making one change (a correction, an erasure, an import, a
// streamed import, a compaction, the recovery of a change left unfinished) is killed with SIGKILL
// before each of its system calls in turn, that is right after the one before. Then the file is
// opened as the program opens it: each record is wholly old or wholly new, an import is there
// whole or not at all, nothing of the change is left beside the file, and the next change works.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FaultySystemCalls.h"
#include "ReliabilitySupport.h"

namespace {

class StepCrashTest : public DataFileTest {
  protected:
    void make(const std::vector<unsigned char>& bytes) {
        makeAlone({});
        writeAll(bytes);
    }

    // Runs change in a child on a file opened before it (or, with openCounted, opened as part
    // of it), killed before system call kill (none: never). Returns the number of calls the
    // change made when it was not killed.
    std::size_t runKilled(const std::function<void(TClientFile&)>& change, bool openCounted,
                          std::optional<std::size_t> kill) {
        TPipe counted;
        const pid_t pid = ::fork();
        if (pid == 0) {
            counted.CloseRead();
            TClientFile file;
            if (!openCounted) {
                file.Open(path());
            }
            TFaultySystemCalls calls;
            calls.beforeCall = [kill](std::size_t index, TCall) {
                if (kill && index == *kill) {
                    ::raise(SIGKILL);
                }
            };
            {
                TInstalledCalls installed(calls);
                try {
                    if (openCounted) {
                        file.Open(path());
                    }
                    change(file);
                } catch (...) {
                    ::_exit(3);
                }
            }
            const std::size_t count = calls.calls.size();
            ::_exit(WriteWhole(counted.WriteEnd(), &count, sizeof count) ? 0 : 2);
        }
        counted.CloseWrite();
        std::size_t count = 0;
        const std::string sent = ReadToEnd(counted.ReadEnd());
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (kill) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(sent.size(), sizeof count);
            std::memcpy(&count, sent.data(), std::min(sent.size(), sizeof count));
        }
        return count;
    }

    struct TChangeCase {
        const char* name;
        std::vector<unsigned char> before;  // the file the change starts from
        std::function<void()> leave;        // what a crash left beside it before, if anything
        std::function<void(TClientFile&)> change;
        std::vector<unsigned char> after;   // the file once the change has run
        std::vector<unsigned char> opened;  // when nothing runs: what the next open makes of it
        bool openCounted = false;           // the change begins with the open
    };

    // Kills the change before each of its calls, then opens the file: the file is before or
    // after, nothing is left beside it, and the next change works.
    void killAtEveryCall(const TChangeCase& c) {
        SCOPED_TRACE(c.name);
        const auto prepare = [&] {
            make(c.before);
            if (c.leave) {
                c.leave();
            }
        };
        prepare();
        const std::size_t calls = runKilled(c.change, c.openCounted, std::nullopt);
        ASSERT_GT(calls, 3u);
        {
            TClientFile check;
            check.Open(path());
        }
        ASSERT_TRUE(readAll() == c.after) << "the change alone does not make the file it should";
        int old = 0;
        int changed = 0;
        for (std::size_t kill = 0; kill < calls; ++kill) {
            SCOPED_TRACE("killed before system call " + std::to_string(kill));
            prepare();
            runKilled(c.change, c.openCounted, kill);
            TClientFile file;
            file.Open(path());
            const std::vector<unsigned char> bytes = readAll();
            const bool isOld = bytes == c.opened;
            const bool isNew = bytes == c.after;
            EXPECT_TRUE(isOld || isNew) << "the file is neither as before nor as after";
            old += isOld;
            changed += isNew && !isOld;
            EXPECT_TRUE(others().empty()) << others().front() << " is left beside the file";
            // The list loads it, and the next change lands where it belongs.
            const TListed listed = LoadList(file);
            EXPECT_EQ(listed.problem, "");
            EXPECT_EQ(listed.rows.size(), bytes.size() / ClientRecordSize);
            const TRecordPosition at = file.Append(TaggedRecord(9, int(kill)));
            EXPECT_EQ(at, TRecordPosition(bytes.size() / ClientRecordSize));
            EXPECT_EQ(file.Read(at), TaggedRecord(9, int(kill)));
        }
        ReportFigure(std::string(c.name) + "_calls", std::to_string(calls));
        ReportFigure(std::string(c.name) + "_kills_leaving_it_as_before", std::to_string(old));
        ReportFigure(std::string(c.name) + "_kills_leaving_it_done", std::to_string(changed));
        EXPECT_GT(old, 0);
        EXPECT_TRUE(changed > 0 || c.after == c.opened);
    }

    const std::vector<TClientRecord> start_ = {TaggedRecord(0, 0), TaggedRecord(0, 1),
                                               TClientRecord{}, TaggedRecord(0, 3),
                                               TClientRecord{}};
};

std::vector<TClientRecord> With(std::vector<TClientRecord> records, std::size_t at,
                                const TClientRecord& record) {
    records[at] = record;
    return records;
}

TEST_F(StepCrashTest, ACorrectionIsWholeAfterAKillAtAnyCall) {
    const TClientRecord corrected = TaggedRecord(7, 1);
    killAtEveryCall({"correction", bytesOf(start_, 100), nullptr,
                     [&](TClientFile& f) { f.Replace(1, start_[1], corrected); },
                     bytesOf(With(start_, 1, corrected), 100), bytesOf(start_, 100)});
}

TEST_F(StepCrashTest, AnErasureIsWholeAfterAKillAtAnyCall) {
    killAtEveryCall({"erasure", bytesOf(start_, 100), nullptr,
                     [&](TClientFile& f) { f.Erase(3, start_[3]); },
                     bytesOf(With(start_, 3, TClientRecord{}), 100), bytesOf(start_, 100)});
}

TEST_F(StepCrashTest, AnImportIsAllOrNothingAfterAKillAtAnyCall) {
    std::vector<TClientRecord> added = start_;
    const std::vector<TClientRecord> imported = {TaggedRecord(6, 0), TaggedRecord(6, 1),
                                                 TaggedRecord(6, 2)};
    added.insert(added.end(), imported.begin(), imported.end());
    killAtEveryCall({"import", bytesOf(start_, 100), nullptr,
                     [&](TClientFile& f) { f.AppendAll(imported); }, bytesOf(added, 0),
                     bytesOf(start_, 100)});
}

TEST_F(StepCrashTest, AStreamedImportIsAllOrNothingAfterAKillAtAnyCall) {
    // More than one batch, so the add writes several times before its flush.
    const int count = int(TClientFile::AppendBatchRecords) + 5;
    std::vector<TClientRecord> added = start_;
    for (int i = 0; i < count; ++i) {
        added.push_back(TaggedRecord(6, i));
    }
    killAtEveryCall({"streamed_import", bytesOf(start_, 100), nullptr,
                     [&](TClientFile& f) {
                         int next = 0;
                         f.AppendFrom([&](std::span<TClientRecord> batch) {
                             std::size_t filled = 0;
                             for (; filled < batch.size() && next < count; ++filled) {
                                 batch[filled] = TaggedRecord(6, next++);
                             }
                             return filled;
                         });
                     },
                     bytesOf(added, 0), bytesOf(start_, 100)});
}

TEST_F(StepCrashTest, ACompactionIsWholeAfterAKillAtAnyCall) {
    killAtEveryCall({"compaction", bytesOf(start_, 100), nullptr,
                     [&](TClientFile& f) { f.Compact(); },
                     bytesOf({start_[0], start_[1], start_[3]}, 0), bytesOf(start_, 100)});
}

TEST_F(StepCrashTest, ARecoveryKilledAtAnyCallIsFinishedByTheNextOpen) {
    // A correction that ended once its record was flushed, its journal still beside the file.
    const TClientRecord corrected = TaggedRecord(7, 3);
    const std::vector<unsigned char> torn = bytesOf(With(start_, 3, corrected), 100);
    const auto leave = [&] {
        make(bytesOf(start_, 100));
        const pid_t pid = ::fork();
        if (pid == 0) {
            TClientFile file;
            file.Open(path());
            TFaultySystemCalls calls;
            // The correction's first removal of a file is its journal's: end just before it.
            int unlinks = 0;
            calls.beforeCall = [&](std::size_t, TCall call) {
                if (call == TCall::Unlink && ++unlinks == 1) {
                    ::raise(SIGKILL);
                }
            };
            TInstalledCalls installed(calls);
            file.Replace(3, start_[3], corrected);
            ::_exit(1);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(readAll() == torn);
        ASSERT_EQ(others(), std::vector<std::string>{"clients.dat-journal"});
    };
    // The recovery is the open itself: the change the child makes after it is none.
    killAtEveryCall({"recovery", torn, leave, [](TClientFile&) {}, bytesOf(start_, 100),
                     bytesOf(start_, 100), true});
}

}  // namespace
