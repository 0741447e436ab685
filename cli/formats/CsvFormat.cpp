/*
 * Turns CSV records into import rows and client records into CSV lines. Opening a reader guesses
 * the separator, refuses UTF-16 and checks the header, so the rows that follow are client data.
 * The writer puts the header and lines into one buffer and hands it to the sink when it is large
 * enough or on closing, so output is complete only after the close.
 */
#include "CsvFormat.h"

#include "AnsiText.h"
#include "CliText.h"
#include "ClientRows.h"
#include "Csv.h"

namespace {

// What the writer gathers before it hands the bytes on.
constexpr std::size_t WriteChunk = 1 << 20;

// Whether the input starts as UTF-16 does: a byte order mark of either order, or a first
// character that is ASCII with a zero byte beside it.
bool LooksLikeUtf16(const TInputFile& input) {
    // Plain ASCII text in UTF-16 shows a zero byte in one of the first two places, 'C' then 0 for
    // instance. Two zero bytes do not match, and an input under two bytes is left for the header
    // check to judge.
    char start[2] = {};
    if (input.ReadAt(0, start, sizeof start) < sizeof start) {
        return false;
    }
    const auto a = static_cast<unsigned char>(start[0]);
    const auto b = static_cast<unsigned char>(start[1]);
    return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF) || (a == 0 && b != 0) ||
           (a != 0 && b == 0);
}

class TCsvRowReader : public TRowReader {
  public:
    // A byte order mark is skipped only when the text is UTF-8; under Windows-1252 its three bytes
    // stay in the first field.
    TCsvRowReader(TInputFile& input, const TFormatOptions& options)
        : ansi_(options.encoding == TTextEncoding::Windows1252),
          reader_(input, CsvSeparatorOfHeader(input), !ansi_) {
        // Comes before the header is read, so the user gets this advice instead of a complaint
        // about a wrong header.
        if (LooksLikeUtf16(input)) {
            throw TFormatError(
                Tr("it is UTF-16 (Unicode) text, which import does not read; save it as CSV "
                   "in UTF-8 (in Calc: Text CSV, character set Unicode (UTF-8)), or in "
                   "Windows-1252 and import it with --encoding windows-1252"));
        }
        ReadHeader();
    }

    bool Next(TImportRow& row) override {
        if (!reader_.Next(line_)) {
            return false;
        }
        // The parser gives an empty line as one empty field, and a line holding just "" looks the
        // same.
        if (line_.fieldCount == 1 && line_.fields[0].empty()) {
            // One empty line at the very end is where the file ends.
            if (reader_.AtEnd()) {
                return false;
            }
            throw TRowError(line_.line,
                            Tr("an empty line; every record needs the %1 fields of the header",
                               ClientFieldCount));
        }
        if (line_.fieldCount != ClientFieldCount) {
            throw TRowError(
                line_.line,
                line_.fieldCount == 1
                    ? Tr("1 field where the header has %1", ClientFieldCount)
                    : Tr("%1 fields where the header has %2", line_.fieldCount, ClientFieldCount));
        }
        row.line = line_.line;
        row.sheet = false;
        // Callers pass the same row again and again, so notes of the previous client must go.
        row.notes.clear();
        for (std::size_t i = 0; i < ClientFieldCount; ++i) {
            TImportCell& cell = row.cells[i];
            cell.kind = TCellKind::Untyped;
            if (ansi_) {
                cell.text.clear();
                AppendAnsiAsUtf8(cell.text, line_.fields[i]);
            } else {
                // Trades strings instead of copying. The row's old text lands in line_, where the
                // parser clears it before filling it again.
                cell.text.swap(line_.fields[i]);
            }
        }
        return true;
    }

  private:
    void ReadHeader() {
        // An empty input ends up here, and so does one holding nothing but a skipped byte order
        // mark.
        if (!reader_.Next(line_)) {
            throw TRowError(1, Tr("the header %1 is missing", ClientCsvHeader()));
        }
        // The counts differ when the header has more fields than the parser keeps; without this
        // test the kept ones could match and the surplus go unseen.
        if (line_.fieldCount != line_.fields.size() || !IsClientHeader(line_.fields)) {
            throw TRowError(line_.line, Tr("the header is not %1", ClientCsvHeader()));
        }
    }

    // Must stay declared before reader_, whose initializer reads it.
    bool ansi_;
    CsvReader reader_;
    CsvRecord line_;
};

// Keeps a reference to the sink, which must therefore outlive the writer, but its own copy of the
// options.
class TCsvRecordWriter : public TRecordWriter {
  public:
    // The header waits in the buffer, so an export of no records still writes it, on Close.
    TCsvRecordWriter(TByteSink& out, const TFormatOptions& options) : out_(out), options_(options) {
        if (options_.recordNumbers) {
            buffer_.append(RecordNumberColumn);
            buffer_.push_back(options_.separator);
        }
        for (std::size_t i = 0; i < ClientFieldCount; ++i) {
            if (i > 0) {
                buffer_.push_back(options_.separator);
            }
            buffer_.append(ClientColumnName(static_cast<TClientField>(i)));
        }
        buffer_.append(CsvLineEnd);
    }

    void Add(const TClientRecord& record) override {
        AppendClientCsvLine(buffer_, record, options_);
        // Tested after a whole line is in, so each piece ends at a line end and may exceed
        // WriteChunk by part of a line.
        if (buffer_.size() >= WriteChunk) {
            out_.Write(buffer_);
            buffer_.clear();
        }
    }

    // The number goes into the buffer first and Add completes the same line. The header has a
    // matching column only if recordNumbers was set, so the caller must keep the two in step.
    void AddNumbered(std::int64_t number, const TClientRecord& record) override {
        buffer_.append(std::to_string(number));
        buffer_.push_back(options_.separator);
        Add(record);
    }

    void Close() override {
        out_.Write(buffer_);
        buffer_.clear();
    }

  private:
    TByteSink& out_;
    TFormatOptions options_;
    std::string buffer_;
};

}  // namespace

void AppendClientCsvLine(std::string& out, const TClientRecord& record,
                         const TFormatOptions& options) {
    // One string serves all the fields, so the conversion to UTF-8 need not allocate afresh for
    // each.
    std::string text;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        if (i > 0) {
            out.push_back(options.separator);
        }
        const TClientField field = static_cast<TClientField>(i);
        // Here the record's bytes go out as they are stored; otherwise FieldText supplies the text
        // first.
        if (options.encoding == TTextEncoding::Windows1252) {
            AppendCsvField(out, record.TextView(field), options.separator);
        } else {
            FieldText(record, field, text);
            AppendCsvField(out, text, options.separator);
        }
    }
    out.append(CsvLineEnd);
}

std::unique_ptr<TRowReader> OpenCsvReader(TInputFile& input, const TFormatOptions& options) {
    return std::make_unique<TCsvRowReader>(input, options);
}

std::unique_ptr<TRecordWriter> OpenCsvWriter(TByteSink& out, const TFormatOptions& options,
                                             std::int64_t /*records*/) {
    return std::make_unique<TCsvRecordWriter>(out, options);
}
