/*
 * Combines two background results into the rows shown: found_, the positions a find matched, with
 * isFound_ as its lookup by position, and order_, the positions in sorted order. Load sets the
 * file and count that both work on, and Find and Sort start work over them. Take moves what the
 * workers have ready into these members, and the rows are then remade or extended from them. The
 * members have no lock, so calls belong on one thread; a sort's worker writes its result only to
 * its own TSortJob.
 */
#include "ListQuery.h"

#include <algorithm>
#include <span>

TSortDirection NextSortDirection(TClientField field, TClientField sortedField,
                                 TSortDirection direction) {
    // In file order sortedField has no say, so a click on that same column starts at ascending
    // again.
    if (field != sortedField || direction == TSortDirection::FileOrder) {
        return TSortDirection::Ascending;
    }
    return direction == TSortDirection::Ascending ? TSortDirection::Descending
                                                  : TSortDirection::FileOrder;
}

TListQuery::TListQuery(std::function<void()> more, unsigned threads)
    : more_(std::move(more)), threads_(threads) {}

TListQuery::~TListQuery() {
    find_.reset();
    // A std::thread destroyed while joinable ends the program, so each sort is joined before
    // sorts_ goes.
    for (const std::unique_ptr<TSortJob>& job : sorts_) {
        if (job->thread.joinable()) {
            job->thread.join();
        }
    }
}

void TListQuery::Load(std::shared_ptr<const TClientFile> file, TRecordPosition count) {
    // The threads reading the last file end before it is let go.
    find_.reset();
    file_ = std::move(file);
    count_ = std::max<TRecordPosition>(count, 0);
    order_.clear();
    // Take accepts a job only while this is false, so a sort still running over the last file is
    // dropped; StartSort below also moves to a new generation.
    sortTaken_ = true;
    if (direction_ != TSortDirection::FileOrder) {
        StartSort();
    }
    if (finding_) {
        // No earlier clients are handed on, since their positions belong to the last file.
        StartFind(nullptr);
    }
    MakeRows();
}

void TListQuery::Clear() {
    direction_ = TSortDirection::FileOrder;
    ++sortGeneration_;
    sortTaken_ = true;
    order_ = {};
    // EndFind makes the rows, so the direction and the order have to be reset before it.
    EndFind();
}

void TListQuery::Find(const TFindText& text) {
    std::optional<TFoundClients> earlier;
    if (finding_ && find_ != nullptr) {
        // What the find under way decided stays: a narrower text searches only its clients.
        find_->Cancel();
        decided_ = find_->TakeFound(found_);
        earlier = TFoundClients{
            text_, std::make_shared<const std::vector<TFoundPosition>>(std::move(found_)),
            decided_};
    }
    find_.reset();
    finding_ = true;
    text_ = text;
    StartFind(earlier ? &*earlier : nullptr);
    MakeRows();
}

void TListQuery::StartFind(const TFoundClients* earlier) {
    // count_ already includes these records, so the new find gets them within its range.
    pendingAdded_.clear();
    found_ = {};
    isFound_ = {};
    decided_ = 0;
    if (file_ == nullptr) {
        return;
    }
    find_ = std::make_unique<TClientFind>(*file_, count_, text_, earlier, more_, threads_);
}

void TListQuery::EndFind() {
    find_.reset();
    pendingAdded_.clear();
    finding_ = false;
    found_ = {};
    isFound_ = {};
    MakeRows();
}

bool TListQuery::FindEnded() const {
    return find_ == nullptr || find_->Ended();
}

void TListQuery::Sort(TClientField field, TSortDirection direction) {
    sortField_ = field;
    direction_ = direction;
    if (direction == TSortDirection::FileOrder) {
        ++sortGeneration_;
        sortTaken_ = true;
        order_ = {};
        MakeRows();
        return;
    }
    StartSort();
}

void TListQuery::StartSort() {
    ++sortGeneration_;
    sortTaken_ = false;
    if (file_ == nullptr) {
        // Without a file no job will come to set this, and Sorting would stay true. direction_ is
        // kept, so a later Load starts the sort.
        sortTaken_ = true;
        return;
    }
    auto job = std::make_unique<TSortJob>();
    job->generation = sortGeneration_;
    // The job lives on the heap, so this pointer stays good when sorts_ grows or moves its
    // elements.
    TSortJob* const ran = job.get();
    // The thread gets copies and a share in the file, so Load, Sort and Added can change the
    // members while it reads.
    job->thread = std::thread([ran, file = file_, count = count_, field = sortField_,
                               direction = direction_, threads = threads_, more = more_] {
        try {
            const TPackedNames texts = ReadColumn(*file, count, field);
            ran->order = SortAllRows(texts, SortKeyOf(field), direction, {threads, 0});
        } catch (...) {
            ran->failure = std::current_exception();
        }
        // Set after order and failure are written and before more is called: Take reads them only
        // once done is true, and a Take prompted by more finds the job ended.
        ran->done = true;
        if (more) {
            more();
        }
    });
    sorts_.push_back(std::move(job));
}

bool TListQuery::Sorting() const {
    return !sortTaken_;
}

void TListQuery::SetFound(std::uint32_t position) {
    if (isFound_.size() <= position) {
        isFound_.resize(std::max<std::size_t>(static_cast<std::size_t>(count_), position + 1));
    }
    isFound_[position] = true;
}

void TListQuery::MakeRows() {
    if (direction_ == TSortDirection::FileOrder || order_.empty()) {
        if (finding_) {
            rows_.Show(found_);
        } else {
            rows_.ShowAll(count_);
        }
        return;
    }
    if (!finding_) {
        rows_.Show(order_);
        return;
    }
    // Walking order_ and keeping the positions marked in isFound_ gives sorted rows without
    // comparing texts: order_ 2, 0, 1 with clients 0 and 2 found gives rows 2, 0.
    std::vector<std::uint32_t> rows;
    rows.reserve(found_.size());
    for (const std::uint32_t position : order_) {
        if (position < isFound_.size() && isFound_[position]) {
            rows.push_back(position);
        }
    }
    rows_.Show(std::move(rows));
}

TListQuery::TChange TListQuery::Take() {
    bool remake = false;
    std::exception_ptr failure;
    // Sorts that ended: the one asked for last is taken, the others dropped.
    for (auto job = sorts_.begin(); job != sorts_.end();) {
        if (!(*job)->done) {
            ++job;
            continue;
        }
        // more may still be running after done was set, and the join waits for it. After Wait the
        // thread is joined already.
        if ((*job)->thread.joinable()) {
            (*job)->thread.join();
        }
        // A job of an older generation was overtaken by a later request and is erased below
        // unused.
        if ((*job)->generation == sortGeneration_ && !sortTaken_) {
            sortTaken_ = true;
            remake = true;
            if ((*job)->failure) {
                failure = (*job)->failure;
                // After a failure the rows fall back to file order, which MakeRows shows before
                // the failure is raised.
                direction_ = TSortDirection::FileOrder;
                order_ = {};
            } else {
                order_ = std::move((*job)->order);
                // Records added while it ran take their places now.
                for (auto position = static_cast<TRecordPosition>(order_.size()); position < count_;
                     ++position) {
                    // With 100 records sorted and count_ now 102, records 100 and 101 go in, in
                    // that order, so equal texts stay in file order.
                    InsertInOrder(position, ReadRecord(position));
                }
            }
        }
        job = sorts_.erase(job);
    }
    std::size_t newFrom = found_.size();
    bool findEnded = false;
    if (finding_ && find_ != nullptr) {
        decided_ = find_->TakeFound(found_);
        for (std::size_t i = newFrom; i < found_.size(); ++i) {
            // Marked before MakeRows runs below, which picks the find's clients out of the order
            // by these marks.
            SetFound(found_[i]);
        }
        findEnded = find_->Ended();
        if (findEnded) {
            if (!failure) {
                failure = find_->Failure();
            }
            if (find_->Failure()) {
                find_.reset();  // told once
            }
        }
    }
    TChange change = TChange::None;
    const bool found = found_.size() != newFrom;
    if (remake || (found && !order_.empty())) {
        MakeRows();
        change = TChange::Changed;
    } else if (found) {
        // A find's clients in file order: the new ones follow the rows shown.
        rows_.Append(std::span(found_).subspan(newFrom));
        change = TChange::Appended;
    }
    if (findEnded && !pendingAdded_.empty()) {
        // Records added while the find ran, after every record it searched.
        for (const TRecordPosition position : std::exchange(pendingAdded_, {})) {
            if (ShowAdded(position, ReadRecord(position))) {
                // In a sort's order the new row can land between others, so it counts as Changed;
                // without one it goes last.
                change = order_.empty() && change != TChange::Changed ? TChange::Appended
                                                                      : TChange::Changed;
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return change;
}

void TListQuery::Wait() {
    if (find_ != nullptr) {
        find_->Wait();
    }
    // Joined jobs stay in sorts_, so Take still finds their results.
    for (const std::unique_ptr<TSortJob>& job : sorts_) {
        if (job->thread.joinable()) {
            job->thread.join();
        }
    }
}

TClientRecord TListQuery::ReadRecord(TRecordPosition position) const {
    TClientRecord record;
    if (file_->ReadRecordsAt(position, std::span(&record, 1)) == 0) {
        record = TClientRecord();
    }
    return record;
}

std::int64_t TListQuery::SortedPlace(const std::function<TRecordPosition(std::int64_t)>& rowRecord,
                                     std::int64_t count, const TClientRecord& record) const {
    const TSortKey key = SortKeyOf(sortField_);
    const std::string_view text = record.TextView(sortField_);
    const bool descending = direction_ == TSortDirection::Descending;
    // The first row whose text sorts after the record's: the record comes after every equal
    // text, as the last in file order.
    std::int64_t low = 0;
    std::int64_t high = count;
    TClientRecord probe;
    // Binary search, reading one record per step; the rows must already be in the order of
    // sortField_ and direction_. With rows A, B, B, C and a record B, it probes rows 2 and 3 and
    // returns 3, after both B.
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        const std::size_t got = file_->ReadRecordsAt(rowRecord(middle), std::span(&probe, 1));
        if (got == 0) {
            probe = TClientRecord();
        }
        const int c = CompareSortTexts(probe.TextView(sortField_), text, key);
        const bool after = descending ? c < 0 : c > 0;
        if (after) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

void TListQuery::InsertInOrder(TRecordPosition position, const TClientRecord& record) {
    const std::int64_t place =
        SortedPlace([this](std::int64_t row) { return TRecordPosition(order_[std::size_t(row)]); },
                    static_cast<std::int64_t>(order_.size()), record);
    order_.insert(order_.begin() + place, static_cast<std::uint32_t>(position));
}

bool TListQuery::Added(TRecordPosition position, const TClientRecord& record) {
    // A position below count_ is in the list already; both cases are refused before any member
    // changes.
    if (position < count_ || position >= MaxFindRecords) {
        return false;
    }
    count_ = position + 1;
    // The order takes the record even before the find decides it, so a later MakeRows can place
    // it. While a sort runs this is skipped, and Take inserts it afterwards.
    if (Sorted()) {
        InsertInOrder(position, record);
    }
    if (finding_ && !FindEnded()) {
        // Decided once the find has handed over every record before it, so the find's clients
        // stay in file order.
        pendingAdded_.push_back(position);
        return false;
    }
    return ShowAdded(position, record);
}

bool TListQuery::Sorted() const {
    // While a sort runs, order_ may still follow the last column although sortField_ and
    // direction_ name the new one, so SortedPlace may search it only once the sort is taken.
    return direction_ != TSortDirection::FileOrder && sortTaken_ && !order_.empty();
}

bool TListQuery::ShowAdded(TRecordPosition position, const TClientRecord& record) {
    if (finding_) {
        if (!text_.Matches(record)) {
            return false;
        }
        found_.push_back(static_cast<TFoundPosition>(position));
        SetFound(static_cast<std::uint32_t>(position));
    }
    const std::int64_t place =
        Sorted() ? SortedPlace([this](std::int64_t row) { return rows_.RecordAt(row); },
                               rows_.Count(), record)
                 : rows_.Count();
    rows_.Insert(place, position);
    return true;
}
