// Corrections, erasures and compactions of a data file, a file replaced under an open handle,
// and the recovery of a change left unfinished, each read back by the independent reader.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ClientStore.h"
#include "DataFileFixture.h"
#include "FaultySystemCalls.h"
#include "IndependentReader.h"
#include "Journal.h"

namespace {

// Adds what an interrupted change can leave next to the data file: a journal, or the copy a
// compaction was making. They are written with plain stdio, so the store meets them as files that
// it finds, not as state it remembers.
class ClientStoreChangeTest : public DataFileTest {
  protected:
    // Writes a journal of undo beside the data file, as a change that did not finish left it.
    void leaveJournal(const TUndo& undo) {
        const std::vector<unsigned char> bytes = EncodeJournal(undo);
        writeBeside("-journal", bytes);
    }

    // The suffix goes onto the data file's full path, so "-journal" and "-compact" land in the
    // same folder. A failed assertion ends this helper alone, and the test that called it goes on.
    void writeBeside(const std::string& suffix, const std::vector<unsigned char>& bytes) {
        FILE* out = std::fopen((path() + suffix).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }

    std::vector<TClientRecord> three_ = {TaggedRecord(0, 0), TaggedRecord(0, 1),
                                         TaggedRecord(0, 2)};
};

std::vector<unsigned char> Bytes(const TClientRecord& record) {
    return {record.bytes.begin(), record.bytes.end()};
}

// Replace compares the record in the file with the expected one before it writes. On a conflict it
// reports written as false and hands back the record the file holds now. A replacement equal to
// the stored record counts as written although no byte goes out.
TEST_F(ClientStoreChangeTest, ACorrectionWritesOnlyWhenTheRecordStillHoldsWhatWasRead) {
    const TClientRecord corrected = TaggedRecord(7, 1);
    struct TCase {
        const char* name;
        TClientRecord expected;  // what the caller read before
        TClientRecord replacement;
        bool written;
        std::size_t writes;  // system calls that write
    };
    const TCase cases[] = {
        {"as read", three_[1], corrected, true, 2},  // the journal, then the record
        {"changed meanwhile", TaggedRecord(5, 5), corrected, false, 0},
        {"erased meanwhile", TClientRecord{}, corrected, false, 0},
        {"no change", three_[1], three_[1], true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        makeAlone(three_, 24);
        TClientFile file;
        file.Open(path());
        file.Seek(2);
        TFaultySystemCalls counting;
        TClientFile::TChange change;
        {
            // The block bounds the lifetime of installed to the Replace call, so the open before
            // it and the checks after it stay out of the count.
            TInstalledCalls installed(counting);
            change = file.Replace(1, c.expected, c.replacement);
        }
        EXPECT_EQ(change.written, c.written);
        // After a conflict, now is the file's record three_[1], not the caller's stale copy.
        // Putting it into after[1] below then leaves the expected file unchanged.
        EXPECT_EQ(change.now, c.written ? c.replacement : three_[1]);
        std::size_t writes = 0;
        for (const TCall call : counting.calls) {
            writes += call == TCall::Pwrite ? 1 : 0;
        }
        EXPECT_EQ(writes, c.writes);
        std::vector<TClientRecord> after = three_;
        after[1] = change.now;
        EXPECT_EQ(ReadIndependently(path()), Reading(after, 24));
        EXPECT_EQ(file.Read(2), three_[2]) << "the current position moved";
        // The lock must be given back on the paths that write nothing as well.
        EXPECT_FALSE(counting.locked);
    }
}

TEST_F(ClientStoreChangeTest, AnErasureLeavesNoFourBytesOfTheClientAnywhere) {
    // A client as another program may have written it: texts, and the rest of each field
    // holding what its buffer held before (an earlier client's bytes).
    TClientRecord client;
    client.SetText(TClientField::ClienteNo, "4711");
    client.SetText(TClientField::Nome, "Zacarias Quintela");
    client.SetText(TClientField::Telefone, "(351)912345678");
    client.SetText(TClientField::Morada, "Travessa do Outeiro 17");
    client.SetText(TClientField::NIB, "0035 0123 00001234567 89");
    client.SetText(TClientField::NIF, "501234987");
    client.SetText(TClientField::EMail, "zacarias@quintela.example");
    const std::string earlier = "Berenice Vasconcelos";
    // The name is 17 characters, so the leftovers start right after it, at byte 21 + 1 + 17 = 39,
    // and run for 20 bytes. The length byte stays 17, so Text does not show them, but they are in
    // the file.
    std::copy(earlier.begin(), earlier.end(),
              client.bytes.begin() + ClientFieldOffset[FieldIndex(TClientField::Nome)] + 1 + 17);
    makeAlone({three_[0], client, three_[2]});
    TClientFile file;
    file.Open(path());
    // Clearing just the length bytes would make the texts read as empty and still leave the
    // characters on disk; the content and the leftovers have to be overwritten too. The expected
    // record is the full client, leftovers included.
    const TClientFile::TChange change = file.Erase(1, client);
    EXPECT_TRUE(change.written);
    EXPECT_TRUE(IsErased(change.now));
    EXPECT_EQ(ReadIndependently(path()), Reading({three_[0], TClientRecord{}, three_[2]}));

    // Every run of four bytes of the record that is not zero, searched in every file of the
    // folder (the data file, and a journal should one be left).
    std::vector<std::string> runs;
    // Windows overlap and start at bytes 0 to 734. Those with a zero are dropped, because zeros
    // are what an erased record consists of and would match there.
    for (std::size_t at = 0; at + 4 <= ClientRecordSize; ++at) {
        const std::string run(reinterpret_cast<const char*>(client.bytes.data() + at), 4);
        if (run.find('\0') == std::string::npos) {
            runs.push_back(run);
        }
    }
    // Guards against a search that passes because there is nothing to look for. This client gives
    // 121 runs, 35 of them from the name field with its leftovers.
    ASSERT_GT(runs.size(), 100u);
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        for (const std::string& run : runs) {
            ASSERT_EQ(bytes.find(run), std::string::npos)
                << entry.path() << " holds \"" << run << "\"";
        }
    }
}

TEST_F(ClientStoreChangeTest, ChangesRefuseWhatTheyCannotDoAndTouchNothing) {
    makeAlone(three_, 300);
    const std::vector<unsigned char> before = readAll();
    // Returns 0 when nothing was raised, which none of the expected codes equals, so a change that
    // wrongly succeeds fails its check. Exceptions of other types pass through and fail the test.
    const auto codeOf = [](const std::function<void()>& change) {
        try {
            change();
        } catch (const ClientFileError& error) {
            return error.Code();
        }
        return 0;
    };
    TClientFile file;
    file.Open(path());
    EXPECT_EQ(codeOf([&] { file.Replace(-1, three_[0], TClientRecord{}); }), IoNegativeSeek);
    // The file is three whole records and 300 more bytes. Position 3 starts inside the file but
    // has no complete record, so it is refused just like position 4, which lies wholly past the
    // end.
    EXPECT_EQ(codeOf([&] { file.Erase(3, TClientRecord{}); }), IoReadBeyondEnd)
        << "the torn end is no record";
    EXPECT_EQ(codeOf([&] { file.Erase(4, TClientRecord{}); }), IoReadBeyondEnd);
    TClientFile reader;
    // The record passed to Erase matches the file, so the refusal comes from how the handle was
    // opened and not from a conflict.
    reader.Open(path(), TOpenMode::ReadOnly);
    EXPECT_EQ(codeOf([&] { reader.Erase(0, three_[0]); }), IoAccessDenied);
    EXPECT_EQ(codeOf([&] { reader.Compact(); }), IoAccessDenied);
    TClientFile closed;
    EXPECT_EQ(codeOf([&] { closed.Erase(0, three_[0]); }), IoFileNotOpen);
    EXPECT_EQ(codeOf([&] { closed.Compact(); }), IoFileNotOpen);
    EXPECT_TRUE(readAll() == before);
    EXPECT_EQ(ReadIndependently(path()), Reading(three_, 300));
}

TEST_F(ClientStoreChangeTest, CompactionKeepsTheOtherRecordsInOrderAndTheFilesPermissions) {
    const std::vector<TClientRecord> records = {three_[0],       TClientRecord{}, three_[1],
                                                TClientRecord{}, TClientRecord{}, three_[2]};
    // Six records and 100 torn bytes are 4528 bytes; compaction must leave 3 * 738 = 2214.
    makeAlone(records, 100);
    // Compaction puts a new file at the path, so the mode has to be carried over; it is set here
    // to a value that can be recognised afterwards.
    ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
    const std::uint64_t before = inode();
    TClientFile file;
    file.Open(path());
    const std::uint64_t generation = file.Generation();
    const TClientFile::TCompacted compacted = file.Compact();
    EXPECT_EQ(compacted.kept, 3);
    EXPECT_EQ(compacted.removed, 3);
    EXPECT_EQ(compacted.tornBytes, 100);
    // Nothing but the data file is left in the folder.
    EXPECT_EQ(ReadIndependently(path()), Reading(three_));
    // A different inode shows that the records went into a new file that took the old one's place,
    // instead of being moved within it.
    EXPECT_NE(inode(), before);
    struct stat info {};
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_gid, ::getegid());
    // The handle has the new file: positions count in it.
    EXPECT_NE(file.Generation(), generation);
    EXPECT_EQ(file.RecordCount(), 3);
    // In the old file position 1 was an erased record and three_[1] stood at position 2, so this
    // also shows which file the handle reads.
    EXPECT_EQ(file.Read(1), three_[1]);
    EXPECT_EQ(file.Append(TaggedRecord(4, 4)), 3);
    // Compacting a file without erased records keeps every one.
    EXPECT_EQ(file.Compact().removed, 0);
    EXPECT_EQ(file.RecordCount(), 4);
}

TEST_F(ClientStoreChangeTest, AFileOpenedThroughALinkIsChangedWhereItReallyIs) {
    const std::string real = inDir("real.dat");
    // Leaves an empty clients.dat in the folder of real.dat, which is why the listing at the end
    // has to allow for that name.
    makeAlone({});
    TDataFolder none;  // a folder of the link's own, where nothing may be made
    const std::string link = none.Path("clients-link.dat");
    {
        std::vector<unsigned char> bytes;
        for (const TClientRecord& record : {three_[0], TClientRecord{}, three_[2]}) {
            bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
        }
        FILE* out = std::fopen(real.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    TClientFile file;
    file.Open(link);
    EXPECT_TRUE(file.Replace(0, three_[0], three_[1]).written);
    // Renaming a file onto the link's own name would replace the link and leave real.dat
    // uncompacted, so the new file must take the place of the link's target. Of the three records
    // the erased one goes, leaving two.
    EXPECT_EQ(file.Compact().kept, 2);
    // The link is still a link, to the compacted file; nothing was left beside either.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadIndependently(real), Reading({three_[1], three_[2]}, 0, "none", {"clients.dat"}));
    // The single entry is the link itself; a journal or copy made next to it would raise the
    // count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(none.Dir()),
                            std::filesystem::directory_iterator()),
              1);
}

// Another program replaces the data file with a new one (a compaction elsewhere, a restored
// backup, a program that saves by renaming): every change, and a Refresh, goes to the new file.
TEST_F(ClientStoreChangeTest, AHandleFollowsAFileReplacedAtItsPath) {
    makeAlone(three_);
    TClientFile file;
    file.Open(path());
    std::unique_ptr<TClientFile> reader = file.ShareForReading();
    // This descriptor keeps the old file alive once its name is gone, so its length can still be
    // checked after the changes.
    const int old = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old, 0);

    const std::string replacement = inDir("new.dat");
    {
        const std::vector<unsigned char> bytes = bytesOf({TaggedRecord(3, 0), TaggedRecord(3, 1)});
        FILE* out = std::fopen(replacement.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    // From here the path names a file with two records, while file and reader were opened on the
    // one with three.
    ASSERT_EQ(::rename(replacement.c_str(), path().c_str()), 0);

    const std::uint64_t generation = file.Generation();
    // Position 2 is the end of the two-record file; an append to the old file would have returned
    // 3.
    EXPECT_EQ(file.Append(TaggedRecord(4, 0)), 2) << "the add went to the replaced file";
    EXPECT_NE(file.Generation(), generation);
    EXPECT_FALSE(file.Replace(0, three_[0], TaggedRecord(4, 1)).written)
        << "a correction read from the old file is a conflict in the new one";
    EXPECT_TRUE(file.Erase(1, TaggedRecord(3, 1)).written);
    EXPECT_EQ(ReadIndependently(path()),
              Reading({TaggedRecord(3, 0), TClientRecord{}, TaggedRecord(4, 0)}));
    // The old file got nothing, and a reader made before still reads it.
    struct stat info {};
    ASSERT_EQ(::fstat(old, &info), 0);
    EXPECT_EQ(info.st_size, std::int64_t(3 * ClientRecordSize));
    ::close(old);
    // The shared reader keeps its own view: the changes moved file to the new data file, not the
    // handles made from it earlier.
    EXPECT_EQ(reader->RecordCount(), 3);

    // A handle that only reads goes over at its Refresh.
    TClientFile listing;
    listing.Open(path(), TOpenMode::ReadOnly);
    TClientFile other;
    other.Open(path());
    other.Compact();
    // Until its Refresh, listing still counts the file it opened, with three records of which one
    // is erased. The compacted file has two.
    EXPECT_EQ(listing.RecordCount(), 3);
    listing.Refresh();
    EXPECT_EQ(listing.RecordCount(), 2);
}

TEST_F(ClientStoreChangeTest, AnOpenUndoesTheChangeACrashLeftUnfinished) {
    // A correction that stopped after 300 bytes: the start of the record is new and the rest still
    // old, so it equals neither version.
    const TClientRecord half = [&] {
        TClientRecord torn = TaggedRecord(9, 1);
        std::copy(three_[1].bytes.begin() + 300, three_[1].bytes.end(), torn.bytes.begin() + 300);
        return torn;
    }();
    struct TCase {
        const char* name;
        std::vector<TClientRecord> left;  // the data file as the crash left it
        std::size_t leftTorn;
        // A function rather than a value, because a journal names the inode of its data file, and
        // that is known only once the file for the case has been made.
        std::function<TUndo(std::uint64_t inode)> journal;
        std::vector<TClientRecord> opened;  // and as an open must find it
        std::size_t openedTorn;
        bool compactCopy = false;
    };
    const std::size_t at = 3 * ClientRecordSize;
    const std::vector<unsigned char> tail(200, 0x5A);
    const TCase cases[] = {
        {"a correction torn half-way",
         {three_[0], half, three_[2]},
         0,
         [&](std::uint64_t id) {
             // The second record starts at byte 738 and the file was 3 * 738 = 2214 bytes long.
             // The saved bytes are the record as it was before the change.
             return TUndo{TJournalKind::Record, id, 738, 3 * 738, Bytes(three_[1])};
         },
         three_,
         0},
        {"an erasure written whole",
         {three_[0], TClientRecord{}, three_[2]},
         0,
         [&](std::uint64_t id) {
             // The new record is complete here, yet it is taken back: a journal still present
             // means that the change did not finish, however much of it reached the file.
             return TUndo{TJournalKind::Record, id, 738, 3 * 738, Bytes(three_[1])};
         },
         three_,
         0},
        {"an import that wrote a record and a half over a torn end",
         {three_[0], three_[1], three_[2], TaggedRecord(6, 0)},
         369,
         [&](std::uint64_t id) {
             // The import started at byte 2214, over 200 torn bytes, and wrote 738 + 369 bytes, so
             // the file is now 3321 long. Undoing it means cutting back to 2414 and restoring the
             // saved tail, since the first new record had overwritten it.
             return TUndo{TJournalKind::Add, id, std::int64_t(at), std::int64_t(at + 200), tail};
         },
         three_,
         200},
        {"a compaction that left its copy", three_, 0,
         [](std::uint64_t id) {
             // No bytes are saved, because a compaction does not touch the data file until its
             // copy is complete; what remains to be done is removing the copy.
             return TUndo{TJournalKind::Compact, id, 0, 0, {}};
         },
         three_, 0, true},
        {"a journal of another file",
         {three_[0], half, three_[2]},
         0,
         [&](std::uint64_t id) {
             // The inode is off by one, so the saved bytes belong to some other file and must not
             // be put into this one. The half-written record therefore stays.
             return TUndo{TJournalKind::Record, id + 1, 738, 3 * 738, Bytes(three_[1])};
         },
         {three_[0], half, three_[2]},
         0},
    };
    // Recovery has to happen on a read-only open too, or a program that just lists clients would
    // show a half-changed record.
    for (const TOpenMode mode : {TOpenMode::ReadWrite, TOpenMode::ReadOnly}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == TOpenMode::ReadOnly ? ", read only" : ""));
            makeAlone(c.left);
            if (c.leftTorn > 0) {
                // The import's half record over the torn end, which it had written over.
                std::vector<unsigned char> bytes = readAll();
                bytes.resize(bytes.size() + c.leftTorn, 0x66);
                writeAll(bytes);
            }
            if (c.compactCopy) {
                writeBeside("-compact", bytesOf(three_));
            }
            // Comes after the data file is in place, so that inode() gives the file this case will
            // open.
            leaveJournal(c.journal(inode()));
            TClientFile file;
            file.Open(path(), mode);
            EXPECT_EQ(ReadIndependently(path()), Reading(c.opened, c.openedTorn));
            EXPECT_EQ(file.RecordCount(), TRecordPosition(c.opened.size()));
        }
    }
}

TEST_F(ClientStoreChangeTest, ATornJournalIsRemovedAndTheFileLeftAsItIs) {
    // The lengths leave an empty journal, a short beginning, and one with more than the 738 bytes
    // of a record. The last shows that holding enough bytes for a record is not enough to be
    // applied.
    for (std::size_t keep : {std::size_t{0}, std::size_t{20}, std::size_t{793}}) {
        SCOPED_TRACE(keep);
        makeAlone(three_);
        // The saved record differs from the one in the file, so applying this journal would
        // visibly change the first record.
        std::vector<unsigned char> bytes = EncodeJournal(
            TUndo{TJournalKind::Record, inode(), 0, 3 * 738, Bytes(TaggedRecord(8, 8))});
        bytes.resize(keep);
        writeBeside("-journal", bytes);
        TClientFile file;
        file.Open(path());
        EXPECT_EQ(ReadIndependently(path()), Reading(three_));
    }
}

TEST_F(ClientStoreChangeTest, TheListsRefreshUndoesAChangeLeftUnfinishedSinceItsOpen) {
    makeAlone(three_);
    TClientFile file;
    file.Open(path(), TOpenMode::ReadOnly);
    // Another desk's correction ends half-way, after this handle was opened.
    writeAll(bytesOf({three_[0], TaggedRecord(9, 9), three_[2]}));
    // The handle is already open, so the recovery done by Open cannot help here.
    leaveJournal(TUndo{TJournalKind::Record, inode(), 738, 3 * 738, Bytes(three_[1])});
    // Refresh must run the recovery before the handle reads on, and it does so for a handle opened
    // just for reading.
    file.Refresh();
    EXPECT_EQ(file.Read(1), three_[1]);
    EXPECT_EQ(ReadIndependently(path()), Reading(three_));
}

}  // namespace
