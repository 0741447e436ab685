#include "ClientStore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "Journal.h"
#include "PosixFile.h"

static_assert(sizeof(off_t) >= sizeof(std::int64_t), "byte offsets past 2 GiB need a 64-bit off_t");

using namespace posix_file;

namespace {

constexpr off_t RecordBytes = static_cast<off_t>(ClientRecordSize);

// A run of records in a vector is one run of bytes, so many records move in one system call.
static_assert(sizeof(TClientRecord) == ClientRecordSize &&
                  std::is_trivially_copyable_v<TClientRecord> &&
                  std::is_standard_layout_v<TClientRecord>,
              "records lie end to end in memory");

unsigned char* RecordBytesOf(std::span<TClientRecord> records) {
    return reinterpret_cast<unsigned char*>(records.data());
}

const unsigned char* RecordBytesOf(const std::vector<TClientRecord>& records) {
    return reinterpret_cast<const unsigned char*>(records.data());
}

// The real file behind path, beside which the journal goes. A file opened through a name that
// leads to no name of its own (a /proc/self/fd link to a file that has none, a file removed
// or renamed just after it was opened) keeps its files beside the path as given: a change
// there then fails for want of a journal, and reading is as for any file.
std::string RealFileOf(const std::string& path) {
    try {
        return ResolvedPath(path);
    } catch (const ClientFileError& error) {
        if (error.Code() != IoFileNotFound) {
            throw;
        }
        return path;
    }
}

// A change that finds the file replaced again each time it has opened the new one gives up
// after this many tries rather than chase a file that never holds still.
constexpr int MaxReopens = 100;

// Records a compaction reads per system call, and the bytes of the copy after which it asks the
// system to begin writing them to the disk.
constexpr std::size_t CompactBatchRecords = 4096;
constexpr std::size_t CompactWritebackBytes = std::size_t{32} << 20;

// The whole records of the file from byte at to its end.
std::size_t WholeRecordsFrom(int fd, off_t at) {
    const off_t length = FileLength(fd);
    return static_cast<std::size_t>(length > at ? (length - at) / RecordBytes : 0);
}

}  // namespace

std::string ClientFileMessage(int code) {
    switch (code) {
        case IoFileNotFound:
            return "File not found";
        case IoInvalidFilename:
            return "Invalid filename";
        case IoTooManyOpenFiles:
            return "Too many open files";
        case IoAccessDenied:
            return "File access denied";
        case IoReadBeyondEnd:
            return "Read beyond end of file";
        case IoDiskFull:
            return "Disk full";
        default:
            return "I/O error " + std::to_string(code);
    }
}

ClientFileError::ClientFileError(int code) : ClientFileError(code, ClientFileMessage(code)) {}

ClientFileError::ClientFileError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

TClientFile::~TClientFile() {
    if (fd_ >= 0) {
        // Every write was flushed before it returned.
        CloseFlushed(fd_);
    }
}

struct TClientFile::TChangeState {
    std::optional<TExclusiveLock> lock;
    struct stat status {};  // the data file's, after recovery
    TJournaledFile file;
};

void TClientFile::Open(const std::string& path, TOpenMode mode) {
    if (fd_ >= 0) {
        CloseFlushed(fd_);
        fd_ = -1;
    }
    writable_ = false;
    position_ = 0;
    path_ = path;
    realPath_.clear();
    ++generation_;
    if (path.empty()) {
        Raise(IoInvalidFilename);
    }
    const int fd = OpenRegularFile(path, mode == TOpenMode::ReadWrite);
    try {
        realPath_ = RealFileOf(path);
    } catch (...) {
        CloseFlushed(fd);
        throw;
    }
    fd_ = fd;
    writable_ = mode == TOpenMode::ReadWrite;
    try {
        RecoverUnfinishedChange();
    } catch (...) {
        CloseFlushed(fd_);
        fd_ = -1;
        writable_ = false;
        throw;
    }
}

void TClientFile::Refresh() {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    const std::optional<struct stat> named = StatusAt(path_);
    if (named && !SameFile(StatusOf(fd_), *named)) {
        Reopen();
    }
    RecoverUnfinishedChange();
}

void TClientFile::Reopen() {
    const int fd = OpenRegularFile(path_, writable_);
    std::string real;
    try {
        real = RealFileOf(path_);
    } catch (...) {
        CloseFlushed(fd);
        throw;
    }
    CloseFlushed(fd_);
    fd_ = fd;
    realPath_ = std::move(real);
    ++generation_;
}

void TClientFile::RecoverUnfinishedChange() {
    if (!JournalPresent(realPath_)) {
        return;
    }
    if (writable_) {
        TChangeState state;
        LockForChange(state);
        return;
    }
    // A handle that only reads cannot undo a change; one that may write does it for it.
    TClientFile writer;
    writer.Open(path_);
}

void TClientFile::LockForChange(TChangeState& state) {
    for (int reopened = 0;; ++reopened) {
        state.lock.emplace(fd_);
        state.status = StatusOf(fd_);
        const std::optional<struct stat> named = StatusAt(path_);
        if (!named) {
            // Records added to a file that no path names go with its last handle.
            Raise(IoFileNotFound);
        }
        if (SameFile(state.status, *named)) {
            break;
        }
        // Replaced under us: the lock held is on a file nobody opens any more.
        state.lock.reset();
        if (reopened == MaxReopens) {
            Raise(SystemFailure(ESTALE));
        }
        Reopen();
    }
    state.file = {fd_,
                  static_cast<std::uint64_t>(state.status.st_ino),
                  state.status.st_size,
                  static_cast<mode_t>(state.status.st_mode & 0777),
                  state.status.st_gid,
                  realPath_};
    if (Recover(state.file) == TRecovery::Undone) {
        state.status = StatusOf(fd_);
        state.file.length = state.status.st_size;
    }
}

void TClientFile::CheckWritable() const {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    // Refused before the lock is taken: a file open for reading only never holds up a writer.
    if (!writable_) {
        Raise(IoAccessDenied);
    }
}

void TClientFile::Seek(TRecordPosition position) {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    if (position < 0) {
        Raise(IoNegativeSeek);
    }
    if (position > std::numeric_limits<off_t>::max() / RecordBytes) {
        Raise(SystemFailure(EOVERFLOW));
    }
    position_ = off_t(position) * RecordBytes;
}

TClientRecord TClientFile::ReadNext() {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    TClientRecord record;
    if (ReadAt(fd_, record.bytes.data(), ClientRecordSize, position_) < ClientRecordSize) {
        Raise(IoReadBeyondEnd);
    }
    position_ += RecordBytes;
    return record;
}

std::vector<TClientRecord> TClientFile::ReadNextBatch(std::size_t max) {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    // Sized by what the file holds, so a large max never allocates more than is there.
    std::vector<TClientRecord> records(std::min(max, WholeRecordsFrom(fd_, position_)));
    records.resize(ReadNextInto(records));
    return records;
}

std::size_t TClientFile::ReadNextInto(std::span<TClientRecord> records) {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    const std::size_t wanted = std::min(records.size(), WholeRecordsFrom(fd_, position_));
    if (wanted == 0) {
        return 0;
    }
    const std::size_t got = ReadRecordsAt(position_ / RecordBytes, records.first(wanted));
    position_ += off_t(got) * RecordBytes;
    return got;
}

void TClientFile::WriteNext(const TClientRecord& record) {
    if (fd_ < 0 || !writable_) {
        Raise(IoAccessDenied);
    }
    WriteDurably(fd_, record.bytes.data(), ClientRecordSize, position_, FileLength(fd_));
    position_ += RecordBytes;
}

TRecordPosition TClientFile::RecordCount() {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    return FileLength(fd_) / RecordBytes;
}

std::int64_t TClientFile::TrailingBytes() {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    return FileLength(fd_) % RecordBytes;
}

bool TClientFile::AtEnd() {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    return position_ / RecordBytes >= RecordCount();
}

TClientRecord TClientFile::Read(TRecordPosition position) {
    Seek(position);
    return ReadNext();
}

void TClientFile::Write(TRecordPosition position, const TClientRecord& record) {
    Seek(position);
    WriteNext(record);
}

TRecordPosition TClientFile::Append(const TClientRecord& record) {
    return AppendRecords(record.bytes.data(), 1, false);
}

TRecordPosition TClientFile::AppendAll(const std::vector<TClientRecord>& records) {
    return AppendRecords(RecordBytesOf(records), records.size(), true);
}

TRecordPosition TClientFile::AppendRecords(const unsigned char* bytes, std::size_t count,
                                           bool journaled) {
    bool given = false;
    return AppendRuns(
               [&]() -> std::span<const unsigned char> {
                   if (given) {
                       return {};
                   }
                   given = true;
                   return {bytes, count * ClientRecordSize};
               },
               journaled)
        .first;
}

TClientFile::TAppended TClientFile::AppendFrom(const TRecordSource& next,
                                               std::size_t batchRecords) {
    std::vector<TClientRecord> batch;
    return AppendRuns(
        [&]() -> std::span<const unsigned char> {
            // Made only once the lock is held and the file checked.
            if (batch.empty()) {
                batch.resize(std::max<std::size_t>(batchRecords, 1));
            }
            const std::size_t filled = std::min(next(batch), batch.size());
            return {RecordBytesOf(batch), filled * ClientRecordSize};
        },
        true);
}

TClientFile::TAppended TClientFile::AppendRuns(const TRecordRuns& next, bool journaled) {
    CheckWritable();
    TChangeState state;
    LockForChange(state);
    const off_t length = state.status.st_size;
    const TRecordPosition first = length / RecordBytes;
    const off_t at = off_t(first) * RecordBytes;
    // The torn end of the file belongs to no record, and the add writes over it; a failed add
    // gives it back as it was.
    std::array<unsigned char, ClientRecordSize> tail{};
    const std::size_t tailSize =
        length > at ? ReadAt(fd_, tail.data(), static_cast<std::size_t>(length - at), at) : 0;
    std::size_t written = 0;
    std::optional<TAddJournal> journal;
    if (journaled) {
        journal.emplace(state.file, at, length, std::span(tail.data(), tailSize));
    }
    try {
        for (std::span<const unsigned char> run = next(); !run.empty(); run = next()) {
            if (journal) {
                journal->BeforeWriting();
            }
            WriteAll(fd_, run.data(), run.size(), at + off_t(written), written);
        }
        if (written > 0) {
            ReachStep(TChangeStep::DataWritten);
            Flush(fd_);
            ReachStep(TChangeStep::DataFlushed);
        }
        if (journal) {
            journal->Commit();
        }
    } catch (...) {
        const TUndoneAdd undone =
            UndoAdd(fd_, at, at + off_t(written), length, tail.data(), tailSize);
        // Behind another writer's records the journal would cut them away: it goes too.
        if (journal) {
            journal->Abandon(undone != TUndoneAdd::Failed);
        }
        throw;
    }
    // Once the records are flushed the add has succeeded; nothing after this can fail, so a
    // caller never hears of a failure for records that are in the file.
    const auto count = static_cast<TRecordPosition>(written / ClientRecordSize);
    position_ = at + off_t(written);
    return {first, count};
}

// ---------------------------------------------------------------------------------------------
// Changing records in place, and compacting

TClientFile::TChange TClientFile::Replace(TRecordPosition position, const TClientRecord& expected,
                                          const TClientRecord& replacement) {
    CheckWritable();
    if (position < 0) {
        Raise(IoNegativeSeek);
    }
    if (position > std::numeric_limits<off_t>::max() / RecordBytes - 1) {
        Raise(SystemFailure(EOVERFLOW));
    }
    TChangeState state;
    LockForChange(state);
    const off_t offset = off_t(position) * RecordBytes;
    TChange change;
    if (ReadAt(fd_, change.now.bytes.data(), ClientRecordSize, offset) < ClientRecordSize) {
        Raise(IoReadBeyondEnd);
    }
    if (change.now != expected) {
        return change;
    }
    change.written = true;
    if (replacement != expected) {
        WriteInPlace(state.file, offset, expected.bytes, replacement.bytes);
        change.now = replacement;
    }
    return change;
}

TClientFile::TChange TClientFile::Erase(TRecordPosition position, const TClientRecord& expected) {
    return Replace(position, expected, TClientRecord{});
}

TClientFile::TCompacted TClientFile::Compact() {
    CheckWritable();
    TChangeState state;
    LockForChange(state);
    const off_t whole = state.status.st_size / RecordBytes * RecordBytes;
    TCompacted result;
    result.tornBytes = state.status.st_size - whole;
    const int copy = ReplaceFile(state.file, [&](int out) {
        std::vector<TClientRecord> batch(CompactBatchRecords);
        const unsigned char* const bytes = RecordBytesOf(std::span(batch));
        off_t read = 0;
        std::size_t written = 0;
        std::size_t writtenBack = 0;  // the copy's bytes whose writing to the disk has begun
        while (read < whole) {
            const auto wanted = static_cast<std::size_t>(
                std::min<off_t>(whole - read, off_t(batch.size()) * RecordBytes));
            // A program that takes no lock may have cut the file short: its records end there.
            const std::size_t got =
                ReadAt(fd_, RecordBytesOf(std::span(batch)), wanted, read) / ClientRecordSize;
            // Each run of kept records is written from where it was read, not copied first.
            for (std::size_t k = 0; k < got;) {
                while (k < got && IsErased(batch[k])) {
                    ++k;
                    ++result.removed;
                }
                const std::size_t run = k;
                while (k < got && !IsErased(batch[k])) {
                    ++k;
                }
                if (k > run) {
                    WriteAll(out, bytes + run * ClientRecordSize, (k - run) * ClientRecordSize,
                             off_t(written), written);
                    result.kept += TRecordPosition(k - run);
                }
            }
            // The disk takes the copy while the rest is read, so the flush at its end waits
            // for little more than the last part.
            if (written - writtenBack >= CompactWritebackBytes) {
                StartWriteback(out, off_t(writtenBack), off_t(written - writtenBack));
                writtenBack = written;
            }
            if (got * ClientRecordSize < wanted) {
                break;
            }
            read += off_t(got) * RecordBytes;
        }
    });
    // Programs waiting for the old file's lock get it now, and find the new file at the path.
    state.lock.reset();
    CloseFlushed(fd_);
    fd_ = copy;
    ++generation_;
    position_ = 0;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Reading records where they lie

std::size_t TClientFile::ReadRecordsAt(TRecordPosition first,
                                       std::span<TClientRecord> records) const {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    if (first < 0) {
        Raise(IoNegativeSeek);
    }
    const off_t last = std::numeric_limits<off_t>::max() / RecordBytes;
    if (first > last || records.size() > static_cast<std::size_t>(last - first)) {
        Raise(SystemFailure(EOVERFLOW));
    }
    // A file cut short meanwhile gives fewer bytes: only the whole records that arrived count.
    return ReadAt(fd_, RecordBytesOf(records), records.size() * ClientRecordSize,
                  off_t(first) * RecordBytes) /
           ClientRecordSize;
}

TClientFile::TLook TClientFile::Look() const {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    const TFileLook look = LookAt(fd_, path_);
    return {look.length,          look.changed.tv_sec,   look.changed.tv_nsec,
            look.modified.tv_sec, look.modified.tv_nsec, look.replaced};
}

std::unique_ptr<TClientFile> TClientFile::ShareForReading() const {
    auto shared = std::make_unique<TClientFile>();
    shared->path_ = path_;
    shared->realPath_ = realPath_;
    if (fd_ >= 0) {
        shared->fd_ = DuplicateDescriptor(fd_);
    }
    return shared;
}

TClientFile ClientFile;

void OpenClientFile(const std::string& path) {
    ClientFile.Open(path);
}
void SeekClientFile(TRecordPosition position) {
    ClientFile.Seek(position);
}
TClientRecord ReadNextClientRecord() {
    return ClientFile.ReadNext();
}
void WriteNextClientRecord(const TClientRecord& record) {
    ClientFile.WriteNext(record);
}
TRecordPosition ClientRecordCount() {
    return ClientFile.RecordCount();
}
bool AtEndOfClientFile() {
    return ClientFile.AtEnd();
}
TClientRecord ReadClientRecord(TRecordPosition position) {
    return ClientFile.Read(position);
}
void WriteClientRecord(TRecordPosition position, const TClientRecord& record) {
    ClientFile.Write(position, record);
}
