/*
 * Turns a sheet's cells into client rows, and client records into a sheet's XML inside a zip. For
 * reading, each row goes through BeginRow, AddCell for its values and EndRow, with Finish after
 * the last; the row number and the cells gathered so far carry over between these calls. For
 * writing, Add fills one reused set of texts, has the format append its row, and passes the XML on
 * in chunks until Close ends the zip.
 */
#include "SheetRows.h"

#include "CliText.h"
#include "ClientRows.h"
#include "ExchangeLimits.h"

namespace {

[[noreturn]] void NoHeader() {
    throw TRowError(1, Tr("the first row is not the header %1", ClientCsvHeader()));
}

}  // namespace

void TSheetRows::BeginRow(std::size_t number, const std::string& notWhat) {
    if (number <= row_) {
        throw TFormatError(notWhat + Tr("the rows of its sheet are not in order"));
    }
    if (number > std::size_t(MaxSheetRows)) {
        throw TFormatError(notWhat + Tr("its sheet has rows beyond the last row a sheet holds"));
    }
    // Later gaps are fine: row 5 may follow row 1, but the first row given must be row 1.
    if (row_ == 0 && number > 1) {
        NoHeader();
    }
    row_ = number;
    hasValue_ = false;
    current_.line = number;
    current_.sheet = true;
    for (TImportCell& cell : current_.cells) {
        cell.text.clear();
        cell.kind = TCellKind::Text;
    }
}

void TSheetRows::AddCell(std::size_t column, TImportCell&& cell) {
    // Only text can be no value here; a cell of another kind counts even when its text is empty.
    if (cell.kind == TCellKind::Text && cell.text.empty()) {
        return;
    }
    if (column >= ClientFieldCount) {
        throw TRowError(row_, ValueBeyondTheHeader(column, row_));
    }
    current_.cells[column] = std::move(cell);
    hasValue_ = true;
}

bool TSheetRows::EndRow(TImportRow& row) {
    if (row_ == 1) {
        for (std::size_t i = 0; i < ClientFieldCount; ++i) {
            const TImportCell& cell = current_.cells[i];
            // A header shorter than the fields fails too, since BeginRow left the missing cells as
            // empty text.
            if (cell.kind != TCellKind::Text ||
                cell.text != ClientColumnName(static_cast<TClientField>(i))) {
                NoHeader();
            }
        }
        headerSeen_ = true;
        return false;
    }
    if (!hasValue_) {
        return false;
    }
    row.line = current_.line;
    row.sheet = true;
    row.notes.clear();
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        row.cells[i].kind = current_.cells[i].kind;
        // The swap leaves the caller's old text in current_, which the next BeginRow clears, so
        // string buffers are reused from row to row.
        row.cells[i].text.swap(current_.cells[i].text);
    }
    return true;
}

void TSheetRows::Finish() const {
    if (!headerSeen_) {
        throw TRowError(1, Tr("the header %1 is missing", ClientCsvHeader()));
    }
}

namespace {

// zlib's fastest level: a sheet's XML repeats itself so much that it packs to about a ninth at
// it, and a level above costs several times the time for a few per cent.
constexpr int CompressionLevel = 1;

// What the sheet's XML gathers before it goes to the zip.
constexpr std::size_t SheetChunk = 1 << 18;

}  // namespace

TRowTexts HeaderTexts(bool numbered) {
    TRowTexts texts;
    if (numbered) {
        texts.emplace_back(RecordNumberColumn);
    }
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        texts.emplace_back(ClientColumnName(static_cast<TClientField>(i)));
    }
    return texts;
}

// end is kept as a view, so its characters must outlive Close.
TZippedSheetWriter::TZippedSheetWriter(TByteSink& out, std::string_view end, bool numbered)
    : zip_(out, CompressionLevel),
      end_(end),
      numbered_(numbered),
      texts_(ClientFieldCount + (numbered ? 1 : 0)) {}

void TZippedSheetWriter::AddNumbered(std::int64_t number, const TClientRecord& record) {
    // Without the number column, Add overwrites this slot with the first field, so the number is
    // dropped.
    texts_[0] = std::to_string(number);
    Add(record);
}

void TZippedSheetWriter::Add(const TClientRecord& record) {
    const std::size_t first = numbered_ ? 1 : 0;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        FieldText(record, static_cast<TClientField>(i), texts_[first + i]);
    }
    AppendRow(xml_, ++records_, texts_);
    if (xml_.size() >= SheetChunk) {
        zip_.Write(xml_);
        xml_.clear();
    }
}

void TZippedSheetWriter::Close() {
    // Whatever is still gathered goes out with the closing XML, before the entry and then the zip
    // are ended.
    xml_ += end_;
    zip_.Write(xml_);
    xml_.clear();
    zip_.End();
    zip_.Finish();
}
