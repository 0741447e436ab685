/*
 * Divides a find into an ordered list of parts, which threads claim through an atomic counter and
 * search without a lock. The constructor lays out the parts and sizes done_ before it starts a
 * thread, so the list stays unchanged while they run. Parts may finish in any order; Publish holds
 * each result until those before it are in, then moves them to ready_, where TakeFound collects
 * them under the same mutex.
 */
#include "ClientFind.h"

#include <algorithm>
#include <span>

namespace {

constexpr unsigned MaxDefaultThreads = 8;

}  // namespace

unsigned TClientFind::DefaultThreads() {
    // hardware_concurrency may give 0 when the count is unknown; the clamp then makes it 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, MaxDefaultThreads);
}

TClientFind::TClientFind(const TClientFile& file, TRecordPosition count, TFindText text,
                         const TFoundClients* earlier, std::function<void()> progressed,
                         unsigned threads)
    : file_(file), text_(std::move(text)), progressed_(std::move(progressed)) {
    count = std::clamp<TRecordPosition>(count, 0, MaxFindRecords);
    TRecordPosition wholeFrom = 0;
    if (earlier != nullptr && earlier->positions != nullptr && text_.Narrows(earlier->text)) {
        earlier_ = earlier->positions;
        const std::vector<TFoundPosition>& positions = *earlier_;
        // An earlier find that searched 5000 records, with count now 3000, gives wholeFrom 3000:
        // its positions from 3000 on are dropped.
        wholeFrom = std::min(earlier->searched, count);
        // Earlier positions below the end of its search that are still records of this one.
        const std::size_t usable = static_cast<std::size_t>(
            std::lower_bound(positions.begin(), positions.end(), wholeFrom) - positions.begin());
        for (std::size_t first = 0; first < usable; first += RunRecords) {
            const std::size_t end = std::min(usable, first + RunRecords);
            // Records between two earlier positions cannot match, so a part decides the file up to
            // the next part's first position, and the last one up to wholeFrom. With 1500 usable
            // positions the parts are [0, 1024) and [1024, 1500).
            parts_.push_back({true, first, end, end < usable ? positions[end] : wholeFrom});
        }
        // With no usable position an empty part still moves decided_ to wholeFrom, even when no
        // whole records follow.
        if (usable == 0 && wholeFrom > 0) {
            parts_.push_back({true, 0, 0, wholeFrom});
        }
    }
    for (TRecordPosition first = wholeFrom; first < count;
         first += static_cast<TRecordPosition>(RunRecords)) {
        const TRecordPosition end = std::min(count, first + TRecordPosition(RunRecords));
        parts_.push_back(
            {false, static_cast<std::size_t>(first), static_cast<std::size_t>(end), end});
    }
    done_.resize(parts_.size());
    if (threads == 0) {
        threads = DefaultThreads();
    }
    // No more threads than parts, yet one even without parts, since a thread has to set ended_ and
    // make the last progressed_ call.
    threads = static_cast<unsigned>(std::clamp<std::size_t>(parts_.size(), 1, threads));
    // Set before the first thread starts, or a quick one could count down from 0.
    working_ = threads;
    for (unsigned t = 0; t < threads; ++t) {
        threads_.emplace_back([this] { Work(); });
    }
}

TClientFind::~TClientFind() {
    Cancel();
}

void TClientFind::Work() {
    TBuffers buffers;
    buffers.run.resize(RunRecords);
    try {
        for (;;) {
            const std::size_t part = nextPart_++;
            if (part >= parts_.size() || cancelled_) {
                break;
            }
            std::vector<TFoundPosition> found;
            Search(parts_[part], buffers, found);
            Publish(part, std::move(found));
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            if (!failure_) {
                failure_ = std::current_exception();
            }
        }
        cancelled_ = true;  // the other threads stop too: the find ends at the failure
    }
    // The last thread out sets ended_ before calling progressed_, so that call sees Ended() true.
    if (--working_ == 0) {
        ended_ = true;
        if (progressed_) {
            progressed_();
        }
    }
}

void TClientFind::Search(const TPart& part, TBuffers& buffers,
                         std::vector<TFoundPosition>& found) const {
    std::vector<TClientRecord>& run = buffers.run;
    if (!part.earlierPositions) {
        const std::size_t got = file_.ReadRecordsAt(static_cast<TRecordPosition>(part.first),
                                                    std::span(run.data(), part.end - part.first));
        text_.FindIn(run.data(), got, buffers.work, [&](std::size_t k) {
            found.push_back(static_cast<TFoundPosition>(part.first + k));
        });
        return;
    }
    // The earlier positions; each one read is copied to the front of run, in order, with its
    // position beside it.
    buffers.positions.clear();
    const std::span<const TFoundPosition> earlier(earlier_->data() + part.first,
                                                  part.end - part.first);
    // A part has at most RunRecords positions, so run has room for them. Positions no longer in
    // the file are skipped, which is why k below indexes buffers.positions and not earlier.
    ReadFoundRecords(file_, earlier, buffers.span,
                     [&](TFoundPosition position, const TClientRecord& record) {
                         run[buffers.positions.size()] = record;
                         buffers.positions.push_back(position);
                     });
    text_.FindIn(run.data(), buffers.positions.size(), buffers.work,
                 [&](std::size_t k) { found.push_back(buffers.positions[k]); });
}

void TClientFind::Publish(std::size_t part, std::vector<TFoundPosition>&& found) {
    bool moved = false;
    {
        const std::lock_guard lock(mutex_);
        done_[part].done = true;
        done_[part].found = std::move(found);
        // If part 1 finishes before part 0 it waits in done_; part 0's arrival then releases both.
        while (published_ < done_.size() && done_[published_].done) {
            TDone& next = done_[published_];
            ready_.insert(ready_.end(), next.found.begin(), next.found.end());
            next.found = {};
            decided_ = parts_[published_].decidedTo;
            ++published_;
            moved = true;
        }
    }
    // Called after the lock is released, so the callback can call TakeFound without deadlock.
    if (moved && progressed_) {
        progressed_();
    }
}

TRecordPosition TClientFind::TakeFound(std::vector<TFoundPosition>& positions) {
    const std::lock_guard lock(mutex_);
    positions.insert(positions.end(), ready_.begin(), ready_.end());
    ready_.clear();
    return decided_;
}

void TClientFind::Wait() {
    for (std::thread& thread : threads_) {
        // Joined threads are skipped, so Wait may be followed by Cancel and the destructor.
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void TClientFind::Cancel() {
    // Threads look at this only between parts; a part already being searched is still finished and
    // published.
    cancelled_ = true;
    Wait();
}

std::exception_ptr TClientFind::Failure() {
    const std::lock_guard lock(mutex_);
    return failure_;
}
