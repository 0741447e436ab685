// The rollback journal: its layout (read also by the independent reader), what a torn or
// foreign journal is, and every step of each change it guards as a state a crash can leave:
// a child process ends at the step, then an open must find the file wholly old or wholly new.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ClientStore.h"
#include "DataFileFixture.h"
#include "IndependentReader.h"
#include "Journal.h"

namespace {

std::string DataPath;  // the data file of the test that runs, for the children of the step tests

class JournalTest : public DataFileTest {
  protected:
    void SetUp() override {
        DataFileTest::SetUp();
        DataPath = path();
    }
};

// The reader's text with its journal line, when it starts with prefix, as "journal <J>".
std::string WithJournalMarked(const std::string& reading, const std::string& prefix) {
    const std::size_t at = reading.find("journal " + prefix);
    if (at == std::string::npos) {
        return reading;
    }
    const std::size_t end = reading.find('\n', at);
    return reading.substr(0, at) + "journal <J>" + reading.substr(end);
}

std::vector<unsigned char> Bytes(const TClientRecord& record) {
    return {record.bytes.begin(), record.bytes.end()};
}

std::string Hex(const std::vector<unsigned char>& bytes) {
    return HexText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TEST(JournalLayoutTest, EveryKindReadsBackAsWritten) {
    const TUndo cases[] = {
        {TJournalKind::Record, 0x0102030405060708, 738 * 5, 738 * 9, Bytes(TaggedRecord(1, 2))},
        {TJournalKind::Add, 42, 738 * 3, 738 * 3 + 3, {0x5A, 0x00, 0xFF}},
        {TJournalKind::Add, 42, 0, 0, {}},
        {TJournalKind::Compact, 7, 0, 0, {}},
    };
    for (const TUndo& undo : cases) {
        SCOPED_TRACE(int(undo.kind));
        const std::vector<unsigned char> bytes = EncodeJournal(undo);
        EXPECT_EQ(bytes.size(), 48 + undo.saved.size());
        EXPECT_EQ(DecodeJournal(bytes), undo);
    }
}

TEST(JournalLayoutTest, ATornOrAlteredJournalIsNoJournal) {
    const TUndo undo{TJournalKind::Record, 99, 738, 738 * 3, Bytes(TaggedRecord(3, 4))};
    const std::vector<unsigned char> whole = EncodeJournal(undo);
    // Every length a crash can leave while the journal is written.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        ASSERT_FALSE(DecodeJournal(std::span(whole).first(length))) << length << " bytes";
    }
    std::vector<unsigned char> longer = whole;
    longer.push_back(0);
    EXPECT_FALSE(DecodeJournal(longer));
    // Every bit of it, flipped (a block of the disk that did not arrive as written).
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<unsigned char> altered = whole;
            altered[at] ^= static_cast<unsigned char>(1 << bit);
            ASSERT_FALSE(DecodeJournal(altered)) << "byte " << at << " bit " << bit;
        }
    }
    // A whole journal whose fields do not fit together (written by something else).
    const TUndo inconsistent[] = {
        {TJournalKind::Record, 1, 738, 1476, std::vector<unsigned char>(737)},
        {TJournalKind::Record, 1, 700, 1476, std::vector<unsigned char>(738)},
        {TJournalKind::Record, 1, -738, 1476, std::vector<unsigned char>(738)},
        {TJournalKind::Add, 1, 738, 740, std::vector<unsigned char>(1)},
        {TJournalKind::Add, 1, 738, 738 + 738, std::vector<unsigned char>(738)},
        {TJournalKind::Compact, 1, 0, 0, std::vector<unsigned char>(1)},
    };
    for (const TUndo& bad : inconsistent) {
        EXPECT_FALSE(DecodeJournal(EncodeJournal(bad))) << int(bad.kind);
    }
}

TEST_F(JournalTest, TheIndependentReaderReadsTheJournalAsItsLayoutSays) {
    const TUndo undo{TJournalKind::Record, 123456789, 738, 738 * 2, Bytes(TaggedRecord(0, 1))};
    const std::vector<unsigned char> bytes = EncodeJournal(undo);
    const std::string journal = inDir("clients.dat-journal");
    FILE* out = std::fopen(journal.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
    EXPECT_EQ(ReadIndependently(path()),
              Reading({}, 0, "1 123456789 738 1476 " + Hex(undo.saved), {"clients.dat-journal"}));
}

// ---------------------------------------------------------------------------------------------
// Every step as a state: the change's process ends right after it.

TChangeStep StopAt = TChangeStep::JournalWritten;

void EndAtTheStep(TChangeStep step) {
    if (step == StopAt) {
        ::_exit(0);  // as a kill would: nothing after this step runs
    }
}

// Opens the data file in a child process and runs change on it, the child ending right after
// step (the open's own recovery included). Empty when it ended there.
std::string RunUntil(TChangeStep step, const std::function<void(TClientFile&)>& change) {
    StopAt = step;
    return RunInChild([&] {
        InstallStepHook(EndAtTheStep);
        TClientFile file;
        file.Open(DataPath);
        change(file);
        return std::string("the change ran past its step");
    });
}

// The records the step tests start from: five, the second and fifth erased, and a torn end.
std::vector<TClientRecord> Start() {
    return {TaggedRecord(0, 0), TClientRecord{}, TaggedRecord(0, 2), TaggedRecord(0, 3),
            TClientRecord{}};
}
constexpr std::size_t StartTorn = 100;

struct TStepCase {
    const char* change;
    TChangeStep step;
    std::function<void(TClientFile&)> run;
    // What the file holds when the change ends at the step, and after an open.
    std::vector<TClientRecord> left;
    std::int64_t leftTorn;
    const char* journalKind;  // "" when no journal is left
    std::vector<std::string> others;
    std::vector<TClientRecord> opened;
    std::int64_t openedTorn;
};

TEST_F(JournalTest, EveryStepOfEveryChangeLeavesAStateAnOpenMakesWhole) {
    const TClientRecord corrected = TaggedRecord(8, 2);
    const std::vector<TClientRecord> old = Start();
    std::vector<TClientRecord> replaced = old;
    replaced[2] = corrected;
    std::vector<TClientRecord> erased = old;
    erased[3] = TClientRecord{};
    // An import writes over the torn end, at the end of the last whole record.
    std::vector<TClientRecord> added = old;
    added.push_back(TaggedRecord(6, 0));
    added.push_back(TaggedRecord(6, 1));
    const std::vector<TClientRecord> compacted = {old[0], old[2], old[3]};

    const auto replace = [&](TClientFile& f) { f.Replace(2, old[2], corrected); };
    const auto erase = [&](TClientFile& f) { f.Erase(3, old[3]); };
    const auto import = [&](TClientFile& f) { f.AppendAll({added[5], added[6]}); };
    const auto compact = [](TClientFile& f) { f.Compact(); };
    using S = TChangeStep;
    const std::string copy = "clients.dat-compact";
    const std::string journal = "clients.dat-journal";
    // clang-format off
    const TStepCase cases[] = {
        {"correction", S::JournalWritten, replace, old, StartTorn, "1", {journal}, old, StartTorn},
        {"correction", S::DataWritten, replace, replaced, StartTorn, "1", {journal}, old, StartTorn},
        {"correction", S::DataFlushed, replace, replaced, StartTorn, "1", {journal}, old, StartTorn},
        {"correction", S::JournalRemoved, replace, replaced, StartTorn, "", {}, replaced, StartTorn},
        {"erasure", S::JournalWritten, erase, old, StartTorn, "1", {journal}, old, StartTorn},
        {"erasure", S::DataWritten, erase, erased, StartTorn, "1", {journal}, old, StartTorn},
        {"erasure", S::DataFlushed, erase, erased, StartTorn, "1", {journal}, old, StartTorn},
        {"erasure", S::JournalRemoved, erase, erased, StartTorn, "", {}, erased, StartTorn},
        {"import", S::JournalWritten, import, old, StartTorn, "2", {journal}, old, StartTorn},
        {"import", S::DataWritten, import, added, 0, "2", {journal}, old, StartTorn},
        {"import", S::DataFlushed, import, added, 0, "2", {journal}, old, StartTorn},
        {"import", S::JournalRemoved, import, added, 0, "", {}, added, 0},
        {"compaction", S::JournalWritten, compact, old, StartTorn, "3", {journal}, old, StartTorn},
        {"compaction", S::DataWritten, compact, old, StartTorn, "3", {copy, journal}, old, StartTorn},
        {"compaction", S::DataFlushed, compact, old, StartTorn, "3", {copy, journal}, old, StartTorn},
        {"compaction", S::FileReplaced, compact, compacted, 0, "3", {journal}, compacted, 0},
        {"compaction", S::JournalRemoved, compact, compacted, 0, "", {}, compacted, 0},
    };
    // clang-format on
    for (const TStepCase& c : cases) {
        SCOPED_TRACE(std::string(c.change) + " ended after step " + std::to_string(int(c.step)));
        makeAlone(old, StartTorn);
        const std::string id = std::to_string(inode());

        EXPECT_EQ(RunUntil(c.step, c.run), "");

        // The journal, when one is left, of its kind and naming the file it belongs to.
        const bool journal = *c.journalKind != 0;
        EXPECT_EQ(WithJournalMarked(ReadIndependently(path()),
                                    std::string(c.journalKind) + " " + id + " "),
                  Reading(c.left, c.leftTorn, journal ? "<J>" : "none", c.others));

        TClientFile opened;
        opened.Open(path(), TOpenMode::ReadOnly);
        EXPECT_EQ(ReadIndependently(path()), Reading(c.opened, c.openedTorn));
    }
}

TEST_F(JournalTest, ARecoveryEndedHalfWayIsDoneAgainByTheNextOpen) {
    const std::vector<TClientRecord> old = Start();
    for (const TChangeStep step : {TChangeStep::Undone, TChangeStep::JournalRemoved}) {
        SCOPED_TRACE(int(step));
        makeAlone(old);
        // A correction ended after its record was written; a recovery that ends too.
        EXPECT_EQ(RunUntil(TChangeStep::DataFlushed,
                           [&](TClientFile& file) { file.Replace(0, old[0], TaggedRecord(9, 9)); }),
                  "");
        EXPECT_EQ(RunUntil(step, [](TClientFile&) {}), "");
        const bool journalLeft = step == TChangeStep::Undone;
        EXPECT_EQ(std::filesystem::exists(path() + "-journal"), journalLeft);
        TClientFile file;
        file.Open(path());
        EXPECT_EQ(ReadIndependently(path()), Reading(old));
    }
}

}  // namespace
