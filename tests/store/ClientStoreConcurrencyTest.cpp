// Several processes appending to one data file at the same time.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "ClientStore.h"
#include "DataFileFixture.h"
#include "FileSnapshot.h"

namespace {

using ClientStoreConcurrencyTest = DataFileTest;

// Three writers with 500 records each give 1500 records, or 1107000 bytes. AppendsEach has to stay
// a multiple of BatchSize, or the last batch would run past it; 500 / 10 gives 50 batches for each
// writer.
constexpr int Writers = 3;
constexpr int AppendsEach = 500;
constexpr int BatchSize = 10;

// Starts one child per writer, each with its own TClientFile on path, runs body(file, tag) in
// it, and waits for all of them. Returns the failures the children reported.
std::vector<std::string> RunWriters(const std::string& path,
                                    void (*body)(TClientFile& file, int tag)) {
    std::vector<std::pair<pid_t, int>> children;
    std::vector<std::string> failures;
    for (int tag = 1; tag <= Writers; ++tag) {
        const pid_t pid = ::fork();
        if (pid < 0) {
            failures.push_back("fork failed");
            continue;
        }
        if (pid == 0) {
            int status = 0;
            // The file is opened after the fork, so the writers share no descriptor or file
            // position. The catch keeps an exception from unwinding into the parent's test runner,
            // of which the child has a copy.
            try {
                TClientFile file;
                file.Open(path);
                body(file, tag);
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.emplace_back(pid, tag);
    }
    for (const auto& [pid, tag] : children) {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated so that the child is still
        // collected.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by a signal has no exit status of its own and counts as failed too.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failures.push_back("writer " + std::to_string(tag) + " failed");
        }
    }
    return failures;
}

// Finds which (tag, sequence) each record is; every field must match the record made for it.
std::vector<std::pair<int, int>> IdentifyRecords(TClientFile& file) {
    std::vector<std::pair<int, int>> found;
    file.Seek(0);
    for (const TClientRecord& record : file.ReadNextBatch(std::size_t(file.RecordCount()))) {
        const std::string number = record.Text(TClientField::ClienteNo);
        int tag = -1;
        int sequence = -1;
        // The number field gives the tag and sequence; the record is then built again from them
        // and compared as a whole, so bytes mixed from two writers are found in the other fields
        // as well. The failure is not fatal and the entry is still added, which keeps indexes in
        // found equal to file positions.
        if (std::sscanf(number.c_str(), "%d/%d/", &tag, &sequence) != 2 ||
            record != TaggedRecord(tag, sequence)) {
            ADD_FAILURE() << "record " << found.size() << " is not whole: " << number;
        }
        found.emplace_back(tag, sequence);
    }
    return found;
}

TEST_F(ClientStoreConcurrencyTest, AppendsFromSeveralProcessesNeverOverlap) {
    appendTagged(1);
    truncateBy(100);  // a torn record that the first append writes over
    const TFileSnapshot before = TFileSnapshot::Of(path());
    EXPECT_TRUE(RunWriters(path(), [](TClientFile& file, int tag) {
                    for (int i = 0; i < AppendsEach; ++i) {
                        file.Append(TaggedRecord(tag, i));
                    }
                }).empty());

    EXPECT_TRUE(PrefixUnchanged(before));
    // The file began with 638 bytes and no whole record. The exact length shows that the first
    // append started at byte 0 and not behind the torn bytes.
    EXPECT_EQ(fileLength(), std::int64_t(Writers) * AppendsEach * 738);
    TClientFile file;
    file.Open(path());
    const auto found = IdentifyRecords(file);
    ASSERT_EQ(found.size(), std::size_t(Writers * AppendsEach));
    std::map<int, int> nextSequence;
    for (const auto& [tag, sequence] : found) {
        // Each writer's records are in its own order, each exactly once.
        EXPECT_EQ(sequence, nextSequence[tag]++) << "writer " << tag;
    }
    for (int tag = 1; tag <= Writers; ++tag) {
        // Catches records missing at the end of a writer's sequence, which leave no gap for the
        // loop above to notice.
        EXPECT_EQ(nextSequence[tag], AppendsEach) << "writer " << tag;
    }
}

TEST_F(ClientStoreConcurrencyTest, AppendAllFromSeveralProcessesKeepsEachBatchTogether) {
    const TFileSnapshot before = TFileSnapshot::Of(path());
    EXPECT_TRUE(RunWriters(path(), [](TClientFile& file, int tag) {
                    for (int start = 0; start < AppendsEach; start += BatchSize) {
                        std::vector<TClientRecord> batch;
                        for (int i = start; i < start + BatchSize; ++i) {
                            batch.push_back(TaggedRecord(tag, i));
                        }
                        file.AppendAll(batch);
                    }
                }).empty());

    EXPECT_TRUE(PrefixUnchanged(before));

    EXPECT_EQ(fileLength(), std::int64_t(Writers) * AppendsEach * 738);
    TClientFile file;
    file.Open(path());
    const auto found = IdentifyRecords(file);
    ASSERT_EQ(found.size(), std::size_t(Writers * AppendsEach));
    // The file holds nothing but batches of ten, so a batch starts at a position divisible by ten.
    // A record of another writer inside it would break the run of consecutive sequences.
    for (std::size_t at = 0; at < found.size(); at += BatchSize) {
        SCOPED_TRACE("batch at record " + std::to_string(at));
        const auto [tag, first] = found[at];
        EXPECT_EQ(first % BatchSize, 0);
        for (std::size_t k = 1; k < std::size_t(BatchSize); ++k) {
            EXPECT_EQ(found[at + k], std::make_pair(tag, first + int(k)));
        }
    }
    // A batch written twice would pass the checks above, so the pairs must also be distinct.
    std::set<std::pair<int, int>> unique(found.begin(), found.end());
    EXPECT_EQ(unique.size(), found.size());
}

}  // namespace
