#pragma once
// The exchange formats of malvorin-cli behind one interface. A reader turns an input into rows:
// one row per client, eight UTF-8 texts in the columns' order (ClienteNo, Nome, Telefone,
// Morada, NIB, NIF, Freguesia, EMail), each with the facts about its cell that the shared rules
// judge damage by. A writer takes records and is closed once. The commands work through this
// header alone and never know which format they move; the rules every format shares (what is
// spreadsheet damage, the field lengths, the code page, control characters, the all-or-nothing
// import) are in ClientRows.h and Exchange.h beneath, the limits of untrusted input in
// ExchangeLimits.h.
//
// To add a format (say vCard, .vcf):
//   1. VcfFormat.h / VcfFormat.cpp in this folder: a TRowReader whose Next yields one
//      TImportRow per client (its line, its eight texts as UTF-8, each cell's kind; notes of
//      what it left out); a TRecordWriter that turns records into
//      bytes for a TByteSink. Refuse a wrong row with TRowError, input that is no such file with
//      TFormatError, and keep the limits of ExchangeLimits.h.
//   2. One entry in the table of Formats.cpp: its suffix, its name, the options it takes and
//      its two factories.
// Nothing else changes: the commands find it by the file's suffix, the rules refuse the same
// damage with the same words for it, its messages go in the catalogue as every text does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ClientRecord.h"

class TInputFile;

// What an input says about the value of one cell, which decides how the rules take its text.
enum class TCellKind {
    // A text that was typed as text (a workbook's text cell, a vCard property): taken as it is.
    Text,
    // A text whose type a spreadsheet guesses when it opens the file (a CSV field): in the
    // columns of digits, text that shows a number's damage is refused.
    Untyped,
    // A number cell; the text is its value as the file writes it ("123456789", "7.0E+20").
    // Whole numbers of at most 15 digits are taken as their digits in ClienteNo, Telefone and
    // NIF (a NIF of 9); anything else is damage.
    Number,
    // A cell formatted as a date or a time: its value is a serial number, never what was typed.
    DateTime,
    // A true/false cell.
    Boolean,
    // An error value (#DIV/0! ...); the text is the error as the file writes it.
    Error,
    // A formula whose value the file does not hold.
    FormulaWithoutValue,
};

struct TImportCell {
    std::string text;  // UTF-8, as the input holds it
    TCellKind kind = TCellKind::Text;
};

// One client as an input holds it.
struct TImportRow {
    // The line (CSV, vCard) or sheet row the client starts on; the first is 1.
    std::size_t line = 0;
    // Whether the input is a sheet, whose cells messages name by reference ("cell F12").
    bool sheet = false;
    std::array<TImportCell, ClientFieldCount> cells;
    // What the reader left out of this client, each a whole sentence for standard error
    // ("line 4: the property X-SKYPE has no column and was left out").
    std::vector<std::string> notes;
};

// A row that is wrong; line is where it starts (the first line is 1). The import says
// "line N: " and the reason.
class TRowError : public std::runtime_error {
  public:
    TRowError(std::size_t line, const std::string& reason)
        : std::runtime_error(reason), line(line) {}
    std::size_t line;
};

// An input that is no file of its format this program reads (not a zip, broken XML, too large,
// a hostile workbook); the message says why.
class TFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The rows of one input, in order. Readers take their input as untrusted.
class TRowReader {
  public:
    TRowReader() = default;
    virtual ~TRowReader() = default;
    TRowReader(const TRowReader&) = delete;
    TRowReader& operator=(const TRowReader&) = delete;

    // The next client (row's earlier contents replaced), or false after the last. Raises
    // TRowError for a wrong row, TFormatError for input that is no such file.
    virtual bool Next(TImportRow& row) = 0;
};

// Where a writer's bytes go: an output file, or standard output.
class TByteSink {
  public:
    virtual ~TByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
};

// Records in order into one output.
class TRecordWriter {
  public:
    TRecordWriter() = default;
    virtual ~TRecordWriter() = default;
    TRecordWriter(const TRecordWriter&) = delete;
    TRecordWriter& operator=(const TRecordWriter&) = delete;

    virtual void Add(const TClientRecord& record) = 0;
    // The same with the record's number in a first column, for a writer opened with
    // TFormatOptions::recordNumbers.
    virtual void AddNumbered(std::int64_t number, const TClientRecord& record) = 0;
    // Writes the rest; the output is complete once it returns. Called once, after the last Add.
    virtual void Close() = 0;
};

// The name of the first column of a find's records, which holds each record's number.
inline constexpr std::string_view RecordNumberColumn = "Registo";

// The code page of a text format's bytes.
enum class TTextEncoding { Utf8, Windows1252 };

// The options of a command that a format may take.
struct TFormatOptions {
    TTextEncoding encoding = TTextEncoding::Utf8;
    char separator = ',';  // between the fields of a CSV export
    // A first column RecordNumberColumn before the eight, with each record's number (counted
    // from 1, the list window's row), for a find's records.
    bool recordNumbers = false;
};

struct TExchangeFormat {
    std::string_view suffix;  // ".csv", in lower case; a file name's suffix matches in any case
    std::string_view name;    // "CSV", as messages name it
    bool takesEncoding;       // --encoding
    bool takesSeparator;      // --separator
    // The most clients one file of the format holds, when it has a limit (a sheet's rows).
    std::optional<std::int64_t> maxRecords;
    std::unique_ptr<TRowReader> (*openReader)(TInputFile& input, const TFormatOptions& options);
    std::unique_ptr<TRecordWriter> (*openWriter)(TByteSink& out, const TFormatOptions& options,
                                                 std::int64_t records);
};

// The format a file name asks for by its suffix, or nothing.
const TExchangeFormat* FormatFor(std::string_view path);

// The format of standard input and output: CSV.
const TExchangeFormat& StandardStreamFormat();

// The suffixes known, for a message: ".csv, .xlsx or .ods".
std::string KnownSuffixes();
