#pragma once
// A data file in a temporary folder with small verbs to shape it, and a way to run a piece of a
// test in a child process (for resource limits and identities the test must not keep).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ClientRecord.h"
#include "ClientStore.h"
#include "DataFolder.h"

// A record whose every field is derived from (tag, sequence), so any mixing of two records or
// any torn write shows up when it is compared with a freshly made one.
inline TClientRecord TaggedRecord(int tag, int sequence) {
    TClientRecord record;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        const auto field = static_cast<TClientField>(i);
        std::string text =
            std::to_string(tag) + "/" + std::to_string(sequence) + "/" + std::to_string(i) + ":";
        const char fill = static_cast<char>('a' + (tag * 7 + sequence + int(i)) % 26);
        text.append(ClientFieldCapacity[i] - text.size() - (sequence % 3), fill);
        record.SetText(field, text);
    }
    return record;
}

// Waits until the times the system gives a file it changes (probe, made or written over) have
// moved past those path has: a change to path made then has times of its own, also where the
// system's clock moves in ticks of milliseconds.
inline void AwaitTimesPast(const std::string& path, const std::string& probe) {
    struct stat data {};
    ASSERT_EQ(::stat(path.c_str(), &data), 0);
    for (;;) {
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        struct stat now {};
        ASSERT_EQ(::fstat(fd, &now), 0);
        ::close(fd);
        if (now.st_ctim.tv_sec > data.st_ctim.tv_sec ||
            (now.st_ctim.tv_sec == data.st_ctim.tv_sec &&
             now.st_ctim.tv_nsec > data.st_ctim.tv_nsec)) {
            return;
        }
    }
}

inline std::string Describe(const ClientFileError& error) {
    return std::to_string(error.Code()) + " " + std::string(error.what());
}

class DataFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = folder_.Path("clients.dat");
        makeFile(0);
    }

    const std::string& path() const { return path_; }
    std::string inDir(const std::string& name) const { return folder_.Path(name); }
    const std::filesystem::path& dir() const { return folder_.Dir(); }

    // Replaces the data file with one of size bytes, each byte a function of its offset.
    void makeFile(std::size_t size) {
        std::vector<unsigned char> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<unsigned char>(i * 31 + 7);
        }
        writeAll(bytes);
    }

    void writeAll(const std::vector<unsigned char>& bytes) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ASSERT_EQ(::close(fd), 0);
    }

    void append(const TClientRecord& record) {
        std::vector<unsigned char> bytes = readAll();
        bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
        writeAll(bytes);
    }

    void appendTagged(int count) {
        for (int i = 0; i < count; ++i) {
            append(TaggedRecord(0, i));
        }
    }

    // bytes of a torn record behind the whole ones.
    void appendTornRecord(std::size_t bytes) {
        std::vector<unsigned char> all = readAll();
        all.resize(all.size() + bytes, 0x5A);
        writeAll(all);
    }

    void truncateBy(std::size_t bytes) {
        const auto length = fileLength();
        ASSERT_GE(length, std::int64_t(bytes));
        ASSERT_EQ(::truncate(path_.c_str(), off_t(length - std::int64_t(bytes))), 0);
    }

    // The bytes of records end to end, and torn bytes (0x5A) after them.
    static std::vector<unsigned char> bytesOf(const std::vector<TClientRecord>& records,
                                              std::size_t torn = 0) {
        std::vector<unsigned char> bytes;
        for (const TClientRecord& record : records) {
            bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
        }
        bytes.resize(bytes.size() + torn, 0x5A);
        return bytes;
    }

    // The data file as records and torn bytes after them, alone in its folder: whatever a change
    // left beside it before (a journal, a copy) is gone.
    void makeAlone(const std::vector<TClientRecord>& records, std::size_t torn = 0) {
        for (const auto& entry : std::filesystem::directory_iterator(dir())) {
            std::filesystem::remove(entry.path());
        }
        writeAll(bytesOf(records, torn));
    }

    // The names of the files beside the data file.
    std::vector<std::string> others() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir())) {
            if (entry.path() != path_) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::uint64_t inode() const {
        struct stat info {};
        EXPECT_EQ(::stat(path_.c_str(), &info), 0);
        return info.st_ino;
    }

    void setByte(std::size_t offset, unsigned char value) {
        std::vector<unsigned char> bytes = readAll();
        ASSERT_LT(offset, bytes.size());
        bytes[offset] = value;
        writeAll(bytes);
    }

    std::vector<unsigned char> readAll() const {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(fileLength()));
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        if (fd >= 0) {
            EXPECT_EQ(::read(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
            ::close(fd);
        }
        return bytes;
    }

    std::int64_t fileLength() const {
        struct stat info {};
        EXPECT_EQ(::stat(path_.c_str(), &info), 0) << path_;
        return info.st_size;
    }

    // The record image at record position k of the file as it is on disk.
    TClientRecord recordOnDisk(std::size_t k) const {
        const std::vector<unsigned char> bytes = readAll();
        TClientRecord record;
        EXPECT_LE((k + 1) * ClientRecordSize, bytes.size());
        if ((k + 1) * ClientRecordSize <= bytes.size()) {
            std::memcpy(record.bytes.data(), bytes.data() + k * ClientRecordSize, ClientRecordSize);
        }
        return record;
    }

  private:
    TDataFolder folder_;
    std::string path_;
};

// What body reports in a child process; a failure it did not catch becomes the report.
inline std::string ChildReport(const std::function<std::string()>& body) {
    try {
        return body();
    } catch (const ClientFileError& error) {
        return "unexpected ClientFileError " + Describe(error);
    } catch (const std::exception& error) {
        return std::string("unexpected exception ") + error.what();
    }
}

// Runs body in a forked child and returns the text it reported (or what went wrong with the
// child). The child never returns into the test framework.
inline std::string RunInChild(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return std::string("pipe: ") + std::strerror(errno);
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        return std::string("fork: ") + std::strerror(errno);
    }
    if (pid == 0) {
        ::close(pipeEnds[0]);
        const std::string report = ChildReport(body);
        const ssize_t written = ::write(pipeEnds[1], report.data(), report.size());
        ::_exit(written == ssize_t(report.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        report.append(buffer, std::size_t(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report += " [child ended abnormally, status " + std::to_string(status) + "]";
    }
    return report;
}
