// The companion's workbook import: any bytes as the .xlsx given to "malvorin-cli import".
//
// Checks: the import either refuses the input (a row of the sheet, or a reason why the bytes
// are no workbook it reads) or gives records whose texts fit their fields; nothing crashes,
// leaks or runs away with memory however the zip or its XML is broken. Workbooks of a few
// records are written again and read back as the same records.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "ClientCsv.h"
#include "ClientXlsx.h"
#include "FuzzCheck.h"

namespace {

// Records written as a workbook and read back.
TClientCsvImport WrittenAndReadAgain(const std::vector<TClientRecord>& records) {
    std::string path = "/tmp/xlsx-fuzz-XXXXXX";
    const int fd = ::mkstemp(path.data());
    FUZZ_CHECK(fd >= 0);
    ::close(fd);
    {
        TClientXlsxWriter writer(path);
        for (const TClientRecord& record : records) {
            writer.Add(record);
        }
        writer.Close();
    }
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    ::unlink(path.c_str());
    return ParseClientXlsx(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TClientCsvImport imported;
    try {
        imported = ParseClientXlsx(input);
    } catch (const CsvError& error) {
        FUZZ_CHECK(error.line >= 1 && error.line <= std::size_t(XlsxMaxRows));
        FUZZ_CHECK(*error.what() != '\0');
        return 0;
    } catch (const XlsxError& error) {
        FUZZ_CHECK(*error.what() != '\0');
        return 0;
    }
    for (const TClientRecord& record : imported.records) {
        for (std::size_t f = 0; f < ClientFieldCount; ++f) {
            FUZZ_CHECK(record.bytes[ClientFieldOffset[f]] <= ClientFieldCapacity[f]);
        }
    }
    if (imported.records.size() <= 16) {
        // Records with no text at all make no row: compare the others.
        std::vector<TClientRecord> kept;
        for (const TClientRecord& record : imported.records) {
            if (record != TClientRecord{}) {
                kept.push_back(record);
            }
        }
        FUZZ_CHECK(WrittenAndReadAgain(kept).records == kept);
    }
    return 0;
}
