// Every system call the store makes on the data file, failed in turn: one run per call and per
// fault that call can really meet, over each operation as the program and the companion use
// it. A first run counts the calls, so the sweep follows the code when its calls change.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ClientBackup.h"
#include "ClientStore.h"
#include "DataFileFixture.h"
#include "FaultySystemCalls.h"
#include "Form1Commands.h"
#include "Form3Commands.h"
#include "Journal.h"
#include "ViewFakes.h"

namespace {

// What the user must be told when call meets fault: nothing (the operation must succeed as if
// nothing had happened), or the message of the store's code for it.
std::optional<std::string> ExpectedMessage(TCall call, const TFault& fault) {
    if (fault.kind == TFault::TKind::Short || fault.error == EINTR) {
        return std::nullopt;  // retried
    }
    if (call == TCall::Stat || call == TCall::Close) {
        // The look before opening leaves the reason to open, and a look for a journal that
        // fails makes the store look again under the lock; a close after the data were flushed
        // loses nothing.
        return std::nullopt;
    }
    if (call == TCall::Fsync && fault.error == EINVAL) {
        return std::nullopt;  // a file system that keeps no folder to flush
    }
    if (call == TCall::StartWriteback) {
        return std::nullopt;  // a hint; the flush after it tells a failure of the disk
    }
    if (call == TCall::TryLock) {
        return std::nullopt;  // the look at a shown file goes on without its lock
    }
    switch (fault.error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "Disk full";
        case EACCES:
        case EPERM:
            return "File access denied";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        default:
            return "I/O error " + std::to_string(fault.error);
    }
}

// The records made for a data file of the sweep, and for what it adds.
std::vector<TClientRecord> Records(int tag, int count) {
    std::vector<TClientRecord> records;
    for (int i = 0; i < count; ++i) {
        records.push_back(TaggedRecord(tag, i));
    }
    return records;
}

// How one run ended: the message of the failure, or none.
struct TOutcome {
    std::optional<std::string> message;
};

class FaultSweepTest : public DataFileTest {
  protected:
    // A data file of count records and torn bytes after them.
    void makeDataFile(int count, std::size_t torn) {
        std::vector<unsigned char> bytes;
        for (const TClientRecord& record : Records(0, count)) {
            bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
        }
        bytes.resize(bytes.size() + torn, 0x5A);
        writeAll(bytes);
    }

    // Runs action under calls, failing call index with fault unless index is none.
    TOutcome run(TFaultySystemCalls& calls, const std::function<void()>& action) {
        TInstalledCalls installed(calls);
        try {
            action();
        } catch (const ClientFileError& error) {
            return {std::string(error.what())};
        }
        return {};
    }

    // One operation of the sweep: prepare makes the file and whatever the operation starts
    // from (without faults), action is the operation, check judges one run's outcome.
    struct TOperation {
        std::function<void()> prepare;
        std::function<void()> action;
        std::function<void(const TOutcome&, bool mustSucceed)> check;
    };

    // Counts the operation's calls, then fails each in turn with each of its faults. Returns
    // the number of calls counted.
    std::size_t sweep(const TOperation& operation, const std::string& name) {
        SCOPED_TRACE(name);
        TFaultySystemCalls counting;
        operation.prepare();
        const TOutcome clean = run(counting, operation.action);
        {
            SCOPED_TRACE("without faults");
            EXPECT_FALSE(clean.message) << *clean.message;
            operation.check(clean, true);
            EXPECT_FALSE(counting.unflushed);
        }
        const std::vector<TCall> order = counting.calls;
        int runs = 0;
        EXPECT_FALSE(order.empty());
        for (std::size_t k = 0; k < order.size(); ++k) {
            for (const TFault& fault : FaultsOf(order[k])) {
                SCOPED_TRACE("call " + std::to_string(k) + " (" + CallName(order[k]) +
                             "): " + fault.Name());
                operation.prepare();
                TFaultySystemCalls calls;
                calls.FailCall(k, fault);
                const TOutcome outcome = run(calls, operation.action);
                const std::optional<std::string> expected = ExpectedMessage(order[k], fault);
                EXPECT_EQ(outcome.message, expected);
                if (!outcome.message) {
                    // A reported success: every byte written was flushed after it.
                    EXPECT_FALSE(calls.unflushed);
                }
                EXPECT_FALSE(calls.cutWithoutLock);
                EXPECT_FALSE(calls.locked);
                operation.check(outcome, !expected.has_value());
                ++runs;
            }
        }
        std::printf("[ sweep    ] %s: %zu calls, %d runs\n", name.c_str(), order.size(), runs);
        return order.size();
    }

    // An add of records to the file (2 records and a torn tail of 300 bytes) by action:
    // judged by the bytes, and by an add after the fault that must land where it belongs.
    TOperation adding(const std::vector<TClientRecord>& added, const std::function<void()>& open,
                      const std::function<void()>& action) {
        return {[this, open] {
                    makeDataFile(2, 300);
                    before_ = readAll();
                    file_ = std::make_unique<TClientFile>();
                    if (open) {
                        open();
                    }
                },
                action,
                [this, added](const TOutcome& outcome, bool mustSucceed) {
                    checkAdd(added, outcome, mustSucceed);
                }};
    }

    void checkAdd(const std::vector<TClientRecord>& added, const TOutcome& outcome,
                  bool mustSucceed) {
        const std::size_t first = before_.size() / ClientRecordSize;
        const std::size_t kept = first * ClientRecordSize;
        const std::vector<unsigned char> after = readAll();
        ASSERT_GE(after.size(), kept);
        EXPECT_TRUE(std::equal(before_.begin(), before_.begin() + kept, after.begin()))
            << "bytes before the first new record changed";
        std::size_t next = first;
        if (outcome.message || added.empty()) {
            // Every byte as it was: the torn bytes behind the whole records belong to no
            // record, and a failed add that wrote over them gives them back.
            EXPECT_EQ(after.size(), before_.size()) << "a reported failure left bytes behind";
            EXPECT_TRUE(after == before_) << "a reported failure changed the file";
        } else {
            ASSERT_EQ(after.size(), kept + added.size() * ClientRecordSize);
            for (std::size_t i = 0; i < added.size(); ++i) {
                EXPECT_EQ(recordOnDisk(first + i), added[i]) << "record " << first + i;
            }
            next += added.size();
        }
        if (mustSucceed) {
            EXPECT_FALSE(outcome.message);
        }
        // The fault has cleared: the program goes on, and the next add lands at the right place.
        if (!file_->IsOpen()) {
            file_->Open(path());
        }
        const TClientRecord later = TaggedRecord(9, 9);
        EXPECT_EQ(file_->Append(later), TRecordPosition(next));
        EXPECT_EQ(fileLength(), std::int64_t((next + 1) * ClientRecordSize));
        EXPECT_EQ(recordOnDisk(next), later);
        file_.reset();
    }

    std::unique_ptr<TClientFile> file_;
    std::vector<unsigned char> before_;
};

TEST_F(FaultSweepTest, OpenTellsTheFailureAndLeavesTheFileClosedOrOpen) {
    const TOperation open = {[this] {
                                 makeDataFile(2, 300);
                                 before_ = readAll();
                                 file_ = std::make_unique<TClientFile>();
                             },
                             [this] { file_->Open(path()); },
                             [this](const TOutcome& outcome, bool mustSucceed) {
                                 EXPECT_EQ(file_->IsOpen(), !outcome.message);
                                 EXPECT_TRUE(readAll() == before_);
                                 checkAdd({}, outcome, mustSucceed);
                             }};
    EXPECT_GE(sweep(open, "open"), 4u);
}

TEST_F(FaultSweepTest, OpenNeverLeavesADescriptorBehind) {
    makeDataFile(2, 0);
    TFaultySystemCalls counting;
    {
        TClientFile file;
        run(counting, [&] { file.Open(path()); });
    }
    for (std::size_t k = 0; k < counting.calls.size(); ++k) {
        for (const TFault& fault : FaultsOf(counting.calls[k])) {
            SCOPED_TRACE("call " + std::to_string(k) + ": " + fault.Name());
            TFaultySystemCalls calls;
            calls.FailCall(k, fault);
            TClientFile file;
            run(calls, [&] { file.Open(path()); });
            EXPECT_EQ(calls.openDescriptors, file.IsOpen() ? 1 : 0);
        }
    }
}

TEST_F(FaultSweepTest, AddIsWholeAndFlushedOrNotThereAtAll) {
    const TClientRecord record = TaggedRecord(1, 1);
    EXPECT_GE(sweep(adding(
                        {record}, [this] { file_->Open(path()); },
                        [this, record] { file_->Append(record); }),
                    "Append"),
              4u);
}

TEST_F(FaultSweepTest, FormAddIsWholeAndFlushedOrNotThereAtAll) {
    TFakeMainView view;
    std::unique_ptr<TForm1Commands> commands;
    TClientRecord expected;
    const std::string texts[] = {
        "7",         "Ana Sousa", "(351)912345678", "Rua Direita 1", "0035 0000 1234",
        "123456789", "S\xE9",     "ana@exemplo.pt"};
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        view.Field(static_cast<TMainField>(i)) = texts[i];
        expected.SetText(static_cast<TClientField>(i), texts[i]);
    }
    view.dialogAnswer = path();
    sweep(adding(
              {expected},
              [&] {
                  commands = std::make_unique<TForm1Commands>(view, *file_);
                  commands->BitBtn3Click();  // "Abrir BD", which clears the details
                  for (std::size_t i = 0; i < ClientFieldCount; ++i) {
                      view.Field(static_cast<TMainField>(i)) = texts[i];
                  }
              },
              [&] { commands->BitBtn7Click(); }),
          "Adicionar Utilizador");
}

TEST_F(FaultSweepTest, ImportIsAllOrNothing) {
    // As malvorin-cli import uses the store: open for writing, then one AppendAll.
    const std::vector<TClientRecord> added = Records(2, 3);
    sweep(adding(added, nullptr,
                 [this, added] {
                     file_->Open(path());
                     file_->AppendAll(added);
                 }),
          "import");
}

TEST_F(FaultSweepTest, StreamedImportIsAllOrNothing) {
    // An import in three batches, its records made as the add asks for them.
    const std::vector<TClientRecord> added = Records(4, 5);
    sweep(adding(added, nullptr,
                 [this, added] {
                     file_->Open(path());
                     std::size_t next = 0;
                     file_->AppendFrom(
                         [&](std::span<TClientRecord> batch) {
                             std::size_t filled = 0;
                             for (; filled < batch.size() && next < added.size(); ++filled) {
                                 batch[filled] = added[next++];
                             }
                             return filled;
                         },
                         2);
                 }),
          "streamed import");
}

// Changes in place, their recovery and compaction, on a file of five records (two erased) and
// a torn end. After every run the file holds what the user was told, before any open and
// after one; no journal or copy is left for long; and the next change lands where it belongs.
class ChangeSweepTest : public FaultSweepTest {
  protected:
    std::vector<TClientRecord> start() const {
        return {TaggedRecord(0, 0), TaggedRecord(0, 1), TClientRecord{}, TaggedRecord(0, 3),
                TClientRecord{}};
    }
    // The data file as records, alone in its folder, and a handle open on it.
    void prepareFile(const std::vector<TClientRecord>& records, std::size_t torn = 100) {
        makeAlone(records, torn);
        before_ = readAll();
        file_ = std::make_unique<TClientFile>();
        file_->Open(path());
    }
    void leaveJournal(const TUndo& undo) {
        const std::vector<unsigned char> bytes = EncodeJournal(undo);
        std::ofstream(path() + JournalSuffix, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A change of record position from start()'s record to replacement.
    TOperation changing(TRecordPosition position, const TClientRecord& replacement) {
        return {[this] { prepareFile(start()); },
                [this, position, replacement] {
                    const TClientRecord expected = start()[std::size_t(position)];
                    const TClientFile::TChange change =
                        IsErased(replacement) ? file_->Erase(position, expected)
                                              : file_->Replace(position, expected, replacement);
                    EXPECT_TRUE(change.written);
                },
                [this, position, replacement](const TOutcome& outcome, bool) {
                    std::vector<TClientRecord> expected = start();
                    if (!outcome.message) {
                        expected[std::size_t(position)] = replacement;
                    }
                    // The failure path gave the record its old bytes back at once.
                    EXPECT_TRUE(readAll() == bytesOf(expected, 100)) << "the file is not as told";
                    EXPECT_TRUE(others().empty()) << "a journal was left";
                    checkNextChange(expected);
                }};
    }

    // A fresh open finds the records as expected, and the next correction works.
    void checkNextChange(const std::vector<TClientRecord>& expected) {
        TClientFile again;
        again.Open(path());
        EXPECT_TRUE(readAll() == bytesOf(expected, 100)) << "an open changed the file";
        EXPECT_TRUE(others().empty());
        EXPECT_TRUE(again.Replace(0, expected[0], TaggedRecord(9, 9)).written);
        EXPECT_EQ(again.Read(0), TaggedRecord(9, 9));
        file_.reset();
    }
};

TEST_F(ChangeSweepTest, ACorrectionIsWholeOrNotThereAtAll) {
    EXPECT_GE(sweep(changing(1, TaggedRecord(7, 1)), "correction"), 12u);
}

TEST_F(ChangeSweepTest, AnErasureIsWholeOrNotThereAtAll) {
    EXPECT_GE(sweep(changing(3, TClientRecord{}), "erasure"), 12u);
}

TEST_F(ChangeSweepTest, RecoveryUndoesTheChangeOrLeavesItForTheNextOpen) {
    struct TCase {
        const char* name;
        std::vector<TClientRecord> left;
        std::size_t leftTorn;
        std::function<TUndo()> journal;
    };
    const std::size_t end = 5 * ClientRecordSize;
    const TCase cases[] = {
        {"a correction",
         {TaggedRecord(0, 0), TaggedRecord(8, 1), TClientRecord{}, TaggedRecord(0, 3),
          TClientRecord{}},
         100,
         [&] {
             const TClientRecord old = TaggedRecord(0, 1);
             return TUndo{TJournalKind::Record, inode(), 738, std::int64_t(end + 100),
                          std::vector<unsigned char>(old.bytes.begin(), old.bytes.end())};
         }},
        {"an import",
         {TaggedRecord(0, 0), TaggedRecord(0, 1), TClientRecord{}, TaggedRecord(0, 3),
          TClientRecord{}, TaggedRecord(6, 0), TaggedRecord(6, 1)},
         0,
         [&] {
             return TUndo{TJournalKind::Add, inode(), std::int64_t(end), std::int64_t(end + 100),
                          std::vector<unsigned char>(100, 0x5A)};
         }},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TClientFile> opened;
        const TOperation recovery = {
            [&] {
                prepareFile(c.left, c.leftTorn);
                file_.reset();
                leaveJournal(c.journal());
                opened = std::make_unique<TClientFile>();
            },
            [&] { opened->Open(path()); },
            [&](const TOutcome& outcome, bool) {
                EXPECT_EQ(opened->IsOpen(), !outcome.message);
                if (!outcome.message) {
                    EXPECT_TRUE(readAll() == bytesOf(start(), 100)) << "not undone";
                    EXPECT_TRUE(others().empty()) << "the journal was left";
                }
                // Whatever a failure left, the next open undoes the change.
                checkNextChange(start());
            }};
        sweep(recovery, std::string("recovery of ") + c.name);
    }
}

TEST_F(ChangeSweepTest, ACompactionIsWholeOrNotThereAtAll) {
    const std::vector<TClientRecord> kept = {TaggedRecord(0, 0), TaggedRecord(0, 1),
                                             TaggedRecord(0, 3)};
    const TOperation compaction = {
        [&] { prepareFile(start()); },
        [&] {
            const TClientFile::TCompacted compacted = file_->Compact();
            EXPECT_EQ(compacted.kept, 3);
            EXPECT_EQ(compacted.removed, 2);
        },
        [&](const TOutcome& outcome, bool) {
            const std::vector<unsigned char> after = readAll();
            const bool compacted = after == bytesOf(kept, 0);
            if (!outcome.message) {
                EXPECT_TRUE(compacted);
                EXPECT_TRUE(others().empty()) << "a copy or a journal was left";
                EXPECT_EQ(file_->RecordCount(), 3);
            } else {
                // A failure after the copy was renamed into place leaves it there, whole.
                EXPECT_TRUE(compacted || after == before_) << "the file is neither old nor new";
            }
            // The handle adds to the file at the path, whichever it is now.
            const TRecordPosition count = TRecordPosition(after.size() / ClientRecordSize);
            EXPECT_EQ(file_->Append(TaggedRecord(9, 1)), count);
            EXPECT_EQ(recordOnDisk(std::size_t(count)), TaggedRecord(9, 1));
            TClientFile again;
            again.Open(path());
            EXPECT_TRUE(others().empty()) << "an open left a copy or a journal";
            EXPECT_EQ(again.RecordCount(), count + 1);
            file_.reset();
        }};
    EXPECT_GE(sweep(compaction, "compaction"), 16u);
}

// The list load and picks read a file of more records than one read of the load takes, so the
// load makes several reads.
class ReadSweepTest : public FaultSweepTest {
  protected:
    static constexpr int Count = 2500;
    static constexpr std::size_t Torn = 100;

    void prepareFile() {
        if (fileLength() != std::int64_t(Count * ClientRecordSize + Torn)) {
            makeDataFile(Count, Torn);
        }
    }
};

TEST_F(ReadSweepTest, ListLoadShowsWholeRecordsOnlyAndFinishesOrTells) {
    TFakeMainView main;
    std::unique_ptr<TFakeListView> list;
    std::unique_ptr<TForm3Commands> commands;
    const TOperation load = {
        [&] {
            prepareFile();
            file_ = std::make_unique<TClientFile>();
            file_->Open(path());
            list = std::make_unique<TFakeListView>();
            commands = std::make_unique<TForm3Commands>(*list, main, *file_);
        },
        [&] {
            commands->FormActivate();
            // A row the grid could not read shows empty and the load goes
            // on; the sweep still checks that what it met is the code's
            // own failure.
            if (list->drawFailure) {
                std::rethrow_exception(list->drawFailure);
            }
        },
        [&](const TOutcome& outcome, bool mustSucceed) {
            EXPECT_EQ(list->log.back(), "end");
            if (!outcome.message || mustSucceed) {
                EXPECT_EQ(list->rowCount, Count + 1);
                EXPECT_EQ(list->rows.size(), std::size_t(Count));
                EXPECT_EQ(list->names.size(), std::size_t(Count));
            }
            // Whatever was shown is whole records in file order from the
            // first row on, and the names the first names in file order.
            int row = 1;
            for (const auto& [at, record] : list->rows) {
                ASSERT_EQ(at, row) << "a gap in the rows";
                ASSERT_EQ(record, TaggedRecord(0, row - 1)) << "row " << row;
                ++row;
            }
            ASSERT_LE(list->names.size(), std::size_t(Count));
            for (std::size_t i = 0; i < list->names.size(); ++i) {
                ASSERT_EQ(list->names[i], TaggedRecord(0, int(i)).Text(TClientField::Nome))
                    << "name " << i;
            }
        }};
    EXPECT_GE(sweep(load, "list load"), 4u);
}

TEST_F(ReadSweepTest, PickCopiesTheWholeRecordOrNothing) {
    struct PickCase {
        const char* name;
        void (TForm3Commands::*pick)();
        bool copiesNumber;
        bool closes;
    };
    const PickCase cases[] = {
        {"Ver Cliente", &TForm3Commands::BitBtn1Click, true, true},
        {"double-click", &TForm3Commands::StringGrid1DblClick, false, false},
    };
    for (const PickCase& c : cases) {
        std::unique_ptr<TFakeMainView> main;
        TFakeListView list;
        std::unique_ptr<TForm3Commands> commands;
        list.selected = 1234;
        list.currentRow = 1235;
        const TClientRecord picked = TaggedRecord(0, 1234);
        const TOperation pick = {
            [&] {
                prepareFile();
                file_ = std::make_unique<TClientFile>();
                file_->Open(path());
                main = std::make_unique<TFakeMainView>(TFakeMainView::TPhone::Plain);
                list.closed = false;
                commands = std::make_unique<TForm3Commands>(list, *main, *file_);
            },
            [&] { (commands.get()->*c.pick)(); },
            [&](const TOutcome& outcome, bool) {
                if (outcome.message) {
                    EXPECT_EQ(main->fieldWrites, 0);
                    EXPECT_FALSE(list.closed);
                    return;
                }
                for (std::size_t i = c.copiesNumber ? 0 : 1; i < ClientFieldCount; ++i) {
                    EXPECT_EQ(main->fields[i], picked.Text(static_cast<TClientField>(i)));
                }
                EXPECT_EQ(list.closed, c.closes);
            }};
        sweep(pick, c.name);
    }
}

TEST_F(ReadSweepTest, ExportReadsEveryRecordOrTells) {
    // As malvorin-cli export uses the store: open for reading, from the start, in batches.
    constexpr std::size_t Batch = 4096;
    std::vector<TClientRecord> read;
    const TOperation exporting = {
        [&] {
            prepareFile();
            read.clear();
        },
        [&] {
            TClientFile file;
            file.Open(path(), TOpenMode::ReadOnly);
            file.Seek(0);
            for (;;) {
                const std::vector<TClientRecord> batch = file.ReadNextBatch(Batch);
                if (batch.empty()) {
                    break;
                }
                read.insert(read.end(), batch.begin(), batch.end());
            }
        },
        [&](const TOutcome& outcome, bool) {
            if (!outcome.message) {
                EXPECT_EQ(read.size(), std::size_t(Count));
            }
            for (std::size_t i = 0; i < read.size(); ++i) {
                ASSERT_EQ(read[i], TaggedRecord(0, int(i))) << "record " << i;
            }
        }};
    sweep(exporting, "export");
}

TEST_F(ReadSweepTest, InfoCountsOrTells) {
    TRecordPosition records = -1;
    std::int64_t trailing = -1;
    const TOperation info = {[&] {
                                 prepareFile();
                                 records = trailing = -1;
                             },
                             [&] {
                                 TClientFile file;
                                 file.Open(path(), TOpenMode::ReadOnly);
                                 records = file.RecordCount();
                                 trailing = file.TrailingBytes();
                             },
                             [&](const TOutcome& outcome, bool) {
                                 if (!outcome.message) {
                                     EXPECT_EQ(records, Count);
                                     EXPECT_EQ(trailing, std::int64_t(Torn));
                                 }
                             }};
    sweep(info, "info");
}

TEST_F(ReadSweepTest, BackupCopiesEveryByteOrLeavesNothing) {
    // As the daily backup and malvorin-cli backup use the store: a copy under the file's lock.
    const std::string folder = inDir("copias");
    std::tm when{};
    when.tm_year = 126;
    when.tm_mday = 1;
    const TOperation backup = {
        [&] {
            prepareFile();
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
        },
        [&] { BackupClientFile(path(), folder, when); },
        [&](const TOutcome& outcome, bool) {
            const std::vector<std::string> made = BackupsOf(folder, "clients.dat");
            if (outcome.message) {
                EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a failed backup left files";
                return;
            }
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(VerifyBackup(made.front()).state, TBackupState::Intact);
            std::ifstream copy(made.front(), std::ios::binary);
            const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(copy)),
                                                   std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes, readAll());
        }};
    sweep(backup, "backup");
}

// Another writer appends while our add fails. Its records are not ours to cut back: one that
// takes the lock waits for ours and appends the moment it is let go; one that takes no lock
// (the Windows program) appends behind our bytes while our write fails.
TEST_F(FaultSweepTest, CutBackKeepsAnotherWritersRecords) {
    const TClientRecord theirs = TaggedRecord(5, 5);
    const auto appendTheirs = [this, theirs] {
        const int fd = ::open(path().c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat info {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        const off_t at = info.st_size / off_t(ClientRecordSize) * off_t(ClientRecordSize);
        EXPECT_EQ(::pwrite(fd, theirs.bytes.data(), ClientRecordSize, at),
                  ssize_t(ClientRecordSize));
        ::close(fd);
    };
    struct WriterCase {
        const char* name;
        bool locks;
    };
    // The first write of the records (after the journal's, which ends with the flush of its
    // folder) puts half the three records in, the next one meets a full disk.
    std::size_t firstWrite = 0;
    {
        makeDataFile(2, 0);
        TFaultySystemCalls counting;
        TClientFile probe;
        probe.Open(path());
        run(counting, [&] { probe.AppendAll(Records(3, 3)); });
        while (counting.calls.at(firstWrite) != TCall::Fsync) {
            ++firstWrite;
        }
        while (counting.calls.at(firstWrite) != TCall::Pwrite) {
            ++firstWrite;
        }
    }
    for (const WriterCase c : {WriterCase{"a writer that waits on the lock", true},
                               WriterCase{"a writer that takes no lock", false}}) {
        SCOPED_TRACE(c.name);
        makeDataFile(2, 0);
        TClientFile file;
        file.Open(path());
        TFaultySystemCalls calls;
        calls.FailCall(firstWrite, {TFault::TKind::ShortThenError, ENOSPC});
        bool done = false;
        const auto once = [&] {
            if (!done) {
                done = true;
                appendTheirs();
            }
        };
        if (c.locks) {
            calls.onUnlock = once;
        } else {
            calls.onFailedWrite = once;
        }
        const TOutcome outcome = run(calls, [&] { file.AppendAll(Records(3, 3)); });
        EXPECT_EQ(outcome.message, std::optional<std::string>("Disk full"));
        ASSERT_TRUE(done);
        // Ours are gone where that was ours alone to do; theirs are where they wrote them.
        const std::vector<unsigned char> after = readAll();
        const std::size_t at = c.locks ? 2 : 3;
        ASSERT_EQ(after.size(), (at + 1) * ClientRecordSize);
        EXPECT_EQ(recordOnDisk(0), TaggedRecord(0, 0));
        EXPECT_EQ(recordOnDisk(1), TaggedRecord(0, 1));
        EXPECT_EQ(recordOnDisk(at), theirs);
    }
}

// A path that is not a regular file is refused without ever being opened: opening a FIFO for
// reading already releases a writer waiting on it.
TEST_F(FaultSweepTest, StrangeFilesAreRefusedBeforeAnyOpen) {
    const std::string fifo = inDir("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = inDir("link-to-pipe");
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    const std::string socketPath = inDir("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    for (const std::string& strange :
         {fifo, link, socketPath, std::string("/dev/null"), dir().string()}) {
        for (const TOpenMode mode : {TOpenMode::ReadWrite, TOpenMode::ReadOnly}) {
            SCOPED_TRACE(strange);
            TFaultySystemCalls calls;
            TClientFile file;
            const TOutcome outcome = run(calls, [&] { file.Open(strange, mode); });
            EXPECT_EQ(outcome.message, std::optional<std::string>("File access denied"));
            for (const TCall call : calls.calls) {
                EXPECT_NE(call, TCall::Open);
            }
        }
    }
    ::close(listener);
}

}  // namespace
