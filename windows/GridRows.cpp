#include "GridRows.h"

#include <algorithm>

TGridRows::TGridRows(const TClientGridModel& grid, const QHeaderView& rows)
    : grid_(grid), rows_(rows) {
    if (grid.ShownFile() != nullptr) {
        // Without its fixed row the grid's model row 0 holds the headers.
        count_ = std::max(0, grid.rowCount() - (grid.HeaderRowFixed() ? 0 : 1));
    }
}

int TGridRows::GridRowAt(std::int64_t place) const {
    // Model rows in the order shown; an unfixed header row is one of them and is skipped.
    int visual = int(place);
    if (!grid_.HeaderRowFixed() && visual >= rows_.visualIndex(0)) {
        ++visual;
    }
    return grid_.GridRow(rows_.logicalIndex(visual));
}

void TGridRows::Read(std::int64_t first, std::span<TClientRecord> records) const {
    if (count_ == 0) {
        return;
    }
    const TClientFile& file = *grid_.ShownFile();
    if (!rows_.sectionsMoved()) {
        grid_.Rows().Read(file, first, records);
        return;
    }
    // Runs of rows that still follow each other in the grid's map are read in one go.
    std::size_t done = 0;
    while (done < records.size()) {
        const int start = GridRowAt(first + std::int64_t(done));
        std::size_t run = 1;
        while (done + run < records.size() &&
               GridRowAt(first + std::int64_t(done + run)) == start + int(run)) {
            ++run;
        }
        grid_.Rows().Read(file, start - 1, records.subspan(done, run));
        done += run;
    }
}
