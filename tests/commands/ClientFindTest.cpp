#include "ClientFind.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClientStore.h"
#include "DataFolder.h"
#include "PosixFile.h"
#include "ViewFakes.h"

namespace {

// Record i of the test's files: every seventh an "Ana", every eleventh erased, the others
// "Rui"; each with its own number and a phone.
TClientRecord RecordAt(int i) {
    if (i % 11 == 5) {
        return {};
    }
    return MakeRecord(std::to_string(i + 1), i % 7 == 0 ? "Ana Lopes" : "Rui Sousa",
                      "(   )9" + std::to_string(10000000 + i));
}

class ClientFindTest : public ::testing::Test {
  protected:
    void Make(int count) {
        records.clear();
        for (int i = 0; i < count; ++i) {
            records.push_back(RecordAt(i));
        }
        Write();
    }
    void Write() {
        path = folder.Make("clients.dat", records);
        file.Open(path, TOpenMode::ReadOnly);
    }
    // What a plain loop over the records finds, below end.
    std::vector<TFoundPosition> Expected(const TFindText& text, std::size_t end = SIZE_MAX) const {
        std::vector<TFoundPosition> found;
        for (std::size_t k = 0; k < std::min(end, records.size()); ++k) {
            if (text.Matches(records[k])) {
                found.push_back(static_cast<TFoundPosition>(k));
            }
        }
        return found;
    }
    // Runs a find to its end and takes everything it found.
    TFoundClients Run(const std::string& text, const TFoundClients* earlier = nullptr,
                      unsigned threads = 0, bool* narrowed = nullptr) {
        TClientFind find(file, file.RecordCount(), TFindText(text), earlier, {}, threads);
        find.Wait();
        EXPECT_TRUE(find.Ended());
        EXPECT_EQ(find.Failure(), nullptr);
        auto positions = std::make_shared<std::vector<TFoundPosition>>();
        const TRecordPosition searched = find.TakeFound(*positions);
        if (narrowed != nullptr) {
            *narrowed = find.Narrowed();
        }
        return {TFindText(text), positions, searched};
    }

    TDataFolder folder;
    std::string path;
    TClientFile file;
    std::vector<TClientRecord> records;
};

TEST_F(ClientFindTest, FindsEveryRecordThatHoldsTheTextInFileOrderWithAnyNumberOfThreads) {
    Make(5000);  // several runs of records
    for (const char* text : {"ana", "sousa", "91000004", "", "nobody"}) {
        for (unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(std::string(text) + " on " + std::to_string(threads) + " threads");
            const TFoundClients found = Run(text, nullptr, threads);
            EXPECT_EQ(*found.positions, Expected(TFindText(text)));
            EXPECT_EQ(found.searched, 5000);
        }
    }
}

TEST_F(ClientFindTest, AnEmptyFileAndAFileWithoutWholeRecordsFindNothing) {
    Make(0);
    EXPECT_TRUE(Run("").positions->empty());
    path = folder.Make("torn.dat", {}, std::string(700, 'a'));
    file.Open(path, TOpenMode::ReadOnly);
    const TFoundClients found = Run("a");
    EXPECT_TRUE(found.positions->empty());
    EXPECT_EQ(found.searched, 0);
}

TEST_F(ClientFindTest, ATextThatNarrowsTheEarlierOneReadsOnlyTheEarlierFindsWhereItSearched) {
    Make(3000);
    const TFoundClients earlier = Run("an");
    // A record the earlier find did not find now holds the text: a narrowed find does not read
    // it, a find from scratch does.
    records[3] = MakeRecord("4", "Ana Nova");
    Write();
    bool narrowed = false;
    const TFoundClients later = Run("ana", &earlier, 0, &narrowed);
    EXPECT_TRUE(narrowed);
    EXPECT_EQ(std::count(later.positions->begin(), later.positions->end(), 3u), 0);
    EXPECT_EQ(*Run("ana").positions, Expected(TFindText("ana")));

    // A text that does not narrow the earlier one searches the whole file.
    const TFoundClients other = Run("nova", &earlier, 0, &narrowed);
    EXPECT_FALSE(narrowed);
    EXPECT_EQ(*other.positions, std::vector<TFoundPosition>{3});
}

TEST_F(ClientFindTest, ANarrowedFindSearchesTheWholeFileBeyondWhereTheEarlierOneStopped) {
    Make(3000);
    // The earlier find was stopped after 1000 records.
    const TFindText an("an");
    const TFoundClients earlier{
        an, std::make_shared<std::vector<TFoundPosition>>(Expected(an, 1000)), 1000};
    bool narrowed = false;
    const TFoundClients later = Run("ana", &earlier, 0, &narrowed);
    EXPECT_TRUE(narrowed);
    EXPECT_EQ(*later.positions, Expected(TFindText("ana")));
    EXPECT_EQ(later.searched, 3000);

    // Earlier positions past the end of a shorter file are no records any more.
    records.resize(500);
    Write();
    EXPECT_EQ(*Run("ana", &earlier).positions, Expected(TFindText("ana")));
}

TEST_F(ClientFindTest, ACancelledFindHasHandedOverExactlyWhatItFoundBelowWhereItIsDecided) {
    Make(20000);
    std::atomic<int> calls = 0;
    TClientFind find(
        file, file.RecordCount(), TFindText("ana"), nullptr, [&calls] { ++calls; }, 2);
    std::vector<TFoundPosition> positions;
    // Takes a few times while it runs, then stops it.
    TRecordPosition decided = 0;
    for (int i = 0; i < 3; ++i) {
        decided = find.TakeFound(positions);
    }
    find.Cancel();
    EXPECT_TRUE(find.Ended());
    decided = find.TakeFound(positions);
    EXPECT_LE(decided, 20000);
    EXPECT_EQ(positions, Expected(TFindText("ana"), static_cast<std::size_t>(decided)));
    EXPECT_GE(calls.load(), 1);  // at least the word that it ended
}

// Reads past a byte offset fail as a failing disk would.
class TFailingReads : public TSystemCalls {
  public:
    explicit TFailingReads(off_t from) : from_(from) {}
    ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) override {
        if (offset + off_t(size) > from_) {
            errno = EIO;
            return -1;
        }
        return TSystemCalls::Pread(fd, buffer, size, offset);
    }

  private:
    off_t from_;
};

TEST_F(ClientFindTest, AFailingReadEndsTheFindWithItsErrorAndKeepsWhatWasDecidedBefore) {
    Make(5000);
    TFailingReads failing(off_t(2500) * off_t(ClientRecordSize));
    TSystemCalls* before = InstallSystemCalls(&failing);
    TClientFind find(file, file.RecordCount(), TFindText("ana"), nullptr, {}, 1);
    find.Wait();
    InstallSystemCalls(before);
    ASSERT_NE(find.Failure(), nullptr);
    try {
        std::rethrow_exception(find.Failure());
    } catch (const ClientFileError& error) {
        EXPECT_EQ(error.Code(), EIO);
    }
    std::vector<TFoundPosition> positions;
    const TRecordPosition decided = find.TakeFound(positions);
    EXPECT_LT(decided, 2500);
    EXPECT_EQ(positions, Expected(TFindText("ana"), static_cast<std::size_t>(decided)));

    // A closed file: 103.
    TClientFile closed;
    TClientFind none(closed, 10, TFindText("a"));
    none.Wait();
    try {
        std::rethrow_exception(none.Failure());
    } catch (const ClientFileError& error) {
        EXPECT_EQ(error.Code(), IoFileNotOpen);
    }
}

}  // namespace
