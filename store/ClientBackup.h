#pragma once
// Backups of a data file: a copy of its bytes as they stood between two adds, named after the
// file and the moment it was taken, flushed to the disk with its folder, with its SHA-256 in a
// file beside it in the form sha256sum(1) reads ("<64 hex digits>  <name>").
//
//   clientes.txt  ->  clientes-2026-12-21-093005.txt  and  clientes-2026-12-21-093005.txt.sha256
//
// The copy keeps the data file's suffix, so "Abrir BD" lists it with the data files.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* BackupDigestSuffix = ".sha256";

// The name of a backup of the data file named dataFileName (a name, not a path) taken at the
// local time when: the name's stem, "-YYYY-MM-DD-HHMMSS", then its suffix.
std::string BackupName(const std::string& dataFileName, const std::tm& when);

// What a backup made.
struct TBackupCopy {
    std::string path;        // the copy
    std::string digestPath;  // its SHA-256 beside it
    std::string sha256;      // 64 lower-case hex digits
    std::int64_t bytes = 0;
    std::chrono::nanoseconds lockHeld{};  // how long adds to the data file were held off
};

// Copies the data file at dataPath into folder (which must exist) as BackupName(..., when).
// The copy is read under a shared lock on the data file, the one every add takes exclusively,
// so it holds no half of an add and no add waits longer than the copy's read and write; the
// SHA-256 is worked out alongside on a second thread. The copy is written under a temporary
// name, flushed, renamed into place, its SHA-256 file written the same way, and the folder
// flushed: after a crash a backup is there whole or not at all. The copy is readable by its
// owner only. A backup of the same name already there is replaced.
//
// Failures raise ClientFileError: reading the data file as the store's other operations do;
// making the copy with 2 (no such folder), 5 (no permission), 101 (no room), 4 (too many open
// files) or the system's number; the copy's calls go through the store's fault layer too. Nothing
// of a failed or cancelled backup stays behind. Returns nothing when cancel was set (from any
// thread) before the backup was complete.
std::optional<TBackupCopy> BackupClientFile(const std::string& dataPath, const std::string& folder,
                                            const std::tm& when,
                                            const std::atomic<bool>* cancel = nullptr);

// The backups of the data file named dataFileName in folder, oldest first (their names sort by
// the moment they were taken). Files of other names are left out. A missing folder has none.
std::vector<std::string> BackupsOf(const std::string& folder, const std::string& dataFileName);

// Whether folder holds a backup of dataFileName taken on the day of when.
bool HasBackupOfDay(const std::string& folder, const std::string& dataFileName,
                    const std::tm& when);

// Removes the oldest backups of dataFileName in folder beyond the newest keep, each with its
// SHA-256 file, and returns the copies removed. A file that cannot be removed raises
// ClientFileError; those removed before it stay removed.
std::vector<std::string> RemoveOldBackups(const std::string& folder,
                                          const std::string& dataFileName, std::size_t keep);

// The check of a backup against the SHA-256 file beside it.
enum class TBackupState {
    Intact,     // its bytes have the SHA-256 written beside it
    Damaged,    // they have another
    NoDigest,   // there is no SHA-256 file beside it
    BadDigest,  // the SHA-256 file does not hold a SHA-256 for this file's name
};

struct TBackupCheck {
    TBackupState state = TBackupState::NoDigest;
    std::string expected;  // the SHA-256 file's digest, when it holds one
    std::string actual;    // the digest of the backup's bytes
    std::int64_t bytes = 0;
};

// Reads the backup at path and its SHA-256 file (path + ".sha256"). A backup that cannot be
// read raises ClientFileError as the store's operations do.
TBackupCheck VerifyBackup(const std::string& path);
