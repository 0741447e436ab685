#pragma once
// Client records as CSV, the form malvorin-cli exports and imports by default: a header line of
// the eight column names, then one line of eight fields per record, in record order. Export
// writes UTF-8 (or Windows-1252) with ',' (or the separator asked for) and CR LF; import takes
// ',' or ';' as the header line has them, UTF-8 (or Windows-1252 when told).

#include <memory>
#include <string>

#include "ExchangeFormat.h"

// Appends record as one CSV line, its texts as options ask (UTF-8 or Windows-1252, the
// separator), quoted where they must be, and CsvLineEnd.
void AppendClientCsvLine(std::string& out, const TClientRecord& record,
                         const TFormatOptions& options = {});

// The header line and the lines of a CSV input. Refused: an input in UTF-16 (TFormatError, with
// how to save it instead); a missing or wrong header (TRowError at line 1); an empty line
// other than one at the very end; a line without eight fields; broken quoting. Every field is
// an untyped text, read as Windows-1252 when options say so.
std::unique_ptr<TRowReader> OpenCsvReader(TInputFile& input, const TFormatOptions& options);

// The header line, then one line per record, into out in pieces of about a megabyte.
std::unique_ptr<TRecordWriter> OpenCsvWriter(TByteSink& out, const TFormatOptions& options,
                                             std::int64_t records);
