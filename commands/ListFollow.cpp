#include "ListFollow.h"

#include <algorithm>
#include <limits>

namespace {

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
    list_.ShowAddedRecords(static_cast<int>(to) + 1);
    // The new records' names only: the names before them are held already.
    TNameLoad load(file_, to, from);
    try {
        load.Run();
    } catch (const ClientFileError&) {
        list_.AddNames(from, std::move(load.Names()));
        throw;
    }
    list_.AddNames(from, std::move(load.Names()));
    return false;
}
