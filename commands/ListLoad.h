#pragma once
// The names of the list window's load: read from the data file in runs of records, kept packed,
// and read on a thread of their own while the window is already on the screen.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "ClientStore.h"

// Names one after another as their Windows-1252 bytes, each behind its length byte, in blocks
// that never move, so adding a million names copies none of them again. Name i is found from
// a mark kept every MarkEvery names. The names of erased records are marked; a name changed
// after it was added (a correction) is kept beside the packed ones, which never move.
class TPackedNames {
  public:
    static constexpr std::size_t MarkEvery = 256;

    TPackedNames() = default;
    TPackedNames(TPackedNames&&) noexcept = default;
    TPackedNames& operator=(TPackedNames&&) noexcept = default;

    // A name longer than a length byte holds is cut to 255 bytes (no field holds more than 200).
    // An erased record's name is empty and marked erased.
    void Add(std::string_view name, bool erased = false);
    // Name i is now name, of an erased record or not. Nothing past the end.
    void Change(int i, std::string_view name, bool erased);
    // Adds every name of other after these, in order. Moves other's blocks when Count() is a
    // whole number of MarkEvery, copying no name; copies them otherwise.
    void Append(TPackedNames&& other);
    void Clear();
    int Count() const { return count_; }
    // The indices, ascending, at which other holds another name than these or marks it erased
    // otherwise, up to the shorter list's end. One pass over both lists' bytes.
    std::vector<int> Differences(const TPackedNames& other) const;
    // Name i; empty past the end.
    std::string_view Name(int i) const;
    bool IsErased(int i) const;

    // The first name at index from or after for which match(bytes, length) holds; -1 when
    // none does. The scan runs over the packed bytes block by block, for the type-ahead.
    template <typename TMatch>
    int FindFrom(int from, TMatch&& match) const {
        if (from < 0) {
            from = 0;
        }
        if (from >= count_) {
            return -1;
        }
        const std::uint64_t at = Skip(marks_[static_cast<std::size_t>(from) / MarkEvery],
                                      static_cast<std::size_t>(from) % MarkEvery);
        // The changed names are met in index order along the scan.
        auto changed = FirstChangedFrom(from);
        int nextChanged = changed != changed_.end() ? changed->first : -1;
        int i = from;
        for (std::size_t b = at / BlockBytes; b < blocks_.size(); ++b) {
            const unsigned char* p = blocks_[b].bytes.get();
            const unsigned char* const end = p + blocks_[b].used;
            if (b == at / BlockBytes) {
                p += at % BlockBytes;
            }
            for (; p < end; ++i) {
                const std::size_t length = p[0];
                if (i == nextChanged) {
                    const std::string& name = changed->second;
                    if (match(reinterpret_cast<const unsigned char*>(name.data()), name.size())) {
                        return i;
                    }
                    ++changed;
                    nextChanged = changed != changed_.end() ? changed->first : -1;
                } else if (match(p + 1, length)) {
                    return i;
                }
                p += 1 + length;
            }
        }
        return -1;
    }

  private:
    static constexpr std::size_t BlockBytes = std::size_t{1} << 20;
    struct TBlock {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t used = 0;
    };
    // The place of the name count names after the one at place at (block * BlockBytes +
    // offset).
    std::uint64_t Skip(std::uint64_t at, std::size_t count) const;
    using TChanged = std::vector<std::pair<int, std::string>>;
    TChanged::const_iterator FirstChangedFrom(int i) const;
    // Gives the names one after another from the first.
    class TCursor;

    std::vector<TBlock> blocks_;
    std::vector<std::uint64_t> marks_;  // the place of name k * MarkEvery
    int count_ = 0;
    std::vector<int> erased_;  // the indices of erased records' names, ascending
    TChanged changed_;         // names changed since they were added, by index ascending
};

// Reads the names of the records 0 ... count - 1 of a file (fewer when the file has been cut
// short meanwhile), a run of records per read, without moving the file's position.
class TNameLoad {
  public:
    TNameLoad(const TClientFile& file, TRecordPosition count) : file_(file), count_(count) {}
    TNameLoad(const TNameLoad&) = delete;
    TNameLoad& operator=(const TNameLoad&) = delete;

    // Reads every name. A failing read raises its ClientFileError; the names read before it
    // are kept. Stops between two reads once Cancel has been called (from any thread).
    void Run();
    void Cancel() { cancelled_ = true; }

    TPackedNames& Names() { return names_; }

  private:
    const TClientFile& file_;
    TRecordPosition count_;
    TPackedNames names_;
    std::atomic<bool> cancelled_ = false;
};

// A TNameLoad run on a thread of its own. Only the load and its file's positioned reads are
// used on that thread; whoever started it takes the names once it has finished.
class TBackgroundNameLoad {
  public:
    TBackgroundNameLoad() = default;
    // Stops a load still running and waits for its thread.
    ~TBackgroundNameLoad();
    TBackgroundNameLoad(const TBackgroundNameLoad&) = delete;
    TBackgroundNameLoad& operator=(const TBackgroundNameLoad&) = delete;

    // Starts load (after stopping one still running and dropping what it read). finished is
    // called on the load's thread when it has read everything or failed.
    void Start(std::unique_ptr<TNameLoad> load, std::function<void()> finished);
    // A load was started and its names are not taken yet.
    bool Pending() const { return load_ != nullptr; }
    // Waits up to timeout for the load to finish; true when it has (or none is pending).
    bool WaitFor(std::chrono::milliseconds timeout);

    struct TResult {
        TPackedNames names;
        std::exception_ptr failure;  // the read's ClientFileError, if one failed
    };
    // Waits for the load to finish and takes what it read. Nothing pending: no names.
    TResult Take();
    // Stops the load and drops what it read.
    void Cancel();

  private:
    void Join();

    std::unique_ptr<TNameLoad> load_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable finishedSignal_;
    bool finished_ = false;       // under mutex_
    std::exception_ptr failure_;  // written by the thread before finished_
};
