#pragma once
// The cells of the client list's grid as a Qt table model.
//
// The grid has nine columns: column 0 holds the row numbers, columns 1 ... 8 a record's fields
// in record order. Row 0 holds the column headers, row r >= 1 record r - 1 of the file.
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
#include <memory>
#include <string>
#include <string_view>

#include "ClientRecord.h"
#include "ClientStore.h"

class TClientGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int GridColumnCount = 1 + static_cast<int>(ClientFieldCount);
    static constexpr int InitialRowCount = 5;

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
    // ordinary row for the rest of the model's life.
    void SetRowCount(int rows);
    // The record at position is now record (a correction or an erasure): its row shows it at
    // once, the views told of that row alone.
    void ShowChangedRecord(std::int64_t position, const TClientRecord& record);

    // Tells the views what changed since the last Publish, in one step. When the number of
    // model rows changed, or restartRowOrder is set, the model is reset, which drops the views'
    // current index and selection; with restartRowOrder it passes through zero rows so that
    // headers forget rows moved by the user.
    void Publish(bool restartRowOrder = false);
    // Whether Publish will reset the model.
    bool PublishNeedsReset() const;

    // The handle the rows are read through; nothing before the first ShowRecordsOf.
    const TClientFile* ShownFile() const { return file_.get(); }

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
        std::int64_t first = Unused;  // record position of its first record
        std::size_t whole = 0;        // records that were whole in the file when read
        std::uint64_t lastUse = 0;
        std::array<TClientRecord, PageRecords> records;
    };

    // The record grid row gridRow >= 1 shows; nullptr when there is none.
    const TClientRecord* Record(int gridRow) const;
    void ForgetRows();
    // A cell of this model that the views have been told of.
    bool Valid(const QModelIndex& index) const;
    QString Cell(int gridColumn, int gridRow) const;
    // What a cell of an erased record's row shows for role.
    QVariant ErasedRole(int role) const;
    int ModelRowsFor(int gridRows, bool headerFixed) const;

    std::array<std::string, GridColumnCount> header_;
    std::unique_ptr<TClientFile> file_;  // nothing: no rows have been shown yet
    mutable std::array<TPage, KeptPages> pages_;
    mutable std::uint64_t uses_ = 0;

    int gridRows_ = InitialRowCount;
    bool headerFixed_ = true;

    // What the views were last told.
    int shownModelRows_ = InitialRowCount - 1;
    bool shownHeaderFixed_ = true;
    bool dirty_ = false;
};
