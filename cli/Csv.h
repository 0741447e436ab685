#pragma once
// CSV as spreadsheets write and read it (RFC 4180): fields separated by commas (or, as
// spreadsheets set up for Portugal write it, semicolons), records by line ends, a field quoted when
// it holds a comma, a quote, a carriage return or a line feed, and a quote inside a quoted field
// written twice. The text is UTF-8; the reader works on bytes, which is safe because every byte it
// looks for is ASCII and never part of a multi-byte sequence.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What the writer ends every record with.
inline constexpr std::string_view CsvLineEnd = "\r\n";

// Appends field to out, quoted only when it must be.
void AppendCsvField(std::string& out, std::string_view field);

// A malformed record; line is where the record starts (the first line is 1).
class CsvError : public std::runtime_error {
  public:
    CsvError(std::size_t line, const std::string& reason)
        : std::runtime_error(reason), line(line) {}
    std::size_t line;
};

struct CsvRecord {
    std::size_t line = 0;  // the line the record starts on
    std::vector<std::string> fields;
};

// Reads records one at a time from a whole input. Records end with CRLF or LF, and the last
// one may end without either. A quoted field keeps its line breaks as they are; they count as
// lines for the numbers of later records. A UTF-8 byte order mark at the very start is skipped.
// Refused (CsvError): a quote inside a field that does not start with one, text after a closing
// quote, a quoted field that is never closed, a carriage return outside quotes not followed by
// a line feed.
class CsvReader {
  public:
    explicit CsvReader(std::string_view input, char separator = ',');

    // The next record, or false at the end of the input.
    bool Next(CsvRecord& record);

  private:
    std::string_view input_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    char separator_;
};

// The separator of a CSV whose first line is a header of plain names: ';' when that line
// (after a byte order mark) holds more semicolons than commas, else ','.
char CsvSeparatorOfHeader(std::string_view input);

// Whether bytes are well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);
