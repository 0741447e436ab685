#pragma once
// What the list commands need from the client list window. TForm3 provides it on its grid and
// name list; tests hand in a fake.

#include <cstdint>
#include <span>
#include <string>

#include "ClientRecord.h"

class ListWindowView {
  public:
    virtual ~ListWindowView() = default;

    // Brackets a load. EndLoad is called also when the load stops on a failure, so the window
    // can publish what was loaded so far.
    virtual void BeginLoad() {}
    virtual void EndLoad() {}

    // Grid row 0: column 1 ... 8 headers (Windows-1252). Cell (0, 0) is never set.
    virtual void SetHeaderCell(int column, const std::string& text) = 0;
    // Grid row r >= 1: cell (0, r) is the decimal text of r, cells (1 ... 8, r) the record's
    // fields in record order. Rows at or past the row count are kept but not shown.
    virtual void SetRecordRow(int row, const TClientRecord& record) = 0;
    virtual void SetRowCount(int rows) = 0;

    // Before the rows of a load: the file holds about this many records, so the window can make
    // room for them at once.
    virtual void ExpectRecords(std::int64_t /*records*/) {}
    // Rows firstRow, firstRow + 1, ... from records, each row followed by its record's name in
    // the name list: SetRecordRow then AddName for each record, in one call.
    virtual void AddRecords(int firstRow, std::span<const TClientRecord> records) {
        for (const TClientRecord& record : records) {
            SetRecordRow(firstRow++, record);
            AddName(record.Text(TClientField::Nome));
        }
    }
    // The grid's current row as a position in the file's order (the row's logical index, so
    // rows the user dragged elsewhere still name their own record).
    virtual int CurrentRow() const = 0;

    // The name list: clearing empties its items and its edit text.
    virtual void ClearNames() = 0;
    virtual void AddName(const std::string& name) = 0;
    // Index of the selected item, -1 when none is selected.
    virtual int SelectedNameIndex() const = 0;

    // Ends the modal showing.
    virtual void Close() = 0;
};
