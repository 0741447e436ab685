#include "ClientGridModel.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <limits>
#include <span>

#include "AnsiText.h"
#include "Messages.h"

namespace {

// Views place rows at int pixel positions; beyond this many rows of a few dozen pixels they
// would overflow. Rows past it are not shown.
constexpr int MaxGridRows = std::numeric_limits<int>::max() / 64;

}  // namespace

TClientGridModel::TClientGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TClientGridModel::SetHeaderCell(int column, std::string_view text) {
    if (column < 1 || column >= GridColumnCount) {
        return;
    }
    header_[static_cast<std::size_t>(column)] = text;
    dirty_ = true;
}

void TClientGridModel::ShowRecordsOf(const TClientFile& file) {
    file_ = file.ShareForReading();
    ForgetRows();
    Record(1);  // the first screen of rows, read while the load runs
    dirty_ = true;
}

void TClientGridModel::ForgetRows() {
    for (TPage& page : pages_) {
        page.first = TPage::Unused;
        page.whole = 0;
    }
}

void TClientGridModel::SetRowCount(int rows) {
    gridRows_ = std::clamp(rows, 1, MaxGridRows);
    if (gridRows_ == 1) {
        headerFixed_ = false;
    }
    dirty_ = true;
}

bool TClientGridModel::PublishNeedsReset() const {
    return ModelRowsFor(gridRows_, headerFixed_) != shownModelRows_ ||
           headerFixed_ != shownHeaderFixed_;
}

void TClientGridModel::Publish(bool restartRowOrder) {
    if (restartRowOrder) {
        beginResetModel();
        shownModelRows_ = 0;
        endResetModel();
    }
    if (PublishNeedsReset()) {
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

void TClientGridModel::ShowChangedRecord(std::int64_t position, const TClientRecord& record) {
    const std::int64_t first = position - position % static_cast<std::int64_t>(PageRecords);
    for (TPage& page : pages_) {
        const auto slot = static_cast<std::size_t>(position - first);
        if (page.first == first && slot < page.whole) {
            page.records[slot] = record;
        }
    }
    if (position < 0 || position >= std::numeric_limits<int>::max()) {
        return;
    }
    const int modelRow = ModelRow(static_cast<int>(position) + 1);
    if (modelRow >= 0 && modelRow < shownModelRows_) {
        emit dataChanged(index(modelRow, 0), index(modelRow, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, modelRow, modelRow);
    }
}

const TClientRecord* TClientGridModel::Record(int gridRow) const {
    if (gridRow < 1) {
        return nullptr;
    }
    const auto position = static_cast<std::int64_t>(gridRow) - 1;
    const std::int64_t first = position - position % static_cast<std::int64_t>(PageRecords);
    const auto slot = static_cast<std::size_t>(position - first);
    TPage* page = nullptr;
    for (TPage& kept : pages_) {
        if (kept.first == first) {
            page = &kept;
            break;
        }
    }
    if (page == nullptr) {
        if (file_ == nullptr) {
            return nullptr;
        }
        page = &*std::min_element(pages_.begin(), pages_.end(), [](const TPage& a, const TPage& b) {
            return a.lastUse < b.lastUse;
        });
        page->first = first;
        try {
            page->whole = file_->ReadRecordsAt(first, std::span(page->records));
        } catch (const ClientFileError&) {
            // A file that can no longer be read (closed, a failing disk) shows its rows empty;
            // picking one tells why.
            page->whole = 0;
        }
    }
    page->lastUse = ++uses_;
    return slot < page->whole ? &page->records[slot] : nullptr;
}

QString TClientGridModel::Cell(int gridColumn, int gridRow) const {
    if (gridRow == 0) {
        return FromAnsi(header_[static_cast<std::size_t>(gridColumn)]);
    }
    // A row of a load always names its record, also while the record cannot be read; before
    // the first load no row names one.
    if (gridColumn == 0) {
        return file_ != nullptr ? QString::number(gridRow) : QString();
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
