// The companion's vCard import: any bytes as the .vcf given to "malvorin-cli import".
//
// Checks: the import either refuses the input (a line the input has, or a reason why the bytes
// are no vCards it reads) or gives records whose texts fit their fields; those records export
// as vCards (nothing an import takes is refused by the export), the export imports as the same
// records with no note, and exporting them again gives the same bytes. The reader's limits keep
// every input within bounded time and memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Exchange.h"
#include "FuzzCheck.h"
#include "ImportFuzz.h"
#include "InputFile.h"
#include "VcardFormat.h"

namespace {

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
    const std::optional<std::vector<TClientRecord>> imported = ImportedOrRefused(
        [&] {
            TImportNotes notes;
            return Import(input, notes);
        },
        LineCount(input));
    if (imported) {
        CheckExportImportsAgain(*imported, Import, Export);
    }
    return 0;
}
