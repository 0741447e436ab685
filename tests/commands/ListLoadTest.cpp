/*
 * Checks the packed store of client names and the loads that fill it from a data file. The store's
 * tests build names from their index, so what Name, FindFrom and IsErased should give after
 * adding, appending or changing can be worked out again at any position. The load tests write a
 * file of such names, run TNameLoad directly, and then hand it to TBackgroundNameLoad, where Start
 * begins a load and Take collects its names and any failure.
 */
#include "ListLoad.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClientStore.h"
#include "DataFolder.h"
#include "ViewFakes.h"

namespace {

// The leading number makes each name unique, and the filler varies the length: 5 gives "5" and 185
// times 'f'. Up to index 19999 no name is longer than 194 bytes, so none of them is cut at 255.
std::string NameOf(int i) {
    // Lengths from 0 to 200, so blocks fill unevenly and names cross the marks at every offset.
    return std::to_string(i) + std::string(std::size_t(i * 37 % 190), char('a' + i % 26));
}

TEST(PackedNames, EveryNameComesBackInOrderAcrossBlocksAndMarks) {
    TPackedNames names;
    constexpr int Count = 20000;  // about 2 MB: three blocks
    for (int i = 0; i < Count; ++i) {
        names.Add(NameOf(i));
    }
    names.Add("");
    names.Add(std::string(300, 'x'));  // more than a length byte holds: cut to 255
    ASSERT_EQ(names.Count(), Count + 2);
    // The growing and shrinking step (0, 1, 3, 7, 15, 18, ...) samples names at varied offsets
    // without reading all of them.
    for (int i = 0; i < Count; i += 1 + i % 13) {
        ASSERT_EQ(names.Name(i), NameOf(i)) << i;
    }
    EXPECT_EQ(names.Name(Count), "");
    EXPECT_EQ(names.Name(Count + 1), std::string(255, 'x'));
    // An index outside the store gives an empty text, so Name alone cannot tell it from a stored
    // empty name.
    EXPECT_EQ(names.Name(-1), "");
    EXPECT_EQ(names.Name(Count + 2), "");

    // The scan sees every name from where it starts, in order.
    for (const int from : {0, 1, 255, 256, 257, 5000, Count - 1}) {
        int expected = from;
        const int found = names.FindFrom(from, [&](const unsigned char* bytes, std::size_t n) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), n), NameOf(expected));
            return ++expected == from + 300 || expected == Count;
        });
        EXPECT_EQ(found, std::min(from + 299, Count - 1)) << from;
    }
    // Both ways of finding nothing give -1: no name accepted, and a start just past the last name,
    // where even a callback that accepts everything has nothing to accept.
    EXPECT_EQ(names.FindFrom(0, [](const unsigned char*, std::size_t) { return false; }), -1);
    EXPECT_EQ(names.FindFrom(Count + 2, [](const unsigned char*, std::size_t) { return true; }),
              -1);

    names.Clear();
    EXPECT_EQ(names.Count(), 0);
    EXPECT_EQ(names.Name(0), "");
}

TEST(PackedNames, AppendKeepsEveryNameInOrderWhetherItMovesBlocksOrCopies) {
    // Multiples of 256 let whole blocks be moved over; after 300 names the new ones have to be
    // copied. 0 appends to an empty store.
    for (const int first : {0, 256, 3 * 256, 300}) {  // 300: not a whole number of marks
        SCOPED_TRACE(first);
        TPackedNames names;
        for (int i = 0; i < first; ++i) {
            names.Add(NameOf(i));
        }
        TPackedNames more;
        // Numbering goes on from first, so the joined store must equal NameOf(0) to NameOf(11999)
        // in each case.
        for (int i = first; i < 12000; ++i) {  // more than one block
            more.Add(NameOf(i));
        }
        names.Append(std::move(more));
        EXPECT_EQ(more.Count(), 0);
        ASSERT_EQ(names.Count(), 12000);
        for (int i = 0; i < 12000; i += 1 + i % 7) {
            ASSERT_EQ(names.Name(i), NameOf(i)) << i;
        }
        int expected = 0;
        // Never accepts a name, so the scan runs to the end; the final count shows that none was
        // skipped or met twice.
        names.FindFrom(0, [&](const unsigned char* bytes, std::size_t n) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), n), NameOf(expected));
            ++expected;
            return false;
        });
        EXPECT_EQ(expected, 12000);
    }
}

TEST(PackedNames, AppendKeepsTheErasedMarksAndTheChangedNamesInTheirPlaces) {
    for (const int first : {256, 300}) {  // blocks moved, names copied
        SCOPED_TRACE(first);
        TPackedNames names;
        for (int i = 0; i < first; ++i) {
            // The second argument marks the name as erased, apart from its text: name 3 is marked
            // and still has one.
            names.Add(NameOf(i), i == 3);
        }
        TPackedNames more;
        for (int i = 0; i < 1000; ++i) {
            more.Add(i == 5 ? "" : NameOf(first + i), i == 5);
        }
        // Changed before the append, so both the change and the erased mark must be carried to new
        // indexes: 9 becomes 265 or 309.
        more.Change(9, "corrected", false);
        names.Append(std::move(more));
        ASSERT_EQ(names.Count(), first + 1000);
        EXPECT_TRUE(names.IsErased(3));
        EXPECT_TRUE(names.IsErased(first + 5));
        EXPECT_FALSE(names.IsErased(5));
        EXPECT_FALSE(names.IsErased(first + 9));
        EXPECT_EQ(names.Name(first + 9), "corrected");
        EXPECT_EQ(names.Name(first + 10), NameOf(first + 10));
        EXPECT_EQ(names.FindFrom(0,
                                 [](const unsigned char* bytes, std::size_t n) {
                                     return std::string(reinterpret_cast<const char*>(bytes), n) ==
                                            "corrected";
                                 }),
                  first + 9);
    }
}

TEST(PackedNames, AChangedNameIsFoundAndShownInItsPlaceAndAnErasedOneIsMarked) {
    TPackedNames names;
    constexpr int Count = 3000;
    for (int i = 0; i < Count; ++i) {
        names.Add(NameOf(i), i == 7);
    }
    EXPECT_TRUE(names.IsErased(7));
    EXPECT_FALSE(names.IsErased(8));
    // Covers a live name changed twice, where the last text wins, one that becomes erased, and an
    // erased one brought back. The change at Count lies outside the store and must not add a name.
    names.Change(2000, "corrected", false);
    names.Change(10, "", true);
    names.Change(7, "back again", false);
    names.Change(2000, "corrected twice", false);
    names.Change(Count, "past the end", false);
    EXPECT_EQ(names.Count(), Count);
    EXPECT_EQ(names.Name(2000), "corrected twice");
    EXPECT_EQ(names.Name(10), "");
    EXPECT_EQ(names.Name(7), "back again");
    EXPECT_EQ(names.Name(1999), NameOf(1999));
    EXPECT_TRUE(names.IsErased(10));
    EXPECT_FALSE(names.IsErased(7));
    // The scan meets every name in order, the changed ones where they stand.
    for (const int from : {0, 7, 8, 1500, 2000, 2001}) {
        int expected = from;
        names.FindFrom(from, [&](const unsigned char* bytes, std::size_t n) {
            const std::string name(reinterpret_cast<const char*>(bytes), n);
            EXPECT_EQ(name, names.Name(expected)) << expected;
            return ++expected == Count;
        });
        EXPECT_EQ(expected, Count) << from;
    }
    // Makes a callback that accepts one exact name. It keeps its own copy of the text, so it does
    // not depend on the argument's lifetime.
    const auto named = [](const std::string& wanted) {
        return [wanted](const unsigned char* bytes, std::size_t n) {
            return std::string(reinterpret_cast<const char*>(bytes), n) == wanted;
        };
    };
    EXPECT_EQ(names.FindFrom(0, named("corrected twice")), 2000);
    EXPECT_EQ(names.FindFrom(0, named(NameOf(2000))), -1) << "the old name is still found";
}

class NameLoadTest : public ::testing::Test {
  protected:
    // Client numbers are the index plus one. The four bytes of "torn" leave a partial record at
    // the end, which no load may take for a client.
    void Make(int records) {
        std::vector<TClientRecord> all;
        for (int i = 0; i < records; ++i) {
            all.push_back(MakeRecord(std::to_string(i + 1), NameOf(i)));
        }
        path = folder.Make("clients.dat", all, "torn");
        file.Open(path);
    }
    static std::vector<std::string> All(const TPackedNames& names) {
        std::vector<std::string> all;
        for (int i = 0; i < names.Count(); ++i) {
            all.emplace_back(names.Name(i));
        }
        return all;
    }
    static std::vector<std::string> Expected(int count) {
        std::vector<std::string> all;
        for (int i = 0; i < count; ++i) {
            all.push_back(NameOf(i));
        }
        return all;
    }

    TDataFolder folder;
    std::string path;
    TClientFile file;
};

TEST_F(NameLoadTest, ReadsTheNamesOfTheCountedRecordsInRunsOfRecords) {
    Make(1000);  // several runs, the last one short
    // Moves the file to record 7, numbered 8. The ReadNext below must still return it, so a load
    // may not disturb the position of whoever shares the file.
    file.Seek(7);
    TNameLoad load(file, 1000);
    load.Run();
    EXPECT_EQ(All(load.Names()), Expected(1000));
    EXPECT_EQ(file.ReadNext(), MakeRecord("8", NameOf(7)));  // the position is the caller's

    TNameLoad part(file, 300);  // the records of the showing, not those added since
    part.Run();
    EXPECT_EQ(All(part.Names()), Expected(300));
}

TEST_F(NameLoadTest, TheNamesOfErasedRecordsAreMarked) {
    Make(600);
    // Erases one record inside the run and the very last one, so that a mark off by one or lost at
    // the end is noticed.
    ASSERT_TRUE(file.Erase(3, file.Read(3)).written);
    ASSERT_TRUE(file.Erase(599, file.Read(599)).written);
    // A client with an empty name is no erased client.
    ASSERT_TRUE(file.Replace(0, file.Read(0), MakeRecord("1", "")).written);
    TNameLoad load(file, 600);
    load.Run();
    for (int i = 0; i < 600; ++i) {
        // Record 0 now has an empty name and must stay unmarked: the mark cannot be drawn from the
        // name alone.
        EXPECT_EQ(load.Names().IsErased(i), i == 3 || i == 599) << i;
    }
    EXPECT_EQ(load.Names().Name(3), "");
}

TEST_F(NameLoadTest, AFileCutShortEndsTheNamesWhereItsRecordsEnd) {
    Make(1000);
    // Cuts the file while it is open, to 600 records and 5 bytes. The load was asked for 1000 and
    // ends at 600 without an error.
    std::filesystem::resize_file(path, 600 * ClientRecordSize + 5);
    TNameLoad load(file, 1000);
    load.Run();
    EXPECT_EQ(All(load.Names()), Expected(600));
}

TEST_F(NameLoadTest, InTheBackgroundTheNamesAreTakenWhenTheLoadHasFinished) {
    Make(3000);
    TBackgroundNameLoad background;
    EXPECT_FALSE(background.Pending());
    // With no load started there is nothing to wait for, so even a zero wait reports success.
    EXPECT_TRUE(background.WaitFor(std::chrono::milliseconds(0)));
    // Atomic because the callback may run on the load's thread while the test reads the count.
    std::atomic<int> finished = 0;
    background.Start(std::make_unique<TNameLoad>(file, 3000), [&] { ++finished; });
    EXPECT_TRUE(background.Pending());
    // Called without waiting first: Take itself holds until the load is done, so all 3000 names
    // and the callback's count can be checked right after it.
    TBackgroundNameLoad::TResult result = background.Take();
    EXPECT_FALSE(background.Pending());
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(All(result.names), Expected(3000));
    EXPECT_EQ(background.Take().names.Count(), 0);  // nothing pending: nothing

    // A load started over one still running replaces it; a cancelled load gives nothing.
    background.Start(std::make_unique<TNameLoad>(file, 3000), nullptr);
    // The result must be the 10 names of this load alone, with nothing left over from the 3000
    // asked for before it.
    background.Start(std::make_unique<TNameLoad>(file, 10), nullptr);
    EXPECT_EQ(All(background.Take().names), Expected(10));
    background.Start(std::make_unique<TNameLoad>(file, 3000), nullptr);
    background.Cancel();
    EXPECT_FALSE(background.Pending());
}

TEST_F(NameLoadTest, AFailingReadIsTakenWithTheNamesReadBeforeIt) {
    // Never opened, so the first read fails and no names precede the failure.
    TClientFile closed;
    TBackgroundNameLoad background;
    background.Start(std::make_unique<TNameLoad>(closed, 5), nullptr);
    // The limit makes a load that hangs fail the test instead of blocking it in Take.
    ASSERT_TRUE(background.WaitFor(std::chrono::seconds(10)));
    TBackgroundNameLoad::TResult result = background.Take();
    EXPECT_EQ(result.names.Count(), 0);
    ASSERT_TRUE(result.failure);
    try {
        // The exception was caught where the load ran and kept in the result; throwing it again
        // here gives the test its type and code.
        std::rethrow_exception(result.failure);
    } catch (const ClientFileError& error) {
        EXPECT_EQ(error.Code(), IoFileNotOpen);
    }
}

}  // namespace
