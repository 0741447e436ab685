// The companion's CSV import: any bytes as the CSV given to "malvorin-cli import".
//
// Checks: the CSV reader either reads every record or names a line that the input has; the
// records it reads, written again with the writer, read back as the same fields. The import
// either refuses the input with a line of the input, or gives records whose texts fit their
// fields; exporting those records and importing the export gives the same records, with no
// text cut, and exporting them again gives the same bytes. The same for the input read as
// Windows-1252.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Csv.h"
#include "CsvFormat.h"
#include "Exchange.h"
#include "ExchangeLimits.h"
#include "FuzzCheck.h"
#include "ImportFuzz.h"
#include "InputFile.h"

namespace {

// Reads every record of input; false when the reader refuses it.
bool ReadAll(std::string_view input, std::vector<CsvRecord>& records) {
    try {
        const std::unique_ptr<TInputFile> file = TInputFile::FromBytes(std::string(input));
        CsvReader reader(*file);
        CsvRecord record;
        while (reader.Next(record)) {
            FUZZ_CHECK(records.empty() || record.line > records.back().line);
            records.push_back(record);
            FUZZ_CHECK(record.fields.size() == std::min(record.fieldCount, MaxFieldsKept));
        }
        return true;
    } catch (const TRowError& error) {
        FUZZ_CHECK(error.line >= 1 && error.line <= LineCount(input));
        return false;
    }
}

void CheckCsvRoundTrip(std::string_view input) {
    std::vector<CsvRecord> records;
    if (!ReadAll(input, records)) {
        return;
    }
    // A record of more fields than are kept cannot be written again whole.
    for (const CsvRecord& record : records) {
        if (record.fieldCount > record.fields.size()) {
            return;
        }
    }
    // The reader skips one byte order mark at the start; one in front keeps a first field
    // that starts with those bytes.
    std::string written = "\xEF\xBB\xBF";
    for (const CsvRecord& record : records) {
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            if (i > 0) {
                written.push_back(',');
            }
            AppendCsvField(written, record.fields[i]);
        }
        written.append(CsvLineEnd);
    }
    std::vector<CsvRecord> again;
    FUZZ_CHECK(ReadAll(written, again));
    FUZZ_CHECK(again.size() == records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        FUZZ_CHECK(again[r].fields == records[r].fields);
    }
}

std::string Export(const std::vector<TClientRecord>& records) {
    TStringSink out;
    const std::unique_ptr<TRecordWriter> writer = OpenCsvWriter(out, {}, 0);
    for (const TClientRecord& record : records) {
        writer->Add(record);
    }
    writer->Close();
    return out.Bytes();
}

// The records of a whole CSV input, or TRowError / TFormatError.
std::vector<TClientRecord> Import(std::string_view input, TTextEncoding encoding,
                                  TImportNotes& notes) {
    const std::unique_ptr<TInputFile> file = TInputFile::FromBytes(std::string(input));
    TFormatOptions options;
    options.encoding = encoding;
    const std::unique_ptr<TRowReader> reader = OpenCsvReader(*file, options);
    return ReadRecords(*reader, notes);
}

void CheckImportRoundTrip(std::string_view input, TTextEncoding encoding) {
    const std::optional<std::vector<TClientRecord>> imported = ImportedOrRefused(
        [&] {
            TImportNotes notes;
            return Import(input, encoding, notes);
        },
        LineCount(input));
    if (!imported) {
        return;
    }
    // The export is UTF-8, whatever the input was read as.
    CheckExportImportsAgain(
        *imported,
        [](std::string_view exported, TImportNotes& notes) {
            return Import(exported, TTextEncoding::Utf8, notes);
        },
        Export);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckCsvRoundTrip(input);
    CheckImportRoundTrip(input, TTextEncoding::Utf8);
    CheckImportRoundTrip(input, TTextEncoding::Windows1252);
    return 0;
}
