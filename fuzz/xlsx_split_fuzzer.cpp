// The companion's read of a workbook's sheet and shared strings in pieces on several threads:
// any bytes as the sheet's XML (and, after a zero byte, which no XML holds, the shared strings'
// XML), after a first byte that chooses the pieces' size (1 to 64 bytes) and the threads (1 to
// 3), give exactly what the read of each part whole on one thread gives: the same rows, or the
// same refusal with the same row and reason.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "SheetWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t pieceBytes = 1 + (data[0] & 0x3f);
    const unsigned workers = 1 + (data[0] >> 6) % 3;
    const std::string parts(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t zero = parts.find('\0');
    const std::string workbook =
        OneSheetWorkbook(parts.substr(0, zero), false,
                         zero == std::string::npos ? std::string() : parts.substr(zero + 1));
    const std::string whole = ReadSheetRows(workbook, TSheetSplit{1, 0});
    FUZZ_CHECK(ReadSheetRows(workbook, TSheetSplit{pieceBytes, workers}) == whole);
    return 0;
}
