// The companion's vCard import: any bytes as the .vcf given to "malvorin-cli import".
//
// Checks: the import either refuses the input (a line the input has, or a reason why the bytes
// are no vCards it reads) or gives records whose texts fit their fields; those records export
// as vCards (nothing an import takes is refused by the export), the export imports as the same
// records with no note, and exporting them again gives the same bytes. The reader's limits keep
// every input within bounded time and memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Exchange.h"
#include "FuzzCheck.h"
#include "InputFile.h"
#include "VcardFormat.h"

namespace {

// Lines of input as the reader numbers them: one more than its line feeds.
std::size_t LineCount(std::string_view input) {
    return 1 + static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n'));
}

std::string Export(const std::vector<TClientRecord>& records) {
    TStringSink out;
    const std::unique_ptr<TRecordWriter> writer = OpenVcardWriter(out, {}, 0);
    try {
        for (const TClientRecord& record : records) {
            writer->Add(record);
        }
    } catch (const TFormatError& error) {
        std::fprintf(stderr, "an imported record cannot be exported: %s\n", error.what());
        std::abort();
    }
    writer->Close();
    return out.Bytes();
}

std::vector<TClientRecord> Import(std::string_view input, TImportNotes& notes) {
    const std::unique_ptr<TInputFile> file = TInputFile::FromBytes(std::string(input));
    const std::unique_ptr<TRowReader> reader = OpenVcardReader(*file, {});
    return ReadRecords(*reader, notes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<TClientRecord> imported;
    TImportNotes notes;
    try {
        imported = Import(input, notes);
    } catch (const TRowError& error) {
        FUZZ_CHECK(error.line >= 1 && error.line <= LineCount(input));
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
    const std::string exported = Export(imported);
    std::vector<TClientRecord> again;
    TImportNotes againNotes;
    try {
        again = Import(exported, againNotes);
    } catch (const TRowError& error) {
        std::fprintf(stderr, "the export of an accepted import is refused: line %zu: %s\n",
                     error.line, error.what());
        std::abort();
    }
    FUZZ_CHECK(again == imported);
    FUZZ_CHECK(againNotes.Lines().empty());
    FUZZ_CHECK(Export(again) == exported);
    return 0;
}
