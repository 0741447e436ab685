/*
 * Queues the paths of opened data files and works through them one at a time on a single thread,
 * started by the first request. Opened fills the queue, Run empties it, and MakeOne decides
 * whether a copy is due, writes it and then prunes old ones. One mutex guards the queue and its
 * flags, while one condition variable wakes both the worker and whoever waits for idleness.
 */
#include "DailyBackup.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "ClientBackup.h"
#include "ClientStore.h"

std::tm TDailyBackup::LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

TDailyBackup::TDailyBackup(std::string folder, TClock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}

TDailyBackup::~TDailyBackup() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Atomic because the copy runs with the mutex released and is handed this flag's address.
    cancel_ = true;
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TDailyBackup::Opened(const std::string& dataPath) {
    {
        const std::lock_guard lock(mutex_);
        asked_.push_back(dataPath);
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { Run(); });
        }
    }
    changed_.notify_all();
}

void TDailyBackup::WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (asked_.empty() && !busy_) || stopping_; });
}

void TDailyBackup::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !asked_.empty() || stopping_; });
        // Tested before the queue, so paths still waiting at shutdown are dropped.
        if (stopping_) {
            return;
        }
        const std::string dataPath = asked_.front();
        asked_.pop_front();
        // Set under the same lock as the pop; otherwise WaitUntilIdle could see an empty queue
        // while this backup is still pending.
        busy_ = true;
        lock.unlock();
        MakeOne(dataPath);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void TDailyBackup::MakeOne(const std::string& dataPath) {
    const std::tm now = clock_();
    const std::string name = std::filesystem::path(dataPath).filename().string();
    try {
        // A backup opened to look at it gets no backup of its own.
        std::error_code differs;
        // With an error code, a backup folder that doesn't exist yet compares as different instead
        // of throwing.
        if (std::filesystem::equivalent(std::filesystem::path(dataPath).parent_path(), folder_,
                                        differs) ||
            HasBackupOfDay(folder_, name, now)) {
            return;
        }
        std::error_code ignored;
        // A folder that cannot be made is told by the backup that needs it.
        std::filesystem::create_directories(folder_, ignored);
        if (BackupClientFile(dataPath, folder_, now, &cancel_)) {
            RemoveOldBackups(folder_, name, Keep);
        }
    } catch (const std::exception& error) {
        // ClientFileError from the copy or the folder, or the memory for the copy.
        if (!failureTold_ && onFailure) {
            failureTold_ = true;
            onFailure(dataPath, error.what());
        }
    }
}
