#pragma once
// Client records as an OpenDocument spreadsheet (.ods, what LibreOffice saves by default): one
// table "Clientes", the header row of the CSV form, then one row per record in record order,
// every cell a text cell in a column formatted as text.

#include <memory>

#include "ExchangeFormat.h"

// The rows of the first table: the header row, then one client per row that has a value.
// Repeated rows and cells are read as often as they repeat; text cells are texts (their
// paragraphs joined by line breaks, spaces as the format counts them); number, percentage and
// currency cells are numbers, date and time cells dates, true/false cells and errors as such,
// for the shared rules to judge. TFormatError when the bytes are no OpenDocument spreadsheet.
std::unique_ptr<TRowReader> OpenOdsReader(TInputFile& input, const TFormatOptions& options);

// The spreadsheet of the records. A record holding a control character other than tab and
// line feed (which no client typed) cannot be written: TFormatError names it.
std::unique_ptr<TRecordWriter> OpenOdsWriter(TByteSink& out, const TFormatOptions& options,
                                             std::int64_t records);
