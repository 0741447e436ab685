// Reading the data file (the floor of one sequential read, the straightforward record-by-record
// loop, the batched reads) and adding to it.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "BenchCommon.h"
#include "ClientDataGenerator.h"

namespace bench {

namespace {

constexpr std::size_t BatchRecords = 4096;

void CountFile(benchmark::State& state, std::int64_t records) {
    CountRecords(state, records);
    state.SetBytesProcessed(state.iterations() * records *
                            static_cast<std::int64_t>(ClientRecordSize));
}

// open, read() until the whole file is in buffer, close. Empty when it worked, else why not.
std::string ReadWhole(const std::string& path, char* buffer, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "open: " + std::string(std::strerror(errno));
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ::close(fd);
            return got < 0 ? "read: " + std::string(std::strerror(errno)) : "short read";
        }
        done += static_cast<std::size_t>(got);
    }
    if (::close(fd) != 0) {
        return "close: " + std::string(std::strerror(errno));
    }
    return {};
}

// The physical floor: the whole file copied from the page cache into a buffer that is already
// there and touched, so only the copy is paid.
void BM_ReadWholeFile(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::string& path = TDataFiles::Instance().Clients(n);
    const auto size = static_cast<std::size_t>(TDataFiles::FileBytes(path));
    const std::unique_ptr<char[]> buffer(new char[size]);
    std::memset(buffer.get(), 0, size);
    for (auto _ : state) {
        const std::string failure = ReadWhole(path, buffer.get(), size);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        benchmark::DoNotOptimize(buffer.get());
        benchmark::ClobberMemory();
    }
    CountFile(state, n);
}

// The same into fresh memory from the system for each read, as a program that reads the file
// into memory it did not have before also pays: the page faults of the new buffer, and giving
// it back.
void BM_ReadWholeFileFresh(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::string& path = TDataFiles::Instance().Clients(n);
    const auto size = static_cast<std::size_t>(TDataFiles::FileBytes(path));
    for (auto _ : state) {
        void* memory =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        const std::string failure = ReadWhole(path, static_cast<char*>(memory), size);
        benchmark::DoNotOptimize(memory);
        benchmark::ClobberMemory();
        ::munmap(memory, size);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    CountFile(state, n);
}

// The straightforward load: one 738-byte record per call, from the start to the end.
void BM_ReadPerRecord(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    TClientFile file;
    file.Open(TDataFiles::Instance().Clients(n), TOpenMode::ReadOnly);
    for (auto _ : state) {
        file.Seek(0);
        std::int64_t read = 0;
        while (!file.AtEnd()) {
            TClientRecord record = file.ReadNext();
            benchmark::DoNotOptimize(record.bytes.data());
            ++read;
        }
        if (read != n) {
            state.SkipWithError("read the wrong number of records");
            break;
        }
    }
    CountFile(state, n);
}

// The records in batches of 4096 per call, looking only at each name's length.
void BM_ReadBatches(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    TClientFile file;
    file.Open(TDataFiles::Instance().Clients(n), TOpenMode::ReadOnly);
    for (auto _ : state) {
        file.Seek(0);
        std::size_t bytes = 0;
        std::int64_t read = 0;
        for (;;) {
            const std::vector<TClientRecord> batch = file.ReadNextBatch(BatchRecords);
            if (batch.empty()) {
                break;
            }
            for (const TClientRecord& record : batch) {
                bytes += record.bytes[ClientFieldOffset[FieldIndex(TClientField::Nome)]];
            }
            read += static_cast<std::int64_t>(batch.size());
        }
        benchmark::DoNotOptimize(bytes);
        if (read != n) {
            state.SkipWithError("read the wrong number of records");
            break;
        }
    }
    CountFile(state, n);
}

// The process's write system calls and bytes so far (/proc/self/io), to tell how an add
// writes; nothing when the system does not say.
struct TWriteCount {
    std::int64_t calls = 0;
    std::int64_t bytes = 0;
};
std::optional<TWriteCount> WritesSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    TWriteCount count;
    bool any = false;
    while (io >> key >> value) {
        if (key == "syscw:") {
            count.calls = value;
            any = true;
        } else if (key == "wchar:") {
            count.bytes = value;
        }
    }
    if (!any) {
        return std::nullopt;
    }
    return count;
}

// Adds one client at a time to a file of N clients, then cuts the file back to N records so
// that the next run starts from the same file.
void Append(benchmark::State& state, const std::string& path, std::int64_t n) {
    TClientFile file;
    file.Open(path);
    if (file.RecordCount() != n) {
        state.SkipWithError("the file to add to does not hold N records");
        return;
    }
    const TClientRecord record = MakeClient(n, n + 1);
    const std::optional<TWriteCount> before = WritesSoFar();
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.Append(record));
    }
    const std::optional<TWriteCount> after = WritesSoFar();
    const std::int64_t added = file.RecordCount() - n;
    if (::truncate(path.c_str(), static_cast<off_t>(n) * static_cast<off_t>(ClientRecordSize)) !=
        0) {
        state.SkipWithError("cannot cut the file back");
        return;
    }
    if (added != static_cast<std::int64_t>(state.iterations())) {
        state.SkipWithError("the file did not grow by one record per add");
        return;
    }
    CountRecords(state, 1);
    state.counters["file_records"] = static_cast<double>(n);
    if (before && after && added > 0) {
        const auto per = [added](std::int64_t d) {
            return static_cast<double>(d) / static_cast<double>(added);
        };
        state.counters["write_calls_per_add"] = per(after->calls - before->calls);
        state.counters["bytes_written_per_add"] = per(after->bytes - before->bytes);
    }
}

// In the temporary folder: each add waits for its flush to the disk.
void BM_Append(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Append(state, TDataFiles::Instance().WritableCopy(n), n);
    state.SetLabel("temp dir");
}

// In memory-backed storage, where the flush costs nothing: what is left is the program's own
// work per add. The file there is sparse (its records are zero bytes), which an add does not
// read.
void BM_AppendInMemory(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    TDataFiles& files = TDataFiles::Instance();
    static std::map<std::int64_t, std::string> sparse;
    std::string& path = sparse[n];
    if (path.empty()) {
        path = files.NewEmptyFile(
            (files.MemoryFolder() / ("sparse-" + std::to_string(n) + ".dat")).string());
    }
    if (::truncate(path.c_str(), static_cast<off_t>(n) * static_cast<off_t>(ClientRecordSize)) !=
        0) {
        state.SkipWithError("cannot size the sparse file");
        return;
    }
    Append(state, path, n);
    state.SetLabel(files.MemoryFolder() == files.Folder() ? "temp dir (no /dev/shm)" : "tmpfs");
}

// 100 clients in one step, into a new empty file: in the temporary folder (0) and in memory (1).
void BM_AppendAll100(benchmark::State& state) {
    const bool inMemory = state.range(0) != 0;
    TDataFiles& files = TDataFiles::Instance();
    const std::filesystem::path folder = inMemory ? files.MemoryFolder() : files.Folder();
    const std::string path =
        files.NewEmptyFile((folder / (inMemory ? "all-in-memory.dat" : "all-temp.dat")).string());
    TClientFile file;
    file.Open(path);
    std::vector<TClientRecord> records;
    for (std::int64_t i = 0; i < 100; ++i) {
        records.push_back(MakeClient(i, 100));
    }
    std::int64_t sinceCut = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.AppendAll(records));
        // Kept small, as memory-backed storage is memory.
        if (++sinceCut == 500) {
            state.PauseTiming();
            sinceCut = 0;
            const bool cut = ::truncate(path.c_str(), 0) == 0;
            state.ResumeTiming();
            if (!cut) {
                state.SkipWithError("cannot cut the file back");
                break;
            }
        }
    }
    CountRecords(state, 100);
    state.SetLabel(inMemory ? "tmpfs" : "temp dir");
    if (::truncate(path.c_str(), 0) != 0) {
        state.SkipWithError("cannot cut the file back");
    }
}

}  // namespace

void RegisterStoreBenchmarks(const std::vector<std::int64_t>& counts) {
    const auto each = [&counts](const char* name, void (*fn)(benchmark::State&),
                                const auto& configure) {
        for (std::int64_t n : counts) {
            configure(benchmark::RegisterBenchmark(name, fn)->Arg(n)->UseRealTime(), n);
        }
    };
    // At a million records a fresh-buffer read takes about half a second: a few of them.
    const auto reads = [](benchmark::internal::Benchmark* b, std::int64_t n) {
        b->Unit(benchmark::kMillisecond)->MinTime(n >= 1'000'000 ? 2.0 : 0.5);
    };
    // The per-record loop costs about a second per pass at a million records.
    const auto perRecord = [](benchmark::internal::Benchmark* b, std::int64_t n) {
        b->Unit(benchmark::kMillisecond);
        if (n >= 1'000'000) {
            b->Iterations(3);
        } else {
            b->MinTime(0.5);
        }
    };
    const auto adds = [](benchmark::internal::Benchmark* b, std::int64_t) {
        b->Unit(benchmark::kMicrosecond)->MinTime(0.5);
    };
    each("BM_ReadWholeFile", BM_ReadWholeFile, reads);
    each("BM_ReadWholeFileFresh", BM_ReadWholeFileFresh, reads);
    each("BM_ReadPerRecord", BM_ReadPerRecord, perRecord);
    each("BM_ReadBatches", BM_ReadBatches, reads);
    each("BM_Append", BM_Append, adds);
    each("BM_AppendInMemory", BM_AppendInMemory, adds);
    benchmark::RegisterBenchmark("BM_AppendAll100", BM_AppendAll100)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.5)
        ->UseRealTime();
}

}  // namespace bench
