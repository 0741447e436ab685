#pragma once
// The cells of the client list's grid as a Qt table model.
//
// The grid has nine columns: column 0 holds the row numbers, columns 1 ... 8 a record's fields
// in record order. Row 0 holds the column headers, row r >= 1 the record of shown row r - 1 of
// the row map (TShownRows): record r - 1 of the file while it shows every record, a found or
// sorted client otherwise. A row's number is always its own record's (position + 1), so a row
// names the same client whatever the map and wherever the user drags the row.
//
// Against Qt's model: grid columns 1 ... 8 are model columns 0 ... 7, and grid column 0 is the
// vertical header. While the header row is fixed, grid row 0 is the horizontal header and grid
// row r is model row r - 1. Once the row count has been set to 1 the header row is an ordinary
// row for good: grid row r is then model row r, and model row 0 holds the header texts.
//
// The model keeps no copy of the file: a row's record is read from the data file when a view
// asks for one of its cells, which it does for the visible cells only, and the pages of rows
// read last are kept, so drawing a screen reads it once. The model reads through a handle of its
// own on the file it was given, so its rows go on showing that file until the next
// ShowRecordsOf, whatever is opened meanwhile. A record that is no longer whole in the file (cut
// short by another program) shows empty, or as it was read before while its page is still kept;
// its row keeps its number. An erased record's row is empty, in the window's muted face colour,
// with the hint "Cliente apagado" (also what screen readers are told of it).

#include <QAbstractTableModel>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "ClientRecord.h"
#include "ClientStore.h"
#include "ListWindowView.h"
#include "ShownRows.h"

class TClientGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int GridColumnCount = 1 + static_cast<int>(ClientFieldCount);
    static constexpr int InitialRowCount = 5;
    // Views place rows at int pixel positions; beyond this many rows of a few dozen pixels they
    // would overflow. Rows of the map past it are not shown (Cut tells).
    static constexpr int MaxGridRows = MaxListRows + 1;

    explicit TClientGridModel(QObject* parent = nullptr);

    // Changes are only collected; Publish tells the views of them.
    //
    // Grid row 0, columns 1 ... 8 (column 0 of row 0 stays empty).
    void SetHeaderCell(int column, std::string_view text);
    // Grid rows 1, 2, ... show records 0, 1, ... of the file open in file from now on, read
    // through a handle of the model's own; the rows read before are forgotten, and the first
    // page of rows is read at once. A failure to get the handle is raised (4: too many open
    // files), and the rows then stay as they were.
    void ShowRecordsOf(const TClientFile& file);
    // Grid rows including the header row; at least 1. A count of 1 makes the header row an
    // ordinary row for the rest of the model's life. The model's own row map then shows every
    // record [0, rows - 1) in file order (unless ShowRows gave it another).
    void SetRowCount(int rows);
    // The rows follow rows from now on (it must outlive the model, or the next ShowRows);
    // nullptr: the model's own map again. Publish tells the views.
    void ShowRows(const TShownRows* rows);
    // The map's rows changed: appended only when rows were added at its end and the others
    // kept. Tells the views at once: of the rows added, or by a reset that forgets rows moved by
    // the user.
    void RowsChanged(bool appended);
    // The row map holds more rows than the grid shows.
    bool Cut() const;
    // The rows the map holds.
    std::int64_t MapRows() const { return rows_->Count(); }
    // The record at position is now record (a correction or an erasure): its row shows it at
    // once, the views told of that row alone.
    void ShowChangedRecord(std::int64_t position, const TClientRecord& record);
    // Records may have changed where they are: the rows kept are forgotten, and the views told
    // that every cell changed, so they read again the rows they draw. The views' row headers
    // (an erased record's number is muted) are not told: their views draw them again.
    void RereadRecords();

    // Tells the views what changed since the last Publish, in one step. When the number of
    // model rows changed, or restartRowOrder is set, the model is reset, which drops the views'
    // current index and selection; with restartRowOrder it passes through zero rows so that
    // headers forget rows moved by the user.
    // With firstRowsFirst, a reset tells the views of the first FirstPublishedRows rows only,
    // so the first rows are drawn without waiting for the views to take millions of rows;
    // PublishTheRest then tells them of the others (inserted at the end).
    void Publish(bool restartRowOrder = false, bool firstRowsFirst = false);
    static constexpr int FirstPublishedRows = 256;
    // Rows that a Publish left for PublishTheRest.
    bool RestPending() const;
    void PublishTheRest();
    // Whether Publish will reset the model.
    bool PublishNeedsReset() const;

    // The handle the rows are read through; nothing before the first ShowRecordsOf.
    const TClientFile* ShownFile() const { return file_.get(); }
    const std::shared_ptr<const TClientFile>& SharedFile() const { return file_; }
    const TShownRows& Rows() const { return *rows_; }
    // The record position grid row gridRow shows; -1 for the header row and past the rows.
    TRecordPosition RecordPosition(int gridRow) const;
    // The grid row showing the record at position; -1 when none does.
    int GridRowOf(TRecordPosition position) const;

    int GridRowCount() const { return gridRows_; }
    // Grid row gridRow shows an erased record.
    bool Erased(int gridRow) const;
    bool HeaderRowFixed() const { return headerFixed_; }
    // Model row <-> grid row; ModelRow returns -1 for the fixed header row.
    int GridRow(int modelRow) const { return headerFixed_ ? modelRow + 1 : modelRow; }
    int ModelRow(int gridRow) const { return headerFixed_ ? gridRow - 1 : gridRow; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    // Consecutive records read in one go; a view's screen of rows lies in one or two pages.
    static constexpr std::size_t PageRecords = 32;
    static constexpr std::size_t KeptPages = 8;
    struct TPage {
        static constexpr std::int64_t Unused = -1;
        std::int64_t first = Unused;  // the shown row of its first record
        std::size_t read = 0;         // rows read from first on
        std::uint64_t lastUse = 0;
        std::array<TClientRecord, PageRecords> records;
        std::array<bool, PageRecords> whole{};  // whole in the file when read
    };

    // The record grid row gridRow >= 1 shows; nullptr when there is none.
    const TClientRecord* Record(int gridRow) const;
    void ForgetRows();
    // A cell of this model that the views have been told of.
    bool Valid(const QModelIndex& index) const;
    QString Cell(int gridColumn, int gridRow) const;
    // What a cell of an erased record's row shows for role.
    QVariant ErasedRole(int role) const;
    int ModelRowsFor(bool headerFixed) const;

    std::array<std::string, GridColumnCount> header_;
    std::shared_ptr<const TClientFile> file_;  // nothing: no rows have been shown yet
    TShownRows ownRows_;
    const TShownRows* rows_ = &ownRows_;
    mutable std::array<TPage, KeptPages> pages_;
    mutable std::uint64_t uses_ = 0;

    int gridRows_ = InitialRowCount;
    bool headerFixed_ = true;

    // What the views were last told.
    int shownModelRows_ = InitialRowCount - 1;
    bool shownHeaderFixed_ = true;
    bool dirty_ = false;
};
