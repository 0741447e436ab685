// Changing the data file in place and compacting it: a correction and an erasure of one record
// at N records (their cost must not grow with N: what they write and flush is counted through
// the store's system-call layer), a compaction of N records with 1% erased against one copy of
// the file by cp(1), and the companion's show, set and erase as whole processes.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "ClientDataGenerator.h"
#include "FaultySystemCalls.h"

namespace bench {

namespace {

// Puts a fresh copy on the disk before anything is timed: a change's flush would otherwise
// write all of it, and the system's own writing of it would slow what is timed; a data file in
// use is never a fresh copy.
bool FlushFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return flushed;
}

// A data file of its own holding the N clients (a copy), in folder; in memory-backed storage
// a sparse file of N erased records instead, which takes no memory (a change reads and writes
// one record).
std::string ChangeCopy(std::int64_t n, const std::filesystem::path& folder, const char* name,
                       bool sparse = false) {
    const std::string path = TDataFiles::Instance().NewEmptyFile(
        (folder / (std::string(name) + "-" + std::to_string(n) + ".dat")).string());
    if (sparse) {
        return ::truncate(path.c_str(), off_t(n) * off_t(ClientRecordSize)) == 0 ? path
                                                                                 : std::string();
    }
    std::error_code error;
    std::filesystem::copy_file(TDataFiles::Instance().Clients(n), path,
                               std::filesystem::copy_options::overwrite_existing, error);
    return error || !FlushFile(path) ? std::string() : path;
}

// What one change made through the system-call layer: calls, bytes written, flushes.
void CountChange(benchmark::State& state, const std::function<void()>& change) {
    TFaultySystemCalls counting;
    {
        TInstalledCalls installed(counting);
        change();
    }
    std::size_t flushes = 0;
    std::size_t writes = 0;
    for (const TCall call : counting.calls) {
        flushes += call == TCall::Fdatasync || call == TCall::Fsync;
        writes += call == TCall::Pwrite;
    }
    state.counters["system_calls_per_change"] = double(counting.calls.size());
    state.counters["write_calls_per_change"] = double(writes);
    state.counters["bytes_written_per_change"] = double(counting.bytesWritten);
    state.counters["flushes_per_change"] = double(flushes);
}

// The two texts a correction switches record position between, so each one writes.
TClientRecord Corrected(const TClientRecord& record, bool second) {
    TClientRecord corrected = record;
    corrected.SetText(TClientField::Morada, second ? "Rua Nova 2" : "Rua Nova 1");
    return corrected;
}

// The file a change benchmark works on, open, and its middle record as it was at the start.
struct TChangeFile {
    std::string path;  // empty: it could not be made, and the benchmark was skipped
    TClientFile file;
    TRecordPosition position = 0;
    TClientRecord original;
};
void OpenChangeFile(benchmark::State& state, const std::filesystem::path& folder, const char* name,
                    bool sparse, TChangeFile& change) {
    const std::int64_t n = state.range(0);
    change.path = ChangeCopy(n, folder, name, sparse);
    if (change.path.empty()) {
        state.SkipWithError("cannot copy the data file");
        return;
    }
    change.file.Open(change.path);
    change.position = n / 2;
    change.original = change.file.Read(change.position);
    state.counters["file_records"] = double(n);
}

// A correction of the middle record, in the temporary folder (each waits for four flushes) or
// in memory-backed storage (what is left is the program's own work).
void BM_Correct(benchmark::State& state, bool inMemory) {
    TDataFiles& files = TDataFiles::Instance();
    TChangeFile change;
    OpenChangeFile(state, inMemory ? files.MemoryFolder() : files.Folder(), "correct", inMemory,
                   change);
    if (change.path.empty()) {
        return;
    }
    TClientFile& file = change.file;
    const TRecordPosition position = change.position;
    const TClientRecord& original = change.original;
    TClientRecord now = original;
    bool second = false;
    CountChange(state, [&] {
        now = file.Replace(position, now, Corrected(original, second)).now;
        second = !second;
    });
    for (auto _ : state) {
        const TClientFile::TChange done = file.Replace(position, now, Corrected(original, second));
        if (!done.written) {
            state.SkipWithError("the correction met another record");
            break;
        }
        now = done.now;
        second = !second;
    }
    CountRecords(state, 1);
    state.SetLabel(inMemory ? "tmpfs" : "temp dir");
    std::filesystem::remove(change.path);
}

// An erasure of a record, which is put back untimed before the next.
void BM_Erase(benchmark::State& state) {
    TChangeFile change;
    OpenChangeFile(state, TDataFiles::Instance().Folder(), "erase", false, change);
    if (change.path.empty()) {
        return;
    }
    TClientFile& file = change.file;
    const TRecordPosition position = change.position;
    const TClientRecord& original = change.original;
    CountChange(state, [&] { file.Erase(position, original); });
    for (auto _ : state) {
        state.PauseTiming();
        file.Replace(position, file.Read(position), original);
        state.ResumeTiming();
        if (!file.Erase(position, original).written) {
            state.SkipWithError("the erasure met another record");
            break;
        }
    }
    CountRecords(state, 1);
    std::filesystem::remove(change.path);
}

// The file of the N clients with every hundredth erased, made once, in the temporary folder or
// in memory-backed storage.
const std::string& OnePercentErased(std::int64_t n, bool inMemory) {
    static std::map<std::pair<std::int64_t, bool>, std::string> made;
    std::string& path = made[{n, inMemory}];
    if (path.empty()) {
        TDataFiles& files = TDataFiles::Instance();
        path = ChangeCopy(n, inMemory ? files.MemoryFolder() : files.Folder(), "erased");
        TClientFile file;
        file.Open(path);
        for (TRecordPosition k = 50; k < n; k += 100) {
            file.Erase(k, file.Read(k));
        }
        FlushFile(path);
    }
    return path;
}

// Where the compaction and its baseline work: the temporary folder (a disk here), or memory
// (what is left is the program's own work and the copies of the bytes).
std::filesystem::path FolderFor(bool inMemory) {
    TDataFiles& files = TDataFiles::Instance();
    return inMemory ? files.MemoryFolder() : files.Folder();
}

// The compaction of the file with 1% erased, opened untimed from a fresh copy each time.
void BM_Compact(benchmark::State& state, bool inMemory) {
    const std::int64_t n = state.range(0);
    const std::string& source = OnePercentErased(n, inMemory);
    const std::string path = TDataFiles::Instance().NewEmptyFile(
        (FolderFor(inMemory) / ("compact-" + std::to_string(n))).string());
    TRecordPosition removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code error;
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing,
                                   error);
        FlushFile(path);
        TClientFile file;
        file.Open(path);
        state.ResumeTiming();
        removed = file.Compact().removed;
    }
    if (removed != n / 100) {
        state.SkipWithError("the compaction removed the wrong records");
    }
    CountRecords(state, n);
    state.SetBytesProcessed(state.iterations() * n * std::int64_t(ClientRecordSize));
    state.SetLabel(inMemory ? "tmpfs" : "temp dir");
    std::filesystem::remove(path);
}

// The baseline: one copy of the same file by cp(1), as a process, and the same flushed to the
// disk as a compaction's copy is (sync(1) on the copy).
void BM_CopyFile(benchmark::State& state, bool inMemory, bool flushed) {
    const std::int64_t n = state.range(0);
    const std::string& source = OnePercentErased(n, inMemory);
    const std::string path = TDataFiles::Instance().NewEmptyFile(
        (FolderFor(inMemory) / ("cp-" + std::to_string(n))).string());
    std::string failure;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        failure = CopyWithCp(source, path, flushed);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    CountRecords(state, n);
    state.SetBytesProcessed(state.iterations() * n * std::int64_t(ClientRecordSize));
    state.SetLabel(inMemory ? "tmpfs" : "temp dir");
    std::filesystem::remove(path);
}

// The companion's commands on one record, each a whole process as a user runs it.
void BM_CliChange(benchmark::State& state, const std::string& command) {
    TChangeFile change;
    OpenChangeFile(state, TDataFiles::Instance().Folder(), "cli", false, change);
    if (change.path.empty()) {
        return;
    }
    const std::string& path = change.path;
    TClientFile& file = change.file;
    const TRecordPosition position = change.position;
    const TClientRecord& original = change.original;
    const std::string number = std::to_string(position + 1);
    bool second = false;
    std::string failure;
    for (auto _ : state) {
        if (command == "erase") {
            state.PauseTiming();
            file.Replace(position, file.Read(position), original);
            state.ResumeTiming();
            failure = RunProcess(MALVORIN_CLI, {"erase", path, number, "--yes"});
        } else if (command == "set") {
            failure = RunProcess(
                MALVORIN_CLI,
                {"set", path, number, second ? "Morada=Rua Nova 2" : "Morada=Rua Nova 1"});
            second = !second;
        } else {
            failure = RunProcess(MALVORIN_CLI, {"show", path, number});
        }
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    std::filesystem::remove(path);
}

}  // namespace

void RegisterChangeBenchmarks(const std::vector<std::int64_t>& counts) {
    const auto each = [&counts](benchmark::internal::Benchmark* benchmark, bool large) {
        for (const std::int64_t n : counts) {
            benchmark->Arg(n);
        }
        benchmark->UseRealTime();
        if (large) {
            benchmark->Unit(benchmark::kMillisecond)->Iterations(3);
        } else {
            benchmark->Unit(benchmark::kMillisecond)->MinTime(0.5);
        }
    };
    each(benchmark::RegisterBenchmark("BM_Correct", BM_Correct, false), false);
    each(benchmark::RegisterBenchmark("BM_CorrectInMemory", BM_Correct, true), false);
    each(benchmark::RegisterBenchmark("BM_Erase", BM_Erase), false);
    each(benchmark::RegisterBenchmark("BM_Compact", BM_Compact, false), true);
    each(benchmark::RegisterBenchmark("BM_CopyFile", BM_CopyFile, false, false), true);
    each(benchmark::RegisterBenchmark("BM_CopyFileFlushed", BM_CopyFile, false, true), true);
    each(benchmark::RegisterBenchmark("BM_CompactInMemory", BM_Compact, true), true);
    each(benchmark::RegisterBenchmark("BM_CopyFileInMemory", BM_CopyFile, true, false), true);
    for (const char* command : {"show", "set", "erase"}) {
        each(benchmark::RegisterBenchmark((std::string("BM_Cli_") + command).c_str(), BM_CliChange,
                                          std::string(command)),
             false);
    }
}

}  // namespace bench
