#pragma once
// Client records as a workbook (.xlsx), the spreadsheet form malvorin-cli exports and imports:
// one sheet "Clientes", the header row of the CSV form, then one row per record in record
// order. Every cell the export writes is a text cell, so a spreadsheet shows each NIB, NIF and
// phone with every digit and leading zero.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ClientCsv.h"
#include "ClientRecord.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// A workbook that cannot be written, or an input that is no workbook this program reads (not a
// zip, no sheet, broken XML, too large). A refused row raises CsvError with its row instead.
class XlsxError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes a workbook at path, row by row in constant memory (libxlsxwriter keeps the rows in a
// temporary file until Close). Nothing is at path before Close returns; a failed Close may
// leave a partial file there, which the caller removes.
class TClientXlsxWriter {
  public:
    explicit TClientXlsxWriter(const std::string& path);
    ~TClientXlsxWriter();
    TClientXlsxWriter(const TClientXlsxWriter&) = delete;
    TClientXlsxWriter& operator=(const TClientXlsxWriter&) = delete;

    // The next row: the record's eight texts decoded from Windows-1252, each a text cell.
    void Add(const TClientRecord& record);
    // Writes the workbook out and lets it go. XlsxError when it cannot.
    void Close();

  private:
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* text_ = nullptr;
    std::uint32_t row_ = 0;
};

// The most rows a sheet holds; an export of more records is refused before it writes.
inline constexpr std::int64_t XlsxMaxRows = 1'048'576;

// The records of a whole workbook, read from its first sheet (as workbook.xml lists the sheets):
// the header row, then one record per row that has a value (an empty row, left out or kept for
// its format, is no record; a record the program wrote always has its phone field's text). Text
// cells (shared and inline strings, formula results) are taken as they are. A number cell in the
// NIB column, or any number that is not a whole number of at most 15 digits, is spreadsheet damage;
// other whole numbers are taken as their decimal digits. Then every row goes through
// AddImportedRow, as a CSV line does. All or nothing: CsvError for the first refused row (its
// row number in the sheet), XlsxError when bytes are no workbook. The input is not trusted:
// the sizes it unpacks to are bounded, entry names are only looked up in the zip, never used
// as paths.
TClientCsvImport ParseClientXlsx(std::string_view bytes);
