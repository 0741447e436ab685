#pragma once
// The import and the export every format shares: all or nothing into a data file, and exactly
// the records a file holds when the export starts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClientRows.h"
#include "ClientStore.h"
#include "ExchangeFormat.h"

// Adds the clients of reader to the end of file, all or nothing, in memory that does not grow
// with the input: a first pass turns every row into a record (RecordOfRow) and keeps them in an
// unlinked temporary file (the records' texts, a few bytes more than a CSV of them), so the
// first wrong row raises (TRowError, TFormatError) before anything is written; a second pass
// reads them back and appends them in batches under the file's lock (TClientFile::AppendFrom),
// which gives the file back as it was when anything fails then. notes gets the notes of the
// rows. Returns the number of records added.
std::int64_t ImportRecords(TRowReader& reader, TClientFile& file, TImportNotes& notes);

// Why file, open at path, must not take an import: it is an exchange file itself (its name ends
// as a format's does, or it starts as a zip or as the CSV header does, which no record of a data
// file does), so an import with FILE and --input swapped is refused before anything is written.
// Nothing when it is no such file.
std::optional<std::string> WhyNoImportInto(const TClientFile& file, const std::string& path);

// The records of every row of reader, in memory: for tests and fuzzers of a reader.
std::vector<TClientRecord> ReadRecords(TRowReader& reader, TImportNotes& notes);

// A sink that gathers the bytes in memory: for tests and fuzzers of a writer.
class TStringSink : public TByteSink {
  public:
    void Write(std::string_view bytes) override { bytes_.append(bytes); }
    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// Writes the records file holds now to writer, in file order, a batch at a time, and closes
// the writer. Records another program adds meanwhile are not written; when the file gets
// shorter meanwhile, TFormatError says so and the writer is not closed. Returns the number
// written, which is count (the file's record count when the export started).
std::int64_t ExportRecords(TClientFile& file, std::int64_t count, TRecordWriter& writer);
