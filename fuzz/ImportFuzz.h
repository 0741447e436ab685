#pragma once
// What the fuzz targets of the companion's imports share: an import either refuses its input
// (a line or row the input has, and a reason) or gives records whose texts fit their fields;
// and the records of an accepted import, exported, import again as the same records with no
// note, and export again as the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Exchange.h"
#include "FuzzCheck.h"

// Lines of input as a text reader numbers them: one more than its line feeds.
inline std::size_t LineCount(std::string_view input) {
    return 1 + static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n'));
}

// The records import() gives, or nothing when it refuses the input: a TRowError naming a line
// (or row) from 1 to lastLine, or a TFormatError, each with a reason.
template <typename TImport>
std::optional<std::vector<TClientRecord>> ImportedOrRefused(TImport&& import,
                                                            std::size_t lastLine) {
    std::vector<TClientRecord> imported;
    try {
        imported = import();
    } catch (const TRowError& error) {
        FUZZ_CHECK(error.line >= 1 && error.line <= lastLine);
        FUZZ_CHECK(*error.what() != '\0');
        return std::nullopt;
    } catch (const TFormatError& error) {
        FUZZ_CHECK(*error.what() != '\0');
        return std::nullopt;
    }
    for (const TClientRecord& record : imported) {
        for (std::size_t f = 0; f < ClientFieldCount; ++f) {
            FUZZ_CHECK(record.bytes[ClientFieldOffset[f]] <= ClientFieldCapacity[f]);
        }
    }
    return imported;
}

// exportRecords(imported) imported again by importAgain(bytes, notes) gives imported with no
// note, and exporting that gives the same bytes.
template <typename TImportAgain, typename TExport>
void CheckExportImportsAgain(const std::vector<TClientRecord>& imported, TImportAgain&& importAgain,
                             TExport&& exportRecords) {
    const std::string exported = exportRecords(imported);
    std::vector<TClientRecord> again;
    TImportNotes againNotes;
    try {
        again = importAgain(std::string_view(exported), againNotes);
    } catch (const TRowError& error) {
        std::fprintf(stderr, "the export of an accepted import is refused: line %zu: %s\n",
                     error.line, error.what());
        std::abort();
    }
    FUZZ_CHECK(again == imported);
    FUZZ_CHECK(againNotes.Lines().empty());
    FUZZ_CHECK(exportRecords(again) == exported);
}
