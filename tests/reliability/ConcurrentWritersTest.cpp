// Eight processes appending to one data file at once, one Append per record, while other
// processes load the client list from it again and again.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/vfs.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ReliabilitySupport.h"

namespace {

using ConcurrentWritersTest = DataFileTest;

// Writers use tags 1 to 8 and the records already in the file use tag 0, so a finished run holds 2
// + 8 * 1000 = 8002 records.
constexpr int Writers = 8;
constexpr int AppendsEach = 1000;
constexpr int Readers = 2;
constexpr int ExistingRecords = 2;  // tag 0, in the file before the writers start
// Less than one 738-byte record, so these bytes can't count as a record of their own.
constexpr std::size_t TornBytes = 300;

// What is wrong with one listing, or "" when nothing is: every row is a whole record that was
// written, each writer's records appear as 0, 1, 2 ... in its own order, and the listing begins
// with exactly the rows the previous listing showed (no record moved or changed).
std::string CheckListing(const std::vector<TClientRecord>& rows,
                         const std::vector<TClientRecord>& previous) {
    if (rows.size() < previous.size()) {
        return "the list went from " + std::to_string(previous.size()) + " to " +
               std::to_string(rows.size()) + " rows";
    }
    // The next record number expected from each tag; slot 0 belongs to the records that were there
    // before the writers.
    std::array<int, Writers + 1> next{};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto id = Identify(rows[r]);
        // The tag is checked before it is used as an index, since next has slots only for 0 to
        // Writers.
        if (!id || id->first > Writers) {
            return "row " + std::to_string(r + 1) + " is not a whole record that was written";
        }
        // Compares, then advances, so both a gap and a repeat fail: after records 0 and 1, a
        // second 1 is compared with 2. Records missing from a writer's end go unnoticed here, and
        // the caller has to count them.
        if (id->second != next[std::size_t(id->first)]++) {
            return "row " + std::to_string(r + 1) + " is record " + std::to_string(id->second) +
                   " of writer " + std::to_string(id->first) + " out of its order";
        }
        if (r < previous.size() && rows[r] != previous[r]) {
            return "row " + std::to_string(r + 1) + " changed between two loads";
        }
    }
    return "";
}

// A failed statfs counts as not tmpfs. The answer only labels the reported figures and decides no
// check.
bool OnTmpfs(const std::string& path) {
    struct statfs info {};
    constexpr long TmpfsMagic = 0x01021994;
    return ::statfs(path.c_str(), &info) == 0 && long(info.f_type) == TmpfsMagic;
}

// Children open the file and wait at the gate, so the appends and loads start together. The parent
// then collects the writers, signals the readers to stop, collects them, and checks the final file
// itself.
TEST_F(ConcurrentWritersTest, EveryRecordArrivesWholeOnceAndInItsWritersOrder) {
    appendTagged(ExistingRecords);
    std::vector<unsigned char> bytes = readAll();
    bytes.resize(bytes.size() + TornBytes, 0x77);  // a torn record the first append writes over
    writeAll(bytes);
    const TFileSnapshot before = TFileSnapshot::Of(path());

    TStartGate gate;
    // No byte is ever sent through this pipe. Closing its last write end makes poll report a
    // hang-up on the read end, so a write end left open in any process would keep the readers
    // looping.
    TPipe stop;
    std::vector<TChild> writers(Writers);
    std::vector<TChild> readers(Readers);
    for (int w = 0; w < Writers; ++w) {
        const int tag = w + 1;
        writers[std::size_t(w)].Start(
            [&, tag]() -> std::string {
                TClientFile file;
                file.Open(path());
                gate.Wait();
                // Below every valid position, so the first append passes the check even at
                // position 0.
                TRecordPosition last = -1;
                for (int i = 0; i < AppendsEach; ++i) {
                    const TRecordPosition at = file.Append(TaggedRecord(tag, i));
                    // Other writers' records may fall in between, so positions need only rise, not
                    // follow one another.
                    if (at <= last) {
                        return "append " + std::to_string(i) + " returned position " +
                               std::to_string(at) + " after " + std::to_string(last);
                    }
                    last = at;
                }
                return "ok";
            },
            {stop.ReadEnd(), stop.WriteEnd()});
    }
    for (auto& reader : readers) {
        reader.Start(
            [&]() -> std::string {
                TClientFile file;
                file.Open(path());
                gate.Wait();
                std::vector<TClientRecord> previous;
                int loads = 0;
                bool stopping = false;
                for (;;) {
                    // Once the writers are done, one more load sees the final file.
                    pollfd asked{stop.ReadEnd(), POLLIN, 0};
                    // Taken before the poll, so the pass that first notices the stop is not the
                    // last: if pass 5 sees it, pass 6 loads once more and returns.
                    const bool lastLoad = stopping;
                    // A timeout of 0 makes poll return at once, so loading goes on while the
                    // writers work.
                    stopping = stopping || ::poll(&asked, 1, 0) > 0;
                    TListed listed = LoadList(file);
                    ++loads;
                    if (!listed.problem.empty()) {
                        return "load " + std::to_string(loads) + ": " + listed.problem;
                    }
                    if (const std::string wrong = CheckListing(listed.rows, previous);
                        !wrong.empty()) {
                        return "load " + std::to_string(loads) + ": " + wrong;
                    }
                    // Replaced only after the check, so each load is compared with the one just
                    // before it.
                    previous = std::move(listed.rows);
                    if (lastLoad) {
                        // The parent parses this with sscanf, so the two formats must stay in
                        // step.
                        return "ok " + std::to_string(loads) + " " +
                               std::to_string(previous.size());
                    }
                }
            },
            {stop.WriteEnd()});
    }
    stop.CloseRead();

    const auto start = std::chrono::steady_clock::now();
    gate.Open();
    for (int w = 0; w < Writers; ++w) {
        EXPECT_EQ(writers[std::size_t(w)].Finish(), "ok") << "writer " << w + 1;
    }
    const double writing = SecondsSince(start);
    // Comes after every writer has finished, so the readers' last load sees all records, and
    // before the readers are awaited, since they end successfully only after this signal.
    stop.CloseWrite();
    constexpr int Total = ExistingRecords + Writers * AppendsEach;
    int loads = 0;
    for (auto& reader : readers) {
        const std::string report = reader.Finish();
        int readerLoads = 0;
        int lastRows = 0;
        ASSERT_EQ(std::sscanf(report.c_str(), "ok %d %d", &readerLoads, &lastRows), 2) << report;
        EXPECT_EQ(lastRows, Total) << "the last load after the writers ended";
        loads += readerLoads;
    }

    // 8002 * 738 = 5905476 bytes exactly, which also shows that nothing of the torn 300 bytes is
    // left at the end.
    EXPECT_EQ(fileLength(), std::int64_t(Total) * 738);
    EXPECT_TRUE(PrefixUnchanged(before));
    TClientFile file;
    file.Open(path());
    file.Seek(0);
    // Asks for one record more than expected, so a surplus record would show in the size instead
    // of being cut off.
    const std::vector<TClientRecord> records = file.ReadNextBatch(std::size_t(Total) + 1);
    ASSERT_EQ(records.size(), std::size_t(Total));
    EXPECT_EQ(CheckListing(records, {}), "");
    // Counting per tag catches what the order check can't: one writer short at its end while
    // another has too many.
    std::array<int, Writers + 1> perWriter{};
    for (const TClientRecord& record : records) {
        if (const auto id = Identify(record)) {
            ++perWriter[std::size_t(id->first)];
        }
    }
    EXPECT_EQ(perWriter[0], ExistingRecords);
    for (int tag = 1; tag <= Writers; ++tag) {
        EXPECT_EQ(perWriter[std::size_t(tag)], AppendsEach) << "writer " << tag;
    }
    const TListed listed = LoadList(file);
    EXPECT_EQ(listed.problem, "");
    EXPECT_TRUE(listed.rows == records) << "the list shows what the file holds";

    ReportFigure("data_file_on", OnTmpfs(path()) ? "tmpfs" : "a disk file system (fdatasync real)");
    ReportFigure("writing_seconds", std::to_string(writing));
    ReportFigure("appends_per_second", std::to_string(int(Writers * AppendsEach / writing)));
    ReportFigure("list_loads_meanwhile", std::to_string(loads));
}

}  // namespace
