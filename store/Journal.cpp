#include "Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

#include "ClientRecord.h"
#include "ClientStore.h"
#include "PosixFile.h"

using namespace posix_file;

namespace {

// ---------------------------------------------------------------------------------------------
// The layout

constexpr std::array<unsigned char, 8> Magic = {'M', 'L', 'V', 'J', 'R', 'N', 'L', '\0'};
constexpr std::uint32_t Version = 1;

constexpr std::size_t MagicAt = 0;
constexpr std::size_t VersionAt = MagicAt + Magic.size();
constexpr std::size_t KindAt = VersionAt + 4;
constexpr std::size_t FileIdAt = KindAt + 4;
constexpr std::size_t OffsetAt = FileIdAt + 8;
constexpr std::size_t LengthAt = OffsetAt + 8;
constexpr std::size_t SavedSizeAt = LengthAt + 8;
constexpr std::size_t HeaderSize = SavedSizeAt + 4;
constexpr std::size_t ChecksumSize = 4;
// A record's bytes are the most a journal saves.
constexpr std::size_t MaxSaved = ClientRecordSize;
constexpr std::size_t MaxJournalBytes = HeaderSize + MaxSaved + ChecksumSize;

static_assert(HeaderSize == 44, "the journal's header as its layout says");

void Put(std::vector<unsigned char>& out, std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

std::uint64_t Get(std::span<const unsigned char> in, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= std::uint64_t{in[at + i]} << (8 * i);
    }
    return value;
}

std::uint32_t Checksum(std::span<const unsigned char> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes a length in uInt; a journal is far shorter than that.
    crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
    return static_cast<std::uint32_t>(crc);
}

// What each kind saves, and where its offset may lie.
bool Consistent(const TUndo& undo) {
    const auto record = static_cast<std::int64_t>(ClientRecordSize);
    if (undo.offset < 0 || undo.length < 0) {
        return false;
    }
    switch (undo.kind) {
        case TJournalKind::Record:
            return undo.saved.size() == ClientRecordSize && undo.offset % record == 0;
        case TJournalKind::Add:
            return undo.saved.size() < ClientRecordSize && undo.offset % record == 0 &&
                   undo.length == undo.offset + static_cast<std::int64_t>(undo.saved.size());
        case TJournalKind::Compact:
            return undo.saved.empty();
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Steps

TStepHook StepHook = nullptr;

// Removes a file of the store's own on a way out after a failure, which is what the caller
// hears of.
void RemoveQuietly(const std::string& path) {
    static_cast<void>(sys::Unlink(path.c_str()));
}

}  // namespace

std::vector<unsigned char> EncodeJournal(const TUndo& undo) {
    std::vector<unsigned char> out(HeaderSize + undo.saved.size() + ChecksumSize);
    std::copy(Magic.begin(), Magic.end(), out.begin() + MagicAt);
    Put(out, VersionAt, Version, 4);
    Put(out, KindAt, static_cast<std::uint32_t>(undo.kind), 4);
    Put(out, FileIdAt, undo.fileId, 8);
    Put(out, OffsetAt, static_cast<std::uint64_t>(undo.offset), 8);
    Put(out, LengthAt, static_cast<std::uint64_t>(undo.length), 8);
    Put(out, SavedSizeAt, undo.saved.size(), 4);
    std::copy(undo.saved.begin(), undo.saved.end(), out.begin() + HeaderSize);
    const std::size_t summed = HeaderSize + undo.saved.size();
    Put(out, summed, Checksum(std::span(out).first(summed)), ChecksumSize);
    return out;
}

std::optional<TUndo> DecodeJournal(std::span<const unsigned char> bytes) {
    if (bytes.size() < HeaderSize + ChecksumSize || bytes.size() > MaxJournalBytes ||
        !std::equal(Magic.begin(), Magic.end(), bytes.begin() + MagicAt) ||
        Get(bytes, VersionAt, 4) != Version) {
        return std::nullopt;
    }
    const std::uint64_t savedSize = Get(bytes, SavedSizeAt, 4);
    if (savedSize > MaxSaved || bytes.size() != HeaderSize + savedSize + ChecksumSize) {
        return std::nullopt;
    }
    const std::size_t summed = HeaderSize + static_cast<std::size_t>(savedSize);
    if (Get(bytes, summed, ChecksumSize) != Checksum(bytes.first(summed))) {
        return std::nullopt;
    }
    const std::uint64_t kind = Get(bytes, KindAt, 4);
    if (kind < std::uint64_t(TJournalKind::Record) || kind > std::uint64_t(TJournalKind::Compact)) {
        return std::nullopt;
    }
    TUndo undo;
    undo.kind = static_cast<TJournalKind>(kind);
    undo.fileId = Get(bytes, FileIdAt, 8);
    undo.offset = static_cast<std::int64_t>(Get(bytes, OffsetAt, 8));
    undo.length = static_cast<std::int64_t>(Get(bytes, LengthAt, 8));
    undo.saved.assign(bytes.begin() + HeaderSize, bytes.begin() + summed);
    if (!Consistent(undo)) {
        return std::nullopt;
    }
    return undo;
}

TStepHook InstallStepHook(TStepHook hook) {
    const TStepHook before = StepHook;
    StepHook = hook;
    return before;
}

void ReachStep(TChangeStep step) {
    if (StepHook != nullptr) {
        StepHook(step);
    }
}

std::string JournalPath(const std::string& resolvedDataPath) {
    return resolvedDataPath + JournalSuffix;
}

std::string CompactCopyPath(const std::string& resolvedDataPath) {
    return resolvedDataPath + CompactCopySuffix;
}

// ---------------------------------------------------------------------------------------------
// One journal on the disk

class TJournalFile {
  public:
    // Writes undo as the journal of file, and flushes it and its folder. On failure no journal
    // is left that could undo anything, and the failure is raised.
    TJournalFile(const TJournaledFile& file, const TUndo& undo)
        : path_(JournalPath(file.path)), folder_(file.path) {
        const std::vector<unsigned char> bytes = EncodeJournal(undo);
        // Readable by whoever may read the data file, so another desk can undo the change.
        const int fd = CreateNewFile(path_, file.mode & 0666);
        try {
            std::size_t written = 0;
            WriteAll(fd, bytes.data(), bytes.size(), 0, written);
            Flush(fd);
        } catch (...) {
            CloseFlushed(fd);
            // Part of a journal is torn: it would undo nothing, and goes.
            RemoveQuietly(path_);
            throw;
        }
        CloseFlushed(fd);
        try {
            folder_.Flush();
        } catch (...) {
            // The data file is untouched: a journal whose name may not last undoes nothing.
            RemoveQuietly(path_);
            throw;
        }
        ReachStep(TChangeStep::JournalWritten);
    }
    TJournalFile(const TJournalFile&) = delete;
    TJournalFile& operator=(const TJournalFile&) = delete;

    void FlushFolder() { folder_.Flush(); }

    // The change is final.
    void Remove() {
        RemoveFile(path_);
        folder_.Flush();
        ReachStep(TChangeStep::JournalRemoved);
    }

    // Remove, for a change that failed and was undone: a journal left behind is undone again at
    // the next lock, which changes nothing.
    void TryRemove() noexcept {
        try {
            Remove();
        } catch (const ClientFileError&) {
        }
    }

  private:
    std::string path_;
    TFolder folder_;
};

// ---------------------------------------------------------------------------------------------
// Recovery

bool JournalPresent(const std::string& resolvedDataPath) {
    struct stat info {};
    const std::string path = JournalPath(resolvedDataPath);
    return sys::Stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

namespace {

// The journal's bytes (a file longer than a journal can be as that many and one bytes, unread),
// or nothing when the name holds no regular file (a link, a FIFO): no journal of ours. present
// tells whether the name holds anything.
std::optional<std::vector<unsigned char>> ReadJournal(const std::string& path, bool& present) {
    int fd;
    do {
        fd = sys::Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    present = fd >= 0 || errno != ENOENT;
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO) {
            return std::nullopt;
        }
        Raise(errno == EACCES                      ? IoAccessDenied
              : errno == EMFILE || errno == ENFILE ? IoTooManyOpenFiles
                                                   : SystemFailure(errno));
    }
    std::vector<unsigned char> bytes;
    try {
        const struct stat info = StatusOf(fd);
        if (!S_ISREG(info.st_mode)) {
            CloseFlushed(fd);
            return std::nullopt;
        }
        // A file longer than any journal is none; it is not read.
        bytes.resize(std::min<std::size_t>(std::size_t(info.st_size), MaxJournalBytes + 1));
        if (bytes.size() <= MaxJournalBytes) {
            bytes.resize(ReadAt(fd, bytes.data(), bytes.size(), 0));
        }
    } catch (...) {
        CloseFlushed(fd);
        throw;
    }
    CloseFlushed(fd);
    return bytes;
}

}  // namespace

TRecovery Recover(const TJournaledFile& file) {
    const std::string path = JournalPath(file.path);
    bool present = false;
    const std::optional<std::vector<unsigned char>> bytes = ReadJournal(path, present);
    if (!present) {
        return TRecovery::NoJournal;
    }
    TFolder folder(file.path);
    const std::optional<TUndo> undo = bytes ? DecodeJournal(*bytes) : std::nullopt;
    const bool ours = undo && (undo->kind == TJournalKind::Compact || undo->fileId == file.id);
    bool undone = false;
    if (ours && undo->kind == TJournalKind::Record) {
        // A record that no longer lies whole in the file (cut short by a program that takes no
        // lock) is not written back: that would grow the file.
        const off_t length = StatusOf(file.fd).st_size;
        if (undo->offset + static_cast<off_t>(undo->saved.size()) <= length) {
            std::size_t written = 0;
            WriteAll(file.fd, undo->saved.data(), undo->saved.size(), undo->offset, written);
            Flush(file.fd);
            undone = true;
        }
    } else if (ours && undo->kind == TJournalKind::Add) {
        if (StatusOf(file.fd).st_size != undo->length) {
            SetLength(file.fd, undo->length);
        }
        std::size_t written = 0;
        WriteAll(file.fd, undo->saved.data(), undo->saved.size(), undo->offset, written);
        Flush(file.fd);
        undone = true;
    } else if (ours) {
        // A compaction that did not finish: the data file is the old one, or the copy renamed
        // onto it already; either is whole. What goes is a copy still beside it.
        RemoveFile(CompactCopyPath(file.path));
    }
    if (undone) {
        ReachStep(TChangeStep::Undone);
    }
    RemoveFile(path);
    folder.Flush();
    ReachStep(TChangeStep::JournalRemoved);
    return undone ? TRecovery::Undone : TRecovery::Discarded;
}

// ---------------------------------------------------------------------------------------------
// The changes

void WriteInPlace(const TJournaledFile& file, off_t offset, std::span<const unsigned char> before,
                  std::span<const unsigned char> after) {
    TJournalFile journal(file, TUndo{TJournalKind::Record, file.id, offset, file.length,
                                     std::vector<unsigned char>(before.begin(), before.end())});
    try {
        std::size_t written = 0;
        WriteAll(file.fd, after.data(), after.size(), offset, written);
        ReachStep(TChangeStep::DataWritten);
        Flush(file.fd);
        ReachStep(TChangeStep::DataFlushed);
        journal.Remove();
    } catch (...) {
        // The file is given its old bytes back at once, so it matches the failure the caller
        // hears of; the journal goes only once they are flushed.
        try {
            std::size_t written = 0;
            WriteAll(file.fd, before.data(), before.size(), offset, written);
            Flush(file.fd);
            journal.TryRemove();
        } catch (const ClientFileError&) {
            // The journal stays and undoes the change at the next lock.
        }
        throw;
    }
}

TAddJournal::TAddJournal(const TJournaledFile& file, off_t at, off_t lengthBefore,
                         std::span<const unsigned char> tail)
    : file_(file),
      undo_{TJournalKind::Add, file.id, at, lengthBefore,
            std::vector<unsigned char>(tail.begin(), tail.end())} {}

TAddJournal::~TAddJournal() = default;

void TAddJournal::BeforeWriting() {
    if (!journal_) {
        journal_ = std::make_unique<TJournalFile>(file_, undo_);
    }
}

void TAddJournal::Commit() {
    if (journal_) {
        journal_->Remove();
    }
}

void TAddJournal::Abandon(bool settled) {
    if (journal_ && settled) {
        journal_->TryRemove();
    }
}

int ReplaceFile(const TJournaledFile& file, const std::function<void(int copy)>& write) {
    TJournalFile journal(file, TUndo{TJournalKind::Compact, file.id, 0, 0, {}});
    const std::string copyPath = CompactCopyPath(file.path);
    int copy = -1;
    bool renamed = false;
    try {
        copy = CreateNewFile(copyPath, file.mode & 0666);
        // The umask may have taken bits the data file has; and the group is what lets the other
        // desks' users in.
        ChangeMode(copy, file.mode);
        ChangeGroup(copy, file.group);
        write(copy);
        ReachStep(TChangeStep::DataWritten);
        Flush(copy);
        ReachStep(TChangeStep::DataFlushed);
        TExclusiveLock lock(copy);
        RenameFile(copyPath, file.path);
        renamed = true;
        journal.FlushFolder();
        ReachStep(TChangeStep::FileReplaced);
        journal.Remove();
    } catch (...) {
        if (copy >= 0) {
            CloseFlushed(copy);
        }
        if (renamed) {
            journal.TryRemove();
        } else if (sys::Unlink(copyPath.c_str()) == 0 || errno == ENOENT) {
            journal.TryRemove();
        }
        throw;
    }
    return copy;
}
