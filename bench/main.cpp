// malvorin-bench: the speed and memory of the program at 1,000 ... 1,000,000 clients, each
// figure with its baseline measured in the same run. It makes its own data files in a
// temporary folder, which it removes at the end.
//
//   malvorin-bench                                   everything (a few minutes; about 1.6 GB
//                                                    of temporary files)
//   malvorin-bench --benchmark_format=json > run.json
//   malvorin-bench --quick                           up to 10,000 clients, 5 start-up runs
//   malvorin-bench --max-records=100000              up to 100,000 clients
//   malvorin-bench --benchmark_filter='ListLoad|ReadWholeFile'
//   malvorin-bench --startup-runs=40                 start-up runs of each program (20)
//   malvorin-bench --scale-records=10000000          the find, the sort and the list window also
//                                                    at ten million clients (7.4 GB of temporary
//                                                    files; half an hour)
//
// bench/report.py turns the JSON into the README's table and plot.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QString>

#include "BenchCommon.h"
#include "ClientOrder.h"
#include "Shell.h"

namespace {

struct TOptions {
    std::int64_t maxRecords = 1'000'000;
    int startupRuns = 20;
    std::int64_t scaleRecords = 0;
};

// Takes this program's own options out of argv, leaving the rest to Qt and Google Benchmark.
bool TakeOptions(int& argc, char** argv, TOptions& options) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto valueOf = [&argument](const char* name) -> const char* {
            const std::size_t length = std::strlen(name);
            return argument.compare(0, length, name) == 0 ? argument.c_str() + length : nullptr;
        };
        if (argument == "--quick") {
            options.maxRecords = 10'000;
            options.startupRuns = 5;
        } else if (const char* records = valueOf("--max-records=")) {
            options.maxRecords = std::strtoll(records, nullptr, 10);
        } else if (const char* scale = valueOf("--scale-records=")) {
            options.scaleRecords = std::strtoll(scale, nullptr, 10);
        } else if (const char* runs = valueOf("--startup-runs=")) {
            options.startupRuns = std::atoi(runs);
            if (options.startupRuns < 1) {
                return false;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

// The offscreen platform says on every drop-down that it cannot grab the keyboard or raise a
// window; nothing else is dropped.
QtMessageHandler QtDefaultHandler = nullptr;
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    QtDefaultHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // The allocator as the program sets it, here and in every child.
    GiveFreedMemoryBackAtOnce();
    if (const std::optional<int> status = bench::RunChildMode(argc, argv)) {
        return *status;
    }
    TOptions options;
    if (!TakeOptions(argc, argv, options)) {
        std::fprintf(stderr, "malvorin-bench: --startup-runs needs a number from 1 on\n");
        return 2;
    }
    QtDefaultHandler = qInstallMessageHandler(QuietOffscreenNotes);
    TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    const std::vector<std::int64_t> counts = bench::RecordCounts(options.maxRecords);
    bench::RegisterStartupBenchmark(options.startupRuns);
    bench::RegisterStoreBenchmarks(counts);
    bench::RegisterListBenchmarks(counts);
    std::vector<std::int64_t> memoryCounts = counts;
    if (options.scaleRecords > 0) {
        bench::RegisterListScaleBenchmarks(options.scaleRecords);
        memoryCounts.push_back(options.scaleRecords);
    }
    bench::RegisterMemoryBenchmarks(memoryCounts);
    bench::RegisterExchangeBenchmarks(counts);
    bench::RegisterBackupBenchmarks(counts);
    bench::RegisterFindBenchmarks(counts, options.scaleRecords);
    bench::RegisterChangeBenchmarks(counts);
    bench::RegisterFollowBenchmarks(counts);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Windows go before the application object does.
    bench::DropWindows();
    return 0;
}
