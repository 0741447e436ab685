#include "ListFollow.h"

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

namespace {

// Records added elsewhere are read and shown this many at a time, so an import of millions at
// another desk never needs them all in memory at once.
constexpr TRecordPosition AddedRun = 4096;

// The records a grid of int rows shows, its header row besides.
TRecordPosition Shown(TRecordPosition records) {
    return std::min<TRecordPosition>(records, std::numeric_limits<int>::max() - 1);
}

}  // namespace

TRecordPosition TListFollow::Start() {
    started_ = true;
    failing_ = false;
    shownRecords_ = watch_.Start(file_);
    return shownRecords_;
}

bool TListFollow::Poll() {
    if (!started_ || !file_.IsOpen()) {
        return false;
    }
    try {
        const bool replaced = Show(watch_.Check(file_));
        failing_ = false;
        return replaced;
    } catch (const ClientFileError&) {
        if (failing_) {
            return false;
        }
        failing_ = true;
        throw;
    }
}

bool TListFollow::Show(const TFileWatch::TCheck& check) {
    switch (check.news) {
        case TFileWatch::TNews::None:
            return false;
        case TFileWatch::TNews::Replaced:
            return true;
        case TFileWatch::TNews::Recent:
            list_.ShowRecordsChanged();
            return false;
        case TFileWatch::TNews::Changed:
            list_.ShowRecordsChanged();
            list_.RecheckNames(Shown(watch_.ShownRecords()));
            return false;
        case TFileWatch::TNews::Grew:
            break;
    }
    const TRecordPosition from = Shown(shownRecords_);
    const TRecordPosition to = Shown(check.records);
    shownRecords_ = check.records;
    if (to <= from) {
        return false;
    }
    // The new records only, each read once, a run at a time: the rows before them, and their
    // names, are held already.
    std::vector<TClientRecord> run(static_cast<std::size_t>(std::min(to - from, AddedRun)));
    for (TRecordPosition at = from; at < to;) {
        const auto wanted = static_cast<std::size_t>(std::min<TRecordPosition>(to - at, AddedRun));
        const std::span<TClientRecord> records(run.data(), wanted);
        // A file cut short meanwhile: the rows are there, their records show empty.
        const std::size_t got = file_.ReadRecordsAt(at, records);
        std::fill(records.begin() + static_cast<std::ptrdiff_t>(got), records.end(),
                  TClientRecord{});
        list_.ShowAddedRecords(at, records);
        TPackedNames names;
        for (std::size_t k = 0; k < got; ++k) {
            names.Add(records[k].TextView(TClientField::Nome), IsErased(records[k]));
        }
        list_.AddNames(at, std::move(names));
        at += static_cast<TRecordPosition>(wanted);
    }
    return false;
}
