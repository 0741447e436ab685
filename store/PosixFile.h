#pragma once
// The store's platform layer: every system call the store makes on a data file goes through
// TSystemCalls, and the helpers below build the store's file steps on them (open a regular
// file, read, write and flush at an offset, lock). Nothing here knows the record format; the
// record logic in ClientStore.cpp works only through these helpers.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

// The system calls, one method each. Every method returns what the call returns and leaves
// errno as the call leaves it; the defaults are the real calls. A test derives from it to count
// or fail calls, and hands the rest to the defaults. Without one installed the store calls the
// system directly.
class TSystemCalls {
  public:
    TSystemCalls() = default;
    virtual ~TSystemCalls() = default;
    TSystemCalls(const TSystemCalls&) = delete;
    TSystemCalls& operator=(const TSystemCalls&) = delete;

    virtual int Stat(const char* path, struct stat* info);
    virtual int Open(const char* path, int flags);
    virtual int Fstat(int fd, struct stat* info);
    // fcntl with an int argument (F_GETFL, F_SETFL, F_DUPFD_CLOEXEC).
    virtual int Fcntl(int fd, int command, int argument);
    virtual ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset);
    virtual ssize_t Pwrite(int fd, const void* buffer, std::size_t size, off_t offset);
    virtual int Fdatasync(int fd);
    virtual int Ftruncate(int fd, off_t length);
    virtual int Flock(int fd, int operation);
    virtual int Close(int fd);
    // The calls of the companion's output files (TOutputFile), which go through this layer too.
    virtual int OpenCreate(const char* path, int flags, mode_t mode);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fsync(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
};

// Makes the store use calls (nullptr: the real ones again) and returns what it used before.
// For tests, between store operations: the store reads the setting at every call.
TSystemCalls* InstallSystemCalls(TSystemCalls* calls);

// The calls in use: the installed layer, or one that calls the system. For code outside the
// store that writes files through the same layer.
TSystemCalls& CurrentSystemCalls();

namespace posix_file {

// Inside the store a failure is a store code (2 ... 131), or the negated number of a system
// error the store has no code for. The two are kept apart because the system's numbers meet
// the store's codes (EIO is 5, like "File access denied"): a system error is always shown
// through "I/O error %d" with its own number.
constexpr int SystemFailure(int error) {
    return -error;
}

// Raises the failure as ClientFileError.
[[noreturn]] void Raise(int failure);

// Opens path, which must name an existing regular file, for reading and writing or for reading
// only, and returns the descriptor. Anything that is not a regular file (directory, FIFO,
// device, socket) is refused with 5 before it is opened, and again after, should the path have
// changed meanwhile; the open itself never waits. Other failures: 2, 3, 4, 5 or the system's.
int OpenRegularFile(const std::string& path, bool writable);

// A second descriptor on the same open file (closed on exec). Too many open files: 4.
int DuplicateDescriptor(int fd);

// Closes a descriptor whose data were all flushed already, so a close error loses nothing.
void CloseFlushed(int fd);

// The file's length.
off_t FileLength(int fd);

// The length of a file about to take an add. A file another program has removed still takes
// writes through an open handle, but they are lost with the handle: an add into it fails with 2
// as if the file had never been there.
off_t AddableFileLength(int fd);

// Reads up to size bytes at offset, retrying interrupted and short reads until the end of the
// file. Returns the count read; a failure is raised, whatever part had arrived.
std::size_t ReadAt(int fd, unsigned char* buffer, std::size_t size, off_t offset);

// Writes size bytes at offset and flushes them (fdatasync); interrupted and short writes are
// retried. On failure the file is cut back to lengthBefore when it grew by our bytes alone, so
// no part of them stays behind, and the failure is raised: 101 for no space (device, quota or
// file size limit), else the system's number. Never touches bytes before offset.
void WriteDurably(int fd, const unsigned char* buffer, std::size_t size, off_t offset,
                  off_t lengthBefore);

// The pieces of a write that spans several calls (an add of many records in runs), and of
// undoing one. WriteAll writes size bytes at offset, retrying interrupted and short writes, and
// adds to written how many reached the file, also when it fails; a failure is raised: 101 for
// no space, else the system's number. Flush makes the written data durable (fdatasync), with
// the same failures. Neither cuts anything back.
void WriteAll(int fd, const unsigned char* buffer, std::size_t size, off_t offset,
              std::size_t& written);
void Flush(int fd);

// Undoes an add that failed: the file had lengthBefore bytes, the add wrote from offset up to
// end. When the file reaches no further than end (no writer that takes no lock has added
// behind our bytes), it gets back lengthBefore and the bytes tail held at offset before the
// add (the torn end of a file, which belonged to no record). Best effort, raises nothing: the
// add's own failure is what the caller must hear about.
void UndoAdd(int fd, off_t offset, off_t end, off_t lengthBefore, const unsigned char* tail,
             std::size_t tailSize);

// Holds an exclusive lock on the whole open file for the guard's lifetime: flock(LOCK_EX),
// waited for. Other programs' locks on the same file, also on other machines where the file
// system passes the lock to its server (NFS, SMB), exclude it.
class TExclusiveLock {
  public:
    explicit TExclusiveLock(int fd);
    ~TExclusiveLock();
    TExclusiveLock(const TExclusiveLock&) = delete;
    TExclusiveLock& operator=(const TExclusiveLock&) = delete;

  private:
    int fd_;
};

// Holds a shared lock on the whole open file for the guard's lifetime: flock(LOCK_SH), waited
// for. It keeps out every exclusive lock (every add), not other shared ones; a descriptor open
// for reading only may take it, also where the file system passes it to its server.
class TSharedLock {
  public:
    explicit TSharedLock(int fd);
    ~TSharedLock();
    TSharedLock(const TSharedLock&) = delete;
    TSharedLock& operator=(const TSharedLock&) = delete;

  private:
    int fd_;
};

}  // namespace posix_file
