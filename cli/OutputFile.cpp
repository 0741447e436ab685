#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "CliText.h"

namespace {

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

}  // namespace

TOutputFile::TOutputFile(const std::string& path) : path_(path) {
    const std::string folder = FolderOf(path);
    temporary_ = (folder == "/" ? "" : folder) + "/." + NameOf(path) + ".XXXXXX";
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        Fail(Tr("cannot write %1", path), errno);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd_, 0666 & ~mask) != 0) {
        const int error = errno;
        ::close(fd_);
        ::unlink(temporary_.c_str());
        Fail(Tr("cannot write %1", path), error);
    }
}

TOutputFile::~TOutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_) {
        ::unlink(temporary_.c_str());
    }
}

void TOutputFile::Fail(const std::string& what, int error) const {
    throw OutputFileError(what + ": " + std::strerror(error));
}

void TOutputFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(Tr("cannot write %1", path_), errno);
        }
        bytes.remove_prefix(std::size_t(written));
    }
}

void TOutputFile::Commit() {
    // The descriptor is the temporary file's, also when a writer wrote it by its name.
    if (::fsync(fd_) != 0) {
        Fail(Tr("cannot write %1", path_), errno);
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) {
        Fail(Tr("cannot write %1", path_), errno);
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        Fail(Tr("cannot replace %1", path_), errno);
    }
    committed_ = true;
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
