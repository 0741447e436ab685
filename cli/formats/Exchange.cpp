#include "Exchange.h"

#include <memory>

#include "CliText.h"

std::int64_t ImportRecords(TRowReader& reader, TClientFile& file, TImportNotes& notes) {
    TImportRow row;
    std::int64_t rows = 0;
    while (reader.Next(row)) {
        (void)RecordOfRow(row, notes);
        ++rows;
    }
    reader.Rewind();
    std::int64_t given = 0;
    TImportNotes again;
    const auto changed = [] { return TFormatError(Tr("the input changed while it was imported")); };
    const TClientFile::TAppended appended =
        file.AppendFrom([&](std::span<TClientRecord> batch) -> std::size_t {
            std::size_t filled = 0;
            while (filled < batch.size() && given < rows) {
                if (!reader.Next(row)) {
                    throw changed();
                }
                batch[filled++] = RecordOfRow(row, again);
                ++given;
            }
            if (filled == 0 && reader.Next(row)) {
                throw changed();
            }
            return filled;
        });
    return appended.count;
}

std::vector<TClientRecord> ReadRecords(TRowReader& reader, TImportNotes& notes) {
    std::vector<TClientRecord> records;
    TImportRow row;
    while (reader.Next(row)) {
        records.push_back(RecordOfRow(row, notes));
    }
    return records;
}

std::int64_t ExportRecords(TClientFile& file, std::int64_t count, TRecordWriter& writer) {
    const std::unique_ptr<TClientRecord[]> batch(
        new TClientRecord[TClientFile::AppendBatchRecords]);
    std::int64_t written = 0;
    while (written < count) {
        const std::size_t want = std::size_t(
            std::min<std::int64_t>(count - written, std::int64_t(TClientFile::AppendBatchRecords)));
        const std::size_t got =
            file.ReadRecordsAt(written, std::span<TClientRecord>(batch.get(), want));
        if (got < want) {
            throw TFormatError(
                Tr("the data file lost records while it was exported: it held %1 at the start",
                   count));
        }
        for (std::size_t i = 0; i < got; ++i) {
            writer.Add(batch[i]);
        }
        written += std::int64_t(got);
    }
    writer.Close();
    return written;
}
