#pragma once
// Access to a client data file. Every failing step raises ClientFileError and no later step of
// the same operation runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "ClientRecord.h"

// I/O codes. 2, 3, 4, 5 and 131 are the numbers the Windows program reported for those
// conditions; 100, 101 and 103 are the store's own. Any other failure carries the system's
// error number and is shown through the general form "I/O error %d".
inline constexpr int IoFileNotFound = 2;
inline constexpr int IoInvalidFilename = 3;
inline constexpr int IoTooManyOpenFiles = 4;
inline constexpr int IoAccessDenied = 5;
inline constexpr int IoReadBeyondEnd = 100;
inline constexpr int IoDiskFull = 101;
inline constexpr int IoFileNotOpen = 103;
inline constexpr int IoNegativeSeek = 131;

// The message belonging to a code: one of the six texts, else "I/O error <code>".
std::string ClientFileMessage(int code);

// The one failure of the store: an I/O code and the message the user is shown (ASCII, so also
// valid Windows-1252), which what() gives. Immutable once raised.
class ClientFileError : public std::runtime_error {
  public:
    // The code with its own message (ClientFileMessage).
    explicit ClientFileError(int code);
    // A system error the store has no code for: its number with the general message.
    ClientFileError(int code, const std::string& message);

    int Code() const noexcept { return code_; }

  private:
    int code_;
};

// Positions are counted in records; byte offsets are ClientRecordSize * position in 64 bits,
// so files past 2 GiB work and no position wraps.
using TRecordPosition = std::int64_t;

// The program always opens for reading and writing; ReadOnly serves tools that only read.
enum class TOpenMode { ReadWrite, ReadOnly };

// One data file. The program keeps a single one (ClientFile below); tests and the command-line
// companion make their own. Not copyable: it owns a file descriptor.
class TClientFile {
  public:
    TClientFile() = default;
    ~TClientFile();
    TClientFile(const TClientFile&) = delete;
    TClientFile& operator=(const TClientFile&) = delete;

    // Binds to path and opens the existing file for reading and writing (or, with ReadOnly,
    // for reading only: every write then fails with 5) at position 0, without
    // locking other programs out. Never creates a file. Whatever was open before is released
    // first. A change that a crash left unfinished (its journal lies beside the file) is undone
    // first, under the lock (for ReadOnly through a second handle that may write: 5 when the
    // file may not be written). On failure the object stays bound to path but closed, and
    // raises 2 (no such file), 3 (directory part missing or not a directory, a loop of symbolic
    // links, a name too long), 4 (too many open files), 5 (access refused, or path is not a
    // regular file: a directory, FIFO, device or socket, none of which is opened or waited
    // for) or the system's number.
    void Open(const std::string& path, TOpenMode mode = TOpenMode::ReadWrite);

    // Brings the handle up to date with the file at its path, as every change does first under
    // its lock: a file that was replaced since it was opened (compacted by another program,
    // restored from a backup, saved by a program that writes a new file and renames it) is
    // opened again, and a change another program left unfinished is undone. A path that names
    // no file any more leaves the handle on the file it has, which stays readable. Closed: 103.
    void Refresh();

    // Changes whenever the handle goes over to another file: an open, a replaced file noticed,
    // a compaction. Whoever shows records by position reloads them then.
    std::uint64_t Generation() const { return generation_; }

    // Moves to record position. Negative: 131. Closed: 103.
    void Seek(TRecordPosition position);

    // Reads the record at the current position and advances by one record. Fewer than
    // ClientRecordSize bytes there (end of file, or a torn last record): 100. Closed: 103.
    TClientRecord ReadNext();

    // Reads up to max whole records from the current position, stops at the last whole record,
    // and advances past what it read; one system call for many records. Closed: 103.
    std::vector<TClientRecord> ReadNextBatch(std::size_t max);
    // The same into the caller's records (up to records.size() of them); returns how many were
    // read. Reusing one buffer keeps a long read in the processor's cache.
    std::size_t ReadNextInto(std::span<TClientRecord> records);

    // Writes the record at the current position, over what lies there, and advances by one
    // record; the file grows at its end. The data reach the disk (fdatasync) before it returns.
    // Retries interrupted and short writes. No space: 101. Not open, or open for reading only:
    // 5. A failed write leaves the position and the file's length as they were and never
    // touches bytes before the position.
    void WriteNext(const TClientRecord& record);

    // File length / ClientRecordSize, rounded down. Closed: 103.
    TRecordPosition RecordCount();

    // Bytes past the last whole record, which belong to no record. Closed: 103.
    std::int64_t TrailingBytes();

    // Current position (in records) >= RecordCount(). Closed: 103.
    bool AtEnd();

    // Seek(position), then ReadNext().
    TClientRecord Read(TRecordPosition position);

    // Seek(position), then WriteNext(record).
    void Write(TRecordPosition position, const TClientRecord& record);

    // Appends: Write(RecordCount(), record) as one step under an exclusive advisory lock on
    // the file, so two programs appending at once never write over each other's record.
    // Readers take no lock. Returns the position written; the current position is then behind
    // the record. A success means the record is in the file and flushed; a failure means it is
    // not, and leaves the position as it was. Like every change, it goes to the file at the
    // path: a file replaced since it was opened is opened again under the lock (Refresh), and a
    // path that names no file any more takes no add: 2, as its records would go with the last
    // handle. One record needs no journal: a crash tears at most the record itself, which is
    // then the file's torn end, written over by the next add.
    TRecordPosition Append(const TClientRecord& record);

    // Appends all records in order as one step under the same lock, with one flush. All or
    // nothing, also against a crash or a power cut: the file's length and torn end go to the
    // journal before the first record is written, so an open after a crash cuts the file back
    // to them. When a write fails, the file is cut back at once and the error is raised.
    // Returns the position of the first record written.
    TRecordPosition AppendAll(const std::vector<TClientRecord>& records);

    // Appends the records next yields, in order, as one step under the same lock, with one
    // flush at the end, without holding them all in memory: next(batch) fills up to
    // batch.size() records (batchRecords of them) and returns how many it filled, 0 when there
    // are no more. next runs while the lock is held. All or nothing, also against a crash or a
    // power cut, as AppendAll: when a write or the flush fails, or next raises, the file gets
    // back its length and the bytes after its last whole record as they were before the call,
    // and the failure is raised (next's exception as next raised it).
    struct TAppended {
        TRecordPosition first = 0;  // the position of the first record written
        TRecordPosition count = 0;  // how many were written
    };
    using TRecordSource = std::function<std::size_t(std::span<TClientRecord> batch)>;
    static constexpr std::size_t AppendBatchRecords = 4096;
    TAppended AppendFrom(const TRecordSource& next, std::size_t batchRecords = AppendBatchRecords);

    // A correction or an erasure, and what it found.
    struct TChange {
        bool written = false;  // the record held what was expected and now holds the change
        TClientRecord now;     // what the record holds now
    };
    // Writes replacement over the record at position, as one step under the add's lock, when
    // the record still holds expected; otherwise writes nothing (another program changed or
    // erased it since expected was read) and gives what it holds now. The write is atomic
    // against a crash or a power cut: the record's old bytes go to the journal first (see
    // Journal.h), so every open finds the record wholly old or wholly new. A record that holds
    // replacement already is not written again. A failure leaves the record as it was. No whole
    // record at position: 100. Negative: 131. Closed: 103. Open for reading only: 5. The
    // current position does not move.
    TChange Replace(TRecordPosition position, const TClientRecord& expected,
                    const TClientRecord& replacement);
    // Replace with the erased record (IsErased): every byte of the old one is overwritten, and
    // the journal that held them is gone before it returns.
    TChange Erase(TRecordPosition position, const TClientRecord& expected);

    // Removes the erased records: the records that are not erased, in order, go to a new file
    // beside the data file, which is flushed with its folder and renamed onto it, all under the
    // lock. The handle then has the new file (Generation changes), positions count in it, and
    // the current position is 0. Every other program's handle notices the new file at its next
    // change (or Refresh) and opens it, so an add waiting for the lock meanwhile lands in the
    // new file. The bytes after the last whole record, which belong to no record, are left
    // out. A failure leaves the file as it was. Closed: 103. Open for reading only: 5.
    struct TCompacted {
        TRecordPosition kept = 0;
        TRecordPosition removed = 0;
        std::int64_t tornBytes = 0;  // the bytes after the last whole record, left out
    };
    TCompacted Compact();

    // A second handle on the file this object has open, for reading only: it shares the open
    // file, not the path, so it goes on reading that same file after this object is opened
    // again (also when that open fails) or the file is renamed or removed, until it is let go.
    // A closed object gives a closed handle. Too many open files: 4.
    std::unique_ptr<TClientFile> ShareForReading() const;

    const std::string& Path() const { return path_; }
    bool IsOpen() const { return fd_ >= 0; }

    // What the open file is now (its length, its times) and whether the path names another
    // file, for a window that follows what other desks do to the file. Changes nothing.
    // Closed: 103.
    struct TLook {
        std::int64_t length = 0;
        std::int64_t changedSeconds = 0, changedNanoseconds = 0;    // the change time
        std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;  // the modification time
        bool replaced = false;

        friend bool operator==(const TLook&, const TLook&) = default;
    };
    TLook Look() const;

    // Reading records where they lie, for the list window's rows and names.
    //
    // Reads up to records.size() whole records from record position first on, without moving
    // the current position; returns how many whole records were there (fewer at the end of the
    // file, none past it). Changes nothing in the object, so one thread may call it while
    // another reads through this object too, as long as neither opens the object again or
    // destroys it meanwhile. Negative position: 131. Closed: 103.
    std::size_t ReadRecordsAt(TRecordPosition first, std::span<TClientRecord> records) const;

  private:
    // What a change holds while it runs (ClientStore.cpp).
    struct TChangeState;
    // Locks the file at the path exclusively for a change: opens it again first when it was
    // replaced, and undoes a change another program left unfinished.
    void LockForChange(TChangeState& state);
    // Opens the file at the path again in place of the one held.
    void Reopen();
    // Undoes a change left unfinished, if a journal says there is one.
    void RecoverUnfinishedChange();
    void CheckWritable() const;

    // The one way records are added: the runs of record bytes next returns (an empty run ends
    // them) written one behind the other after the file's last whole record under the lock,
    // with one flush; all or nothing, under a journal when journaled.
    using TRecordRuns = std::function<std::span<const unsigned char>()>;
    TAppended AppendRuns(const TRecordRuns& next, bool journaled);
    // count records from bytes, by AppendRuns. Returns the position of the first.
    TRecordPosition AppendRecords(const unsigned char* bytes, std::size_t count, bool journaled);

    std::string path_;
    std::string realPath_;  // path_ with its links followed, when open
    int fd_ = -1;
    bool writable_ = false;
    std::uint64_t generation_ = 0;
    // The current position in bytes. Kept here rather than in the descriptor: every transfer
    // names its offset (pread, pwrite), so moving the position is no system call and cannot
    // fail after a write has succeeded.
    std::int64_t position_ = 0;
};

// The program's one data file, and its operations by the names the data file's access has always
// had. The commands of both windows work on a TClientFile they are given (the program hands them
// this one) and use its methods.
extern TClientFile ClientFile;

void OpenClientFile(const std::string& path);
void SeekClientFile(TRecordPosition position);
TClientRecord ReadNextClientRecord();
void WriteNextClientRecord(const TClientRecord& record);
TRecordPosition ClientRecordCount();
bool AtEndOfClientFile();
TClientRecord ReadClientRecord(TRecordPosition position);
void WriteClientRecord(TRecordPosition position, const TClientRecord& record);
