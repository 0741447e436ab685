#pragma once
// The clients the list window's grid shows, in the order it shows them: the records of its rows
// from top to bottom (a find's or a sort's when there is one), also after the user dragged rows
// elsewhere, read through the grid's own handle on the file it shows.

#include <QHeaderView>

#include "ClientGridModel.h"
#include "ShownClients.h"

class TGridRows : public TClientRows {
  public:
    // rows is the grid's vertical header, which knows where each row was moved. Both must
    // outlive this object.
    TGridRows(const TClientGridModel& grid, const QHeaderView& rows);

    std::int64_t Count() const override { return count_; }
    void Read(std::int64_t first, std::span<TClientRecord> records) const override;

  private:
    // The grid row of the client shown at place (from 0, top to bottom).
    int GridRowAt(std::int64_t place) const;

    const TClientGridModel& grid_;
    const QHeaderView& rows_;
    std::int64_t count_ = 0;  // nothing when the grid shows no file yet
};
