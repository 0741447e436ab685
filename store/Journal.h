#pragma once
// The rollback journal of a data file, the changes it makes safe, and the recovery that undoes a
// change a crash or a power cut left unfinished. The only code that knows the journal's layout.
//
// Before the store changes bytes that the data file alone could not give back (a record written
// in place, the end of the file an import writes over and grows, the whole file replaced by a
// compacted copy), it writes what undoes the change to a journal beside the data file and
// flushes the journal and its folder. Only then is the data file touched. Once the change is
// flushed the journal is removed and its folder flushed: the change is final. Whoever locks the
// file next and finds a journal undoes the change it describes, then removes it. So after any
// crash the file is wholly as it was before a change or wholly as the change left it.
//
// The journal is FILE + "-journal" beside the real data file (its links followed), so every
// desk finds it whatever path it opened the file by, and the open dialog's file types never
// list it. Its layout, numbers little-endian:
//
//   offset  size  content
//        0     8  magic "MLVJRNL\0"
//        8     4  version (1)
//       12     4  kind: 1 a record written in place, 2 records added, 3 the file compacted
//       16     8  the data file's inode number
//       24     8  record: the record's byte offset; add: where the add began (the end of the
//                 last whole record); compact: 0
//       32     8  the data file's length before the change
//       40     4  n, the count of saved bytes
//       44     n  record: the record's bytes before the change; add: the torn end of the file
//                 that the add writes over (n < one record); compact: none
//   44 + n     4  CRC-32 (zlib's) of every byte before it
//
// A journal that is shorter or longer than its header says, or whose checksum does not match,
// was torn by a crash while it was being written: the data file was not touched yet, and the
// journal is removed. So is a journal of another file (its inode is not the data file's: the
// file was replaced by a restored copy meanwhile). The inode number alone names the file: the
// device number is each machine's own count of its mounts, which differs between two desks on
// one network folder, while the journal lies in the data file's own folder and so on its file
// system.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class TJournalKind : std::uint32_t { Record = 1, Add = 2, Compact = 3 };

// What a journal holds: what undoes one change.
struct TUndo {
    TJournalKind kind = TJournalKind::Record;
    std::uint64_t fileId = 0;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::vector<unsigned char> saved;

    friend bool operator==(const TUndo&, const TUndo&) = default;
};

inline constexpr char JournalSuffix[] = "-journal";
// The compacted copy while it is being written, beside the data file.
inline constexpr char CompactCopySuffix[] = "-compact";

// The journal's bytes; nothing when bytes are no whole journal (torn, foreign, another version).
std::vector<unsigned char> EncodeJournal(const TUndo& undo);
std::optional<TUndo> DecodeJournal(std::span<const unsigned char> bytes);

// The steps of a change, in order, each a state a test can stop after.
enum class TChangeStep {
    JournalWritten,  // the journal and its folder are flushed; the data file is as before
    DataWritten,     // the change is written (for a compaction: the copy), not yet flushed
    DataFlushed,     // the change is flushed; the journal still undoes it
    FileReplaced,    // compaction: the copy is renamed onto the data file, its folder flushed
    JournalRemoved,  // the journal is removed and its folder flushed: the change is final
    Undone,          // recovery: the data file is as before the change, the journal still there
};

// Calls hook at every step (nullptr: none); returns the hook installed before. For tests.
using TStepHook = void (*)(TChangeStep step);
TStepHook InstallStepHook(TStepHook hook);
// The store tells each step it reaches.
void ReachStep(TChangeStep step);

// The data file a change is made to, as the store holds it for the change: locked
// exclusively, open for reading and writing.
struct TJournaledFile {
    int fd = -1;
    std::uint64_t id = 0;  // its inode number
    off_t length = 0;      // its length when the change begins
    mode_t mode = 0;       // its permission bits, which its journal and its copy take
    gid_t group = 0;       // its group, which its copy takes
    std::string path;      // its resolved path: the journal lies beside it
};

std::string JournalPath(const std::string& resolvedDataPath);
std::string CompactCopyPath(const std::string& resolvedDataPath);

// Whether a journal may lie beside the data file: a change was left unfinished, or another
// program is making one right now. One look, no lock; a look that fails says yes, so that
// Recover, under the lock, looks again and tells the failure if there is one.
bool JournalPresent(const std::string& resolvedDataPath);

enum class TRecovery {
    NoJournal,  // there was nothing to undo
    Undone,     // the change the journal describes was undone, and the journal removed
    Discarded,  // the journal undid nothing (torn, of another file, or of a compaction) and was
                // removed, with a compaction's unfinished copy
};
// Undoes what a journal beside file describes and removes it. Failures are raised, and the
// journal is then kept for the next try.
TRecovery Recover(const TJournaledFile& file);

// Writes after over before, the bytes at offset (a record in place), under a journal of before.
// On success the change is final. On failure before holds offset again (when that can be
// written back; else the journal is kept and undoes the change at the next lock), and the
// failure is raised.
void WriteInPlace(const TJournaledFile& file, off_t offset, std::span<const unsigned char> before,
                  std::span<const unsigned char> after);

// One journal on the disk while its change runs (Journal.cpp).
class TJournalFile;

// An add of records under a journal: the file's length and its torn end are journaled just
// before the add's first byte is written, so an add that never writes costs nothing.
class TAddJournal {
  public:
    // The add begins at at (the end of the last whole record) in a file of lengthBefore bytes,
    // whose bytes from at on are tail.
    TAddJournal(const TJournaledFile& file, off_t at, off_t lengthBefore,
                std::span<const unsigned char> tail);
    ~TAddJournal();
    TAddJournal(const TAddJournal&) = delete;
    TAddJournal& operator=(const TAddJournal&) = delete;

    // Before each write of the add: writes the journal, once.
    void BeforeWriting();
    // The add is flushed: the journal goes, and the add is final.
    void Commit();
    // The add failed; settled says whether the undo ran through (the file is back as it was, or
    // left as it is because another writer's records lie behind the add's). The journal goes
    // then (best effort); else it stays, and the next lock undoes the add.
    void Abandon(bool settled);

  private:
    const TJournaledFile& file_;
    TUndo undo_;
    std::unique_ptr<TJournalFile> journal_;
};

// Replaces the data file by a copy that write fills (given the copy's descriptor, open for
// reading and writing), under a journal that removes an unfinished copy: the copy is written
// beside the data file with its permission bits and group (5 when the group cannot be given),
// flushed, renamed onto it, and the folder
// flushed. The copy is locked from before the rename until the journal is gone, so no other
// program finds the journal of the compaction while it still runs. Returns the copy's
// descriptor, now the data file's. On a failure before the rename the data file is the one it
// was and no copy is left (or the journal, kept, removes it at the next lock); after it, the
// copy is the data file already, and only its flush or the journal's removal failed. Either
// way the failure is raised.
int ReplaceFile(const TJournaledFile& file, const std::function<void(int copy)>& write);
