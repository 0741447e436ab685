#pragma once
// A find over a data file: the positions of the records that hold a text, found on threads of
// their own and handed over in file order as they come.
//
// The file is read where its records lie (TClientFile::ReadRecordsAt), a run of records per
// read on each thread, and never held: a find keeps one run of records per thread and the
// positions found, 4 bytes each. A find of a text that narrows the text of an earlier find
// (TFindText::Narrows) reads only the records the earlier one found in the part of the file it
// had searched, and the whole of the rest.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "ClientStore.h"
#include "FindText.h"

// A record position as a find keeps it.
using TFoundPosition = std::uint32_t;
// The most records a find searches: the first this many of a larger file.
inline constexpr TRecordPosition MaxFindRecords = std::numeric_limits<TFoundPosition>::max();

// What a find has found: the positions of the records among [0, searched) that hold text, in
// file order. What an earlier find hands to the next.
struct TFoundClients {
    TFindText text;
    std::shared_ptr<const std::vector<TFoundPosition>> positions;
    TRecordPosition searched = 0;
};

// Reads the records at positions (ascending) where they lie, positions close together with one
// read of the records between them, and calls each(position, record) for each of them that is
// still a whole record of the file, in order. buffer is the room for one read.
template <typename TEach>
void ReadFoundRecords(const TClientFile& file, std::span<const TFoundPosition> positions,
                      std::vector<TClientRecord>& buffer, TEach&& each);

class TClientFind {
  public:
    // Records per read on each thread.
    static constexpr std::size_t RunRecords = 1024;

    // The threads a find uses when none are given: the processor's cores, at most 8.
    static unsigned DefaultThreads();

    // Starts finding text among the records [0, count) of file (at most MaxFindRecords).
    // earlier, when given and text narrows its text, is the earlier find's result, and only its
    // positions are read below its searched end. progressed is called on a find's thread each
    // time more of the file is decided, and once more when the find has ended (finished,
    // failed or cancelled); it must not wait for the find. file must stay open, and not be
    // opened again, until the find has ended.
    TClientFind(const TClientFile& file, TRecordPosition count, TFindText text,
                const TFoundClients* earlier = nullptr, std::function<void()> progressed = {},
                unsigned threads = 0);
    // Cancels and waits for the threads.
    ~TClientFind();
    TClientFind(const TClientFind&) = delete;
    TClientFind& operator=(const TClientFind&) = delete;

    // Appends the positions found since the last call to positions, in file order, and returns
    // how far the file is decided: every record below it that holds the text has been handed
    // over.
    TRecordPosition TakeFound(std::vector<TFoundPosition>& positions);
    // The find has ended: every record is decided, or a read failed, or it was cancelled.
    bool Ended() const { return ended_.load(); }
    // Waits until the find has ended. From the thread that made the find, as Cancel.
    void Wait();
    // Stops the threads between two runs and waits for them; what was decided stays taken.
    void Cancel();
    // The ClientFileError of a failed read, once ended; nothing when every read worked.
    std::exception_ptr Failure();

    const TFindText& Text() const { return text_; }
    // Whether the earlier find's result was used.
    bool Narrowed() const { return earlier_ != nullptr; }

  private:
    // A part of the work: records [first, end) of the file, or the earlier positions
    // [first, end) of the earlier result. decidedTo: the file is decided up to there once it
    // and every part before it are done.
    struct TPart {
        bool earlierPositions = false;
        std::size_t first = 0;
        std::size_t end = 0;
        TRecordPosition decidedTo = 0;
    };
    // What each thread reads into and searches with.
    struct TBuffers {
        std::vector<TClientRecord> run;
        std::vector<TClientRecord> span;
        std::vector<TFoundPosition> positions;
        TFindWorkspace work;
    };
    struct TDone {
        bool done = false;
        std::vector<TFoundPosition> found;
    };

    void Work();
    void Search(const TPart& part, TBuffers& buffers, std::vector<TFoundPosition>& found) const;
    void Publish(std::size_t part, std::vector<TFoundPosition>&& found);

    const TClientFile& file_;
    TFindText text_;
    std::shared_ptr<const std::vector<TFoundPosition>> earlier_;
    std::function<void()> progressed_;
    std::vector<TPart> parts_;

    std::atomic<std::size_t> nextPart_ = 0;
    std::atomic<bool> cancelled_ = false;
    std::atomic<unsigned> working_ = 0;
    std::atomic<bool> ended_ = false;

    std::mutex mutex_;  // guards what follows
    std::vector<TDone> done_;
    std::size_t published_ = 0;  // parts handed over, in order
    std::vector<TFoundPosition> ready_;
    TRecordPosition decided_ = 0;
    std::exception_ptr failure_;

    std::vector<std::thread> threads_;
};

// Positions closer than this are read with one read of the records between them: a read costs
// about as much as copying this many records more.
inline constexpr TRecordPosition FoundReadGap = 16;

template <typename TEach>
void ReadFoundRecords(const TClientFile& file, std::span<const TFoundPosition> positions,
                      std::vector<TClientRecord>& buffer, TEach&& each) {
    buffer.resize(TClientFind::RunRecords);
    for (std::size_t i = 0; i < positions.size();) {
        const TRecordPosition first = positions[i];
        std::size_t last = i;
        while (last + 1 < positions.size() &&
               positions[last + 1] - positions[last] <= FoundReadGap &&
               positions[last + 1] - first < TRecordPosition(buffer.size())) {
            ++last;
        }
        const auto length = static_cast<std::size_t>(positions[last] - first + 1);
        const std::size_t got = file.ReadRecordsAt(first, std::span(buffer.data(), length));
        for (std::size_t k = i; k <= last; ++k) {
            const auto at = static_cast<std::size_t>(positions[k] - first);
            if (at < got) {
                each(positions[k], buffer[at]);
            }
        }
        i = last + 1;
    }
}
