// Desks changing one data file at once, in separate processes: several correcting and erasing
// the same record (exactly one wins, the others are told what it holds now), and desks adding
// clients while another compacts the file (no client is lost, none stays behind in the old
// file).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ReliabilitySupport.h"

namespace {

using ConcurrentChangesTest = DataFileTest;

TEST_F(ConcurrentChangesTest, OfDesksChangingOneRecordAtOnceExactlyOneWins) {
    constexpr int Rounds = 12;
    constexpr int Desks = 4;  // desks 1 and 3 correct, 2 and 4 erase
    int erasuresWon = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        makeFile(0);
        appendTagged(3);
        const TClientRecord read = TaggedRecord(0, 1);  // what every desk read before
        TStartGate gate;
        std::vector<TChild> desks(Desks);
        for (int d = 1; d <= Desks; ++d) {
            desks[std::size_t(d - 1)].Start([&, d]() -> std::string {
                TClientFile file;
                file.Open(path());
                gate.Wait();
                const TClientFile::TChange change =
                    d % 2 == 1 ? file.Replace(1, read, TaggedRecord(d, round))
                               : file.Erase(1, read);
                if (change.written) {
                    return "won";
                }
                const auto id = Identify(change.now);
                return "lost to " + (IsErased(change.now) ? std::string("an erasure")
                                     : id                 ? std::to_string(id->first)
                                                          : std::string("a torn record"));
            });
        }
        gate.Open();
        std::vector<std::string> reports;
        for (TChild& desk : desks) {
            reports.push_back(desk.Finish());
        }
        const auto winner = std::find(reports.begin(), reports.end(), "won");
        ASSERT_EQ(std::count(reports.begin(), reports.end(), "won"), 1);
        const int won = int(winner - reports.begin()) + 1;
        const TClientRecord now = recordOnDisk(1);
        const std::string lostTo =
            won % 2 == 1 ? "lost to " + std::to_string(won) : "lost to an erasure";
        EXPECT_EQ(now, won % 2 == 1 ? TaggedRecord(won, round) : TClientRecord{});
        for (const std::string& report : reports) {
            if (report != "won") {
                EXPECT_EQ(report, lostTo) << "a loser was not told what the record holds now";
            }
        }
        EXPECT_EQ(recordOnDisk(0), TaggedRecord(0, 0));
        EXPECT_EQ(recordOnDisk(2), TaggedRecord(0, 2));
        EXPECT_EQ(fileLength(), 3 * 738);
        erasuresWon += won % 2 == 0;
    }
    ReportFigure("rounds", std::to_string(Rounds));
    ReportFigure("rounds_an_erasure_won", std::to_string(erasuresWon));
}

TEST_F(ConcurrentChangesTest, DesksAddingWhileAnotherCompactsLoseNoClient) {
    constexpr int Existing = 20000;  // every tenth erased: a compaction has work to do
    constexpr int Writers = 4;
    constexpr int AddsEach = 150;
    constexpr int Compactions = 3;
    {
        std::vector<unsigned char> bytes;
        for (int k = 0; k < Existing; ++k) {
            const TClientRecord record = k % 10 == 9 ? TClientRecord{} : TaggedRecord(0, k);
            bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
        }
        writeAll(bytes);
    }
    // The file as it is now, kept open: it must end with nothing a desk added only to it.
    const int original = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(original, 0);

    TStartGate gate;
    std::vector<TChild> writers(Writers);
    for (int w = 1; w <= Writers; ++w) {
        writers[std::size_t(w - 1)].Start([&, w]() -> std::string {
            TClientFile file;
            file.Open(path());
            gate.Wait();
            for (int i = 0; i < AddsEach; ++i) {
                file.Append(TaggedRecord(w, i));
            }
            return "ok";
        });
    }
    TChild compactor;
    compactor.Start([&]() -> std::string {
        TClientFile file;
        file.Open(path());
        gate.Wait();
        TRecordPosition removed = 0;
        for (int c = 0; c < Compactions; ++c) {
            // Each once the desks have added a few more clients (or have finished).
            const TRecordPosition count = file.RecordCount();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (file.RecordCount() < count + 20 && std::chrono::steady_clock::now() < deadline) {
                file.Refresh();
            }
            removed += file.Compact().removed;
        }
        return "removed " + std::to_string(removed);
    });
    gate.Open();
    for (TChild& writer : writers) {
        EXPECT_EQ(writer.Finish(), "ok");
    }
    EXPECT_EQ(compactor.Finish(), "removed " + std::to_string(Existing / 10));

    // Every client once in the file at the path, in each desk's order, and the kept ones first.
    TClientFile file;
    file.Open(path());
    file.Seek(0);
    const std::vector<TClientRecord> records = file.ReadNextBatch(std::size_t(Existing) * 2);
    std::map<int, std::vector<int>> seen;
    std::set<std::pair<int, int>> present;
    for (const TClientRecord& record : records) {
        const auto id = Identify(record);
        ASSERT_TRUE(id) << "a record that was never written";
        seen[id->first].push_back(id->second);
        EXPECT_TRUE(present.insert(*id).second) << "a client twice";
    }
    EXPECT_EQ(seen[0].size(), std::size_t(Existing - Existing / 10));
    for (int w = 1; w <= Writers; ++w) {
        ASSERT_EQ(seen[w].size(), std::size_t(AddsEach)) << "writer " << w;
        EXPECT_TRUE(std::is_sorted(seen[w].begin(), seen[w].end()));
    }
    // What the old file got after its copy was made is in the new one too.
    struct stat info {};
    ASSERT_EQ(::fstat(original, &info), 0);
    std::vector<TClientRecord> old(std::size_t(info.st_size) / ClientRecordSize);
    ASSERT_EQ(::pread(original, old.data(), old.size() * ClientRecordSize, 0),
              ssize_t(old.size() * ClientRecordSize));
    ::close(original);
    int inOld = 0;
    for (const TClientRecord& record : old) {
        const auto id = Identify(record);
        if (id && id->first != 0) {
            ++inOld;
            EXPECT_TRUE(present.count(*id)) << "a client was added only to the old file";
        }
    }
    ReportFigure("clients_added", std::to_string(Writers * AddsEach));
    ReportFigure("clients_added_to_the_first_file_before_its_compaction", std::to_string(inOld));
}

}  // namespace
