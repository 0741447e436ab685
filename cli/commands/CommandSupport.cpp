#include "CommandSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CliText.h"
#include "CommandLine.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

void PrintError(std::string_view text) {
    std::fprintf(stderr, "%.*s: %.*s\n", int(CliProgram.size()), CliProgram.data(),
                 int(text.size()), text.data());
}

void WriteOut(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        throw StreamError{Tr("cannot write standard output: %1", std::strerror(errno))};
    }
}

void FinishOut() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw StreamError{Tr("cannot write standard output: %1", std::strerror(errno))};
    }
}

std::string ReadAllInput() {
    std::string input;
    std::array<char, 1 << 16> chunk{};
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stdin);
        input.append(chunk.data(), got);
        if (got < chunk.size()) {
            if (std::ferror(stdin)) {
                throw StreamError{Tr("cannot read standard input: %1", std::strerror(errno))};
            }
            return input;
        }
    }
}

std::string ReadInputFile(const std::string& path) {
    const auto fail = [&path](int error) {
        return StreamError{Tr("cannot read %1: %2", path, std::strerror(error))};
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw fail(errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        throw S_ISREG(info.st_mode) ? fail(error)
                                    : StreamError{Tr("cannot read %1: not a file", path)};
    }
    if (info.st_size > MaxInputBytes) {
        ::close(fd);
        throw StreamError{Tr("cannot read %1: larger than %2 bytes", path, MaxInputBytes)};
    }
    std::string bytes(std::size_t(info.st_size), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw fail(error);
        }
        if (got == 0) {
            break;
        }
        have += std::size_t(got);
    }
    bytes.resize(have);
    ::close(fd);
    return bytes;
}

std::optional<TFormat> FormatOf(const std::string& path) {
    const std::string lower = Lower(path);
    const auto endsWith = [&lower](std::string_view suffix) {
        return lower.size() > suffix.size() &&
               lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".csv")) {
        return TFormat::Csv;
    }
    if (endsWith(".xlsx")) {
        return TFormat::Xlsx;
    }
    return std::nullopt;
}

std::optional<std::string> CheckExchangeFileName(std::string& path) {
    if (!FormatOf(path)) {
        return Tr("%1 must end in .csv or .xlsx", path);
    }
    return std::nullopt;
}

std::optional<std::string> CheckEncoding(std::string& encoding) {
    std::string lower = Lower(encoding);
    if (lower == "cp1252") {
        lower = "windows-1252";
    }
    if (lower == "utf8") {
        lower = "utf-8";
    }
    if (lower != "windows-1252" && lower != "utf-8") {
        return Tr("--encoding takes windows-1252 or utf-8, not \"%1\"", encoding);
    }
    encoding = lower;
    return std::nullopt;
}
