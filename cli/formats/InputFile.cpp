/*
 * Opens an import's input as a descriptor or as bytes in memory and reads it by offset, so several
 * passes can go over it without sharing a file position. Open and StandardInput check the size
 * before they build a TInputFile, which then owns the descriptor and closes it. Failures to open,
 * measure or read the input end in a TInputError. TInputStream adds a buffered walk from the first
 * byte on top of ReadAt.
 */
#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CliText.h"
#include "ExchangeLimits.h"

namespace {

constexpr std::size_t StreamBuffer = 1 << 20;

// Takes the error as a number because a caller that closes a descriptor first must save errno
// before: close may overwrite it.
[[noreturn]] void Fail(const std::string& name, int error) {
    throw TInputError(Tr("cannot read %1: %2", name, std::strerror(error)));
}

void CheckSize(const std::string& name, std::int64_t size) {
    if (size > MaxInputBytes) {
        throw TInputError(Tr("cannot read %1: larger than %2 bytes", name, MaxInputBytes));
    }
}

// Copies what fd gives, up to its end, into a new unlinked temporary file; its descriptor.
int CopyToTemporaryFile(int fd, const std::string& name) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                          "/malvorin-cli-input-XXXXXX";
    // mkostemp writes the chosen name into pattern, so the unlink below removes that very file.
    // Its space is freed once the descriptor is closed.
    const int copy = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (copy < 0) {
        Fail(name, errno);
    }
    ::unlink(pattern.c_str());
    std::unique_ptr<char[]> buffer(new char[StreamBuffer]);
    std::int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), StreamBuffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(copy);
            Fail(name, error);
        }
        if (got == 0) {
            return copy;
        }
        total += got;
        // Tested before the piece is written, so the copy never grows past the limit. CheckSize is
        // sure to throw here, as total is over it.
        if (total > MaxInputBytes) {
            ::close(copy);
            CheckSize(name, total);
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(copy, buffer.get() + written, std::size_t(got - written));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put < 0) {
                const int error = errno;
                ::close(copy);
                Fail(name, error);
            }
            written += put;
        }
    }
}

}  // namespace

TInputFile::TInputFile(std::string name, int fd, std::int64_t size, std::string bytes)
    : name_(std::move(name)), fd_(fd), size_(size), bytes_(std::move(bytes)) {}

TInputFile::~TInputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::unique_ptr<TInputFile> TInputFile::Open(const std::string& path) {
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the S_ISREG test below
    // then refuses the pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        Fail(path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(path, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw TInputError(Tr("cannot read %1: not a file", path));
    }
    if (info.st_size > MaxInputBytes) {
        ::close(fd);
        CheckSize(path, info.st_size);
    }
    return std::unique_ptr<TInputFile>(new TInputFile(path, fd, info.st_size, {}));
}

std::unique_ptr<TInputFile> TInputFile::StandardInput() {
    const std::string name = Tr("standard input");
    int fd = -1;
    struct stat info {};
    // A regular file is used directly only while its position is still 0. One already read in part
    // is copied from its current position on, as a pipe is.
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) &&
        ::lseek(STDIN_FILENO, 0, SEEK_CUR) == 0) {
        // A duplicate, so that the destructor's close leaves standard input itself open.
        fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            Fail(name, errno);
        }
    } else {
        fd = CopyToTemporaryFile(STDIN_FILENO, name);
    }
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(name, error);
    }
    if (info.st_size > MaxInputBytes) {
        ::close(fd);
        CheckSize(name, info.st_size);
    }
    return std::unique_ptr<TInputFile>(new TInputFile(name, fd, info.st_size, {}));
}

std::unique_ptr<TInputFile> TInputFile::FromBytes(std::string bytes, std::string name) {
    const auto size = std::int64_t(bytes.size());
    return std::unique_ptr<TInputFile>(new TInputFile(std::move(name), -1, size, std::move(bytes)));
}

std::size_t TInputFile::ReadAt(std::int64_t offset, char* buffer, std::size_t size) const {
    if (offset >= size_) {
        return 0;
    }
    // In an input of 100 bytes, a read of 64 at offset 90 is cut to 10.
    size = std::size_t(std::min<std::int64_t>(std::int64_t(size), size_ - offset));
    if (fd_ < 0) {
        std::memcpy(buffer, bytes_.data() + offset, size);
        return size;
    }
    std::size_t have = 0;
    while (have < size) {
        const ssize_t got = ::pread(fd_, buffer + have, size - have, off_t(offset) + off_t(have));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            Fail(name_, errno);
        }
        // The file became shorter after its size was taken; the caller gets the bytes there are.
        if (got == 0) {
            break;
        }
        have += std::size_t(got);
    }
    return have;
}

TInputStream::TInputStream(const TInputFile& input)
    : input_(input), buffer_(new char[StreamBuffer]) {}

// Overwrites the buffer, so a view taken from Buffered must not be used after it.
bool TInputStream::Fill() {
    size_ = input_.ReadAt(offset_, buffer_.get(), StreamBuffer);
    at_ = 0;
    offset_ += std::int64_t(size_);
    return size_ > 0;
}

void TInputStream::Rewind() {
    // Equal positions make the next Peek or Buffered fill the buffer again, from offset 0.
    at_ = size_ = 0;
    offset_ = 0;
}
