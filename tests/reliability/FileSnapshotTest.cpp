// The snapshot check itself: it must see every change to a whole record, and let an append
// write over trailing bytes.

#include "FileSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ReliabilitySupport.h"

namespace {

using FileSnapshotTest = DataFileTest;

// Each case starts from a new file of two whole records plus its trailing bytes, takes a snapshot,
// makes one change and compares both checks with what the case expects.
TEST_F(FileSnapshotTest, SeesEveryChangeToAWholeRecordAndNothingElse) {
    const struct {
        const char* name;
        std::size_t trailing;
        // Offsets count from the file's start: 2 * 738 + 3 is the fourth trailing byte, while 738
        // + 2 is byte 2 of record 1, counting from zero. Cutting one byte leaves 1475 of the 1476
        // that must stay.
        std::function<void()> change;
        const char* prefixFailure;  // nullptr when PrefixUnchanged holds, else part of its message
        bool fileUnchanged;
    } cases[] = {
        {"nothing", 24, [] {}, nullptr, true},
        {"a record appended", 0, [this] { append(TaggedRecord(1, 1)); }, nullptr, false},
        {"trailing bytes written over", 24, [this] { setByte(2 * 738 + 3, 0x00); }, nullptr, false},
        {"a byte of the second record", 0, [this] { setByte(738 + 2, 0xEE); },
         "(record 1, byte 2) changed from", false},
        {"the file cut short", 0, [this] { truncateBy(1); },
         "shorter than the 1476 bytes it must keep", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeFile(0);
        appendTagged(2);
        std::vector<unsigned char> bytes = readAll();
        bytes.resize(bytes.size() + c.trailing, 0x11);
        writeAll(bytes);
        const TFileSnapshot before = TFileSnapshot::Of(path());
        c.change();
        const ::testing::AssertionResult prefix = PrefixUnchanged(before);
        EXPECT_EQ(bool(prefix), c.prefixFailure == nullptr) << prefix.message();
        if (c.prefixFailure != nullptr) {
            EXPECT_NE(std::string(prefix.message()).find(c.prefixFailure), std::string::npos)
                << prefix.message();
        }
        // The stricter check: an append or a changed trailing byte fails it although the prefix
        // check passes.
        EXPECT_EQ(bool(FileUnchanged(before)), c.fileUnchanged);
    }
}

TEST_F(FileSnapshotTest, SnapshotFromAnOffsetCoversOnlyTheBytesFromThere) {
    appendTagged(3);
    const TFileSnapshot before = TFileSnapshot::Of(path(), 738);
    // Length counts from the file's start, 2214 bytes, while Bytes holds only the 1476 from offset
    // 738 on.
    EXPECT_EQ(before.Length(), 3 * 738);
    EXPECT_EQ(before.Bytes().size(), 2 * 738u);
    setByte(5, 0xEE);  // before the snapshot's start
    EXPECT_TRUE(PrefixUnchanged(before));
    // Offset 743 lies inside the covered part, so the same kind of change now has to be noticed.
    setByte(738 + 5, 0xEE);
    EXPECT_FALSE(PrefixUnchanged(before));
}

}  // namespace
