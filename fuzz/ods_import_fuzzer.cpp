// The companion's OpenDocument import: any bytes as the .ods given to "malvorin-cli import".
//
// Checks: the import either refuses the input (a row of the sheet, or a reason why the bytes
// are no OpenDocument spreadsheet it reads) or gives records whose texts fit their fields;
// nothing crashes, leaks or runs away with memory however the zip or its XML is broken.
// Spreadsheets of a few records are written again and read back as the same records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Exchange.h"
#include "ExchangeLimits.h"
#include "FuzzCheck.h"
#include "InputFile.h"
#include "OdsFormat.h"

namespace {

std::vector<TClientRecord> Read(std::string bytes) {
    const std::unique_ptr<TInputFile> input = TInputFile::FromBytes(std::move(bytes));
    const std::unique_ptr<TRowReader> reader = OpenOdsReader(*input, {});
    TImportNotes notes;
    return ReadRecords(*reader, notes);
}

// Records written as a spreadsheet and read back.
std::vector<TClientRecord> WrittenAndReadAgain(const std::vector<TClientRecord>& records) {
    TStringSink out;
    const std::unique_ptr<TRecordWriter> writer =
        OpenOdsWriter(out, {}, std::int64_t(records.size()));
    for (const TClientRecord& record : records) {
        writer->Add(record);
    }
    writer->Close();
    return Read(out.Bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<TClientRecord> imported;
    try {
        imported = Read(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const TRowError& error) {
        FUZZ_CHECK(error.line >= 1 && error.line <= std::size_t(MaxSheetRows));
        FUZZ_CHECK(*error.what() != '\0');
        return 0;
    } catch (const TFormatError& error) {
        FUZZ_CHECK(*error.what() != '\0');
        return 0;
    }
    for (const TClientRecord& record : imported) {
        for (std::size_t f = 0; f < ClientFieldCount; ++f) {
            FUZZ_CHECK(record.bytes[ClientFieldOffset[f]] <= ClientFieldCapacity[f]);
        }
    }
    if (imported.size() <= 16) {
        // Records with no text at all make no row: compare the others.
        std::vector<TClientRecord> kept;
        for (const TClientRecord& record : imported) {
            if (record != TClientRecord{}) {
                kept.push_back(record);
            }
        }
        FUZZ_CHECK(WrittenAndReadAgain(kept) == kept);
    }
    return 0;
}
