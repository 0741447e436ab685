#include "GridRows.h"

#include <algorithm>

namespace {

// A row count of the grid's model as a number of clients: without its fixed header row the
// grid's model row 0 holds the headers.
std::int64_t Clients(const TClientGridModel& grid) {
    return std::max(0, grid.rowCount() - (grid.HeaderRowFixed() ? 0 : 1));
}

}  // namespace

TGridRows::TGridRows(const TClientGridModel& grid, const QHeaderView& rows)
    : grid_(grid), rows_(rows) {
    if (grid.ShownFile() != nullptr) {
        file_.emplace(*grid.ShownFile(), Clients(grid));
    }
}

std::int64_t TGridRows::Count() const {
    return file_ ? file_->Count() : 0;
}

std::int64_t TGridRows::RecordAt(std::int64_t place) const {
    // Model rows in the order shown; an unfixed header row is one of them and is skipped.
    int visual = int(place);
    if (!grid_.HeaderRowFixed() && visual >= rows_.visualIndex(0)) {
        ++visual;
    }
    return grid_.GridRow(rows_.logicalIndex(visual)) - 1;
}

void TGridRows::Read(std::int64_t first, std::span<TClientRecord> records) const {
    if (!file_) {
        return;
    }
    if (!rows_.sectionsMoved()) {
        file_->Read(first, records);
        return;
    }
    // Runs of rows that still follow each other in the file are read in one go.
    std::size_t done = 0;
    while (done < records.size()) {
        const std::int64_t start = RecordAt(first + std::int64_t(done));
        std::size_t run = 1;
        while (done + run < records.size() &&
               RecordAt(first + std::int64_t(done + run)) == start + std::int64_t(run)) {
            ++run;
        }
        file_->Read(start, records.subspan(done, run));
        done += run;
    }
}
