// The companion's workbook import: any bytes as the .xlsx given to "malvorin-cli import",
// checked as SheetImportFuzz.h says.

#include "SheetImportFuzz.h"
#include "XlsxFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzSheetImport(data, size, OpenXlsxReader, OpenXlsxWriter);
}
