// Loading a large data file record by record against in batches, and the cost of an append
// (which waits for the disk) in the temporary folder and in memory-backed storage.
//
// Rates are per wall-clock second (an append mostly waits for the disk). Prints ratios between
// benchmarks of the same run after the usual table.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ClientStore.h"

namespace {

constexpr std::int64_t LoadRecords = 1'000'000;
// The label of the first ratio in main spells this number out as text, so the two have to change
// together.
constexpr std::size_t LoadBatch = 4096;

// Empty until main assigns it, so LoadFile and AppendDir may run only after that; with an empty
// path their files would land in the current directory.
std::filesystem::path WorkDir;  // made by main, removed at the end

TClientRecord SampleRecord(std::int64_t n) {
    TClientRecord record;
    record.SetText(TClientField::ClienteNo, std::to_string(n));
    record.SetText(TClientField::Nome, "Cliente n\xBA " + std::to_string(n));
    record.SetText(TClientField::Telefone, "(351)912345678");
    record.SetText(TClientField::Morada, "Rua das Flores, " + std::to_string(n % 500));
    record.SetText(TClientField::EMail, "cliente" + std::to_string(n) + "@example.org");
    return record;
}

// The store opens only existing files.
std::string NewEmptyFile(const std::filesystem::path& dir, const std::string& name) {
    const std::string path = (dir / name).string();
    // O_TRUNC matters because the library may call a benchmark function several times while it
    // settles the iteration count: each call then starts from an empty file instead of the
    // previous call's records.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::close(fd) != 0) {
        std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        std::exit(1);
    }
    return path;
}

// The first caller builds the file and later callers share it. Both load benchmarks call this
// before their timed loop, so writing the million records is not part of any figure.
const std::string& LoadFile() {
    static const std::string path = [] {
        const std::string made = NewEmptyFile(WorkDir, "load.dat");
        TClientFile file;
        file.Open(made);
        std::vector<TClientRecord> chunk;
        for (std::int64_t n = 0; n < LoadRecords; ++n) {
            chunk.push_back(SampleRecord(n));
            if (chunk.size() == 10'000) {
                file.AppendAll(chunk);
                chunk.clear();
            }
        }
        // Takes what is left after the last full chunk. With 1,000,000 records in chunks of 10,000
        // there are exactly 100 full ones and this chunk is empty; it counts once LoadRecords is
        // no multiple of 10,000.
        file.AppendAll(chunk);
        return made;
    }();
    return path;
}

// What the list does with each record: look at its fields.
std::size_t Consume(const TClientRecord& record) {
    return record.Text(TClientField::Nome).size() + record.Text(TClientField::ClienteNo).size();
}

void BM_LoadReadNext(benchmark::State& state) {
    TClientFile file;
    file.Open(LoadFile());
    for (auto _ : state) {
        // Without the rewind the second iteration would start at the end of the file and measure
        // an empty loop.
        file.Seek(0);
        std::size_t total = 0;
        while (!file.AtEnd()) {
            total += Consume(file.ReadNext());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * LoadRecords);
}

void BM_LoadReadNextBatch(benchmark::State& state) {
    TClientFile file;
    file.Open(LoadFile());
    for (auto _ : state) {
        file.Seek(0);
        std::size_t total = 0;
        for (;;) {
            const std::vector<TClientRecord> batch = file.ReadNextBatch(LoadBatch);
            // The empty batch is the end signal here, so this loop needs no AtEnd call, unlike the
            // record-by-record one.
            if (batch.empty()) {
                break;
            }
            for (const TClientRecord& record : batch) {
                total += Consume(record);
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * LoadRecords);
}

// The folder in /dev/shm is made once, at the first call that asks for memory, and is the same for
// the rest of the run. Where /dev/shm is missing or mkdtemp fails, the result is WorkDir, which
// main tests for when cleaning up.
std::filesystem::path AppendDir(bool inMemory) {
    if (inMemory && std::filesystem::is_directory("/dev/shm")) {
        static const std::filesystem::path shm = [] {
            std::string pattern = "/dev/shm/store-bench-XXXXXX";
            if (::mkdtemp(pattern.data()) == nullptr) {
                return WorkDir;
            }
            return std::filesystem::path(pattern);
        }();
        return shm;
    }
    return WorkDir;
}

// The file is made anew per call but not per iteration, so it grows by one record with each pass
// of the loop.
void BM_AppendEach(benchmark::State& state) {
    const bool inMemory = state.range(0) != 0;
    TClientFile file;
    file.Open(NewEmptyFile(AppendDir(inMemory), inMemory ? "append-mem.dat" : "append.dat"));
    const TClientRecord record = SampleRecord(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.Append(record));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(inMemory ? "tmpfs" : "temp dir");
}

void BM_AppendAll(benchmark::State& state) {
    const bool inMemory = state.range(0) != 0;
    TClientFile file;
    file.Open(NewEmptyFile(AppendDir(inMemory), inMemory ? "all-mem.dat" : "all.dat"));
    const std::vector<TClientRecord> records(std::size_t(state.range(1)), SampleRecord(2));
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.AppendAll(records));
    }
    // Counts records, not calls: 50 iterations with range(1) at 100 are 5,000 items. That makes
    // the rate comparable with BM_AppendEach, which writes one record per iteration.
    state.SetItemsProcessed(state.iterations() * state.range(1));
    state.SetLabel(inMemory ? "tmpfs" : "temp dir");
}

BENCHMARK(BM_LoadReadNext)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadReadNextBatch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AppendEach)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5)
    ->UseRealTime();
BENCHMARK(BM_AppendAll)
    ->Args({0, 100})
    ->Args({1, 100})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5)
    ->UseRealTime();

// Keeps each benchmark's records per second, for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The library adds this counter for benchmarks that call SetItemsProcessed. A failed
            // run or one without the counter leaves no entry, and a repeated name keeps its last
            // rate.
            const auto rate = run.counters.find("items_per_second");
            if (!run.error_occurred && rate != run.counters.end()) {
                perSecond_[run.benchmark_name()] = rate->second.value;
            }
        }
    }

    // Benchmarks are named by the start of their full name ("BM_AppendEach/0/").
    void PrintRatio(const char* what, const std::string& faster, const std::string& slower) {
        const double a = RateOf(faster);
        const double b = RateOf(slower);
        // A rate of 0 means the benchmark did not run, for example because a filter left it out.
        // Its ratio is then skipped, which also avoids the division by zero.
        if (a > 0 && b > 0) {
            std::printf("%-44s %10.2fx\n", what, a / b);
        }
    }

  private:
    double RateOf(const std::string& prefix) const {
        for (const auto& [name, rate] : perSecond_) {
            // The prefixes end in a slash so that one name cannot match a longer one:
            // "BM_LoadReadNext/" does not fit "BM_LoadReadNextBatch/iterations:3/real_time", while
            // "BM_LoadReadNext" would.
            if (name.compare(0, prefix.size(), prefix) == 0) {
                return rate;
            }
        }
        return 0;
    }

    std::map<std::string, double> perSecond_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Made only after the arguments have been accepted, so a mistyped option returns without
    // leaving a folder behind.
    std::string pattern = (std::filesystem::temp_directory_path() / "store-bench-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    WorkDir = pattern;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (records per second, higher first):\n");
    reporter.PrintRatio("load: ReadNextBatch(4096) over ReadNext", "BM_LoadReadNextBatch/",
                        "BM_LoadReadNext/");
    reporter.PrintRatio("append: tmpfs over temp dir", "BM_AppendEach/1/", "BM_AppendEach/0/");
    reporter.PrintRatio("temp dir: AppendAll(100) over Append", "BM_AppendAll/0/100/",
                        "BM_AppendEach/0/");
    reporter.PrintRatio("tmpfs: AppendAll(100) over Append", "BM_AppendAll/1/100/",
                        "BM_AppendEach/1/");

    std::error_code ignored;
    std::filesystem::remove_all(WorkDir, ignored);
    // If no append benchmark ran, this call makes the memory folder itself, and it is removed
    // again at once. The comparison keeps WorkDir, already removed above, from being removed
    // twice.
    const std::filesystem::path shm = AppendDir(true);
    if (shm != WorkDir) {
        std::filesystem::remove_all(shm, ignored);
    }
    benchmark::Shutdown();
    return 0;
}
