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
// Rows are kept packed: the eight field texts of a row lie one after another in a byte arena,
// as the Windows-1252 bytes of the file, so a row costs its text plus 16 bytes. The arena is a
// list of large blocks that never move, so it grows without copying what it holds. Texts are
// decoded only when a view asks for a cell, which it does for the visible cells only.
// Rows written at or beyond the row count are kept, as hidden cells, and show again when the
// row count grows over them.

#include <QAbstractTableModel>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ClientRecord.h"

class TClientGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int GridColumnCount = 1 + static_cast<int>(ClientFieldCount);
    static constexpr int InitialRowCount = 5;

    explicit TClientGridModel(QObject* parent = nullptr);

    // Grid row 0, columns 1 ... 8 (column 0 of row 0 stays empty).
    void SetHeaderCell(int column, std::string_view text);
    // Grid row row >= 1: its number in column 0 and the record's fields in columns 1 ... 8.
    void SetRecordRow(int row, const TClientRecord& record);
    // Rows firstRow, firstRow + 1, ... from records.
    void SetRecordRows(int firstRow, std::span<const TClientRecord> records);
    // Makes room for rows up to grid row rows - 1, so a load of that many grows nothing.
    void ReserveRows(std::int64_t rows);
    // Grid rows including the header row; at least 1. A count of 1 makes the header row an
    // ordinary row for the rest of the model's life.
    void SetRowCount(int rows);

    // Between BeginUpdate and EndUpdate changes are only collected; EndUpdate publishes them to
    // the views in one step. When the number of model rows changed, or restartRowOrder is set,
    // the model is reset, which drops the views' current index and selection; with
    // restartRowOrder it passes through zero rows so that headers forget rows moved by the user.
    void BeginUpdate();
    void EndUpdate(bool restartRowOrder = false);
    // Whether EndUpdate will reset the model.
    bool UpdateNeedsReset() const;

    int GridRowCount() const { return gridRows_; }
    bool HeaderRowFixed() const { return headerFixed_; }
    // Model row <-> grid row; ModelRow returns -1 for the fixed header row.
    int GridRow(int modelRow) const { return headerFixed_ ? modelRow + 1 : modelRow; }
    int ModelRow(int gridRow) const { return headerFixed_ ? gridRow - 1 : gridRow; }

    // Bytes of the arena in use, including space left behind by rewritten rows.
    std::size_t ArenaBytes() const { return used_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    // One data row: where its texts start in the arena and the length of each. A row never
    // written has at == NotWritten.
    struct TPackedRow {
        static constexpr std::uint64_t NotWritten = ~std::uint64_t{0};
        std::uint64_t at = NotWritten;
        std::array<std::uint8_t, ClientFieldCount> length{};
        std::size_t Total() const;
    };
    static_assert(sizeof(TPackedRow) == 16);

    // The bytes of field (0 ... 7) of data row index (grid row - 1); empty for rows never
    // written.
    std::string_view Field(std::size_t dataRow, std::size_t field) const;
    bool Written(std::size_t dataRow) const;
    // A cell of this model that the views have been told of.
    bool Valid(const QModelIndex& index) const;
    QString Cell(int gridColumn, int gridRow) const;
    int ModelRowsFor(int gridRows, bool headerFixed) const;
    // Stores one row's texts; the caller publishes the change.
    void Store(std::size_t dataRow, const TClientRecord& record);
    // Room for total bytes in one block; returns their arena offset.
    std::uint64_t Allocate(std::size_t total);
    char* At(std::uint64_t at) { return At(blocks_, at); }
    const char* At(std::uint64_t at) const { return At(blocks_, at); }
    void Compact();

    std::array<std::string, GridColumnCount> header_;
    // A row's texts never straddle two blocks; a block ends with at most one row's worth of
    // bytes unused.
    static constexpr std::size_t BlockBytes = std::size_t{4} << 20;

    std::vector<TPackedRow> rows_;  // index = grid row - 1
    using TBlock = std::unique_ptr<char[]>;
    // The byte at arena offset at of blocks.
    static char* At(const std::vector<TBlock>& blocks, std::uint64_t at) {
        return blocks[at / BlockBytes].get() + at % BlockBytes;
    }
    std::vector<TBlock> blocks_;
    std::uint64_t used_ = 0;       // arena offset where the next row's texts go
    std::size_t unusedBytes_ = 0;  // arena bytes no row refers to any more

    int gridRows_ = InitialRowCount;
    bool headerFixed_ = true;

    // What the views were last told.
    int shownModelRows_ = InitialRowCount - 1;
    bool shownHeaderFixed_ = true;
    int updating_ = 0;
    bool dirty_ = false;
};
