/*
 * Reads the names of client records into one compact list on a worker thread and hands the list
 * over whole. TNameLoad fills its own TPackedNames from runs of records; TBackgroundNameLoad owns
 * that load, runs it, and gives the names out through Take after joining the thread. The list has
 * no lock, so until then it belongs to the thread alone. A name's place is one number, block index
 * times block size plus offset, and the mark at every 256th name keeps a lookup to a short walk.
 */
#include "ListLoad.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Records per read: small enough that the buffer stays in the processor's cache between the
// read and the copy of the names out of it.
constexpr std::size_t NameLoadRecords = 256;

constexpr std::size_t MaxPackedName = std::numeric_limits<std::uint8_t>::max();
// Add's cut to the length byte therefore never shortens a name that comes from a record's Nome
// field.
static_assert(ClientFieldCapacity[FieldIndex(TClientField::Nome)] <= MaxPackedName);

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPackedNames

void TPackedNames::Add(std::string_view name, bool erased) {
    if (count_ == std::numeric_limits<int>::max()) {
        return;  // a list counts its items in int
    }
    if (erased) {
        erased_.push_back(count_);
    }
    const std::size_t length = std::min(name.size(), MaxPackedName);
    // A name is never split over two blocks: one that does not fit starts a new block, and the
    // rest of the old one stays unused.
    if (blocks_.empty() || blocks_.back().used + 1 + length > BlockBytes) {
        blocks_.push_back({std::make_unique_for_overwrite<unsigned char[]>(BlockBytes), 0});
    }
    TBlock& block = blocks_.back();
    // Taken once the block is chosen, so that the mark points at the name itself and not at the
    // unused end of the block before.
    if (static_cast<std::size_t>(count_) % MarkEvery == 0) {
        marks_.push_back((blocks_.size() - 1) * BlockBytes + block.used);
    }
    unsigned char* out = block.bytes.get() + block.used;
    out[0] = static_cast<unsigned char>(length);
    if (length > 0) {
        std::memcpy(out + 1, name.data(), length);
    }
    block.used += 1 + length;
    ++count_;
}

void TPackedNames::Append(TPackedNames&& other) {
    // Marks stand for names 0, 256, 512 and so on, so other's marks fit only behind a whole number
    // of 256: after 512 names its first mark becomes marks_[2]. After 300, or when the sum would
    // pass the int range, the names go through Add one by one.
    if (static_cast<std::size_t>(count_) % MarkEvery != 0 ||
        std::numeric_limits<int>::max() - count_ < other.count_) {
        int k = 0;
        // Returning false makes the scan visit every name, and a changed name arrives with its
        // changed text.
        other.FindFrom(0, [this, &other, &k](const unsigned char* bytes, std::size_t length) {
            Add(std::string_view(reinterpret_cast<const char*>(bytes), length),
                other.IsErased(k++));
            return false;
        });
        other.Clear();
        return;
    }
    // The marks of other's names move with their blocks; a block not full stays so, and the
    // names after it start in the next block, as a scan of the blocks expects.
    const std::uint64_t shift = blocks_.size() * BlockBytes;
    for (const std::uint64_t mark : other.marks_) {
        marks_.push_back(mark + shift);
    }
    for (TBlock& block : other.blocks_) {
        blocks_.push_back(std::move(block));
    }
    for (const int erased : other.erased_) {
        erased_.push_back(count_ + erased);
    }
    for (auto& [k, name] : other.changed_) {
        changed_.emplace_back(count_ + k, std::move(name));
    }
    count_ += other.count_;
    other.Clear();
}

void TPackedNames::Change(int i, std::string_view name, bool erased) {
    if (i < 0 || i >= count_) {
        return;
    }
    // Copied before the list is touched, since name may view an entry that the steps below
    // overwrite or move.
    const std::string text(name.substr(0, std::min(name.size(), MaxPackedName)));
    const auto changed = std::lower_bound(changed_.begin(), changed_.end(), i,
                                          [](const auto& entry, int k) { return entry.first < k; });
    if (changed != changed_.end() && changed->first == i) {
        changed->second = text;
    } else {
        // Inserted in index order, which the binary searches and the scans running alongside the
        // packed bytes depend on.
        changed_.insert(changed, {i, text});
    }
    const auto mark = std::lower_bound(erased_.begin(), erased_.end(), i);
    const bool marked = mark != erased_.end() && *mark == i;
    if (erased && !marked) {
        erased_.insert(mark, i);
    } else if (!erased && marked) {
        erased_.erase(mark);
    }
}

bool TPackedNames::IsErased(int i) const {
    return std::binary_search(erased_.begin(), erased_.end(), i);
}

TPackedNames::TChanged::const_iterator TPackedNames::FirstChangedFrom(int i) const {
    return std::lower_bound(changed_.begin(), changed_.end(), i,
                            [](const auto& entry, int k) { return entry.first < k; });
}

void TPackedNames::Clear() {
    blocks_.clear();
    marks_.clear();
    count_ = 0;
    erased_.clear();
    changed_.clear();
}

std::uint64_t TPackedNames::Skip(std::uint64_t at, std::size_t count) const {
    std::size_t block = at / BlockBytes;
    std::size_t offset = at % BlockBytes;
    for (std::size_t k = 0; k < count; ++k) {
        offset += 1 + std::size_t{blocks_[block].bytes[offset]};
        if (offset >= blocks_[block].used && block + 1 < blocks_.size()) {
            ++block;
            offset = 0;
        }
    }
    // With count 0 the loop has not run, so a place at the end of a block is moved on to the next
    // one here.
    if (offset >= blocks_[block].used && block + 1 < blocks_.size()) {
        ++block;
        offset = 0;
    }
    return block * BlockBytes + offset;
}

class TPackedNames::TCursor {
  public:
    explicit TCursor(const TPackedNames& names) : names_(names), changed_(names.changed_.begin()) {}

    // The next name; only as many as the list holds.
    std::string_view Next() {
        // A block ends where its names do; the next name starts the next block.
        if (offset_ >= names_.blocks_[block_].used) {
            // One step is enough, as a block is only created to take a name and so is never empty.
            ++block_;
            offset_ = 0;
        }
        const unsigned char* p = names_.blocks_[block_].bytes.get() + offset_;
        offset_ += 1 + std::size_t{p[0]};
        std::string_view name(reinterpret_cast<const char*>(p + 1), p[0]);
        if (changed_ != names_.changed_.end() && changed_->first == index_) {
            name = changed_->second;
            ++changed_;
        }
        ++index_;
        return name;
    }

  private:
    const TPackedNames& names_;
    TChanged::const_iterator changed_;
    std::size_t block_ = 0;
    std::size_t offset_ = 0;
    int index_ = 0;
};

std::vector<int> TPackedNames::Differences(const TPackedNames& other) const {
    std::vector<int> differing;
    TCursor mine(*this);
    TCursor theirs(other);
    const int count = std::min(count_, other.count_);
    for (int i = 0; i < count; ++i) {
        // The names are compared first because both cursors must move on at every index; behind
        // the || a Next could be skipped and the lists would fall out of step.
        if (mine.Next() != theirs.Next() || IsErased(i) != other.IsErased(i)) {
            differing.push_back(i);
        }
    }
    return differing;
}

std::string_view TPackedNames::Name(int i) const {
    if (i < 0 || i >= count_) {
        return {};
    }
    // A changed name wins over the packed bytes, which still hold the old text.
    if (const auto changed = FirstChangedFrom(i);
        changed != changed_.end() && changed->first == i) {
        return changed->second;
    }
    const std::size_t index = static_cast<std::size_t>(i);
    // Name 600 starts from mark 2, which is name 512, and walks over 88 names.
    const std::uint64_t at = Skip(marks_[index / MarkEvery], index % MarkEvery);
    const unsigned char* p = blocks_[at / BlockBytes].bytes.get() + at % BlockBytes;
    return std::string_view(reinterpret_cast<const char*>(p + 1), p[0]);
}

// ---------------------------------------------------------------------------------------------
// TNameLoad

void TNameLoad::Run() {
    std::vector<TClientRecord> run(NameLoadRecords);
    for (TRecordPosition at = 0; at < count_ && !cancelled_;) {
        const auto wanted =
            static_cast<std::size_t>(std::min<TRecordPosition>(count_ - at, NameLoadRecords));
        // For 600 records the reads ask for 256, 256 and 88.
        const std::size_t got = file_.ReadRecordsAt(at, std::span(run.data(), wanted));
        for (std::size_t k = 0; k < got; ++k) {
            names_.Add(run[k].TextView(TClientField::Nome), IsErased(run[k]));
        }
        if (got < wanted) {
            return;  // the file was cut short: its records end here
        }
        at += static_cast<TRecordPosition>(got);
    }
}

// ---------------------------------------------------------------------------------------------
// TBackgroundNameLoad

TBackgroundNameLoad::~TBackgroundNameLoad() {
    Cancel();
}

void TBackgroundNameLoad::Start(std::unique_ptr<TNameLoad> load, std::function<void()> finished) {
    // Joins the previous thread, so the fields below can be set without the lock and thread_ is
    // free to be assigned; assigning over a joinable thread would end the program.
    Cancel();
    load_ = std::move(load);
    finished_ = false;
    failure_ = nullptr;
    TNameLoad* running = load_.get();
    thread_ = std::thread([this, running, finished = std::move(finished)] {
        std::exception_ptr failure;
        try {
            running->Run();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            // The failure is stored together with finished_, so whoever sees the load finished
            // finds its outcome in place.
            const std::lock_guard lock(mutex_);
            failure_ = failure;
            finished_ = true;
        }
        finishedSignal_.notify_all();
        // Called outside the lock, and after a cancelled run as well. It must not call Start, Take
        // or Cancel, which would join the thread it runs on, and an exception leaving it would end
        // the program.
        if (finished) {
            finished();
        }
    });
}

bool TBackgroundNameLoad::WaitFor(std::chrono::milliseconds timeout) {
    if (!Pending()) {
        return true;
    }
    std::unique_lock lock(mutex_);
    // The condition covers a load that finished before the wait began. True does not mean the
    // thread has ended: the finished callback may still be running.
    return finishedSignal_.wait_for(lock, timeout, [this] { return finished_; });
}

void TBackgroundNameLoad::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

TBackgroundNameLoad::TResult TBackgroundNameLoad::Take() {
    TResult result;
    if (!Pending()) {
        return result;
    }
    // After the join nothing else touches the load, so its names and failure_ are read without the
    // lock. A failed load still hands over the names read before the failure.
    Join();
    result.names = std::move(load_->Names());
    result.failure = failure_;
    load_.reset();
    return result;
}

void TBackgroundNameLoad::Cancel() {
    // The flag comes before the join, which then waits for the read under way at most, besides the
    // callback; the load is freed last because the thread uses it through a plain pointer.
    if (load_) {
        load_->Cancel();
    }
    Join();
    load_.reset();
}
