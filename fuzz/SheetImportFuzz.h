#pragma once
// What the fuzz targets of the spreadsheet formats (.xlsx, .ods) check, given the format's
// reader and writer: any bytes as the file of an import are either refused (a row of the sheet,
// or a reason why the bytes are no file of the format) or give records whose texts fit their
// fields; nothing crashes, leaks or runs away with memory however the zip or its XML is broken.
// Files of a few records are written again and read back as the same records.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Exchange.h"
#include "ExchangeLimits.h"
#include "FuzzCheck.h"
#include "ImportFuzz.h"
#include "InputFile.h"

using TOpenReader = std::unique_ptr<TRowReader> (*)(TInputFile&, const TFormatOptions&);
using TOpenWriter = std::unique_ptr<TRecordWriter> (*)(TByteSink&, const TFormatOptions&,
                                                       std::int64_t);

inline std::vector<TClientRecord> ReadSheet(std::string bytes, TOpenReader open) {
    const std::unique_ptr<TInputFile> input = TInputFile::FromBytes(std::move(bytes));
    const std::unique_ptr<TRowReader> reader = open(*input, {});
    TImportNotes notes;
    return ReadRecords(*reader, notes);
}

inline int FuzzSheetImport(const std::uint8_t* data, std::size_t size, TOpenReader openReader,
                           TOpenWriter openWriter) {
    const std::optional<std::vector<TClientRecord>> read = ImportedOrRefused(
        [&] {
            return ReadSheet(std::string(reinterpret_cast<const char*>(data), size), openReader);
        },
        std::size_t(MaxSheetRows));
    if (!read) {
        return 0;
    }
    const std::vector<TClientRecord>& imported = *read;
    if (imported.size() <= 16) {
        // Records with no text at all make no row: compare the others.
        std::vector<TClientRecord> kept;
        for (const TClientRecord& record : imported) {
            if (record != TClientRecord{}) {
                kept.push_back(record);
            }
        }
        TStringSink out;
        const std::unique_ptr<TRecordWriter> writer =
            openWriter(out, {}, std::int64_t(kept.size()));
        for (const TClientRecord& record : kept) {
            writer->Add(record);
        }
        writer->Close();
        FUZZ_CHECK(ReadSheet(out.Bytes(), openReader) == kept);
    }
    return 0;
}
