#pragma once
// What the list commands need from the client list window. TForm3 provides it on its grid and
// name list; tests hand in a fake.

#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "ClientStore.h"
#include "ListLoad.h"

// A question with two answers, its texts in Windows-1252. The reject answer is the default one
// and Escape's, so a key pressed without reading does nothing.
struct TQuestion {
    std::string title;
    std::string text;
    std::string accept;
    std::string reject;

    friend bool operator==(const TQuestion&, const TQuestion&) = default;
};

// The most clients a list window's grid shows: its rows are placed at int pixel positions, which
// rows of a few dozen pixels would overflow past it. A find reaches the others.
inline constexpr int MaxListRows = std::numeric_limits<int>::max() / 64 - 1;

class ListWindowView {
  public:
    virtual ~ListWindowView() = default;

    // Brackets a load: the window tells its grid and its name list of what changed once, at
    // the end of the load. EndLoad is called also when the load stops on a failure, so the
    // window can show what was loaded so far.
    virtual void BeginLoad() {}
    virtual void EndLoad() {}

    // Grid row 0: column 1 ... 8 headers (Windows-1252). Cell (0, 0) is never set.
    virtual void SetHeaderCell(int column, const std::string& text) = 0;
    // Grid row r >= 1 shows record r - 1 of file: cell (0, r) the decimal text of r, cells
    // (1 ... 8, r) the record's fields in record order, read from the file when the row is
    // drawn. A row whose record is no longer whole in the file shows empty or as it was shown
    // before. Rows at or past the row count are not shown.
    virtual void ShowRecordsOf(const TClientFile& file) = 0;
    virtual void SetRowCount(int rows) = 0;
    // The grid's current row as the number its row shows: its record's position + 1, whatever
    // a find or a sort shows and wherever the user dragged the row; 0 for the header row once it
    // is an ordinary row; -1 when the grid shows no client to be current (a find that found
    // none).
    virtual int CurrentRow() const = 0;

    // The name list: clearing empties its items and its edit text.
    virtual void ClearNames() = 0;
    // The name list takes the names load reads, in file order. The window may run load while
    // it is already on the screen, on another thread; it then takes the names when load has
    // finished, waits for them when the user looks a name up before, and shows load's failure
    // in the error box with the names read before the failure in the list.
    virtual void LoadNames(std::unique_ptr<TNameLoad> load) = 0;
    // Index of the selected item, -1 when none is selected.
    virtual int SelectedNameIndex() const = 0;

    // Ends the modal showing.
    virtual void Close() = 0;

    // The correction dialog, filled from record as the file holds it: the record to write once
    // the user saves, nothing when they cancel. Fields the user left as they were keep their
    // bytes. A window without the dialog cancels.
    virtual std::optional<TClientRecord> RunCorrection(const TClientRecord& /*record*/) {
        return std::nullopt;
    }
    // Asks question; true for its accept answer. A window that cannot ask rejects.
    virtual bool Ask(const TQuestion& /*question*/) { return false; }
    // The record at position is now record (corrected, erased, or found so by a change): its
    // row shows it at once, and so does the name list, where an erased client's name can no
    // longer be selected.
    virtual void ShowChangedRecord(TRecordPosition /*position*/, const TClientRecord& /*record*/) {}

    // What another desk did to the file while the window shows it.
    //
    // records were added at the end, from record position first on (a record that was no
    // longer whole when read comes empty): the grid shows rows for them, the rows before stay
    // where they are, as do the scroll position and the selection, and every record shown is
    // read again when it is drawn next. A window that has nothing finer sets the row count
    // and loads again.
    virtual void ShowAddedRecords(TRecordPosition first, std::span<const TClientRecord> records) {
        SetRowCount(static_cast<int>(first + static_cast<TRecordPosition>(records.size())) + 1);
        EndLoad();
    }
    // The names of the added records from record first on, in file order, go after the names
    // held (which are first names, unless their load stopped short: the records between then
    // count as erased); the name box's text, its selected item and its look-up as typed stay
    // as they are.
    virtual void AddNames(TRecordPosition /*first*/, TPackedNames&& /*names*/) {}
    // Records may have changed where they are (corrected, erased, or cut away): every record
    // shown is read again when it is drawn next, and the rows on the screen are drawn again.
    virtual void ShowRecordsChanged() {}
    // The same for the names: those of the records 0 ... records - 1 are read again from the
    // file the rows show (ShowRecordsOf's), which no change of the file object meanwhile
    // reopens, and those that differ from the names held are changed in their places
    // (ShowChangedRecord's way) once all are read.
    virtual void RecheckNames(TRecordPosition /*records*/) {}
};
