// Finding a client by any text and sorting the list by a column, at the largest sizes, against
// the classic unindexed scan (LC_ALL=C grep -F -i -c TEXT FILE) and one sequential read of the
// same file in the same run; and the memory either takes, measured in a child of its own.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "ClientDataGenerator.h"
#include "ClientFind.h"
#include "ClientOrder.h"
#include "ListLoad.h"

namespace bench {

namespace {

constexpr const char* FindMemoryMode = "--child-find-memory";
constexpr const char* SortMemoryMode = "--child-sort-memory";

constexpr const char* Grep = "/usr/bin/grep";

// The texts a user looks for: a surname, a street, a phone number as it is said, and a text no
// client holds. ASCII, so grep and the find are given the same bytes.
struct TFindCase {
    const char* label;
    const char* text;
};
constexpr TFindCase FindCases[] = {
    {"surname", "Sequeira"},
    {"street", "Rua das Flores"},
    {"phone", "912 345 678"},
    {"nothing", "xyzzy"},
};

// The text typed key by key in the typing benchmarks, and a common text the first matches of
// which lie at the start of the file.
constexpr const char* TypedText = "maria da conc";
constexpr const char* CommonText = "maria";

const std::string& File(std::int64_t records) {
    return TDataFiles::Instance().Clients(records);
}

// Where the processes write: a file, as grep reads nothing at all when its output is /dev/null.
const std::string& Output() {
    static const std::string path = TDataFiles::Instance().NewEmptyFile("found.txt");
    return path;
}

void CountFileBytes(benchmark::State& state, std::int64_t records) {
    CountRecords(state, records);
    state.SetBytesProcessed(state.iterations() * records *
                            static_cast<std::int64_t>(ClientRecordSize));
}

// ---------------------------------------------------------------------------------------------
// Baselines

// The classic scan: grep counting the lines that hold the text, ignoring case, as a process in
// the C locale (bytes as bytes, as the data file's texts are).
void BM_GrepCount(benchmark::State& state, const TFindCase& which) {
    const std::string& path = File(state.range(0));
    for (auto _ : state) {
        const int status = RunProcessStatus(
            "/usr/bin/env", {"LC_ALL=C", Grep, "-F", "-i", "-c", which.text, path}, Output());
        if (status != 0 && status != 1) {
            state.SkipWithError("grep did not run");
            break;
        }
    }
    CountFileBytes(state, state.range(0));
}

// One sequential read of the whole file through a buffer of 1 MiB: what reading the file
// costs at all (the page cache copied out once), with memory that stays small at any size.
void BM_ReadThrough(benchmark::State& state) {
    const std::string& path = File(state.range(0));
    constexpr std::size_t BufferBytes = std::size_t{1} << 20;
    const std::unique_ptr<char[]> buffer(new char[BufferBytes]);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("cannot open the data file");
            break;
        }
        for (;;) {
            const ssize_t got = ::read(fd, buffer.get(), BufferBytes);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            benchmark::DoNotOptimize(buffer.get());
        }
        ::close(fd);
    }
    CountFileBytes(state, state.range(0));
}

// ---------------------------------------------------------------------------------------------
// The find

TClientFile& OpenFile(std::int64_t records) {
    static std::map<std::int64_t, std::unique_ptr<TClientFile>> files;
    std::unique_ptr<TClientFile>& file = files[records];
    if (!file) {
        file = std::make_unique<TClientFile>();
        file->Open(File(records), TOpenMode::ReadOnly);
    }
    return *file;
}

// Every record that holds the text, over the whole file, on the find's threads.
void BM_FindAll(benchmark::State& state, const TFindCase& which) {
    TClientFile& file = OpenFile(state.range(0));
    std::size_t found = 0;
    for (auto _ : state) {
        TClientFind find(file, file.RecordCount(), TFindText(which.text));
        find.Wait();
        std::vector<TFoundPosition> positions;
        find.TakeFound(positions);
        found = positions.size();
    }
    state.counters["matches"] = static_cast<double>(found);
    CountFileBytes(state, state.range(0));
}

// From the keystroke to the first matches handed over, for a text that many clients hold.
void BM_FindFirstMatches(benchmark::State& state) {
    TClientFile& file = OpenFile(state.range(0));
    for (auto _ : state) {
        TClientFind find(file, file.RecordCount(), TFindText(CommonText));
        std::vector<TFoundPosition> positions;
        while (positions.empty() && !find.Ended()) {
            find.TakeFound(positions);
        }
        state.PauseTiming();
        find.Cancel();
        state.ResumeTiming();
        if (positions.empty()) {
            state.SkipWithError("nothing found");
            break;
        }
    }
}

// A keystroke during a find: the find under way is cancelled and waited for.
void BM_FindCancel(benchmark::State& state) {
    TClientFile& file = OpenFile(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto find = std::make_unique<TClientFind>(file, file.RecordCount(), TFindText("a"));
        std::vector<TFoundPosition> positions;
        while (positions.empty()) {
            find->TakeFound(positions);  // under way
        }
        state.ResumeTiming();
        find->Cancel();
    }
}

TFoundClients FindWhole(TClientFile& file, const std::string& text,
                        const TFoundClients* earlier = nullptr) {
    TClientFind find(file, file.RecordCount(), TFindText(text), earlier);
    find.Wait();
    auto positions = std::make_shared<std::vector<TFoundPosition>>();
    const TRecordPosition searched = find.TakeFound(*positions);
    return {TFindText(text), positions, searched};
}

// Typing TypedText key by key, each find run to its end: with each key's find narrowing the
// last one's finds, or each from the whole file.
void Typing(benchmark::State& state, bool narrowing) {
    TClientFile& file = OpenFile(state.range(0));
    const std::string typed = TypedText;
    for (auto _ : state) {
        TFoundClients last;
        for (std::size_t k = 1; k <= typed.size(); ++k) {
            last = FindWhole(file, typed.substr(0, k), narrowing ? &last : nullptr);
        }
        benchmark::DoNotOptimize(last.positions->size());
    }
}

// The companion's find as a whole process, its CSV thrown away: the same job as grep's from
// the user's side.
void BM_CliFind(benchmark::State& state, const TFindCase& which) {
    const std::string& path = File(state.range(0));
    for (auto _ : state) {
        const int status = RunProcessStatus(MALVORIN_CLI, {"find", path, which.text}, Output());
        if (status != 0 && status != 1) {
            state.SkipWithError("malvorin-cli find failed");
            break;
        }
    }
    CountFileBytes(state, state.range(0));
}

// ---------------------------------------------------------------------------------------------
// The sort

const TPackedNames& Names(std::int64_t records) {
    static std::int64_t loadedFor = -1;
    static std::unique_ptr<TNameLoad> load;
    if (loadedFor != records) {
        load.reset();
        TClientFile& file = OpenFile(records);
        load = std::make_unique<TNameLoad>(file, file.RecordCount());
        load->Run();
        loadedFor = records;
    }
    return load->Names();
}

// By name: the names are in memory already (the list window's name box holds them).
void BM_SortByName(benchmark::State& state, TSortDirection direction) {
    const TPackedNames& names = Names(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SortAllRows(names, TSortKey::Collated, direction).size());
    }
    CountRecords(state, state.range(0));
}

// By another column: its texts read from the file, then sorted.
void BM_SortByColumn(benchmark::State& state, TClientField field) {
    TClientFile& file = OpenFile(state.range(0));
    for (auto _ : state) {
        const TPackedNames column = ReadColumn(file, file.RecordCount(), field);
        benchmark::DoNotOptimize(
            SortAllRows(column, SortKeyOf(field), TSortDirection::Ascending).size());
    }
    CountRecords(state, state.range(0));
}

// ---------------------------------------------------------------------------------------------
// Memory, each in a child of its own: the high-water mark before and after the work, so the
// find's and the sort's own share is the difference.

int FindMemoryChild(const std::string& path, const std::string& text) {
    TClientFile file;
    file.Open(path, TOpenMode::ReadOnly);
    const long before = StatusKb("VmHWM:");
    TClientFind find(file, file.RecordCount(), TFindText(text));
    find.Wait();
    std::vector<TFoundPosition> positions;
    find.TakeFound(positions);
    std::cout << "before_kb " << before << "\npeak_kb " << StatusKb("VmHWM:") << "\nmatches "
              << positions.size() << "\n";
    return 0;
}

int SortMemoryChild(const std::string& path, int field) {
    TClientFile file;
    file.Open(path, TOpenMode::ReadOnly);
    TNameLoad names(file, file.RecordCount());
    names.Run();
    const long before = StatusKb("VmRSS:");
    const long beforePeak = StatusKb("VmHWM:");
    const auto column = static_cast<TClientField>(field);
    TRowOrder order;
    if (column == TClientField::Nome) {
        order = SortAllRows(names.Names(), TSortKey::Collated, TSortDirection::Ascending);
    } else {
        order = SortAllRows(ReadColumn(file, file.RecordCount(), column), SortKeyOf(column),
                            TSortDirection::Ascending);
    }
    std::cout << "before_kb " << before << "\nbefore_peak_kb " << beforePeak << "\nafter_kb "
              << StatusKb("VmRSS:") << "\npeak_kb " << StatusKb("VmHWM:") << "\nrows "
              << order.size() << "\n";
    return 0;
}

void MemoryCounters(benchmark::State& state, const TChildRun& run, const char* size) {
    if (!ExitedWell(run)) {
        state.SkipWithError("the memory child failed");
        return;
    }
    for (const auto& [key, value] : Values(run.output)) {
        state.counters[key] = value;
    }
    state.counters["file_bytes"] = static_cast<double>(TDataFiles::FileBytes(File(state.range(0))));
    state.counters["records"] = static_cast<double>(state.range(0));
    state.SetLabel(size);
}

void BM_FindMemory(benchmark::State& state, const char* text) {
    TChildRun run;
    for (auto _ : state) {
        run = RunChild({FindMemoryMode, File(state.range(0)), text});
    }
    MemoryCounters(state, run, text);
}

void BM_SortMemory(benchmark::State& state, TClientField field) {
    TChildRun run;
    for (auto _ : state) {
        run = RunChild(
            {SortMemoryMode, File(state.range(0)), std::to_string(static_cast<int>(field))});
    }
    MemoryCounters(state, run, field == TClientField::Nome ? "Nome" : "other");
}

}  // namespace

std::optional<int> RunFindChildMode(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], FindMemoryMode) == 0) {
        return FindMemoryChild(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], SortMemoryMode) == 0) {
        return SortMemoryChild(argv[2], std::atoi(argv[3]));
    }
    return std::nullopt;
}

void RegisterFindBenchmarks(const std::vector<std::int64_t>& counts, std::int64_t scale) {
    using benchmark::RegisterBenchmark;
    std::vector<std::int64_t> sizes;
    for (std::int64_t n : counts) {
        if (n >= 1'000'000 || n == counts.back()) {
            sizes.push_back(n);
        }
    }
    if (scale > 0) {
        sizes.push_back(scale);
    }
    for (std::int64_t n : sizes) {
        const bool large = n > 1'000'000;
        const int scans = large ? 3 : 10;
        RegisterBenchmark("BM_ReadThrough", BM_ReadThrough)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(scans);
        for (const TFindCase& which : FindCases) {
            RegisterBenchmark((std::string("BM_GrepCount/") + which.label).c_str(), BM_GrepCount,
                              which)
                ->Arg(n)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(scans);
            RegisterBenchmark((std::string("BM_FindAll/") + which.label).c_str(), BM_FindAll, which)
                ->Arg(n)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(scans);
            RegisterBenchmark((std::string("BM_CliFind/") + which.label).c_str(), BM_CliFind, which)
                ->Arg(n)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(scans);
        }
        RegisterBenchmark("BM_FindFirstMatches", BM_FindFirstMatches)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
        RegisterBenchmark("BM_FindCancel", BM_FindCancel)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
        for (const bool narrowing : {true, false}) {
            RegisterBenchmark(narrowing ? "BM_FindTypingNarrowed" : "BM_FindTypingWhole", Typing,
                              narrowing)
                ->Arg(n)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(large ? 1 : 3);
        }
        RegisterBenchmark("BM_SortByName", BM_SortByName, TSortDirection::Ascending)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(large ? 1 : 3);
        RegisterBenchmark("BM_SortByNameDescending", BM_SortByName, TSortDirection::Descending)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(large ? 1 : 3);
        for (const auto& [name, field] : {std::pair("BM_SortByNif", TClientField::NIF),
                                          std::pair("BM_SortByMorada", TClientField::Morada)}) {
            RegisterBenchmark(name, BM_SortByColumn, field)
                ->Arg(n)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(large ? 1 : 3);
        }
        RegisterBenchmark("BM_FindMemory", BM_FindMemory, CommonText)
            ->Arg(n)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        for (const auto& [name, field] :
             {std::pair("BM_SortMemory/Nome", TClientField::Nome),
              std::pair("BM_SortMemory/Morada", TClientField::Morada)}) {
            RegisterBenchmark(name, BM_SortMemory, field)
                ->Arg(n)
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace bench
