#pragma once
// The clients a list shows, in the order it shows them: what printing reads. Today the list
// shows every record of its file in file order (TFileRows); a list that finds or sorts hands in
// its own rows.

#include <cstdint>
#include <span>

#include "ClientRecord.h"
#include "ClientStore.h"

class TClientRows {
  public:
    virtual ~TClientRows() = default;

    // How many clients are shown.
    virtual std::int64_t Count() const = 0;

    // The clients shown at places first ... first + records.size() - 1 (counted from 0, at
    // most Count()), into records. A client whose record is no longer whole in the file (cut
    // short by another program) comes as an empty record, as the list shows it. A failing read
    // raises its ClientFileError.
    virtual void Read(std::int64_t first, std::span<TClientRecord> records) const = 0;
};

// The first count records of file, in file order. Reads where the records lie, without moving
// the file's position.
class TFileRows : public TClientRows {
  public:
    TFileRows(const TClientFile& file, std::int64_t count) : file_(file), count_(count) {}

    std::int64_t Count() const override { return count_; }

    void Read(std::int64_t first, std::span<TClientRecord> records) const override {
        const std::size_t whole = file_.ReadRecordsAt(first, records);
        for (std::size_t i = whole; i < records.size(); ++i) {
            records[i] = TClientRecord();
        }
    }

  private:
    const TClientFile& file_;
    std::int64_t count_;
};
