#pragma once
// The fixture of the companion's tests: malvorin-cli run as a program, in a temporary folder of
// its own, and data files made and read there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ClientRecord.h"
#include "ClientStore.h"

extern char** environ;

inline const std::string Header = "ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail";

struct CliRun {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
    long peakKilobytes = 0;  // the most memory the program held at once (its peak RSS)
};

// The eight texts of a record, in field order.
using Texts = std::vector<std::string>;

inline TClientRecord MakeRecord(const Texts& texts) {
    TClientRecord record;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        record.SetText(static_cast<TClientField>(i), i < texts.size() ? texts[i] : "");
    }
    return record;
}

inline Texts TextsOf(const TClientRecord& record) {
    Texts texts;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        texts.push_back(record.Text(static_cast<TClientField>(i)));
    }
    return texts;
}

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "cli-test-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        dir_ = pattern;
        data_ = inDir("clientes.dat");
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string inDir(const std::string& name) const { return (dir_ / name).string(); }
    const std::string& data() const { return data_; }

    // Runs malvorin-cli with args, input on its standard input, and its two outputs in files.
    // The program's language is English (LC_ALL=C.UTF-8, no LANGUAGE) unless language gives
    // the variables to set instead, such as {"LANG=pt_PT.UTF-8"}.
    CliRun cli(const std::vector<std::string>& args, const std::string& input = "",
               const std::vector<std::string>& language = {"LC_ALL=C.UTF-8"}) {
        return run(MALVORIN_CLI, args, input, language);
    }

    // Runs Debian's Python (not the one first on PATH) on script, which gets args after it.
    CliRun python(const std::string& script, const std::vector<std::string>& args = {}) {
        const std::string file = inDir("script.py");
        writeFile(file, script);
        std::vector<std::string> all = {file};
        all.insert(all.end(), args.begin(), args.end());
        return run("/usr/bin/python3", all, "", {"LC_ALL=C.UTF-8", "PYTHONIOENCODING=utf-8"});
    }

    CliRun run(const std::string& program, const std::vector<std::string>& args,
               const std::string& input, const std::vector<std::string>& language) {
        const std::string in = inDir("stdin"), out = inDir("stdout"), err = inDir("stderr");
        writeFile(in, input);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        std::vector<std::string> variables = language;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view entry = *variable;
            const std::string_view name = entry.substr(0, entry.find('='));
            if (name != "LANGUAGE" && name != "LANG" && name.substr(0, 3) != "LC_" &&
                name != "PYTHONHOME" && name != "PYTHONPATH") {
                variables.emplace_back(entry);
            }
        }
        std::vector<char*> environment;
        for (std::string& variable : variables) {
            environment.push_back(variable.data());
        }
        environment.push_back(nullptr);
        // A file size limit for the child alone: set around the start, which the child inherits,
        // with SIGXFSZ ignored, so a write past it fails (EFBIG) instead of killing the child.
        struct rlimit before {};
        if (fileSizeLimit_ > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &before);
            struct rlimit limited = before;
            limited.rlim_cur = rlim_t(fileSizeLimit_);
            ::setrlimit(RLIMIT_FSIZE, &limited);
        }
        // The program starts in this process's memory (posix_spawn shares it until the exec),
        // so its peak would start at this process's: bring this one's peak down to what it
        // holds now.
        if (std::ofstream peak("/proc/self/clear_refs"); peak) {
            peak << "5";
        }
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(),
                                          environment.data());
        if (fileSizeLimit_ > 0) {
            ::setrlimit(RLIMIT_FSIZE, &before);
        }
        posix_spawn_file_actions_destroy(&actions);
        CliRun result;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
            return result;
        }
        int status = 0;
        struct rusage usage {};
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.peakKilobytes = usage.ru_maxrss;
        result.out = readFile(out);
        result.err = readFile(err);
        return result;
    }

    static std::string readFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    static void writeFile(const std::string& path, const std::string& bytes) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        ASSERT_TRUE(file.good()) << path;
    }

    // Makes path a data file holding records, followed by trailing bytes that make no record.
    static void makeDataFile(const std::string& path, const std::vector<Texts>& records,
                             const std::string& trailing = "") {
        std::string bytes;
        for (const Texts& texts : records) {
            const TClientRecord record = MakeRecord(texts);
            bytes.append(reinterpret_cast<const char*>(record.bytes.data()), ClientRecordSize);
        }
        writeFile(path, bytes + trailing);
    }

    static std::vector<Texts> recordsOf(const std::string& path) {
        TClientFile file;
        file.Open(path);
        file.Seek(0);
        std::vector<Texts> records;
        for (const TClientRecord& record : file.ReadNextBatch(1 << 20)) {
            records.push_back(TextsOf(record));
        }
        return records;
    }

    // Programs run from now on may write files of at most bytes (0: as large as the system
    // allows).
    void limitFileSize(std::int64_t bytes) { fileSizeLimit_ = bytes; }

  private:
    std::filesystem::path dir_;
    std::string data_;
    std::int64_t fileSizeLimit_ = 0;
};
