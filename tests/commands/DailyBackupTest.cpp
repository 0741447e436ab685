// The program's daily backup: one a day per data file at its first opening, in the background,
// the newest seven kept, a failure told once, the data file's lock waited for off the caller's
// thread.

#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ClientBackup.h"
#include "DailyBackup.h"
#include "DataFileFixture.h"

namespace {

class DailyBackupTest : public DataFileTest {
  protected:
    void SetUp() override {
        DataFileTest::SetUp();
        appendTagged(3);
        folder_ = inDir("dados/copias");  // made by the first backup
    }

    // The day the clock says, at nine plus the backups asked for so far, so no two share a name.
    TDailyBackup::TClock Clock() {
        return [this] {
            std::tm when{};
            when.tm_year = 126;
            when.tm_mon = 11;
            when.tm_mday = day_;
            when.tm_hour = 9;
            when.tm_min = calls_++;
            return when;
        };
    }

    std::vector<std::string> Backups() const { return BackupsOf(folder_, "clients.dat"); }

    std::string folder_;
    int day_ = 1;
    int calls_ = 0;
};

TEST_F(DailyBackupTest, OneBackupADayOfEachFileTheNewestSevenKept) {
    TDailyBackup backups(folder_, Clock());
    backups.Opened(path());
    backups.Opened(path());  // the same day again: nothing more
    backups.WaitUntilIdle();
    ASSERT_EQ(Backups().size(), 1u);
    EXPECT_EQ(VerifyBackup(Backups().front()).state, TBackupState::Intact);
    EXPECT_EQ(Backups().front(), folder_ + "/clients-2026-12-01-090000.dat");

    // Another file the same day has a backup of its own.
    const std::string other = inDir("outro.dat");
    std::filesystem::copy_file(path(), other);
    backups.Opened(other);
    backups.WaitUntilIdle();
    EXPECT_EQ(BackupsOf(folder_, "outro.dat").size(), 1u);

    for (day_ = 2; day_ <= 10; ++day_) {
        backups.Opened(path());
        backups.WaitUntilIdle();
    }
    const std::vector<std::string> kept = Backups();
    ASSERT_EQ(kept.size(), TDailyBackup::Keep);
    EXPECT_EQ(std::filesystem::path(kept.front()).filename().string().substr(0, 18),
              "clients-2026-12-04");
    EXPECT_EQ(std::filesystem::path(kept.back()).filename().string().substr(0, 18),
              "clients-2026-12-10");
    // Each kept backup has its SHA-256 beside it; the other file's backup is left alone.
    for (const std::string& backup : kept) {
        EXPECT_TRUE(std::filesystem::exists(backup + ".sha256")) << backup;
    }
    EXPECT_EQ(BackupsOf(folder_, "outro.dat").size(), 1u);

    // A backup opened to look at it (through "Abrir BD") gets none of its own.
    const std::size_t files = std::distance(std::filesystem::directory_iterator(folder_),
                                            std::filesystem::directory_iterator());
    backups.Opened(kept.back());
    backups.WaitUntilIdle();
    EXPECT_EQ(std::size_t(std::distance(std::filesystem::directory_iterator(folder_),
                                        std::filesystem::directory_iterator())),
              files);
}

TEST_F(DailyBackupTest, OpenedReturnsWhileTheBackupWaitsForAnAddsLock) {
    // Another program is adding: it holds the data file's lock.
    const int adder = ::open(path().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(adder, 0);
    ASSERT_EQ(::flock(adder, LOCK_EX), 0);
    {
        TDailyBackup backups(folder_, Clock());
        backups.Opened(path());  // returns although the copy cannot start yet
        EXPECT_TRUE(Backups().empty());
        ASSERT_EQ(::flock(adder, LOCK_UN), 0);
        backups.WaitUntilIdle();
        EXPECT_EQ(Backups().size(), 1u);
    }
    ::close(adder);
}

TEST_F(DailyBackupTest, ABackupThatCannotBeMadeIsToldOnceAndLeavesTheDataFileAlone) {
    // The backup folder's place is taken by a file: no folder can be made there.
    std::filesystem::create_directories(inDir("dados"));
    std::ofstream(folder_) << "not a folder";
    const std::vector<unsigned char> before = readAll();

    std::mutex mutex;
    std::vector<std::string> told;
    TDailyBackup backups(folder_, Clock());
    backups.onFailure = [&](const std::string& data, const std::string& reason) {
        const std::lock_guard lock(mutex);
        told.push_back(data + ": " + reason);
    };
    backups.Opened(path());
    backups.Opened(inDir("outro.dat"));  // fails too (no such file), and is not told
    day_ = 2;
    backups.Opened(path());
    backups.WaitUntilIdle();

    EXPECT_EQ(told, std::vector<std::string>{path() + ": File not found"});
    EXPECT_EQ(readAll(), before);
}

TEST_F(DailyBackupTest, EndingTheRunStopsABackupStillBeingMadeAndLeavesNoPartOfIt) {
    makeFile(std::size_t{64} << 20);
    {
        TDailyBackup backups(folder_, Clock());
        backups.Opened(path());
    }  // the run ends at once
    // Either the backup was whole before the end came, or nothing of it is there: no
    // temporary file, no SHA-256 without its copy.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, missing)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind('.', 0), std::string::npos) << "left behind: " << name;
    }
    for (const std::string& backup : Backups()) {
        EXPECT_EQ(VerifyBackup(backup).state, TBackupState::Intact);
    }
}

}  // namespace
