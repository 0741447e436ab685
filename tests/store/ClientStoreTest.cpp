/*
 * Tests how TClientFile reads and writes a file of 738-byte records, numbered from zero, which may
 * end in a torn record. A typical test builds the file with the fixture's helpers, opens a
 * TClientFile on it, acts, and then checks the bytes on disk apart from what the object itself
 * returns. Most turn on two rules: bytes behind the last whole record never count as a record, and
 * a sequential read or write leaves the position behind what it touched. Where a test compares
 * against a TFileSnapshot, the snapshot has to be taken before the write it judges.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "ClientStore.h"
#include "DataFileFixture.h"
#include "FileSnapshot.h"

namespace {

using ClientStoreTest = DataFileTest;

// A file length in bytes with the whole records and leftover bytes it must yield, so that length =
// count * 738 + trailing.
struct SizeCase {
    std::size_t length;
    TRecordPosition count;
    std::int64_t trailing;
};

TEST_F(ClientStoreTest, CountsWholeRecordsAndTrailingBytes) {
    // The lengths sit around the record boundaries: 737 is one byte short of a record and counts
    // as none, 1476 is exactly two, and 1500 is two records (1476 bytes) plus 24 left over.
    const SizeCase cases[] = {{0, 0, 0}, {737, 0, 737}, {1476, 2, 0}, {1500, 2, 24}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        makeFile(c.length);
        TClientFile file;
        file.Open(path());
        EXPECT_EQ(file.RecordCount(), c.count);
        EXPECT_EQ(file.TrailingBytes(), c.trailing);
        // A fresh open stands at position 0, so it is at the end exactly when there is no whole
        // record; the 737 torn bytes alone do not make anything readable.
        EXPECT_EQ(file.AtEnd(), c.count == 0);
    }
}

// The new record goes to byte 2 * 738 = 1476, not to the old end at 1500. Starting at 1500 would
// put it off the record grid and make it unreadable as record 2.
TEST_F(ClientStoreTest, AppendWritesOverTrailingBytesAtTheLastWholeRecord) {
    makeFile(1500);
    const std::vector<unsigned char> before = readAll();
    const TFileSnapshot snapshot = TFileSnapshot::Of(path());
    TClientFile file;
    file.Open(path());

    EXPECT_EQ(file.Append(TaggedRecord(1, 1)), 2);
    EXPECT_TRUE(PrefixUnchanged(snapshot));

    // 1476 + 738 = 2214: the 24 torn bytes lie under the new record, so the file grows by 714
    // bytes rather than 738.
    EXPECT_EQ(fileLength(), 2214);
    const std::vector<unsigned char> after = readAll();
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 1476, after.begin()));
    EXPECT_EQ(recordOnDisk(2), TaggedRecord(1, 1));
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.Read(2), TaggedRecord(1, 1));
}

TEST_F(ClientStoreTest, EmptyFileIsAtEndAndWriteAtZeroMakesOneRecord) {
    TClientFile file;
    file.Open(path());
    EXPECT_EQ(file.RecordCount(), 0);
    EXPECT_TRUE(file.AtEnd());

    const TFileSnapshot before = TFileSnapshot::Of(path());
    // Position 0 equals the record count of an empty file, so this write extends the file instead
    // of replacing a record.
    file.Write(0, TaggedRecord(2, 0));

    EXPECT_TRUE(PrefixUnchanged(before));
    EXPECT_EQ(fileLength(), 738);
    EXPECT_EQ(recordOnDisk(0), TaggedRecord(2, 0));
    EXPECT_EQ(file.RecordCount(), 1);
    EXPECT_TRUE(file.AtEnd());
}

TEST_F(ClientStoreTest, ReadNextWalksTheFileInOrder) {
    appendTagged(3);
    TClientFile file;
    file.Open(path());
    std::vector<TClientRecord> seen;
    while (!file.AtEnd()) {
        seen.push_back(file.ReadNext());
    }
    ASSERT_EQ(seen.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i], TaggedRecord(0, i)) << i;
    }
    // A read at a given position also moves the position: after Read(1) it stands at 2, which is
    // the record ReadNext then returns.
    EXPECT_EQ(file.Read(1), TaggedRecord(0, 1));
    EXPECT_EQ(file.ReadNext(), TaggedRecord(0, 2));
}

TEST_F(ClientStoreTest, WriteAtAPositionChangesOnlyThatRecord) {
    appendTagged(3);
    TClientFile file;
    file.Open(path());
    file.Write(1, TaggedRecord(9, 9));
    // Replacing a record in the middle leaves the length at 2214 bytes; the neighbours on both
    // sides are checked for a write that starts early or runs over.
    EXPECT_EQ(fileLength(), 3 * 738);
    EXPECT_EQ(recordOnDisk(0), TaggedRecord(0, 0));
    EXPECT_EQ(recordOnDisk(1), TaggedRecord(9, 9));
    EXPECT_EQ(recordOnDisk(2), TaggedRecord(0, 2));
    // The position moved past the record written.
    EXPECT_EQ(file.ReadNext(), TaggedRecord(0, 2));
}

TEST_F(ClientStoreTest, WriteNextAdvancesSoRecordsFollowEachOther) {
    TClientFile file;
    file.Open(path());
    for (int i = 0; i < 3; ++i) {
        // Taken anew in each round, so each write is held against the records of the rounds before
        // it, not just against the empty file.
        const TFileSnapshot before = TFileSnapshot::Of(path());
        file.WriteNext(TaggedRecord(4, i));
        EXPECT_TRUE(PrefixUnchanged(before)) << i;
    }
    EXPECT_EQ(file.RecordCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(recordOnDisk(std::size_t(i)), TaggedRecord(4, i)) << i;
    }
}

TEST_F(ClientStoreTest, OpenStartsAtPositionZeroAndCreatesNothing) {
    appendTagged(2);
    TClientFile file;
    file.Open(path());
    // Seeking to the record count is allowed and means the end. It also gives the second Open a
    // position other than 0 to reset.
    file.Seek(2);
    EXPECT_TRUE(file.AtEnd());
    file.Open(path());
    EXPECT_FALSE(file.AtEnd());
    EXPECT_EQ(file.ReadNext(), TaggedRecord(0, 0));
    EXPECT_EQ(file.Path(), path());
    EXPECT_TRUE(file.IsOpen());
}

TEST_F(ClientStoreTest, TwoOpenersShareTheFileAndSeeEachOthersWrites) {
    TClientFile writer;
    TClientFile reader;
    writer.Open(path());
    reader.Open(path());
    writer.Append(TaggedRecord(5, 0));
    // The file was empty when the reader opened it, so a count remembered from Open would still be
    // 0 here. The count has to follow the file itself.
    EXPECT_EQ(reader.RecordCount(), 1);
    EXPECT_EQ(reader.Read(0), TaggedRecord(5, 0));
    const TFileSnapshot before = TFileSnapshot::Of(path());
    // The append of the second opener must land behind the first one's record, at position 1; an
    // end remembered from its own Open would overwrite record 0.
    reader.Append(TaggedRecord(5, 1));
    EXPECT_TRUE(PrefixUnchanged(before));
    EXPECT_EQ(writer.Read(1), TaggedRecord(5, 1));
}

TEST_F(ClientStoreTest, ReadNextBatchStopsAtTheLastWholeRecordAndAdvances) {
    appendTagged(5);
    appendTornRecord(100);
    TClientFile file;
    file.Open(path());
    file.Seek(1);

    // From position 1 a batch of three brings records 1, 2 and 3 and leaves the position at 4,
    // which the ReadNext below confirms.
    const std::vector<TClientRecord> first = file.ReadNextBatch(3);
    ASSERT_EQ(first.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first[std::size_t(i)], TaggedRecord(0, i + 1));
    }
    EXPECT_EQ(file.ReadNext(), TaggedRecord(0, 4));
    file.Seek(4);

    // Asking for far more than is left is no error: record 4 is returned and the 100 torn bytes
    // behind it are not.
    const std::vector<TClientRecord> rest = file.ReadNextBatch(4096);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], TaggedRecord(0, 4));
    EXPECT_TRUE(file.AtEnd());
    EXPECT_TRUE(file.ReadNextBatch(4096).empty());

    file.Seek(0);
    // A batch of none must leave the position alone, so the next read still returns record 0.
    EXPECT_TRUE(file.ReadNextBatch(0).empty());
    EXPECT_EQ(file.ReadNext(), TaggedRecord(0, 0));

    file.Seek(50);  // past the end
    EXPECT_TRUE(file.ReadNextBatch(10).empty());
}

TEST_F(ClientStoreTest, ReadNextIntoFillsTheCallersRecordsUpToTheLastWholeOne) {
    appendTagged(5);
    appendTornRecord(100);
    TClientFile file;
    file.Open(path());
    // Filled with a record that is not in the file, so that a place left unwritten can be told
    // from one that was read.
    std::vector<TClientRecord> buffer(3, TaggedRecord(9, 9));

    file.Seek(0);
    ASSERT_EQ(file.ReadNextInto(buffer), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buffer[std::size_t(i)], TaggedRecord(0, i)) << i;
    }
    // Two whole records are left: the third place keeps what it held.
    buffer[2] = TaggedRecord(9, 9);
    ASSERT_EQ(file.ReadNextInto(buffer), 2u);
    EXPECT_EQ(buffer[0], TaggedRecord(0, 3));
    EXPECT_EQ(buffer[1], TaggedRecord(0, 4));
    EXPECT_EQ(buffer[2], TaggedRecord(9, 9));
    EXPECT_TRUE(file.AtEnd());
    // At the end the call returns 0 rather than throwing, so a caller can loop until it gets 0. An
    // empty span gives 0 as well.
    EXPECT_EQ(file.ReadNextInto(buffer), 0u);  // only the torn record is left
    EXPECT_EQ(file.ReadNextInto({}), 0u);

    // Never opened: here the call must throw with a code, since a return of 0 would look like the
    // end of a file.
    TClientFile closed;
    try {
        closed.ReadNextInto(buffer);
        ADD_FAILURE() << "read from a closed file";
    } catch (const ClientFileError& error) {
        EXPECT_EQ(error.Code(), 103);
    }
}

TEST_F(ClientStoreTest, AppendAllWritesInOrderAfterTheLastWholeRecord) {
    makeFile(1500);
    TClientFile file;
    file.Open(path());
    const std::vector<TClientRecord> records = {TaggedRecord(6, 0), TaggedRecord(6, 1),
                                                TaggedRecord(6, 2)};

    const TFileSnapshot before = TFileSnapshot::Of(path());
    // The return value is the position of the first record added. The three records take positions
    // 2 to 4 and cover the 24 torn bytes, which gives a length of exactly five records.
    EXPECT_EQ(file.AppendAll(records), 2);

    EXPECT_TRUE(PrefixUnchanged(before));
    EXPECT_EQ(fileLength(), 5 * 738);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(recordOnDisk(std::size_t(2 + i)), records[std::size_t(i)]) << i;
    }
    EXPECT_TRUE(file.AtEnd());
    const TFileSnapshot beforeAppend = TFileSnapshot::Of(path());
    EXPECT_EQ(file.Append(TaggedRecord(6, 3)), 5);
    EXPECT_TRUE(PrefixUnchanged(beforeAppend));
}

TEST_F(ClientStoreTest, AppendAllOfNothingWritesNothing) {
    makeFile(1500);
    TClientFile file;
    file.Open(path());
    const TFileSnapshot before = TFileSnapshot::Of(path());
    // With nothing to add the call still returns 2, the position where a first record would have
    // gone, and the torn bytes stay: the length remains 1500.
    EXPECT_EQ(file.AppendAll({}), 2);
    EXPECT_EQ(fileLength(), 1500);
    EXPECT_TRUE(FileUnchanged(before));
}

// Records from a source, a batch at a time, land in order behind the last whole record; the
// source is asked until it has no more.
TEST_F(ClientStoreTest, AppendFromWritesEveryBatchInOrder) {
    makeFile(1500);
    const TFileSnapshot before = TFileSnapshot::Of(path());
    TClientFile file;
    file.Open(path());
    const int total = int(TClientFile::AppendBatchRecords) + 7;  // a full batch and part of one
    int made = 0;
    std::vector<std::size_t> asked;
    // The source fills the span it is given from the front and returns how many records it filled.
    // A short batch does not end the append; a return of 0 does.
    const TClientFile::TAppended appended = file.AppendFrom([&](std::span<TClientRecord> batch) {
        asked.push_back(batch.size());
        std::size_t filled = 0;
        // The running number is kept outside the lambda, so the second call goes on where the
        // first stopped and fills the remaining 7; the third finds nothing left and returns 0.
        for (; filled < batch.size() && made < total; ++filled) {
            batch[filled] = TaggedRecord(7, made++);
        }
        return filled;
    });
    EXPECT_EQ(appended.first, 2);
    EXPECT_EQ(appended.count, total);
    EXPECT_EQ(asked.size(), 3u);  // full, part, none
    EXPECT_TRUE(PrefixUnchanged(before));
    EXPECT_EQ(fileLength(), (2 + total) * 738);
    // First, middle and last record are sampled; the last one lies in the short second batch.
    for (const int k : {0, total / 2, total - 1}) {
        EXPECT_EQ(recordOnDisk(std::size_t(2 + k)), TaggedRecord(7, k)) << k;
    }
    EXPECT_TRUE(file.AtEnd());
}

// A source that fails after some of its records were written takes them all back: the file
// keeps its length and every byte, its torn end included, and the source's own failure is what
// the caller hears.
TEST_F(ClientStoreTest, AppendFromTakesEverythingBackWhenTheSourceFails) {
    // The first record added starts at byte 1476, on top of the 100 torn bytes. Cutting the file
    // back to its old length would therefore not be enough: those bytes have to be put back too.
    makeFile(2 * 738 + 100);
    const std::vector<unsigned char> before = readAll();
    TClientFile file;
    file.Open(path());
    int batches = 0;
    try {
        file.AppendFrom([&](std::span<TClientRecord> batch) -> std::size_t {
            // Failing on the third call means two full batches were handed over before.
            if (++batches == 3) {
                throw std::runtime_error("line 9000: not a client");
            }
            for (std::size_t k = 0; k < batch.size(); ++k) {
                batch[k] = TaggedRecord(8, int(k));
            }
            return batch.size();
        });
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "line 9000: not a client");
    }
    EXPECT_EQ(readAll(), before);
    // After the failure the object is still usable and its next record goes to position 2, as if
    // the failed append had not happened.
    EXPECT_EQ(file.Append(TaggedRecord(8, 99)), 2);
    EXPECT_EQ(recordOnDisk(2), TaggedRecord(8, 99));
}

TEST_F(ClientStoreTest, OpeningAgainReleasesTheEarlierDescriptor) {
    // Counts the entries of this process's descriptor directory. The descriptor opened for the
    // listing itself may be among them, but equally so in both counts, so comparing them stays
    // valid.
    auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator{});
    };
    TClientFile file;
    file.Open(path());
    const auto before = openDescriptors();
    for (int i = 0; i < 50; ++i) {
        file.Open(path());
        // Mixes failing opens into the loop, so a descriptor lost on either path would add up over
        // 50 rounds.
        EXPECT_THROW(file.Open(inDir("missing.dat")), ClientFileError);
    }
    // The last open in the loop failed, so the file is opened once more to compare like with like:
    // one open file before and one after.
    file.Open(path());
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(ClientStoreTest, ProgramWideFileRunsTheUsualRoad) {
    appendTagged(1);
    OpenClientFile(path());
    EXPECT_EQ(ClientFile.Path(), path());
    EXPECT_EQ(ClientRecordCount(), 1);
    const TFileSnapshot before = TFileSnapshot::Of(path());
    // Writing at the record count is how a record is added through these functions: the count is
    // 1, so the record becomes number 1 and the position moves to 2, the end.
    WriteClientRecord(ClientRecordCount(), TaggedRecord(7, 1));
    EXPECT_TRUE(PrefixUnchanged(before));
    EXPECT_TRUE(AtEndOfClientFile());
    EXPECT_EQ(ReadClientRecord(1), TaggedRecord(7, 1));

    SeekClientFile(0);
    EXPECT_FALSE(AtEndOfClientFile());
    EXPECT_EQ(ReadNextClientRecord(), TaggedRecord(0, 0));
    EXPECT_EQ(ReadNextClientRecord(), TaggedRecord(7, 1));
    const TFileSnapshot beforeNext = TFileSnapshot::Of(path());
    // The two reads before brought the position to 2, the end of the file, so this write adds a
    // third record.
    WriteNextClientRecord(TaggedRecord(7, 2));
    EXPECT_TRUE(PrefixUnchanged(beforeNext));
    EXPECT_EQ(ClientRecordCount(), 3);
    EXPECT_EQ(recordOnDisk(2), TaggedRecord(7, 2));

    EXPECT_THROW(OpenClientFile(inDir("missing.dat")), ClientFileError);
    // A failed open does not fall back to the file that was open before; the program-wide file is
    // left closed.
    EXPECT_FALSE(ClientFile.IsOpen());
}

// Writing at a position before the end replaces the record there; it never appends. The program
// itself only adds at the end, where the two would agree.
TEST_F(ClientStoreTest, WriteBeforeTheEndOverwritesThatRecordOnly) {
    appendTagged(3);
    appendTornRecord(100);
    const std::vector<unsigned char> before = readAll();
    OpenClientFile(path());
    WriteClientRecord(1, TaggedRecord(8, 1));
    EXPECT_EQ(fileLength(), std::int64_t(before.size()));
    EXPECT_EQ(recordOnDisk(0), TaggedRecord(0, 0));
    EXPECT_EQ(recordOnDisk(1), TaggedRecord(8, 1));
    EXPECT_EQ(recordOnDisk(2), TaggedRecord(0, 2));
    const std::vector<unsigned char> after = readAll();
    // The torn bytes start at 3 * 738 = 2214 and must survive, unlike in an append, which writes
    // over them.
    EXPECT_TRUE(std::equal(before.begin() + 3 * 738, before.end(), after.begin() + 3 * 738));
    // The position is behind the record written.
    EXPECT_EQ(ReadNextClientRecord(), TaggedRecord(0, 2));

    TClientFile file;
    file.Open(path());
    file.Write(0, TaggedRecord(8, 0));
    EXPECT_EQ(file.RecordCount(), 3);
    EXPECT_EQ(recordOnDisk(0), TaggedRecord(8, 0));
    EXPECT_EQ(recordOnDisk(1), TaggedRecord(8, 1));
}

// Files past 2 GiB: a sparse file whose last records lie beyond byte 2^31.
TEST_F(ClientStoreTest, RecordsBeyondTwoGibibytesAreAddressedInSixtyFourBits) {
    constexpr std::int64_t TwoGiB = std::int64_t(1) << 31;
    // 2^31 / 738 is 2909869, rounded down, so count is 2909871. The last record starts at byte
    // 2147484060, which is 412 past 2^31, and the one before it straddles that boundary.
    const std::int64_t count = TwoGiB / 738 + 2;
    ASSERT_EQ(::truncate(path().c_str(), off_t(count * 738 + 5)), 0) << std::strerror(errno);

    TClientFile file;
    file.Open(path());
    EXPECT_EQ(file.RecordCount(), count);
    EXPECT_EQ(file.TrailingBytes(), 5);

    const TRecordPosition last = count - 1;
    ASSERT_GT(last * 738, TwoGiB);
    file.Write(last, TaggedRecord(8, 1));

    TClientRecord onDisk;
    // Read back through a descriptor of its own: if Write and Read both cut the offset to 32 bits
    // in the same way, they would agree with each other and hide the error.
    const int fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pread(fd, onDisk.bytes.data(), 738, off_t(last * 738)), 738);
    ::close(fd);
    EXPECT_EQ(onDisk, TaggedRecord(8, 1));

    EXPECT_EQ(file.Read(last), TaggedRecord(8, 1));
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.Read(last - 1), TClientRecord{});  // a hole reads as zeros

    // The file is sparse: only its last records are compared, not 2 GiB of holes.
    const TFileSnapshot before = TFileSnapshot::Of(path(), (count - 2) * 738);
    // The new record covers the 5 trailing bytes and gets position count, so the file ends at
    // exactly count + 1 records.
    EXPECT_EQ(file.Append(TaggedRecord(8, 2)), count);
    EXPECT_TRUE(PrefixUnchanged(before));
    EXPECT_EQ(fileLength(), (count + 1) * 738);
    file.Seek(count + 1);
    EXPECT_TRUE(file.ReadNextBatch(10).empty());
    file.Seek(count - 1);
    const std::vector<TClientRecord> tail = file.ReadNextBatch(10);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[1], TaggedRecord(8, 2));
}

}  // namespace

// Reading records where they lie: the rows and names of the list window.

TEST_F(ClientStoreTest, ReadRecordsAtReadsWholeRecordsWhereTheyLieWithoutMovingThePosition) {
    appendTagged(5);
    appendTornRecord(100);
    TClientFile file;
    file.Open(path());
    file.Seek(1);
    std::vector<TClientRecord> buffer(3, TaggedRecord(9, 9));

    // Three places are offered, but from position 3 on there are two whole records.
    ASSERT_EQ(file.ReadRecordsAt(3, buffer), 2u);  // records 3 and 4; the torn one is none
    EXPECT_EQ(buffer[0], TaggedRecord(0, 3));
    EXPECT_EQ(buffer[1], TaggedRecord(0, 4));
    ASSERT_EQ(file.ReadRecordsAt(0, buffer), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buffer[std::size_t(i)], TaggedRecord(0, i)) << i;
    }
    // A start at the record count or far beyond it gives 0 and no failure; a negative start,
    // further down, throws.
    EXPECT_EQ(file.ReadRecordsAt(5, buffer), 0u);
    EXPECT_EQ(file.ReadRecordsAt(1000, buffer), 0u);
    EXPECT_EQ(file.ReadRecordsAt(0, {}), 0u);
    EXPECT_EQ(file.ReadNext(), TaggedRecord(0, 1));  // the position stayed at record 1

    // Cut short meanwhile: only what is still whole arrives.
    truncateBy(100 + ClientRecordSize + 1);
    EXPECT_EQ(file.ReadRecordsAt(2, buffer), 1u);
    EXPECT_EQ(buffer[0], TaggedRecord(0, 2));

    struct TCase {
        const char* name;
        TClientFile* file;
        TRecordPosition first;
        int code;
    };
    TClientFile closed;
    // The two ways to be refused must stay apart: a negative position on an open file, and a valid
    // position on a file that was never opened.
    for (const TCase& c : {TCase{"negative", &file, -1, IoNegativeSeek},
                           TCase{"closed", &closed, 0, IoFileNotOpen}}) {
        SCOPED_TRACE(c.name);
        try {
            c.file->ReadRecordsAt(c.first, buffer);
            ADD_FAILURE() << "no failure";
        } catch (const ClientFileError& error) {
            EXPECT_EQ(error.Code(), c.code);
        }
    }
}
