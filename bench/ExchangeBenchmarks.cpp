// The companion's exchange with spreadsheets and address books: malvorin-cli export and import of
// N clients to and from a workbook (.xlsx), an OpenDocument spreadsheet (.ods) and vCards (.vcf),
// against the CSV export and import in the same run, and the export of the printed list as a PDF
// file. Each iteration runs the real program as a process, as a user does, on the generated
// files in the page cache; its start (a few milliseconds) is part of every figure alike.
// "peak_MB" is the largest resident memory of the program over the iterations, as GNU time
// reports it (none without /usr/bin/time).

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "ClientDataGenerator.h"

namespace bench {

namespace {

// The largest resident memory of the runs so far, in kilobytes.
long PeakKb = 0;

// GNU time, which runs the program and writes its peak memory (%M) to a file. The figure a
// parent gets from wait4 for a program it started itself is no use: a child counts the memory
// of the process it was copied from until it runs the program, here the whole benchmark.
constexpr const char* Time = "/usr/bin/time";

// Runs malvorin-cli with arguments, standard output into output (or nowhere), in English,
// through GNU time when there is one. Empty when it exited with 0, else what went wrong.
std::string RunCli(const std::vector<std::string>& arguments, const std::string& output = {}) {
    static const bool timed = ::access(Time, X_OK) == 0;
    static const std::string peakFile = TDataFiles::Instance().NewEmptyFile("peak-memory.txt");
    std::vector<std::string> all;
    if (timed) {
        all = {"-f", "%M", "-o", peakFile, MALVORIN_CLI};
    }
    all.insert(all.end(), arguments.begin(), arguments.end());
    const std::string failure = RunProcess(timed ? Time : MALVORIN_CLI, all, output);
    if (timed) {
        std::ifstream peak(peakFile);
        long kb = 0;
        if (peak >> kb) {
            PeakKb = std::max(PeakKb, kb);
        }
    }
    return failure.empty() ? failure : "malvorin-cli " + arguments.front() + " failed";
}

// The exchange file of the N clients in a format, made once by the program's own export.
const std::string& ExchangeFile(std::int64_t records, const std::string& suffix) {
    static std::map<std::pair<std::int64_t, std::string>, std::string> files;
    std::string& path = files[{records, suffix}];
    if (path.empty()) {
        path = TDataFiles::Instance().NewEmptyFile("exchange-" + std::to_string(records) + suffix);
        const std::string failure =
            RunCli({"export", TDataFiles::Instance().Clients(records), "--output", path});
        if (!failure.empty()) {
            path.clear();
        }
    }
    return path;
}

void Finish(benchmark::State& state, std::int64_t records, const std::string& failure) {
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    CountRecords(state, records);
    if (PeakKb > 0) {
        state.counters["peak_MB"] = double(PeakKb) / 1024.0;
    }
}

// Today's export: CSV on standard output, here into a file.
void BM_ExportCsv(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::string& data = TDataFiles::Instance().Clients(n);
    const std::string out = TDataFiles::Instance().NewEmptyFile("export-stdout.csv");
    std::string failure;
    PeakKb = 0;
    for (auto _ : state) {
        failure = RunCli({"export", data}, out);
        if (!failure.empty()) {
            break;
        }
    }
    Finish(state, n, failure);
}

// Export to OUT: CSV or a workbook, written beside OUT, flushed to the disk and renamed.
void BM_ExportTo(benchmark::State& state, const std::string& suffix) {
    const std::int64_t n = state.range(0);
    const std::string& data = TDataFiles::Instance().Clients(n);
    const std::string out = TDataFiles::Instance().NewEmptyFile("export" + suffix);
    std::string failure;
    PeakKb = 0;
    for (auto _ : state) {
        failure = RunCli({"export", data, "--output", out});
        if (!failure.empty()) {
            break;
        }
    }
    Finish(state, n, failure);
}

// Import of the N clients into an empty data file (made empty again, untimed, before each).
void BM_ImportFrom(benchmark::State& state, const std::string& suffix) {
    const std::int64_t n = state.range(0);
    const std::string& in = ExchangeFile(n, suffix);
    const std::string data = TDataFiles::Instance().NewEmptyFile("import.dat");
    std::string failure = in.empty() ? "the file to import could not be made" : "";
    PeakKb = 0;
    for (auto _ : state) {
        if (!failure.empty()) {
            break;
        }
        state.PauseTiming();
        if (::truncate(data.c_str(), 0) != 0) {
            failure = std::string("truncate: ") + std::strerror(errno);
        }
        state.ResumeTiming();
        if (failure.empty()) {
            failure = RunCli({"import", data, "--input", in});
        }
    }
    if (failure.empty() && TDataFiles::FileBytes(data) != n * std::int64_t(ClientRecordSize)) {
        failure = "the import did not add every client";
    }
    Finish(state, n, failure);
}

}  // namespace

void RegisterExchangeBenchmarks(const std::vector<std::int64_t>& counts) {
    const auto sized = [&counts](benchmark::internal::Benchmark* benchmark) {
        for (const std::int64_t n : counts) {
            benchmark->Arg(n);
        }
        benchmark->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
    };
    sized(benchmark::RegisterBenchmark("BM_ExportCsv", BM_ExportCsv));
    sized(benchmark::RegisterBenchmark("BM_ExportCsvFile", BM_ExportTo, std::string(".csv")));
    sized(benchmark::RegisterBenchmark("BM_ExportXlsx", BM_ExportTo, std::string(".xlsx")));
    sized(benchmark::RegisterBenchmark("BM_ExportOds", BM_ExportTo, std::string(".ods")));
    sized(benchmark::RegisterBenchmark("BM_ExportVcf", BM_ExportTo, std::string(".vcf")));
    // The printed list as a PDF file: a GUI application on Qt's offscreen platform, every text
    // drawn and its glyphs written by Qt's PDF writer.
    sized(benchmark::RegisterBenchmark("BM_ExportPdf", BM_ExportTo, std::string(".pdf")));
    sized(benchmark::RegisterBenchmark("BM_ImportCsv", BM_ImportFrom, std::string(".csv")));
    sized(benchmark::RegisterBenchmark("BM_ImportXlsx", BM_ImportFrom, std::string(".xlsx")));
    sized(benchmark::RegisterBenchmark("BM_ImportOds", BM_ImportFrom, std::string(".ods")));
    sized(benchmark::RegisterBenchmark("BM_ImportVcf", BM_ImportFrom, std::string(".vcf")));
}

}  // namespace bench
