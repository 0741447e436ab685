#pragma once
// What the reliability tests share: the seed of their random moments, knowing a record by its
// contents, the list load as the list window runs it, and child processes that report back
// through a pipe.
//
// Children are forked while the test process has one thread only, and each ends with _exit,
// so nothing of the test framework runs twice.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "DataFileFixture.h"
#include "FileSnapshot.h"
#include "Form3Commands.h"
#include "ViewFakes.h"

// The seed of a test's random moments: MALVORIN_TEST_SEED when it is set (to replay a
// failure), else a fresh one. Printed either way, and kept in the test's XML report.
inline std::uint64_t TestSeed() {
    std::uint64_t seed = 0;
    if (const char* given = std::getenv("MALVORIN_TEST_SEED"); given != nullptr && *given != 0) {
        seed = std::strtoull(given, nullptr, 0);
    } else {
        std::random_device device;
        seed = (std::uint64_t(device()) << 32) | device();
    }
    std::cout << "[ seed     ] " << seed << "  (replay with MALVORIN_TEST_SEED=" << seed << ")"
              << std::endl;
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

// Prints a measured figure and keeps it in the test's XML report.
inline void ReportFigure(const std::string& name, const std::string& value) {
    std::cout << "[ figure   ] " << name << ": " << value << std::endl;
    ::testing::Test::RecordProperty(name, value);
}

// The (tag, sequence) of a record made by TaggedRecord, or nothing when the record is not
// exactly such a record (torn, mixed from two, or foreign).
inline std::optional<std::pair<int, int>> Identify(const TClientRecord& record) {
    const std::string number = record.Text(TClientField::ClienteNo);
    int tag = -1;
    int sequence = -1;
    if (std::sscanf(number.c_str(), "%d/%d/", &tag, &sequence) != 2 || tag < 0 || tag > 99 ||
        sequence < 0 || sequence > 9999999) {
        return std::nullopt;
    }
    if (record != TaggedRecord(tag, sequence)) {
        return std::nullopt;
    }
    return std::make_pair(tag, sequence);
}

// What one list load showed: the record of each grid row in row order, and what did not agree
// (row count, name list) if anything.
struct TListed {
    std::vector<TClientRecord> rows;
    std::string problem;
};

// Runs the list window's load (TForm3Commands::FormActivate) on fake windows over file, as
// the window does each time it is shown. A failure of the load propagates.
inline TListed LoadList(TClientFile& file) {
    TFakeListView list;
    TFakeMainView main;
    TForm3Commands commands(list, main, file);
    commands.FormActivate();
    TListed listed;
    const int rows = list.rowCount - 1;
    if (rows < 0) {
        listed.problem = "row count " + std::to_string(list.rowCount);
        return listed;
    }
    listed.rows.reserve(std::size_t(rows));
    for (int r = 1; r <= rows; ++r) {
        const auto row = list.rows.find(r);
        if (row == list.rows.end()) {
            listed.problem = "row " + std::to_string(r) + " was never filled";
            return listed;
        }
        listed.rows.push_back(row->second);
    }
    if (list.names.size() != std::size_t(rows)) {
        listed.problem =
            std::to_string(list.names.size()) + " names for " + std::to_string(rows) + " rows";
        return listed;
    }
    for (int r = 0; r < rows; ++r) {
        if (list.names[std::size_t(r)] != listed.rows[std::size_t(r)].Text(TClientField::Nome)) {
            listed.problem = "name " + std::to_string(r) + " is not its row's name";
            return listed;
        }
    }
    return listed;
}

// A pipe whose two ends close with it.
class TPipe {
  public:
    TPipe() {
        if (::pipe2(ends_, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
        }
    }
    ~TPipe() {
        CloseRead();
        CloseWrite();
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;

    int ReadEnd() const { return ends_[0]; }
    int WriteEnd() const { return ends_[1]; }
    void CloseRead() { Close(ends_[0]); }
    void CloseWrite() { Close(ends_[1]); }

  private:
    static void Close(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int ends_[2] = {-1, -1};
};

// Reads until end of file (every writer closed its end).
inline std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return text;
        }
        text.append(buffer, std::size_t(got));
    }
}

inline bool WriteWhole(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, at, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        at += put;
        size -= std::size_t(put);
    }
    return true;
}

// Children wait at the gate until the test opens it, so they start together.
class TStartGate {
  public:
    // In a child: drops the child's copy of the opening end, then waits until the test opens.
    void Wait() {
        pipe_.CloseWrite();
        char byte;
        while (::read(pipe_.ReadEnd(), &byte, 1) < 0 && errno == EINTR) {
        }
    }
    void Open() { pipe_.CloseWrite(); }

  private:
    TPipe pipe_;
};

// A forked child that runs a body and reports the text it returns when it ends.
class TChild {
  public:
    // Forks and runs body in the child; before it, the child closes the given descriptors (the
    // test's ends of pipes it must not hold open).
    void Start(const std::function<std::string()>& body,
               const std::vector<int>& closeInChild = {}) {
        report_ = std::make_unique<TPipe>();
        pid_ = ::fork();
        if (pid_ < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            return;
        }
        if (pid_ == 0) {
            for (const int fd : closeInChild) {
                ::close(fd);
            }
            report_->CloseRead();
            const std::string report = ChildReport(body);
            const bool sent = WriteWhole(report_->WriteEnd(), report.data(), report.size());
            ::_exit(sent ? 0 : 1);
        }
        report_->CloseWrite();
    }

    // Waits for the child and returns its report, with a note when it did not end normally.
    std::string Finish() {
        if (pid_ <= 0) {
            return "not started";
        }
        std::string report = ReadToEnd(report_->ReadEnd());
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            report += " [child ended abnormally, status " + std::to_string(status) + "]";
        }
        return report;
    }

    ~TChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Finish();
        }
    }

  private:
    pid_t pid_ = -1;
    std::unique_ptr<TPipe> report_;
};

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
