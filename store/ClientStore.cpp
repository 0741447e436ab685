#include "ClientStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <type_traits>

static_assert(sizeof(off_t) >= sizeof(std::int64_t), "byte offsets past 2 GiB need a 64-bit off_t");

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

// Inside this file a failure is a store code (2 ... 131), or the negated number of a system
// error the store has no code for. The two are kept apart because the system's numbers meet
// the store's codes (EIO is 5, like "File access denied"): a system error is always shown
// through "I/O error %d" with its own number.
constexpr int SystemFailure(int error) {
    return -error;
}

[[noreturn]] void Raise(int failure) {
    if (failure < 0) {
        throw ClientFileError(-failure, "I/O error " + std::to_string(-failure));
    }
    throw ClientFileError(failure);
}

// A write that could not place all its bytes: the device or the process's file size limit is
// full. Everything else keeps the system's own number.
int WriteFailureCode(int error) {
    switch (error) {
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return IoDiskFull;
        default:
            return SystemFailure(error);
    }
}

// The directory a path names its file in: "." when it names none.
std::string DirectoryPart(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const std::size_t slash = trimmed.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return trimmed.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int OpenFailureCode(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
            // The system says the same for a missing file and a missing directory; only the
            // first is "not found", the second is a path that cannot name a file.
            return IsDirectory(DirectoryPart(path)) ? IoFileNotFound : IoInvalidFilename;
        case ENOTDIR:
        case ELOOP:         // symbolic links that lead round in a circle, or too many of them
        case ENAMETOOLONG:  // the path, or one of its names, is longer than the system takes
            return IoInvalidFilename;
        case EMFILE:
        case ENFILE:
            return IoTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        // A device or socket with nothing behind it: not a data file, like any file that is
        // not a regular one (see Open).
        case ENXIO:
        case ENODEV:
            return IoAccessDenied;
        default:
            return SystemFailure(error);
    }
}

off_t FileLength(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        Raise(SystemFailure(errno));
    }
    return info.st_size;
}

// The length of a file about to take an add. A file another program has removed still takes
// writes through an open handle, but they are lost with the handle: an add into it fails as if
// the file had never been there.
off_t AddableFileLength(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        Raise(SystemFailure(errno));
    }
    if (info.st_nlink == 0) {
        Raise(IoFileNotFound);
    }
    return info.st_size;
}

bool IsRegularFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

off_t CurrentOffset(int fd) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) {
        Raise(SystemFailure(errno));
    }
    return at;
}

void MoveTo(int fd, off_t offset) {
    if (::lseek(fd, offset, SEEK_SET) < 0) {
        Raise(SystemFailure(errno));
    }
}

// Reads up to size bytes at offset, retrying interrupted and short reads until the end of the
// file. Returns the count read.
std::size_t ReadAt(int fd, unsigned char* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer + done, size - done, offset + off_t(done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Raise(SystemFailure(errno));
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// The whole records of the file from byte at to its end.
std::size_t WholeRecordsFrom(int fd, off_t at) {
    const off_t length = FileLength(fd);
    return static_cast<std::size_t>(length > at ? (length - at) / RecordBytes : 0);
}

// Writes all size bytes at offset, retrying interrupted and short writes. Returns 0, or the
// code of the failure; done tells how many bytes reached the file either way.
int WriteAt(int fd, const unsigned char* buffer, std::size_t size, off_t offset,
            std::size_t& done) {
    done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fd, buffer + done, size - done, offset + off_t(done));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return WriteFailureCode(errno);
        }
        if (put == 0) {
            return IoDiskFull;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

int SyncData(int fd) {
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR) {
            return WriteFailureCode(errno);
        }
    }
    return 0;
}

// Writes size bytes at offset and flushes them. On failure the file is cut back to
// lengthBefore if it grew, so no partial record stays behind, and the failure is raised.
void WriteDurably(int fd, const unsigned char* buffer, std::size_t size, off_t offset,
                  off_t lengthBefore) {
    std::size_t done = 0;
    int failure = WriteAt(fd, buffer, size, offset, done);
    if (failure == 0) {
        failure = SyncData(fd);
    }
    if (failure == 0) {
        return;
    }
    if (IsRegularFile(fd)) {
        const off_t lengthNow = FileLength(fd);
        // Cut only growth that is ours: a file that another program has made longer than our
        // bytes reach keeps its length.
        if (lengthNow > lengthBefore && lengthNow <= offset + off_t(done)) {
            // The write's failure is what the caller must hear about; if cutting back fails
            // too there is nothing better to report, so its result only decides a retry.
            while (::ftruncate(fd, lengthBefore) != 0 && errno == EINTR) {
            }
        }
    }
    Raise(failure);
}

// Holds an exclusive advisory lock on an open file for the guard's lifetime.
class ExclusiveLock {
  public:
    explicit ExclusiveLock(int fd) : fd_(fd) {
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                Raise(SystemFailure(errno));
            }
        }
    }
    ~ExclusiveLock() {
        // Unlocking an open descriptor we locked cannot fail in a way we could act on here;
        // closing the file would release the lock anyway.
        static_cast<void>(::flock(fd_, LOCK_UN));
    }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

  private:
    int fd_;
};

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
        // Every write was flushed before it returned; a late close error has nothing to lose.
        static_cast<void>(::close(fd_));
    }
}

void TClientFile::Open(const std::string& path, TOpenMode mode) {
    if (fd_ >= 0) {
        static_cast<void>(::close(fd_));
        fd_ = -1;
    }
    writable_ = false;
    path_ = path;
    if (path.empty()) {
        Raise(IoInvalidFilename);
    }
    // A data file is a regular file. A directory, FIFO, device or socket is refused before it
    // is opened: reading a FIFO waits for a writer that never comes, and opening some devices
    // already acts (a watchdog starts, a tape rewinds). A path the system cannot look at is
    // left to open, which names the reason.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        Raise(IoAccessDenied);
    }
    // Should the path name something else by the time it is opened, O_NONBLOCK keeps the open
    // from waiting (for a FIFO's writer, a line's carrier) and O_NOCTTY keeps a terminal from
    // becoming the program's; the handle is then checked for what it really is.
    const int access = mode == TOpenMode::ReadOnly ? O_RDONLY : O_RDWR;
    int fd;
    do {
        fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Raise(OpenFailureCode(errno, path));
    }
    const auto fail = [fd](int failure) {
        static_cast<void>(::close(fd));
        Raise(failure);
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail(SystemFailure(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        fail(IoAccessDenied);
    }
    // Reads and writes of the data file itself wait for the disk as usual.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        fail(SystemFailure(errno));
    }
    fd_ = fd;
    writable_ = mode == TOpenMode::ReadWrite;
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
    MoveTo(fd_, off_t(position) * RecordBytes);
}

TClientRecord TClientFile::ReadNext() {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    const off_t at = CurrentOffset(fd_);
    TClientRecord record;
    if (ReadAt(fd_, record.bytes.data(), ClientRecordSize, at) < ClientRecordSize) {
        Raise(IoReadBeyondEnd);
    }
    MoveTo(fd_, at + RecordBytes);
    return record;
}

std::vector<TClientRecord> TClientFile::ReadNextBatch(std::size_t max) {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    // Sized by what the file holds, so a large max never allocates more than is there.
    std::vector<TClientRecord> records(std::min(max, WholeRecordsFrom(fd_, CurrentOffset(fd_))));
    records.resize(ReadNextInto(records));
    return records;
}

std::size_t TClientFile::ReadNextInto(std::span<TClientRecord> records) {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    const off_t at = CurrentOffset(fd_);
    const std::size_t wanted = std::min(records.size(), WholeRecordsFrom(fd_, at));
    if (wanted == 0) {
        return 0;
    }
    // The file may have shrunk since fstat: keep only the whole records that arrived.
    const std::size_t got =
        ReadAt(fd_, RecordBytesOf(records), wanted * ClientRecordSize, at) / ClientRecordSize;
    MoveTo(fd_, at + off_t(got) * RecordBytes);
    return got;
}

void TClientFile::WriteNext(const TClientRecord& record) {
    if (fd_ < 0 || !writable_) {
        Raise(IoAccessDenied);
    }
    const off_t at = CurrentOffset(fd_);
    WriteDurably(fd_, record.bytes.data(), ClientRecordSize, at, FileLength(fd_));
    MoveTo(fd_, at + RecordBytes);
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
    return CurrentOffset(fd_) / RecordBytes >= RecordCount();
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
    return AppendRecords(record.bytes.data(), 1);
}

TRecordPosition TClientFile::AppendAll(const std::vector<TClientRecord>& records) {
    return AppendRecords(RecordBytesOf(records), records.size());
}

TRecordPosition TClientFile::AppendRecords(const unsigned char* bytes, std::size_t count) {
    if (fd_ < 0) {
        Raise(IoFileNotOpen);
    }
    // Refused before the lock is taken: a file open for reading only never holds up a writer.
    if (!writable_) {
        Raise(IoAccessDenied);
    }
    ExclusiveLock lock(fd_);
    // One fstat gives the add both where it goes and whether the file is still there.
    const off_t length = AddableFileLength(fd_);
    const TRecordPosition first = length / RecordBytes;
    if (count == 0) {
        return first;
    }
    const off_t at = off_t(first) * RecordBytes;
    WriteDurably(fd_, bytes, count * ClientRecordSize, at, length);
    MoveTo(fd_, at + off_t(count) * RecordBytes);
    return first;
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
