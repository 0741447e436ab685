/*
 * Maps shown rows to record positions in one of two forms, told apart by all_: a bare count while
 * row and record are the same number, or a list of positions. ShowAll and Show set the form, and
 * Insert writes the count out as a list once a record breaks that match. Read goes through
 * RecordAt, so it serves both forms.
 */
#include "ShownRows.h"

#include <algorithm>

void TShownRows::ShowAll(TRecordPosition count) {
    all_ = true;
    allCount_ = std::max<TRecordPosition>(count, 0);
    positions_ = {};
}

void TShownRows::Show(std::vector<std::uint32_t> positions) {
    all_ = false;
    allCount_ = 0;
    positions_ = std::move(positions);
}

TRecordPosition TShownRows::RecordAt(std::int64_t row) const {
    if (row < 0 || row >= Count()) {
        return -1;
    }
    return all_ ? row : static_cast<TRecordPosition>(positions_[static_cast<std::size_t>(row)]);
}

std::int64_t TShownRows::RowOf(TRecordPosition position) const {
    if (all_) {
        return position >= 0 && position < allCount_ ? position : -1;
    }
    const auto at = std::find(positions_.begin(), positions_.end(), position);
    return at != positions_.end() ? at - positions_.begin() : -1;
}

void TShownRows::Insert(std::int64_t place, TRecordPosition position) {
    place = std::clamp<std::int64_t>(place, 0, Count());
    if (all_) {
        if (place == allCount_ && position == allCount_) {
            ++allCount_;
            return;
        }
        // The rows become a list of their own, then take the record.
        positions_.resize(static_cast<std::size_t>(allCount_));
        for (std::size_t i = 0; i < positions_.size(); ++i) {
            positions_[i] = static_cast<std::uint32_t>(i);
        }
        all_ = false;
        allCount_ = 0;
    }
    // With rows 0, 1, 2 and record 3 at place 1, the rows become 0, 3, 1, 2; at place 3 the count
    // alone would have grown to 4.
    positions_.insert(positions_.begin() + place, static_cast<std::uint32_t>(position));
}

void TShownRows::Append(std::span<const std::uint32_t> positions) {
    if (all_) {
        Show({});
    }
    positions_.insert(positions_.end(), positions.begin(), positions.end());
}

void TShownRows::Read(const TClientFile& file, std::int64_t first, std::span<TClientRecord> records,
                      std::span<bool> whole) const {
    for (std::size_t done = 0; done < records.size();) {
        const TRecordPosition start = RecordAt(first + std::int64_t(done));
        std::size_t run = 1;
        // Rows showing records 7, 8, 9, 4 take two reads: three records from 7, then one from 4.
        // Past the rows start is -1, so the run stays 1 and nothing is read.
        while (start >= 0 && done + run < records.size() &&
               RecordAt(first + std::int64_t(done + run)) == start + std::int64_t(run)) {
            ++run;
        }
        const std::span<TClientRecord> part = records.subspan(done, run);
        const std::size_t got = start >= 0 ? file.ReadRecordsAt(start, part) : 0;
        for (std::size_t i = got; i < run; ++i) {
            part[i] = TClientRecord();
        }
        for (std::size_t i = 0; i < run && done + i < whole.size(); ++i) {
            whole[done + i] = i < got;
        }
        done += run;
    }
}
