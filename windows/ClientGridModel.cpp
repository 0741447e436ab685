#include "ClientGridModel.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <limits>
#include <span>

#include "AnsiText.h"
#include "Messages.h"

TClientGridModel::TClientGridModel(QObject* parent) : QAbstractTableModel(parent) {
    ownRows_.ShowAll(InitialRowCount - 1);
}

void TClientGridModel::SetHeaderCell(int column, std::string_view text) {
    if (column < 1 || column >= GridColumnCount) {
        return;
    }
    header_[static_cast<std::size_t>(column)] = text;
    dirty_ = true;
}

void TClientGridModel::ShowRecordsOf(const TClientFile& file) {
    file_ = std::shared_ptr<const TClientFile>(file.ShareForReading());
    ForgetRows();
    Record(1);  // the first screen of rows, read while the load runs
    dirty_ = true;
}

void TClientGridModel::ForgetRows() {
    for (TPage& page : pages_) {
        page.first = TPage::Unused;
    }
}

void TClientGridModel::SetRowCount(int rows) {
    gridRows_ = std::max(rows, 1);
    ownRows_.ShowAll(gridRows_ - 1);
    if (gridRows_ == 1) {
        headerFixed_ = false;
    }
    dirty_ = true;
}

void TClientGridModel::ShowRows(const TShownRows* rows) {
    const bool wasAll = rows_->All();
    rows_ = rows != nullptr ? rows : &ownRows_;
    // Pages of rows in file order hold the same records in any map of every record.
    if (!(wasAll && rows_->All())) {
        ForgetRows();
    }
    dirty_ = true;
}

void TClientGridModel::RowsChanged(bool appended) {
    ForgetRows();
    const int rows = ModelRowsFor(headerFixed_);
    if (appended && headerFixed_ == shownHeaderFixed_ && rows >= shownModelRows_) {
        if (rows > shownModelRows_) {
            beginInsertRows(QModelIndex(), shownModelRows_, rows - 1);
            shownModelRows_ = rows;
            endInsertRows();
        }
        return;
    }
    Publish(true);
}

bool TClientGridModel::Cut() const {
    return rows_->Count() > MaxGridRows - 1;
}

TRecordPosition TClientGridModel::RecordPosition(int gridRow) const {
    return gridRow >= 1 ? rows_->RecordAt(gridRow - 1) : -1;
}

int TClientGridModel::GridRowOf(TRecordPosition position) const {
    const std::int64_t row = rows_->RowOf(position);
    return row >= 0 && row < MaxGridRows - 1 ? static_cast<int>(row) + 1 : -1;
}

bool TClientGridModel::PublishNeedsReset() const {
    return ModelRowsFor(headerFixed_) != shownModelRows_ || headerFixed_ != shownHeaderFixed_;
}

void TClientGridModel::Publish(bool restartRowOrder, bool firstRowsFirst) {
    if (restartRowOrder) {
        beginResetModel();
        shownModelRows_ = 0;
        endResetModel();
    }
    if (PublishNeedsReset()) {
        const int rows = ModelRowsFor(headerFixed_);
        beginResetModel();
        // A header resets its sections one by one (about 8 ms a million): the views get a screen
        // of rows at once, and the others once the first rows are drawn (PublishTheRest).
        shownModelRows_ = firstRowsFirst ? std::min(rows, FirstPublishedRows) : rows;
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

bool TClientGridModel::RestPending() const {
    return headerFixed_ == shownHeaderFixed_ && ModelRowsFor(headerFixed_) > shownModelRows_;
}

void TClientGridModel::PublishTheRest() {
    const int rows = ModelRowsFor(headerFixed_);
    if (headerFixed_ == shownHeaderFixed_ && rows > shownModelRows_) {
        beginInsertRows(QModelIndex(), shownModelRows_, rows - 1);
        shownModelRows_ = rows;
        endInsertRows();
    }
}

void TClientGridModel::ShowChangedRecord(std::int64_t position, const TClientRecord& record) {
    const int gridRow = GridRowOf(position);
    if (gridRow < 0) {
        return;
    }
    const std::int64_t row = gridRow - 1;
    const std::int64_t first = row - row % static_cast<std::int64_t>(PageRecords);
    for (TPage& page : pages_) {
        const auto slot = static_cast<std::size_t>(row - first);
        if (page.first == first && page.whole[slot]) {
            page.records[slot] = record;
        }
    }
    const int modelRow = ModelRow(gridRow);
    if (modelRow >= 0 && modelRow < shownModelRows_) {
        emit dataChanged(index(modelRow, 0), index(modelRow, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, modelRow, modelRow);
    }
}

void TClientGridModel::RereadRecords() {
    ForgetRows();
    // The cells only: a header told of a range of rows looks at each of them, which at a
    // million rows takes milliseconds; the rows' numbers are drawn again by their view.
    if (shownModelRows_ > 0) {
        emit dataChanged(index(0, 0), index(shownModelRows_ - 1, columnCount() - 1));
    }
}

const TClientRecord* TClientGridModel::Record(int gridRow) const {
    if (gridRow < 1 || gridRow - 1 >= rows_->Count()) {
        return nullptr;
    }
    const auto row = static_cast<std::int64_t>(gridRow) - 1;
    const std::int64_t first = row - row % static_cast<std::int64_t>(PageRecords);
    const auto slot = static_cast<std::size_t>(row - first);
    TPage* page = nullptr;
    for (TPage& kept : pages_) {
        // A page read while the rows ended in it holds only the rows there were.
        if (kept.first == first && slot < kept.read) {
            page = &kept;
            break;
        }
    }
    if (page == nullptr) {
        if (file_ == nullptr) {
            return nullptr;
        }
        page = &*std::min_element(pages_.begin(), pages_.end(),
                                  [first](const TPage& a, const TPage& b) {
                                      // A short page of the same rows is read again in its place.
                                      return std::pair(a.first != first, a.lastUse) <
                                             std::pair(b.first != first, b.lastUse);
                                  });
        page->first = first;
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(rows_->Count() - first, std::int64_t(PageRecords)));
        page->read = count;
        page->whole.fill(false);
        try {
            rows_->Read(*file_, first, std::span(page->records.data(), count),
                        std::span(page->whole.data(), count));
        } catch (const ClientFileError&) {
            // A file that can no longer be read (closed, a failing disk) shows its rows empty;
            // picking one tells why.
            page->whole.fill(false);
        }
    }
    page->lastUse = ++uses_;
    return page->whole[slot] ? &page->records[slot] : nullptr;
}

QString TClientGridModel::Cell(int gridColumn, int gridRow) const {
    if (gridRow == 0) {
        return FromAnsi(header_[static_cast<std::size_t>(gridColumn)]);
    }
    // A row of a load always names its record, also while the record cannot be read; before
    // the first load no row names one.
    if (gridColumn == 0) {
        const TRecordPosition position = RecordPosition(gridRow);
        return file_ != nullptr && position >= 0 ? QString::number(position + 1) : QString();
    }
    const TClientRecord* record = Record(gridRow);
    if (record == nullptr) {
        return {};
    }
    return FromAnsi(record->TextView(static_cast<TClientField>(gridColumn - 1)));
}

bool TClientGridModel::Erased(int gridRow) const {
    const TClientRecord* record = gridRow >= 1 ? Record(gridRow) : nullptr;
    return record != nullptr && IsErased(*record);
}

QVariant TClientGridModel::ErasedRole(int role) const {
    switch (role) {
        case Qt::BackgroundRole:
            // The face colour of the window, muted against the fields' base.
            return QBrush(QGuiApplication::palette().color(QPalette::Window));
        case Qt::ForegroundRole:
            return QBrush(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            return FromAnsi(ErasedClientHint);
        default:
            return {};
    }
}

int TClientGridModel::ModelRowsFor(bool headerFixed) const {
    const auto rows = static_cast<int>(std::min<std::int64_t>(rows_->Count(), MaxGridRows - 1));
    return headerFixed ? rows : rows + 1;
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
    if (!Valid(index)) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return Cell(index.column() + 1, GridRow(index.row()));
    }
    return Erased(GridRow(index.row())) ? ErasedRole(role) : QVariant();
}

QVariant TClientGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section < 0) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        return role == Qt::DisplayRole && section < columnCount() ? Cell(section + 1, 0)
                                                                  : QVariant();
    }
    if (section >= shownModelRows_) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return Cell(0, GridRow(section));
    }
    // The row's number stays, in the muted colour, and tells what the row is.
    return Erased(GridRow(section)) && role != Qt::BackgroundRole ? ErasedRole(role) : QVariant();
}

Qt::ItemFlags TClientGridModel::flags(const QModelIndex& index) const {
    if (!Valid(index)) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
