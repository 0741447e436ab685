#pragma once
// Client records as a workbook (.xlsx), the spreadsheet form malvorin-cli exports and imports:
// one sheet "Clientes", the header row of the CSV form, then one row per record in record
// order. Every cell the export writes is a text cell, so a spreadsheet shows each NIB, NIF and
// phone with every digit and leading zero.

#include <memory>

#include "ExchangeFormat.h"
#include "XmlSplit.h"

// The rows of the first sheet (as workbook.xml lists the sheets): the header row, then one
// client per row that has a value (an empty row, left out or kept for its format, is no
// client). Text cells (shared and inline strings, formula results) are texts; number cells,
// dates, true/false and errors are given with their kind for the shared rules to judge.
// TFormatError when the bytes are no workbook; the zip's entry names are only looked up in the
// zip, never used as paths.
std::unique_ptr<TRowReader> OpenXlsxReader(TInputFile& input, const TFormatOptions& options);

// How the reader reads a sheet's XML and its shared strings: in pieces of about pieceBytes, each
// a run of whole rows or string items, on up to workers threads (none: each part whole on one
// thread), the rows the same as read whole. taken and sharedTaken, when given, count the pieces
// taken of the sheet and of the shared strings.
struct TSheetSplit {
    std::size_t pieceBytes = 1 << 17;
    unsigned workers = TSplitXmlPart::Workers();
    std::size_t* taken = nullptr;
    std::size_t* sharedTaken = nullptr;
};
std::unique_ptr<TRowReader> OpenXlsxReader(TInputFile& input, const TFormatOptions& options,
                                           const TSheetSplit& split);

// The workbook of the records, every cell a text cell, the columns formatted as text, the
// header row bold and frozen.
std::unique_ptr<TRecordWriter> OpenXlsxWriter(TByteSink& out, const TFormatOptions& options,
                                              std::int64_t records);
