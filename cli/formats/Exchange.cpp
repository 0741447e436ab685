/*
 * Moves records between exchange readers or writers and the data file. An import drains the reader
 * into a temporary spool and then lets the data file pull batches back from it; an export asks the
 * data file for batches and feeds them to the writer. The spool has a strict order: all additions,
 * then the switch to reading, then the reads, with one buffer and one file offset serving both
 * phases. A separate check recognises an exchange file given as the import's target.
 */
#include "Exchange.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CliText.h"

namespace {

// What the spool gathers before a write, and reads at a time.
constexpr std::size_t SpoolChunk = 1 << 20;
// The most bytes one record takes in the spool: a length byte and the text of every field.
constexpr std::size_t SpooledRecordMost = ClientRecordSize;

// Records kept in an unlinked temporary file between the import's two passes: each field as its
// length byte and its bytes.
class TRecordSpool {
  public:
    // An unset or empty TMPDIR falls back to /tmp. The name is removed as soon as the file is
    // open, so the space is freed when the descriptor closes, even if the process dies.
    TRecordSpool() {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                              "/malvorin-cli-import-XXXXXX";
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) {
            Fail(errno);
        }
        ::unlink(pattern.c_str());
        // Room for a full chunk plus one record: Add may pass the chunk size by less than a
        // record, and Refill keeps less than a record before reading a chunk, so neither has to
        // grow the buffer.
        buffer_.reserve(SpoolChunk + SpooledRecordMost);
    }
    ~TRecordSpool() { ::close(fd_); }
    TRecordSpool(const TRecordSpool&) = delete;
    TRecordSpool& operator=(const TRecordSpool&) = delete;

    void Add(const TClientRecord& record) {
        for (std::size_t i = 0; i < ClientFieldCount; ++i) {
            const std::string_view text = record.TextView(static_cast<TClientField>(i));
            // The length is a single byte, so a field's text must not exceed 255 bytes.
            buffer_.push_back(static_cast<char>(text.size()));
            buffer_.append(text);
        }
        if (buffer_.size() >= SpoolChunk) {
            Flush();
        }
    }

    // Back to the first record, to read them.
    void StartReading() {
        // Writes out the last records, which had not filled a chunk; offset_ then changes from the
        // place to write to the place to read.
        Flush();
        offset_ = 0;
        at_ = 0;
    }

    // Fills records from the spool; how many it filled.
    std::size_t Read(std::span<TClientRecord> records) {
        std::size_t filled = 0;
        while (filled < records.size()) {
            // Refills while less than the longest possible record is unread, so that a record is
            // not cut off at the buffer's end. Near the end of the file less may remain, and end_
            // stops further attempts.
            if (buffer_.size() - at_ < SpooledRecordMost && !end_) {
                Refill();
            }
            if (at_ == buffer_.size()) {
                break;
            }
            TClientRecord& record = records[filled++];
            record = TClientRecord{};
            for (std::size_t i = 0; i < ClientFieldCount; ++i) {
                // Read as unsigned: a length of 200 stored in a signed char would otherwise come
                // back as -56.
                const std::size_t length = static_cast<unsigned char>(buffer_[at_]);
                record.SetText(static_cast<TClientField>(i),
                               std::string_view(buffer_).substr(at_ + 1, length));
                at_ += 1 + length;
            }
        }
        return filled;
    }

  private:
    [[noreturn]] static void Fail(int error) {
        throw TFormatError(
            Tr("cannot keep the records in a temporary file: %1", std::strerror(error)));
    }

    // A write may take part of the bytes or be interrupted by a signal. If 1,000,000 of 1,048,576
    // bytes go out, offset_ advances by 1,000,000 and the loop writes the other 48,576 from there.
    void Flush() {
        std::string_view bytes = buffer_;
        while (!bytes.empty()) {
            const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), off_t(offset_));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                Fail(errno);
            }
            bytes.remove_prefix(std::size_t(written));
            offset_ += std::uint64_t(written);
        }
        buffer_.clear();
    }

    void Refill() {
        // Moves the unread tail to the front, so a record split between two reads becomes
        // contiguous.
        buffer_.erase(0, at_);
        at_ = 0;
        const std::size_t kept = buffer_.size();
        buffer_.resize(kept + SpoolChunk);
        const ssize_t got = ::pread(fd_, buffer_.data() + kept, SpoolChunk, off_t(offset_));
        if (got < 0) {
            Fail(errno);
        }
        // Cuts the buffer back to what arrived; the zero bytes added by resize would otherwise be
        // decoded as empty fields.
        buffer_.resize(kept + std::size_t(got));
        offset_ += std::uint64_t(got);
        end_ = got == 0;
    }

    int fd_ = -1;
    std::string buffer_;
    std::size_t at_ = 0;
    std::uint64_t offset_ = 0;
    bool end_ = false;
};

}  // namespace

// The file is first touched by AppendFrom, after the reader has run dry, so an exception from the
// loop leaves it alone. Read returns less than a full batch only when the spool is used up.
std::int64_t ImportRecords(TRowReader& reader, TClientFile& file, TImportNotes& notes) {
    TRecordSpool spool;
    TImportRow row;
    while (reader.Next(row)) {
        spool.Add(RecordOfRow(row, notes));
    }
    spool.StartReading();
    const TClientFile::TAppended appended = file.AppendFrom(
        [&spool](std::span<TClientRecord> batch) -> std::size_t { return spool.Read(batch); });
    return appended.count;
}

std::optional<std::string> WhyNoImportInto(const TClientFile& file, const std::string& path) {
    const auto told = [&path](const std::string& what) {
        return Tr(
            "%1 is %2, not a data file; the file to import is given with --input, as in "
            "\"malvorin-cli import clientes.dat --input %3\"",
            path, what, path);
    };
    // The name is judged first, without reading the file.
    if (const TExchangeFormat* format = FormatFor(path)) {
        return told(Tr("a file of the format %1", format->name));
    }
    // The contents are judged from the first record's bytes; if no record can be read, the name
    // has been the only test.
    TClientRecord first;
    if (file.ReadRecordsAt(0, std::span<TClientRecord>(&first, 1)) == 1) {
        const std::string_view start(reinterpret_cast<const char*>(first.bytes.data()),
                                     first.bytes.size());
        // A record starts with the length of its client number, at most 20: never "P" (80),
        // "C" (67) or "B" (66), nor the byte order mark's first byte.
        if (start.substr(0, 4) == "PK\x03\x04" || start.substr(0, 4) == "PK\x05\x06") {
            return told(Tr("a zip (a workbook, a spreadsheet or an archive)"));
        }
        // Compares just the first column name, 9 bytes, or 12 with a byte order mark, so the
        // separator after it does not matter.
        const std::string header = ClientCsvHeader().substr(0, std::string("ClienteNo").size());
        if (start.substr(0, header.size()) == header ||
            start.substr(0, header.size() + 3) == "\xEF\xBB\xBF" + header) {
            return told(Tr("a CSV file"));
        }
        // 14 bytes hold a 3-byte mark and the 11 of BEGIN:VCARD. Letters are raised by hand, ASCII
        // only, so the locale has no say and the mark's bytes stay as they are.
        std::string upper(start.substr(0, 14));
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
        // The literal is split because B is a hex digit and would be read as part of the \xBF
        // escape.
        if (upper.rfind("BEGIN:VCARD", 0) == 0 || upper.rfind("\xEF\xBB\xBF"
                                                              "BEGIN:VCARD",
                                                              0) == 0) {
            return told(Tr("a vCard file"));
        }
    }
    return std::nullopt;
}

std::vector<TClientRecord> ReadRecords(TRowReader& reader, TImportNotes& notes) {
    std::vector<TClientRecord> records;
    TImportRow row;
    while (reader.Next(row)) {
        records.push_back(RecordOfRow(row, notes));
    }
    return records;
}

// Each batch is capped by what is left of count: were a batch 1000 records, a count of 2500 would
// be read as 1000, 1000 and 500. Records past count are not asked for.
std::int64_t ExportRecords(TClientFile& file, std::int64_t count, TRecordWriter& writer) {
    const std::unique_ptr<TClientRecord[]> batch(
        new TClientRecord[TClientFile::AppendBatchRecords]);
    std::int64_t written = 0;
    while (written < count) {
        const std::size_t want = std::size_t(
            std::min<std::int64_t>(count - written, std::int64_t(TClientFile::AppendBatchRecords)));
        const std::size_t got =
            file.ReadRecordsAt(written, std::span<TClientRecord>(batch.get(), want));
        // Throwing here skips Close, so a shortened export is not finished as if it were whole.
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
