#pragma once
// The clients the list window's grid shows, in the order it shows them: the records of its rows
// from top to bottom, also after the user dragged rows elsewhere.

#include <QHeaderView>

#include "ClientGridModel.h"
#include "ClientRows.h"
#include "ClientStore.h"

class TGridRows : public TClientRows {
  public:
    // file is the file whose records grid shows; rows is the grid's vertical header, which
    // knows where each row was moved. All three must outlive this object.
    TGridRows(const TClientFile& file, const TClientGridModel& grid, const QHeaderView& rows);

    std::int64_t Count() const override;
    void Read(std::int64_t first, std::span<TClientRecord> records) const override;

  private:
    // The record position of the client shown at place (from 0, top to bottom).
    std::int64_t RecordAt(std::int64_t place) const;

    const TClientGridModel& grid_;
    const QHeaderView& rows_;
    TFileRows file_;
};
