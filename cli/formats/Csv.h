#pragma once
// CSV as spreadsheets write and read it (RFC 4180): fields separated by commas (or, as
// spreadsheets set up for Portugal write it, semicolons), records by line ends, a field quoted when
// it holds the separator, a quote, a carriage return or a line feed, and a quote inside a quoted
// field written twice. The reader works on bytes, which is safe for UTF-8 and Windows-1252 alike:
// every byte it looks for is ASCII and never part of a multi-byte sequence.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ExchangeFormat.h"
#include "InputFile.h"

// What the writer ends every record with.
inline constexpr std::string_view CsvLineEnd = "\r\n";

// Appends field to out, quoted only when it must be.
void AppendCsvField(std::string& out, std::string_view field, char separator = ',');

struct CsvRecord {
    std::size_t line = 0;  // the line the record starts on
    // Its fields, at most MaxFieldsKept of them.
    std::vector<std::string> fields;
    std::size_t fieldCount = 0;  // all its fields, also those not kept
};

// Reads records one at a time from the start of an input, a buffer at a time. Records end with
// CRLF or LF, and the last one may end without either. A quoted field keeps its line breaks as
// they are; they count as lines for the numbers of later records. A UTF-8 byte order mark at the
// very start is skipped when asked. Refused (TRowError at the record's line): a quote inside a
// field that does not start with one, text after a closing quote, a quoted field that is never
// closed, a carriage return outside quotes not followed by a line feed, a field of more than
// MaxTextBytes bytes.
class CsvReader {
  public:
    CsvReader(const TInputFile& input, char separator = ',', bool skipByteOrderMark = true);

    // The next record, or false at the end of the input.
    bool Next(CsvRecord& record);
    // Whether the input has nothing after the records read.
    bool AtEnd() { return input_.Peek() < 0; }
    // Back to the first record.
    void Rewind();

  private:
    void Start();
    void ReadField(std::size_t line, std::size_t number, std::string& field);

    TInputStream input_;
    char separator_;
    bool skipByteOrderMark_;
    std::size_t line_ = 1;
};

// The separator of a CSV whose first line is a header of plain names: ';' when that line
// (after a byte order mark) holds more semicolons than commas, else ','. Only the line's first
// MaxStartTagBytes bytes are looked at.
char CsvSeparatorOfHeader(const TInputFile& input);
