// Backups of the file of N clients (ClientBackup, as the daily backup and malvorin-cli backup
// make them) against cp of the same file in the same run: into a folder in memory (no disk,
// where cp and the backup's flushes cost nothing), and into the temporary folder on the disk,
// there against cp followed by sync of the copy (the same bytes on the disk as the backup's).
// Also how long each backup held adds off.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "BenchCommon.h"
#include "ClientBackup.h"
#include "ClientDataGenerator.h"
#include "ClientStore.h"

namespace bench {

namespace {

// A folder of its own for one benchmark's copies, emptied before each copy (untimed).
std::string CopyFolder(const std::filesystem::path& in, const std::string& name) {
    const std::filesystem::path folder = in / name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    return folder.string();
}

void EmptyFolder(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        std::filesystem::remove(entry.path(), ignored);
    }
}

void BM_Backup(benchmark::State& state, bool memory) {
    const std::int64_t n = state.range(0);
    const std::string& data = TDataFiles::Instance().Clients(n);
    const std::string folder =
        CopyFolder(memory ? TDataFiles::Instance().MemoryFolder() : TDataFiles::Instance().Folder(),
                   "backups");
    std::tm when{};
    when.tm_year = 126;
    when.tm_mday = 1;
    double lockSeconds = 0;
    int copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EmptyFolder(folder);
        state.ResumeTiming();
        try {
            const std::optional<TBackupCopy> made = BackupClientFile(data, folder, when);
            lockSeconds += std::chrono::duration<double>(made->lockHeld).count();
            ++copies;
        } catch (const ClientFileError& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    CountRecords(state, n);
    state.counters["lock_held_ms"] = copies > 0 ? lockSeconds / copies * 1e3 : 0;
    state.counters["file_bytes"] = double(TDataFiles::FileBytes(data));
}

// cp of the file as a process, as a user makes a copy; with sync, the copy is flushed as well.
void BM_Cp(benchmark::State& state, bool memory, bool sync) {
    const std::int64_t n = state.range(0);
    const std::string& data = TDataFiles::Instance().Clients(n);
    const std::string folder = CopyFolder(
        memory ? TDataFiles::Instance().MemoryFolder() : TDataFiles::Instance().Folder(), "cp");
    const std::string copy = folder + "/copy.dat";
    std::string failure;
    for (auto _ : state) {
        state.PauseTiming();
        EmptyFolder(folder);
        state.ResumeTiming();
        failure = CopyWithCp(data, copy, sync);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    CountRecords(state, n);
}

}  // namespace

void RegisterBackupBenchmarks(const std::vector<std::int64_t>& counts) {
    const auto sized = [&counts](benchmark::internal::Benchmark* benchmark) {
        for (const std::int64_t n : counts) {
            benchmark->Arg(n);
        }
        benchmark->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
    };
    sized(benchmark::RegisterBenchmark("BM_BackupMemory", BM_Backup, true));
    sized(benchmark::RegisterBenchmark("BM_CpMemory", BM_Cp, true, false));
    sized(benchmark::RegisterBenchmark("BM_BackupDisk", BM_Backup, false));
    sized(benchmark::RegisterBenchmark("BM_CpDisk", BM_Cp, false, false));
    sized(benchmark::RegisterBenchmark("BM_CpSyncDisk", BM_Cp, false, true));
}

}  // namespace bench
