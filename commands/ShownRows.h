#pragma once
// The list's row map: which record each shown row shows, top to bottom before the user drags
// rows elsewhere. Either every record of the file in file order (no copy at all), or a list of
// record positions, 4 bytes each: a find's clients, a sort's order, or both.

#include <cstdint>
#include <span>
#include <vector>

#include "ClientRecord.h"
#include "ClientStore.h"
#include "ShownClients.h"

class TShownRows {
  public:
    // Shown row r is record r of the file, for r in [0, count).
    void ShowAll(TRecordPosition count);
    // Shown row r is record positions[r]; the positions are distinct, in any order.
    void Show(std::vector<std::uint32_t> positions);

    // Every record in file order, as ShowAll left it.
    bool All() const { return all_; }
    std::int64_t Count() const {
        return all_ ? allCount_ : static_cast<std::int64_t>(positions_.size());
    }
    // The record shown at row; -1 past the rows.
    TRecordPosition RecordAt(std::int64_t row) const;
    // The row showing position, -1 when none does. Looks through the rows but for ShowAll's.
    std::int64_t RowOf(TRecordPosition position) const;

    // A record added to the file joins the rows at row place (at most Count()): a record that
    // follows ShowAll's rows at its end keeps them ShowAll's.
    void Insert(std::int64_t place, TRecordPosition position);
    // positions follow the rows shown (which are not ShowAll's).
    void Append(std::span<const std::uint32_t> positions);

    // The records of rows [first, first + records.size()) into records, runs of rows that follow
    // each other in the file read in one go. A record no longer whole in the file (or past the
    // rows) comes as an empty record; whole, when given (as long as records), tells which were
    // whole. A failing read raises its ClientFileError.
    void Read(const TClientFile& file, std::int64_t first, std::span<TClientRecord> records,
              std::span<bool> whole = {}) const;

  private:
    bool all_ = true;
    std::int64_t allCount_ = 0;
    std::vector<std::uint32_t> positions_;
};

// The clients a list shows through its row map, for printing. rows and file must outlive it.
class TShownClients : public TClientRows {
  public:
    TShownClients(const TClientFile& file, const TShownRows& rows, std::int64_t count)
        : file_(file), rows_(rows), count_(count) {}

    std::int64_t Count() const override { return count_; }
    void Read(std::int64_t first, std::span<TClientRecord> records) const override {
        rows_.Read(file_, first, records);
    }

  private:
    const TClientFile& file_;
    const TShownRows& rows_;
    std::int64_t count_;
};
