// The companion's OpenDocument import: any bytes as the .ods given to "malvorin-cli import",
// checked as SheetImportFuzz.h says.

#include "OdsFormat.h"
#include "SheetImportFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzSheetImport(data, size, OpenOdsReader, OpenOdsWriter);
}
