#include "PosixFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>

#include "ClientStore.h"

int TSystemCalls::Stat(const char* path, struct stat* info) {
    return ::stat(path, info);
}
int TSystemCalls::Open(const char* path, int flags) {
    return ::open(path, flags);
}
int TSystemCalls::Fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}
int TSystemCalls::Fcntl(int fd, int command, int argument) {
    return ::fcntl(fd, command, argument);
}
ssize_t TSystemCalls::Pread(int fd, void* buffer, std::size_t size, off_t offset) {
    return ::pread(fd, buffer, size, offset);
}
ssize_t TSystemCalls::Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) {
    return ::pwrite(fd, buffer, size, offset);
}
int TSystemCalls::Fdatasync(int fd) {
    return ::fdatasync(fd);
}
int TSystemCalls::Ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}
int TSystemCalls::Flock(int fd, int operation) {
    return ::flock(fd, operation);
}
int TSystemCalls::Close(int fd) {
    return ::close(fd);
}
int TSystemCalls::OpenCreate(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int TSystemCalls::Fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int TSystemCalls::Fsync(int fd) {
    return ::fsync(fd);
}
int TSystemCalls::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int TSystemCalls::Unlink(const char* path) {
    return ::unlink(path);
}
int TSystemCalls::Fstatat(const char* path, struct stat* info) {
    return ::fstatat(AT_FDCWD, path, info, 0);
}
int TSystemCalls::Fchgrp(int fd, gid_t group) {
    return ::fchown(fd, static_cast<uid_t>(-1), group);
}
char* TSystemCalls::Realpath(const char* path, char* resolved) {
    return ::realpath(path, resolved);
}
int TSystemCalls::StartWriteback(int fd, off_t offset, off_t length) {
    return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

namespace {

std::int64_t SystemSteadyNanoseconds() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void SystemPause(std::int64_t nanoseconds) {
    struct timespec left {
        static_cast<time_t>(nanoseconds / 1'000'000'000),
            static_cast<long>(nanoseconds % 1'000'000'000)
    };
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

std::int64_t TSystemCalls::SteadyNanoseconds() {
    return SystemSteadyNanoseconds();
}
void TSystemCalls::Pause(std::int64_t nanoseconds) {
    SystemPause(nanoseconds);
}

namespace {

// The layer a test installed, or none: then the store calls the system directly, with no
// virtual call in between (which the sanitizer build would check on every call, and cannot
// check in a process that has run out of file descriptors).
TSystemCalls* Installed = nullptr;

}  // namespace

TSystemCalls* InstallSystemCalls(TSystemCalls* calls) {
    TSystemCalls* const before = Installed;
    Installed = calls;
    return before;
}

TSystemCalls& CurrentSystemCalls() {
    static TSystemCalls system;
    return Installed ? *Installed : system;
}

namespace sys {

int Stat(const char* path, struct stat* info) {
    return Installed ? Installed->Stat(path, info) : ::stat(path, info);
}
int Open(const char* path, int flags) {
    return Installed ? Installed->Open(path, flags) : ::open(path, flags);
}
int Fstat(int fd, struct stat* info) {
    return Installed ? Installed->Fstat(fd, info) : ::fstat(fd, info);
}
int Fcntl(int fd, int command, int argument) {
    return Installed ? Installed->Fcntl(fd, command, argument) : ::fcntl(fd, command, argument);
}
ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) {
    return Installed ? Installed->Pread(fd, buffer, size, offset)
                     : ::pread(fd, buffer, size, offset);
}
ssize_t Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) {
    return Installed ? Installed->Pwrite(fd, buffer, size, offset)
                     : ::pwrite(fd, buffer, size, offset);
}
int Fdatasync(int fd) {
    return Installed ? Installed->Fdatasync(fd) : ::fdatasync(fd);
}
int Ftruncate(int fd, off_t length) {
    return Installed ? Installed->Ftruncate(fd, length) : ::ftruncate(fd, length);
}
int Flock(int fd, int operation) {
    return Installed ? Installed->Flock(fd, operation) : ::flock(fd, operation);
}
int Close(int fd) {
    return Installed ? Installed->Close(fd) : ::close(fd);
}
int OpenCreate(const char* path, int flags, mode_t mode) {
    return Installed ? Installed->OpenCreate(path, flags, mode) : ::open(path, flags, mode);
}
int Fchmod(int fd, mode_t mode) {
    return Installed ? Installed->Fchmod(fd, mode) : ::fchmod(fd, mode);
}
int Fsync(int fd) {
    return Installed ? Installed->Fsync(fd) : ::fsync(fd);
}
int Rename(const char* from, const char* to) {
    return Installed ? Installed->Rename(from, to) : ::rename(from, to);
}
int Unlink(const char* path) {
    return Installed ? Installed->Unlink(path) : ::unlink(path);
}
int Fstatat(const char* path, struct stat* info) {
    return Installed ? Installed->Fstatat(path, info) : ::fstatat(AT_FDCWD, path, info, 0);
}
int Fchgrp(int fd, gid_t group) {
    return Installed ? Installed->Fchgrp(fd, group) : ::fchown(fd, static_cast<uid_t>(-1), group);
}
char* Realpath(const char* path, char* resolved) {
    return Installed ? Installed->Realpath(path, resolved) : ::realpath(path, resolved);
}
int StartWriteback(int fd, off_t offset, off_t length) {
    return Installed ? Installed->StartWriteback(fd, offset, length)
                     : ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}
std::int64_t SteadyNanoseconds() {
    return Installed ? Installed->SteadyNanoseconds() : SystemSteadyNanoseconds();
}
void Pause(std::int64_t nanoseconds) {
    if (Installed) {
        Installed->Pause(nanoseconds);
    } else {
        SystemPause(nanoseconds);
    }
}

}  // namespace sys

namespace posix_file {

namespace {

// A write that could not place all its bytes: the device, the quota or the process's file size
// limit is full. Everything else keeps the system's own number.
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
std::string FolderOf(const std::string& path) {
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
    return sys::Stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int OpenFailureCode(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
            // The system says the same for a missing file and a missing directory; only the
            // first is "not found", the second is a path that cannot name a file.
            return IsDirectory(FolderOf(path)) ? IoFileNotFound : IoInvalidFilename;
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
        // not a regular one.
        case ENXIO:
        case ENODEV:
            return IoAccessDenied;
        default:
            return SystemFailure(error);
    }
}

// The pauses between the tries of a call refused for another desk's lock: short at first, as
// most locks are let go within milliseconds, then longer.
constexpr std::int64_t FirstLockedPause = 5'000'000;
constexpr std::int64_t LongestLockedPause = 100'000'000;

// The tries of one call that the file system may refuse for another desk's lock.
class TLockedRetry {
  public:
    // Whether the call that failed with error is to be made again: a refusal for a lock
    // (EACCES, EAGAIN; on an open descriptor, whose permissions were checked when it was
    // opened, they mean nothing else) while the first refusal is less than
    // LockedRetryNanoseconds ago. Pauses before it says so.
    bool Again(int error) {
        if (error != EACCES && error != EAGAIN) {
            return false;
        }
        const std::int64_t now = sys::SteadyNanoseconds();
        if (first_ < 0) {
            first_ = now;
        }
        const std::int64_t waited = now - first_;
        if (waited >= LockedRetryNanoseconds) {
            return false;
        }
        sys::Pause(std::min(pause_, LockedRetryNanoseconds - waited));
        pause_ = std::min(pause_ * 2, LongestLockedPause);
        return true;
    }

  private:
    std::int64_t first_ = -1;
    std::int64_t pause_ = FirstLockedPause;
};

// Writes all size bytes at offset, retrying interrupted and short writes. Returns 0, or the
// code of the failure; done tells how many bytes reached the file either way.
int WriteAt(int fd, const unsigned char* buffer, std::size_t size, off_t offset,
            std::size_t& done) {
    done = 0;
    TLockedRetry locked;
    while (done < size) {
        const ssize_t put = sys::Pwrite(fd, buffer + done, size - done, offset + off_t(done));
        if (put < 0) {
            if (errno == EINTR || locked.Again(errno)) {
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
    while (sys::Fdatasync(fd) != 0) {
        if (errno != EINTR) {
            return WriteFailureCode(errno);
        }
    }
    return 0;
}

}  // namespace

void Raise(int failure) {
    if (failure < 0) {
        throw ClientFileError(-failure, "I/O error " + std::to_string(-failure));
    }
    throw ClientFileError(failure);
}

int OpenRegularFile(const std::string& path, bool writable) {
    // A data file is a regular file. A directory, FIFO, device or socket is refused before it
    // is opened: opening a FIFO releases a writer waiting on it, reading one waits for a
    // writer that never comes, and opening some devices already acts (a watchdog starts, a
    // tape rewinds). A path the system cannot look at is left to open, which names the reason.
    struct stat named {};
    if (sys::Stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        Raise(IoAccessDenied);
    }
    // Should the path name something else by the time it is opened, O_NONBLOCK keeps the open
    // from waiting (for a FIFO's writer, a line's carrier) and O_NOCTTY keeps a terminal from
    // becoming the program's; the handle is then checked for what it really is.
    const int access = writable ? O_RDWR : O_RDONLY;
    int fd;
    do {
        fd = sys::Open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Raise(OpenFailureCode(errno, path));
    }
    const auto fail = [fd](int failure) {
        CloseFlushed(fd);
        Raise(failure);
    };
    struct stat info {};
    if (sys::Fstat(fd, &info) != 0) {
        fail(SystemFailure(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        fail(IoAccessDenied);
    }
    // Reads and writes of the data file itself wait for the disk as usual.
    const int status = sys::Fcntl(fd, F_GETFL, 0);
    if (status < 0 || sys::Fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        fail(SystemFailure(errno));
    }
    return fd;
}

int DuplicateDescriptor(int fd) {
    const int copy = sys::Fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        Raise(errno == EMFILE || errno == ENFILE ? IoTooManyOpenFiles : SystemFailure(errno));
    }
    return copy;
}

void CloseFlushed(int fd) {
    static_cast<void>(sys::Close(fd));
}

off_t FileLength(int fd) {
    struct stat info {};
    if (sys::Fstat(fd, &info) != 0) {
        Raise(SystemFailure(errno));
    }
    return info.st_size;
}

struct stat StatusOf(int fd) {
    struct stat info {};
    if (sys::Fstat(fd, &info) != 0) {
        Raise(SystemFailure(errno));
    }
    return info;
}

std::optional<struct stat> StatusAt(const std::string& path) {
    struct stat info {};
    if (sys::Fstatat(path.c_str(), &info) == 0) {
        return info;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return std::nullopt;
    }
    Raise(errno == EACCES ? IoAccessDenied : SystemFailure(errno));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string ResolvedPath(const std::string& path) {
    std::unique_ptr<char[]> resolved(new char[PATH_MAX]);
    if (sys::Realpath(path.c_str(), resolved.get()) == nullptr) {
        Raise(OpenFailureCode(errno, path));
    }
    return std::string(resolved.get());
}

std::string DirectoryPart(const std::string& path) {
    return FolderOf(path);
}

int CreateNewFile(const std::string& path, mode_t mode) {
    int fd;
    do {
        // O_EXCL with O_CREAT also refuses a symbolic link at path, dangling or not.
        fd = sys::OpenCreate(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        Raise(error == ENOSPC || error == EDQUOT ? IoDiskFull : OpenFailureCode(error, path));
    }
    return fd;
}

void ChangeMode(int fd, mode_t mode) {
    if (sys::Fchmod(fd, mode) != 0) {
        Raise(errno == EPERM ? IoAccessDenied : SystemFailure(errno));
    }
}

void ChangeGroup(int fd, gid_t group) {
    if (sys::Fchgrp(fd, group) != 0) {
        Raise(errno == EPERM ? IoAccessDenied : SystemFailure(errno));
    }
}

void RemoveFile(const std::string& path) {
    if (sys::Unlink(path.c_str()) != 0 && errno != ENOENT) {
        Raise(OpenFailureCode(errno, path));
    }
}

void RenameFile(const std::string& from, const std::string& to) {
    if (sys::Rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        Raise(error == ENOSPC || error == EDQUOT ? IoDiskFull : OpenFailureCode(error, to));
    }
}

void SetLength(int fd, off_t length) {
    while (sys::Ftruncate(fd, length) != 0) {
        if (errno != EINTR) {
            Raise(WriteFailureCode(errno));
        }
    }
}

TFolder::TFolder(const std::string& filePath) {
    const std::string folder = FolderOf(filePath);
    do {
        fd_ = sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        Raise(OpenFailureCode(errno, filePath));
    }
}

TFolder::~TFolder() {
    // A folder's descriptor holds nothing to lose.
    static_cast<void>(sys::Close(fd_));
}

void TFolder::Flush() {
    while (sys::Fsync(fd_) != 0) {
        if (errno == EINVAL) {
            return;  // a file system that keeps no folder to flush
        }
        if (errno != EINTR) {
            Raise(WriteFailureCode(errno));
        }
    }
}

std::size_t ReadAt(int fd, unsigned char* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    TLockedRetry locked;
    while (done < size) {
        const ssize_t got = sys::Pread(fd, buffer + done, size - done, offset + off_t(done));
        if (got < 0) {
            // A network or FUSE file system can interrupt a read that waits for its server, and
            // refuse one for another desk's lock.
            if (errno == EINTR || locked.Again(errno)) {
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
    // Cut back only growth that is ours: a file that reaches past our bytes was made longer by
    // a writer that takes no lock, and keeps its length. An add runs this under its lock, so no
    // writer that locks can have added meanwhile; the cut must come before the lock is let go,
    // or the next writer's records would go with it. When the length cannot be had, the file
    // is taken to end where our bytes do.
    const off_t ours = offset + off_t(done);
    struct stat info {};
    const off_t lengthNow = sys::Fstat(fd, &info) == 0 ? info.st_size : ours;
    if (lengthNow > lengthBefore && lengthNow <= ours) {
        // The write's failure is what the caller must hear about; if cutting back fails too
        // there is nothing better to report, so its result only decides a retry.
        while (sys::Ftruncate(fd, lengthBefore) != 0 && errno == EINTR) {
        }
    }
    Raise(failure);
}

void WriteAll(int fd, const unsigned char* buffer, std::size_t size, off_t offset,
              std::size_t& written) {
    std::size_t done = 0;
    const int failure = WriteAt(fd, buffer, size, offset, done);
    written += done;
    if (failure != 0) {
        Raise(failure);
    }
}

void Flush(int fd) {
    if (const int failure = SyncData(fd); failure != 0) {
        Raise(failure);
    }
}

void StartWriteback(int fd, off_t offset, off_t length) {
    static_cast<void>(sys::StartWriteback(fd, offset, length));
}

TUndoneAdd UndoAdd(int fd, off_t offset, off_t end, off_t lengthBefore, const unsigned char* tail,
                   std::size_t tailSize) {
    if (end <= offset) {
        return TUndoneAdd::Undone;  // nothing of ours reached the file
    }
    // As in WriteDurably: a file that reaches past our bytes was made longer by a writer that
    // takes no lock, and is left as it is. When the length cannot be had, the file is taken
    // to end where our bytes do.
    struct stat info {};
    const off_t lengthNow = sys::Fstat(fd, &info) == 0 ? info.st_size : end;
    if (lengthNow > end) {
        return TUndoneAdd::Kept;
    }
    if (lengthNow != lengthBefore) {
        while (sys::Ftruncate(fd, lengthBefore) != 0) {
            if (errno != EINTR) {
                return TUndoneAdd::Failed;
            }
        }
    }
    if (tailSize > 0) {
        std::size_t done = 0;
        if (WriteAt(fd, tail, tailSize, offset, done) != 0) {
            return TUndoneAdd::Failed;
        }
    }
    // The length a cut-back gives is made durable by the same flush as the tail.
    return SyncData(fd) == 0 ? TUndoneAdd::Undone : TUndoneAdd::Failed;
}

TFileLook LookAt(int fd, const std::string& path) {
    // Not waited for, and never a failure: the look goes on without the lock.
    const bool locked = sys::Flock(fd, LOCK_SH | LOCK_NB) == 0;
    struct stat held {};
    const int heldResult = sys::Fstat(fd, &held);
    const int heldError = errno;
    struct stat named {};
    const bool isNamed = sys::Fstatat(path.c_str(), &named) == 0;
    const int namedError = errno;
    if (locked) {
        static_cast<void>(sys::Flock(fd, LOCK_UN));
    }
    if (heldResult != 0) {
        Raise(SystemFailure(heldError));
    }
    if (!isNamed && namedError != ENOENT && namedError != ENOTDIR) {
        Raise(namedError == EACCES ? IoAccessDenied : SystemFailure(namedError));
    }
    TFileLook look;
    look.length = held.st_size;
    look.changed = held.st_ctim;
    look.modified = held.st_mtim;
    // A path that names no file any more leaves the handle on the file it has.
    look.replaced = isNamed && !SameFile(held, named);
    return look;
}

TWholeFileLock::TWholeFileLock(int fd, TMode mode) : fd_(fd) {
    const int operation = mode == TMode::Exclusive ? LOCK_EX : LOCK_SH;
    TLockedRetry locked;
    while (sys::Flock(fd_, operation) != 0) {
        if (errno != EINTR && !locked.Again(errno)) {
            Raise(SystemFailure(errno));
        }
    }
}

TWholeFileLock::~TWholeFileLock() {
    Unlock();
}

void TWholeFileLock::Unlock() {
    // Unlocking an open descriptor we locked cannot fail in a way we could act on here; closing
    // the file would release the lock anyway.
    if (fd_ >= 0) {
        static_cast<void>(sys::Flock(fd_, LOCK_UN));
        fd_ = -1;
    }
}

}  // namespace posix_file
