#pragma once
// The independent reader of a data file and its journal (read_records.py, which knows only the
// layouts), run from a test, and the text it must print for records the test made.
//
//   EXPECT_EQ(ReadIndependently(path()), Reading({record0, TClientRecord{}, record2}));

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ClientRecord.h"

extern char** environ;

// What read_records.py prints for path, followed by a note when it did not end well.
inline std::string ReadIndependently(const std::string& path) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return "pipe failed";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    std::string python = "python3";
    std::string script = MALVORIN_RECORD_READER;
    std::string file = path;
    char* argv[] = {python.data(), script.data(), file.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        out.append(buffer, std::size_t(got));
    }
    ::close(ends[0]);
    if (spawned != 0) {
        return "cannot start python3";
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out += "[read_records.py failed, status " + std::to_string(status) + "]";
    }
    return out;
}

// The hex of bytes, "-" for none, as the reader prints a text.
inline std::string HexText(std::string_view bytes) {
    if (bytes.empty()) {
        return "-";
    }
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += Digits[static_cast<unsigned char>(c) >> 4];
        hex += Digits[static_cast<unsigned char>(c) & 0x0F];
    }
    return hex;
}

// What the reader must print for a file of records followed by trailing bytes, with journal as
// its journal line ("none", or as the reader prints one) and the other files of the folder.
inline std::string Reading(const std::vector<TClientRecord>& records, std::int64_t trailing = 0,
                           const std::string& journal = "none",
                           const std::vector<std::string>& others = {}) {
    std::string text;
    for (std::size_t k = 0; k < records.size(); ++k) {
        text += "record " + std::to_string(k);
        if (IsErased(records[k])) {
            text += " erased";
        } else {
            for (std::size_t f = 0; f < ClientFieldCount; ++f) {
                text += " " + HexText(records[k].TextView(static_cast<TClientField>(f)));
            }
        }
        text += "\n";
    }
    text += "trailing " + std::to_string(trailing) + "\njournal " + journal + "\n";
    for (const std::string& other : others) {
        text += "other " + other + "\n";
    }
    return text;
}
