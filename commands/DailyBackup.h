#pragma once
// The program's own backups: once a day, the first time a data file is opened that day, a copy
// of it goes into the backup folder (ClientBackup), on a thread of its own so the window never
// waits for it; the newest Keep of each data file are kept. A backup that cannot be made is
// told once per run, and the work goes on.

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TDailyBackup {
  public:
    static constexpr std::size_t Keep = 7;

    // What the backup is told the time is: the local time now unless a test says otherwise.
    using TClock = std::function<std::tm()>;
    static std::tm LocalNow();

    // Backups go into folder, which is made (with its parents) when it is missing.
    explicit TDailyBackup(std::string folder, TClock clock = LocalNow);
    // Stops a backup still being made (nothing of it stays behind) and waits for its thread.
    ~TDailyBackup();
    TDailyBackup(const TDailyBackup&) = delete;
    TDailyBackup& operator=(const TDailyBackup&) = delete;

    // Called on the backup's thread for the first backup of the run that cannot be made, with
    // the data file's path and the reason (the store's message, as "Disk full"). Set it before
    // the first Opened.
    std::function<void(const std::string& dataPath, const std::string& reason)> onFailure;

    // The data file at dataPath was opened: unless the folder holds a backup of it made today,
    // or it is one of the backups in the folder, one is made in the background, after those
    // asked for before. Returns at once.
    void Opened(const std::string& dataPath);

    // Waits until every backup asked for has been made or has failed (for tests and the
    // benchmarks).
    void WaitUntilIdle();

    const std::string& Folder() const { return folder_; }

  private:
    void Run();
    void MakeOne(const std::string& dataPath);

    const std::string folder_;
    const TClock clock_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> asked_;  // under mutex_
    bool busy_ = false;              // under mutex_: a backup is being made
    bool stopping_ = false;          // under mutex_
    std::atomic<bool> cancel_ = false;
    bool failureTold_ = false;  // the backup thread's own
    std::thread thread_;
};
