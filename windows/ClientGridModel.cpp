#include "ClientGridModel.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "AnsiText.h"

namespace {

// Views place rows at int pixel positions; beyond this many rows of a few dozen pixels they
// would overflow. Rows past it are kept but not shown.
constexpr int MaxGridRows = std::numeric_limits<int>::max() / 64;

// Rewritten rows leave their old bytes behind; the arena is compacted once more than half of
// it (and at least this much) is unused.
constexpr std::size_t CompactThreshold = std::size_t{1} << 20;

// A field's text never exceeds its capacity, so its length fits the row's length byte.
static_assert(std::ranges::max(ClientFieldCapacity) <= std::numeric_limits<std::uint8_t>::max());

}  // namespace

std::size_t TClientGridModel::TPackedRow::Total() const {
    std::size_t total = 0;
    for (const std::uint8_t n : length) {
        total += n;
    }
    return total;
}

TClientGridModel::TClientGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TClientGridModel::SetHeaderCell(int column, std::string_view text) {
    if (column < 1 || column >= GridColumnCount) {
        return;
    }
    BeginUpdate();
    header_[static_cast<std::size_t>(column)] = text;
    dirty_ = true;
    EndUpdate();
}

void TClientGridModel::SetRecordRow(int row, const TClientRecord& record) {
    SetRecordRows(row, std::span<const TClientRecord>(&record, 1));
}

void TClientGridModel::SetRecordRows(int firstRow, std::span<const TClientRecord> records) {
    if (records.empty()) {
        return;
    }
    BeginUpdate();
    int row = firstRow;
    for (const TClientRecord& record : records) {
        if (row >= 1) {
            Store(static_cast<std::size_t>(row) - 1, record);
        }
        ++row;
    }
    if (unusedBytes_ > CompactThreshold && unusedBytes_ > used_ / 2) {
        Compact();
    }
    dirty_ = true;
    EndUpdate();
}

void TClientGridModel::ReserveRows(std::int64_t rows) {
    if (rows > 1 && static_cast<std::uint64_t>(rows - 1) > rows_.capacity()) {
        rows_.reserve(static_cast<std::size_t>(rows - 1));
    }
}

void TClientGridModel::Store(std::size_t dataRow, const TClientRecord& record) {
    std::array<std::string_view, ClientFieldCount> texts;
    std::size_t total = 0;
    for (std::size_t f = 0; f < ClientFieldCount; ++f) {
        texts[f] = record.TextView(static_cast<TClientField>(f));
        total += texts[f].size();
    }
    if (dataRow >= rows_.size()) {
        rows_.resize(dataRow + 1);
    }
    TPackedRow& packed = rows_[dataRow];
    if (packed.at != TPackedRow::NotWritten && total <= packed.Total()) {
        unusedBytes_ += packed.Total() - total;  // rewritten in place
    } else {
        if (packed.at != TPackedRow::NotWritten) {
            unusedBytes_ += packed.Total();
        }
        packed.at = Allocate(total);
    }
    char* out = total > 0 ? At(packed.at) : nullptr;
    for (std::size_t f = 0; f < ClientFieldCount; ++f) {
        packed.length[f] = static_cast<std::uint8_t>(texts[f].size());
        if (!texts[f].empty()) {
            std::memcpy(out, texts[f].data(), texts[f].size());
            out += texts[f].size();
        }
    }
}

std::uint64_t TClientGridModel::Allocate(std::size_t total) {
    if (total == 0) {
        return used_;  // no bytes: never looked up
    }
    if (used_ % BlockBytes + total > BlockBytes) {
        used_ += BlockBytes - used_ % BlockBytes;  // the row starts the next block
    }
    while (blocks_.size() <= used_ / BlockBytes) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(BlockBytes));
    }
    const std::uint64_t at = used_;
    used_ += total;
    return at;
}

void TClientGridModel::SetRowCount(int rows) {
    BeginUpdate();
    gridRows_ = std::clamp(rows, 1, MaxGridRows);
    if (gridRows_ == 1) {
        headerFixed_ = false;
    }
    dirty_ = true;
    EndUpdate();
}

void TClientGridModel::BeginUpdate() {
    ++updating_;
}

bool TClientGridModel::UpdateNeedsReset() const {
    return ModelRowsFor(gridRows_, headerFixed_) != shownModelRows_ ||
           headerFixed_ != shownHeaderFixed_;
}

void TClientGridModel::EndUpdate(bool restartRowOrder) {
    if (--updating_ > 0) {
        return;
    }
    if (rows_.capacity() - rows_.size() > rows_.size() / 4 + CompactThreshold) {
        rows_.shrink_to_fit();
    }
    if (restartRowOrder) {
        beginResetModel();
        shownModelRows_ = 0;
        endResetModel();
    }
    if (UpdateNeedsReset()) {
        beginResetModel();
        shownModelRows_ = ModelRowsFor(gridRows_, headerFixed_);
        shownHeaderFixed_ = headerFixed_;
        endResetModel();
    } else if (dirty_) {
        if (shownModelRows_ > 0) {
            emit dataChanged(index(0, 0), index(shownModelRows_ - 1, columnCount() - 1),
                             {Qt::DisplayRole});
            emit headerDataChanged(Qt::Vertical, 0, shownModelRows_ - 1);
        }
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }
    dirty_ = false;
}

void TClientGridModel::Compact() {
    std::vector<TBlock> old = std::move(blocks_);
    blocks_.clear();
    used_ = 0;
    for (TPackedRow& row : rows_) {
        if (row.at == TPackedRow::NotWritten) {
            continue;
        }
        const std::size_t total = row.Total();
        const std::uint64_t from = row.at;
        row.at = Allocate(total);
        if (total > 0) {
            std::memcpy(At(row.at), At(old, from), total);
        }
    }
    unusedBytes_ = 0;
}

bool TClientGridModel::Written(std::size_t dataRow) const {
    return dataRow < rows_.size() && rows_[dataRow].at != TPackedRow::NotWritten;
}

std::string_view TClientGridModel::Field(std::size_t dataRow, std::size_t field) const {
    if (!Written(dataRow)) {
        return {};
    }
    const TPackedRow& row = rows_[dataRow];
    if (row.length[field] == 0) {
        return {};
    }
    std::uint64_t at = row.at;
    for (std::size_t f = 0; f < field; ++f) {
        at += row.length[f];
    }
    return std::string_view(At(at), row.length[field]);
}

QString TClientGridModel::Cell(int gridColumn, int gridRow) const {
    if (gridRow == 0) {
        return FromAnsi(header_[static_cast<std::size_t>(gridColumn)]);
    }
    const std::size_t dataRow = static_cast<std::size_t>(gridRow) - 1;
    if (gridColumn == 0) {
        return Written(dataRow) ? QString::number(gridRow) : QString();
    }
    return FromAnsi(Field(dataRow, static_cast<std::size_t>(gridColumn) - 1));
}

int TClientGridModel::ModelRowsFor(int gridRows, bool headerFixed) const {
    return headerFixed ? gridRows - 1 : gridRows;
}

bool TClientGridModel::Valid(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && index.row() < shownModelRows_ &&
           index.column() < columnCount();
}

int TClientGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownModelRows_;
}

int TClientGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : GridColumnCount - 1;
}

QVariant TClientGridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !Valid(index)) {
        return {};
    }
    return Cell(index.column() + 1, GridRow(index.row()));
}

QVariant TClientGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        return section < columnCount() ? Cell(section + 1, 0) : QVariant();
    }
    return section < shownModelRows_ ? Cell(0, GridRow(section)) : QVariant();
}

Qt::ItemFlags TClientGridModel::flags(const QModelIndex& index) const {
    if (!Valid(index)) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
