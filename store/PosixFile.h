#pragma once
// The store's platform layer: every system call the store makes on a data file goes through
// TSystemCalls, and the helpers below build the store's file steps on them (open a regular
// file, read, write and flush at an offset, lock). Nothing here knows the record format; the
// record logic in ClientStore.cpp works only through these helpers.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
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
    // The files the store makes beside a data file (its journal, a compacted copy) and the
    // folder they are in; also the companion's output files (TOutputFile).
    virtual int OpenCreate(const char* path, int flags, mode_t mode);
    virtual int Fchmod(int fd, mode_t mode);
    // Also of a folder (a descriptor opened with O_DIRECTORY): its names, after a file was made,
    // renamed or removed in it.
    virtual int Fsync(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    // What a path names now (fstatat(AT_FDCWD, path, info, 0)): the look that tells whether an
    // open file is still the one at its path.
    virtual int Fstatat(const char* path, struct stat* info);
    // fchown(fd, -1, group): the group only.
    virtual int Fchgrp(int fd, gid_t group);
    // realpath(3) into resolved (PATH_MAX bytes): the path with every symbolic link followed.
    virtual char* Realpath(const char* path, char* resolved);
    // sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE): begins writing a range.
    virtual int StartWriteback(int fd, off_t offset, off_t length);
    // The steady clock (clock_gettime(CLOCK_MONOTONIC)) in nanoseconds, and a pause of the
    // calling thread (nanosleep): the waits for another desk's lock. A test's layer may keep a
    // clock of its own, so that a wait of seconds takes none.
    virtual std::int64_t SteadyNanoseconds();
    virtual void Pause(std::int64_t nanoseconds);
};

// Makes the store use calls (nullptr: the real ones again) and returns what it used before.
// For tests, between store operations: the store reads the setting at every call.
TSystemCalls* InstallSystemCalls(TSystemCalls* calls);

// The calls in use: the installed layer, or one that calls the system. For code outside the
// store that writes files through the same layer.
TSystemCalls& CurrentSystemCalls();

// The calls as the store makes them: through the installed layer when there is one, else
// straight to the system. Each returns what the call returns and leaves errno as it leaves it.
namespace sys {
int Stat(const char* path, struct stat* info);
int Open(const char* path, int flags);
int Fstat(int fd, struct stat* info);
int Fcntl(int fd, int command, int argument);
ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset);
ssize_t Pwrite(int fd, const void* buffer, std::size_t size, off_t offset);
int Fdatasync(int fd);
int Ftruncate(int fd, off_t length);
int Flock(int fd, int operation);
int Close(int fd);
int OpenCreate(const char* path, int flags, mode_t mode);
int Fchmod(int fd, mode_t mode);
int Fsync(int fd);
int Rename(const char* from, const char* to);
int Unlink(const char* path);
int Fstatat(const char* path, struct stat* info);
int Fchgrp(int fd, gid_t group);
char* Realpath(const char* path, char* resolved);
int StartWriteback(int fd, off_t offset, off_t length);
std::int64_t SteadyNanoseconds();
void Pause(std::int64_t nanoseconds);
}  // namespace sys

namespace posix_file {

// Inside the store a failure is a store code (2 ... 131), or the negated number of a system
// error the store has no code for. The two are kept apart because the system's numbers meet
// the store's codes (EIO is 5, like "File access denied"): a system error is always shown
// through "I/O error %d" with its own number.
constexpr int SystemFailure(int error) {
    return -error;
}

// A read, a write or a lock that the file system refuses because another desk holds a lock on
// the file (SMB enforces byte-range locks on every read and write and answers EACCES or EAGAIN)
// is made again, with short pauses, for up to this long before its failure is raised: another
// desk's add or correction holds its lock for far less.
constexpr std::int64_t LockedRetryNanoseconds = 2'000'000'000;

// Raises the failure as ClientFileError.
[[noreturn]] void Raise(int failure);

// Opens path, which must name an existing regular file, for reading and writing or for reading
// only, and returns the descriptor. Anything that is not a regular file (directory, FIFO,
// device, socket) is refused with 5 before it is opened, and again after, should the path have
// changed meanwhile; the open itself never waits. Other failures: 2, 3, 4, 5 or the system's.
int OpenRegularFile(const std::string& path, bool writable);

// A second descriptor on the same open file (closed on exec). Too many open files: 4.
int DuplicateDescriptor(int fd);

// What the open file fd is (fstat).
struct stat StatusOf(int fd);

// What path names now, its links followed; nothing when it names no file (no such file, or a
// part of it that is no folder). Other failures are raised.
std::optional<struct stat> StatusAt(const std::string& path);

// The same file: one inode of one device.
bool SameFile(const struct stat& a, const struct stat& b);

// path with every symbolic link followed, as an absolute path: the real file, beside which the
// store keeps the files of its own (the journal, a compacted copy) and onto which a compacted
// copy is renamed, so that every desk finds them whatever link it opened the file through.
std::string ResolvedPath(const std::string& path);

// The folder a path names its file in: "." when it names none.
std::string DirectoryPart(const std::string& path);

// Makes a new file at path, for reading and writing, with mode (less the umask). Never opens an
// existing file, nor follows a link at path. Failures: 2 or 3 (the folder), 4, 5 (no permission
// in the folder), 101 (no room for a new file), or the system's number (17: something is
// there).
int CreateNewFile(const std::string& path, mode_t mode);

// Gives fd's file the permission bits mode, whatever the umask left of them.
void ChangeMode(int fd, mode_t mode);
// Gives fd's file the group group. Not one of the caller's groups: 5.
void ChangeGroup(int fd, gid_t group);

// Removes the name path; nothing there is no failure. Failures: 5, or the system's number.
void RemoveFile(const std::string& path);

// Renames from onto to, replacing what to named in one step. Failures: 5, 101, or the system's
// number.
void RenameFile(const std::string& from, const std::string& to);

// Sets the file's length (cuts it back, or grows it with zero bytes).
void SetLength(int fd, off_t length);

// A folder held open so its names can be flushed after a file was made, renamed or removed in
// it. Not copyable: it owns a descriptor.
class TFolder {
  public:
    // Opens the folder path names its file in. Failures as an open's.
    explicit TFolder(const std::string& filePath);
    ~TFolder();
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;

    // Makes the folder's names durable (fsync). A file system that cannot flush a folder
    // (EINVAL) has nothing more to flush. Failures: 101, or the system's number.
    void Flush();

  private:
    int fd_;
};

// Closes a descriptor whose data were all flushed already, so a close error loses nothing.
void CloseFlushed(int fd);

// The file's length.
off_t FileLength(int fd);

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
// Asks the system to begin writing length bytes at offset to the disk, and returns at once: a
// long write's flush then waits for its last part only. A hint: a failure is left to the
// flush, which tells it.
void StartWriteback(int fd, off_t offset, off_t length);

// Undoes an add that failed: the file had lengthBefore bytes, the add wrote from offset up to
// end. When the file reaches no further than end (no writer that takes no lock has added
// behind our bytes), it gets back lengthBefore and the bytes tail held at offset before the
// add (the torn end of a file, which belonged to no record), flushed. Raises nothing: the add's
// own failure is what the caller must hear about.
enum class TUndoneAdd {
    Undone,  // the file is as it was before the add
    Kept,    // another writer's records lie behind ours: the file is left as it is
    Failed,  // a step of the undo failed
};
TUndoneAdd UndoAdd(int fd, off_t offset, off_t end, off_t lengthBefore, const unsigned char* tail,
                   std::size_t tailSize);

// What a desk that shows the file sees of it now: the open file's length and times, and whether
// the path still names that file. Taken under a shared lock held only for the look and never
// waited for (on NFS a lock makes the client ask the server for the file's attributes and drop
// what it cached of its data; a lock held by a writer at work is not waited for, and the look
// is then what the handle tells without it).
struct TFileLook {
    off_t length = 0;
    struct timespec changed {};   // st_ctim: every write and every change of the file's status
    struct timespec modified {};  // st_mtim
    bool replaced = false;        // the path names another file now
};
TFileLook LookAt(int fd, const std::string& path);

// Holds a lock on the whole open file for the guard's lifetime: flock, waited for (a refusal
// for another desk's lock is retried as a read is). Other programs' locks on the same file,
// also on other machines where the file system passes the lock to its server (NFS, SMB), are
// excluded as flock excludes them.
class TWholeFileLock {
  public:
    enum class TMode { Shared, Exclusive };
    TWholeFileLock(int fd, TMode mode);
    ~TWholeFileLock();
    TWholeFileLock(const TWholeFileLock&) = delete;
    TWholeFileLock& operator=(const TWholeFileLock&) = delete;

    // Lets the lock go before the guard ends (once; the guard then does nothing more).
    void Unlock();

  private:
    int fd_;
};

// An exclusive lock (LOCK_EX): the lock of every change.
class TExclusiveLock : public TWholeFileLock {
  public:
    explicit TExclusiveLock(int fd) : TWholeFileLock(fd, TMode::Exclusive) {}
};

// A shared lock (LOCK_SH). It keeps out every exclusive lock (every add), not other shared
// ones; a descriptor open for reading only may take it, also where the file system passes it
// to its server.
class TSharedLock : public TWholeFileLock {
  public:
    explicit TSharedLock(int fd) : TWholeFileLock(fd, TMode::Shared) {}
};

}  // namespace posix_file
