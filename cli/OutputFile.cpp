/*
 * Bytes are collected in a temporary file in the target's own folder, and Commit gives it the
 * final name. The constructor opens it, Write extends it from a running offset, and Commit must
 * come last, since it closes the descriptor. A failed write, sync, close or rename throws by way
 * of Fail and leaves committed_ false, so the destructor unlinks the temporary file.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "CliText.h"
#include "PosixFile.h"

namespace {

// Names tried for the temporary file before giving up.
constexpr int NameTries = 100;
// The mode a new file gets, less the umask.
constexpr mode_t NewFileMode = 0666;

// "out/a.csv" gives "out", "a.csv" gives "." and "/a.csv" gives "/", where a plain substr would
// give an empty name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters or digits, different at every call.
std::string RandomSuffix() {
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        // sizeof counts the closing NUL; without the - 1 it could land in a name.
        suffix.push_back(Letters[random() % (sizeof Letters - 1)]);
    }
    return suffix;
}

}  // namespace

TOutputFile::TOutputFile(const std::string& path) : path_(path) {
    const std::string folder = FolderOf(path);
    // The same folder means the same file system, which rename needs. "out/a.csv" gives
    // "out/.a.csv.", and the root is dropped so that its slash is not doubled.
    const std::string stem = (folder == "/" ? "" : folder) + "/." + NameOf(path) + ".";
    TSystemCalls& sys = CurrentSystemCalls();
    for (int attempt = 0; attempt < NameTries; ++attempt) {
        temporary_ = stem + RandomSuffix();
        // O_EXCL makes the file new (never one a link points at); the umask takes its part of
        // the mode, as for every new file.
        fd_ = sys.OpenCreate(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             NewFileMode);
        // Only a name already taken is worth another try.
        if (fd_ >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        Fail(Tr("cannot write %1", path), errno);
    }
}

TOutputFile::~TOutputFile() {
    TSystemCalls& sys = CurrentSystemCalls();
    if (fd_ >= 0) {
        sys.Close(fd_);
    }
    if (!committed_) {
        sys.Unlink(temporary_.c_str());
    }
}

void TOutputFile::Fail(const std::string& what, int error) const {
    throw OutputFileError(what + ": " + std::strerror(error));
}

void TOutputFile::Write(std::string_view bytes) {
    TSystemCalls& sys = CurrentSystemCalls();
    while (!bytes.empty()) {
        // A call may take only part of the bytes: if 4 of 10 are written, the next round writes 6
        // at offset 4.
        const ssize_t written = sys.Pwrite(fd_, bytes.data(), bytes.size(), off_t(written_));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(Tr("cannot write %1", path_), errno);
        }
        bytes.remove_prefix(std::size_t(written));
        written_ += std::uint64_t(written);
    }
}

void TOutputFile::Commit() {
    TSystemCalls& sys = CurrentSystemCalls();
    // Synced before the rename, or a crash could leave the final name on a file whose data never
    // reached the disk.
    if (sys.Fsync(fd_) != 0) {
        Fail(Tr("cannot write %1", path_), errno);
    }
    const int closed = sys.Close(fd_);
    // Cleared before the result is looked at, so the destructor cannot close the same number
    // twice.
    fd_ = -1;
    if (closed != 0 && errno != EINTR) {
        Fail(Tr("cannot write %1", path_), errno);
    }
    if (sys.Rename(temporary_.c_str(), path_.c_str()) != 0) {
        Fail(Tr("cannot replace %1", path_), errno);
    }
    committed_ = true;
    // The rename itself reaches the disk with the folder.
    const int folder = sys.Open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        sys.Fsync(folder);
        sys.Close(folder);
    }
}
