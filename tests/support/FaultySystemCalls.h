#pragma once
// A system-call layer for the store that counts every call and fails the one a test names, with
// an error that call can really meet or a short transfer. It also keeps what a test needs to
// judge the outcome: whether every byte written was flushed afterwards, whether a cut-back came
// while the add's lock was held, and how many descriptors are open.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PosixFile.h"

enum class TCall {
    Stat,
    Open,
    Create,  // open with O_CREAT: a file of the store's own (journal, compacted copy)
    Fstat,
    Fstatat,
    Fcntl,
    Pread,
    Pwrite,
    Fdatasync,
    Fsync,
    Ftruncate,
    Fchmod,
    Fchgrp,
    Lock,
    TryLock,  // flock with LOCK_NB: a lock taken only when it is free at once
    Unlock,
    Close,
    Unlink,
    Rename,
    Realpath,
    StartWriteback
};

inline const char* CallName(TCall call) {
    static const char* const names[] = {
        "stat",   "open",           "open(O_CREAT)",  "fstat",          "fstatat",   "fcntl",
        "pread",  "pwrite",         "fdatasync",      "fsync",          "ftruncate", "fchmod",
        "fchown", "flock(LOCK_EX)", "flock(LOCK_NB)", "flock(LOCK_UN)", "close",     "unlink",
        "rename", "realpath",       "sync_file_range"};
    return names[static_cast<int>(call)];
}

// What a failed call does: returns -1 with an error number; transfers only part of its bytes
// (half) and succeeds; or transfers part and has the next call of its kind fail with an error.
struct TFault {
    enum class TKind { Error, Short, ShortThenError };
    TKind kind = TKind::Error;
    int error = 0;

    std::string Name() const {
        const std::string number = error != 0 ? std::strerror(error) : "";
        switch (kind) {
            case TKind::Error:
                return number;
            case TKind::Short:
                return "short transfer";
            case TKind::ShortThenError:
                return "short transfer, then " + number;
        }
        return "";
    }
};

// The faults each call can really meet on a data file (its manual page's errors that a valid
// descriptor and buffer can still give, and what network file systems add). fcntl's F_GETFL and
// F_SETFL and unlocking a held lock have none.
inline std::vector<TFault> FaultsOf(TCall call) {
    using K = TFault::TKind;
    switch (call) {
        case TCall::Stat:
            return {{K::Error, EIO}, {K::Error, EACCES}, {K::Error, ENOMEM}};
        case TCall::Open:
            return {{K::Error, EINTR},  {K::Error, EIO},    {K::Error, EACCES},
                    {K::Error, EMFILE}, {K::Error, ENFILE}, {K::Error, ENOMEM}};
        case TCall::Create:
            return {{K::Error, EINTR},  {K::Error, EIO},    {K::Error, EACCES}, {K::Error, EMFILE},
                    {K::Error, ENFILE}, {K::Error, ENOMEM}, {K::Error, ENOSPC}, {K::Error, EDQUOT}};
        case TCall::Fstat:
            return {{K::Error, EIO}, {K::Error, ENOMEM}};
        case TCall::Fstatat:
            return {{K::Error, EIO}, {K::Error, EACCES}, {K::Error, ENOMEM}};
        case TCall::Pread:
            return {{K::Error, EIO}, {K::Error, EINTR}, {K::Short}, {K::ShortThenError, EIO}};
        case TCall::Pwrite:
            return {{K::Error, EIO},
                    {K::Error, ENOSPC},
                    {K::Error, EDQUOT},
                    {K::Error, EFBIG},
                    {K::Error, EINTR},
                    {K::Short},
                    {K::ShortThenError, ENOSPC},
                    {K::ShortThenError, EIO}};
        case TCall::Fdatasync:
            return {{K::Error, EIO}, {K::Error, ENOSPC}, {K::Error, EDQUOT}, {K::Error, EINTR}};
        case TCall::Fsync:
            // EINVAL: a file system that keeps no folder to flush.
            return {{K::Error, EIO},
                    {K::Error, ENOSPC},
                    {K::Error, EDQUOT},
                    {K::Error, EINTR},
                    {K::Error, EINVAL}};
        case TCall::Fchmod:
            return {{K::Error, EIO}, {K::Error, EPERM}};
        case TCall::Fchgrp:
            return {{K::Error, EIO}, {K::Error, EPERM}};
        case TCall::Unlink:
            return {{K::Error, EIO}, {K::Error, EACCES}, {K::Error, EPERM}, {K::Error, ENOMEM}};
        case TCall::Rename:
            return {{K::Error, EIO},    {K::Error, EACCES}, {K::Error, EPERM},
                    {K::Error, ENOSPC}, {K::Error, EDQUOT}, {K::Error, ENOMEM}};
        case TCall::Realpath:
            return {{K::Error, EIO}, {K::Error, EACCES}, {K::Error, ENOMEM}};
        case TCall::StartWriteback:
            return {{K::Error, EIO}, {K::Error, ENOSPC}, {K::Error, ENOMEM}};
        case TCall::Ftruncate:
            return {{K::Error, EIO}, {K::Error, EINTR}};
        case TCall::Lock:
            return {{K::Error, EINTR}, {K::Error, ENOLCK}};
        case TCall::TryLock:
            return {{K::Error, EWOULDBLOCK}, {K::Error, EINTR}, {K::Error, ENOLCK}};
        case TCall::Close:
            return {{K::Error, EIO}, {K::Error, EINTR}};
        case TCall::Fcntl:
        case TCall::Unlock:
            return {};
    }
    return {};
}

class TFaultySystemCalls : public TSystemCalls {
  public:
    // Fails call number index (from 0, in the order of calls) with fault.
    void FailCall(std::size_t index, TFault fault) {
        failAt_ = index;
        fault_ = fault;
    }

    int Stat(const char* path, struct stat* info) override {
        if (Fail(TCall::Stat)) {
            return -1;
        }
        return TSystemCalls::Stat(path, info);
    }
    int Open(const char* path, int flags) override {
        if (Fail(TCall::Open)) {
            return -1;
        }
        const int fd = TSystemCalls::Open(path, flags);
        openDescriptors += fd >= 0 ? 1 : 0;
        return fd;
    }
    int OpenCreate(const char* path, int flags, mode_t mode) override {
        if (Fail(TCall::Create)) {
            return -1;
        }
        const int fd = TSystemCalls::OpenCreate(path, flags, mode);
        openDescriptors += fd >= 0 ? 1 : 0;
        return fd;
    }
    int Fstat(int fd, struct stat* info) override {
        if (Fail(TCall::Fstat)) {
            return -1;
        }
        return TSystemCalls::Fstat(fd, info);
    }
    int Fstatat(const char* path, struct stat* info) override {
        if (Fail(TCall::Fstatat)) {
            return -1;
        }
        return TSystemCalls::Fstatat(path, info);
    }
    int Fcntl(int fd, int command, int argument) override {
        if (Fail(TCall::Fcntl)) {
            return -1;
        }
        return TSystemCalls::Fcntl(fd, command, argument);
    }
    ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) override {
        if (Fail(TCall::Pread)) {
            return -1;
        }
        return TSystemCalls::Pread(fd, buffer, Shortened(size), offset);
    }
    ssize_t Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) override {
        if (Fail(TCall::Pwrite)) {
            if (onFailedWrite) {
                onFailedWrite();
            }
            return -1;
        }
        const ssize_t put = TSystemCalls::Pwrite(fd, buffer, Shortened(size), offset);
        unflushed = unflushed || put > 0;
        bytesWritten += put > 0 ? std::size_t(put) : 0;
        return put;
    }
    int Fdatasync(int fd) override {
        if (Fail(TCall::Fdatasync)) {
            return -1;
        }
        const int result = TSystemCalls::Fdatasync(fd);
        unflushed = unflushed && result != 0;
        return result;
    }
    int Fsync(int fd) override {
        if (Fail(TCall::Fsync)) {
            return -1;
        }
        return TSystemCalls::Fsync(fd);
    }
    int Fchmod(int fd, mode_t mode) override {
        if (Fail(TCall::Fchmod)) {
            return -1;
        }
        return TSystemCalls::Fchmod(fd, mode);
    }
    int Fchgrp(int fd, gid_t group) override {
        if (Fail(TCall::Fchgrp)) {
            return -1;
        }
        return TSystemCalls::Fchgrp(fd, group);
    }
    int Unlink(const char* path) override {
        if (Fail(TCall::Unlink)) {
            return -1;
        }
        return TSystemCalls::Unlink(path);
    }
    int Rename(const char* from, const char* to) override {
        if (Fail(TCall::Rename)) {
            return -1;
        }
        return TSystemCalls::Rename(from, to);
    }
    char* Realpath(const char* path, char* resolved) override {
        if (Fail(TCall::Realpath)) {
            return nullptr;
        }
        return TSystemCalls::Realpath(path, resolved);
    }
    int StartWriteback(int fd, off_t offset, off_t length) override {
        if (Fail(TCall::StartWriteback)) {
            return -1;
        }
        return TSystemCalls::StartWriteback(fd, offset, length);
    }
    int Ftruncate(int fd, off_t length) override {
        if (Fail(TCall::Ftruncate)) {
            return -1;
        }
        cutWithoutLock = cutWithoutLock || !locked;
        return TSystemCalls::Ftruncate(fd, length);
    }
    int Flock(int fd, int operation) override {
        const bool unlock = (operation & LOCK_UN) != 0;
        const TCall call = unlock                       ? TCall::Unlock
                           : (operation & LOCK_NB) != 0 ? TCall::TryLock
                                                        : TCall::Lock;
        if (Fail(call)) {
            return -1;
        }
        const int result = TSystemCalls::Flock(fd, operation);
        if (result == 0) {
            heldLocks += unlock ? -1 : 1;
            locked = heldLocks > 0;
            if (unlock && onUnlock) {
                onUnlock();
            }
        }
        return result;
    }
    int Close(int fd) override {
        // The descriptor is gone whatever close reports.
        const bool fails = Fail(TCall::Close);
        openDescriptors -= TSystemCalls::Close(fd) == 0 ? 1 : 0;
        return fails ? -1 : 0;
    }

    // Every call made, in order, and the bytes written.
    std::vector<TCall> calls;
    std::size_t bytesWritten = 0;
    // A write reached the file after the last successful flush.
    bool unflushed = false;
    // A lock is held (a compaction holds two: the old file's and its copy's); a cut-back came
    // while none was.
    int heldLocks = 0;
    bool locked = false;
    bool cutWithoutLock = false;
    // Descriptors opened through the layer and not yet closed.
    int openDescriptors = 0;
    // Run (outside the count) when a write fails, and when the lock has been let go: another
    // writer at work at that moment.
    std::function<void()> onFailedWrite;
    std::function<void()> onUnlock;
    // Run before each call with its index, before it is counted (a crash test ends the process
    // there: after the calls before it, before this one).
    std::function<void(std::size_t index, TCall call)> beforeCall;

  private:
    // Counts the call and says whether it fails (errno set).
    bool Fail(TCall call) {
        const std::size_t index = calls.size();
        if (beforeCall) {
            beforeCall(index, call);
        }
        calls.push_back(call);
        shorten_ = false;
        if (failNext_ && *failNext_ == call) {
            failNext_.reset();
            errno = fault_.error;
            return true;
        }
        if (!failAt_ || index != *failAt_) {
            return false;
        }
        if (fault_.kind == TFault::TKind::Error) {
            errno = fault_.error;
            return true;
        }
        shorten_ = true;
        if (fault_.kind == TFault::TKind::ShortThenError) {
            failNext_ = call;
        }
        return false;
    }

    std::size_t Shortened(std::size_t size) const { return shorten_ && size > 1 ? size / 2 : size; }

    std::optional<std::size_t> failAt_;
    TFault fault_;
    std::optional<TCall> failNext_;
    bool shorten_ = false;
};

// Installs calls for the store for the guard's lifetime.
class TInstalledCalls {
  public:
    explicit TInstalledCalls(TSystemCalls& calls) : before_(InstallSystemCalls(&calls)) {}
    ~TInstalledCalls() { InstallSystemCalls(before_); }
    TInstalledCalls(const TInstalledCalls&) = delete;
    TInstalledCalls& operator=(const TInstalledCalls&) = delete;

  private:
    TSystemCalls* before_;
};
