// Whole processes: the peak memory of the program showing the list of N clients, the time
// from starting the program to its registration window's first paint, against an empty Qt
// window program, and the time and peak memory of writing the printed list of N clients. Both run
// malvorin-bench itself as the child (/proc/self/exe) in a hidden mode.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "ClientDataGenerator.h"
#include "ClientPrintDocument.h"
#include "NameComboBox.h"
#include "Program.h"
#include "QtTranslations.h"
#include "Run.h"
#include "Shell.h"
#include "ShownClients.h"
#include "Unit3.h"

extern char** environ;

namespace bench {

namespace {

constexpr const char* MemoryMode = "--child-memory";
constexpr const char* StartupProgramMode = "--child-startup-program";
constexpr const char* StartupEmptyMode = "--child-startup-empty";
constexpr const char* StartupLabelMode = "--child-startup-label";
constexpr const char* PrintMode = "--child-print-pdf";

// ---------------------------------------------------------------------------------------------
// The memory child: the program's two windows, "Abrir BD" on the file, "Banco de Dados", and
// the list window shown with every client loaded.

// Answers the program's dialogs: the open-file dialog with the file, the list window by showing
// it until it is loaded and measuring; any other dialog is a failure.
class TScriptedDialogs : public TDialogRunner {
  public:
    TScriptedDialogs(std::string path, std::int64_t records)
        : path_(std::move(path)), records_(records) {}

    int Exec(QDialog& dialog) override {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(QString::fromLocal8Bit(path_.c_str()));
            return QDialog::Accepted;
        }
        if (dialog.objectName() == QStringLiteral("Form3")) {
            ShowLoaded(dialog);
            return QDialog::Rejected;
        }
        failure_ = "an unexpected dialog: " + dialog.windowTitle().toStdString();
        return QDialog::Rejected;
    }

    const std::string& Failure() const { return failure_; }
    const std::string& Report() const { return report_; }

  private:
    void ShowLoaded(QDialog& form3) {
        form3.show();
        // The load runs at the window's activation; then the grid is laid out and painted.
        if (!ProcessEventsUntil([&form3] { return form3.isActiveWindow(); })) {
            failure_ = "the list window did not become active";
            return;
        }
        const auto* grid = form3.findChild<QTableView*>(QStringLiteral("StringGrid1"));
        const auto* names = form3.findChild<TNameComboBox*>(QStringLiteral("ComboBox1"));
        // Every name in the box: the load has finished.
        const auto* list = qobject_cast<TForm3*>(&form3);
        ProcessEventsUntil([&] {
            return list == nullptr ||
                   (!list->NamesPending() && names != nullptr && names->count() == records_);
        });
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (grid == nullptr || names == nullptr || names->count() != records_ ||
            (records_ > 0 && grid->model()->rowCount() != records_)) {
            failure_ = "the list window does not show every client";
            return;
        }
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        std::ostringstream report;
        report << "maxrss_kb " << usage.ru_maxrss << "\nvmhwm_kb " << StatusKb("VmHWM:")
               << "\nvmrss_kb " << StatusKb("VmRSS:") << "\nnames " << names->count() << "\n";
        report_ = report.str();
        form3.hide();
    }

    std::string path_;
    std::int64_t records_;
    std::string failure_;
    std::string report_;
};

int MemoryChild(const std::string& path, std::int64_t records) {
    int argc = 1;
    char name[] = "malvorin-bench";
    char* argv[] = {name, nullptr};
    TApplication application(argc, argv);
    // As the program starts: Qt's own texts in Portuguese are part of what it holds.
    const TQtTranslations translations;
    TScriptedDialogs dialogs(path, records);
    application.SetDialogRunner(&dialogs);
    TProgram program(ClientFile, dialogs);
    program.Show();
    if (!ProcessEventsUntil([&program] { return program.Form1.isActiveWindow(); })) {
        std::fprintf(stderr, "memory child: the registration window did not become active\n");
        return 1;
    }
    try {
        program.Form1.findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();  // Abrir BD
        if (!ClientFile.IsOpen()) {
            std::fprintf(stderr, "memory child: the file did not open\n");
            return 1;
        }
        // Banco de Dados
        program.Form1.findChild<QPushButton*>(QStringLiteral("BitBtn6"))->click();
    } catch (const ClientFileError& error) {
        std::fprintf(stderr, "memory child: %s\n", error.what());
        return 1;
    }
    if (!dialogs.Failure().empty() || dialogs.Report().empty()) {
        std::fprintf(stderr, "memory child: %s\n",
                     dialogs.Failure().empty() ? "no list window" : dialogs.Failure().c_str());
        return 1;
    }
    std::fputs(dialogs.Report().c_str(), stdout);
    std::fflush(stdout);
    // Tearing a million rows down is not part of the measure.
    ::_exit(0);
}

// ---------------------------------------------------------------------------------------------
// The print child: the printed list of every client of a file written as a PDF file, the way
// malvorin-cli export --output x.pdf writes it (a GUI application on Qt's offscreen platform,
// the document read a page at a time). It reports how long the writing took and the peak
// memory before and after.

int PrintChild(const std::string& path, const std::string& pdf) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "malvorin-bench";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    try {
        TClientFile file;
        file.Open(path, TOpenMode::ReadOnly);
        QFile out(QString::fromLocal8Bit(pdf.c_str()));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "print child: cannot write %s\n", pdf.c_str());
            return 1;
        }
        const long startPeak = StatusKb("VmHWM:");
        const auto start = std::chrono::steady_clock::now();
        WriteClientPdf(TFileRows(file, file.RecordCount()), QStringLiteral("clientes.dat"),
                       QDate::currentDate(), out);
        out.close();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("seconds %.6f\nvmhwm_kb %ld\nstart_vmhwm_kb %ld\npdf_bytes %lld\n", seconds,
                    StatusKb("VmHWM:"), startPeak,
                    static_cast<long long>(TDataFiles::FileBytes(pdf)));
    } catch (const ClientFileError& error) {
        std::fprintf(stderr, "print child: %s\n", error.what());
        return 1;
    }
    std::fflush(stdout);
    ::_exit(0);
}

// ---------------------------------------------------------------------------------------------
// The start-up children: each ends its process right after the first paint of its first
// window, through an event filter that the application object gets as it is made (from
// outside the program: nothing in the program knows of it).

class TExitAfterFirstPaint : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType()) {
            seen_ = true;
            // Queued: the paint of the whole window and its flush to the screen finish first.
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::fflush(nullptr);
                    ::_exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    bool seen_ = false;
};

void InstallExitAfterFirstPaint() {
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new TExitAfterFirstPaint(application));
}

int StartupProgramChild() {
    qAddPreRoutine(InstallExitAfterFirstPaint);
    char name[] = "malvorin-bench";
    char* argv[] = {name, nullptr};
    RunProgram(1, argv);
    return 1;  // the event loop ended without a paint
}

int StartupEmptyChild() {
    qAddPreRoutine(InstallExitAfterFirstPaint);
    int argc = 1;
    char name[] = "malvorin-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QWidget window;
    window.resize(RegistrationWindowSize);
    window.show();
    QApplication::exec();
    return 1;
}

// The empty window again with one line of text on it, so that it also loads the fonts: what
// any window with text pays.
int StartupLabelChild() {
    qAddPreRoutine(InstallExitAfterFirstPaint);
    int argc = 1;
    char name[] = "malvorin-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Cliente N\u00ba :"));
    window.resize(RegistrationWindowSize);
    window.show();
    QApplication::exec();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The benchmarks

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Bytes. The peak is the child's VmHWM, the high-water mark of its own memory. Its ru_maxrss
// is no measure of the program: Linux starts a process's ru_maxrss at the resident size of the
// process it was spawned from (the image it replaced at exec), here this benchmark with its
// loaded windows.
struct TMemory {
    double peak = 0;      // VmHWM
    double shownRss = 0;  // VmRSS while the list is shown
    double ruMaxRss = 0;  // getrusage in the child, and wait4 in the parent: the larger
    std::string failure;
};

TMemory MeasureMemory(std::int64_t records) {
    const std::string& path = TDataFiles::Instance().Clients(records);
    const TChildRun run = RunChild({MemoryMode, path, std::to_string(records)});
    TMemory memory;
    if (!ExitedWell(run)) {
        memory.failure = "the memory child failed";
        return memory;
    }
    const std::map<std::string, double> values = Values(run.output);
    const auto kb = [&values](const char* key) {
        const auto at = values.find(key);
        return at == values.end() ? 0.0 : at->second * 1024.0;
    };
    memory.ruMaxRss = std::max(kb("maxrss_kb"), static_cast<double>(run.maxRssKb) * 1024.0);
    memory.peak = kb("vmhwm_kb");
    memory.shownRss = kb("vmrss_kb");
    if (memory.peak <= 0) {
        memory.failure = "the memory child reported nothing";
    }
    return memory;
}

const TMemory& EmptyListMemory() {
    static const TMemory memory = MeasureMemory(0);
    return memory;
}

// Peak resident memory of the program showing the list of N clients (N = 0: the program with
// an empty list, Qt's own share).
void BM_PeakMemory(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    TMemory memory;
    for (auto _ : state) {
        memory = n == 0 ? EmptyListMemory() : MeasureMemory(n);
    }
    if (!memory.failure.empty()) {
        state.SkipWithError(memory.failure.c_str());
        return;
    }
    const auto fileBytes =
        static_cast<double>(TDataFiles::FileBytes(TDataFiles::Instance().Clients(n)));
    state.counters["peak_rss_bytes"] = memory.peak;
    state.counters["shown_rss_bytes"] = memory.shownRss;
    state.counters["ru_maxrss_bytes"] = memory.ruMaxRss;
    state.counters["file_bytes"] = fileBytes;
    if (n > 0) {
        const TMemory& empty = EmptyListMemory();
        state.counters["empty_list_peak_rss_bytes"] = empty.peak;
        state.counters["peak_rss_per_file_byte"] = memory.peak / fileBytes;
        state.counters["above_empty_per_file_byte"] = (memory.peak - empty.peak) / fileBytes;
    }
}

// The printed list of N clients as a PDF file: the time of writing it (the child's, without
// its start) and its peak memory, which must stay bounded whatever N.
void BM_PrintPdf(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::string& data = TDataFiles::Instance().Clients(n);
    const std::string pdf = TDataFiles::Instance().NewEmptyFile("print.pdf");
    std::map<std::string, double> values;
    for (auto _ : state) {
        const TChildRun run = RunChild({PrintMode, data, pdf});
        values = Values(run.output);
        if (!ExitedWell(run) || values.count("seconds") == 0) {
            state.SkipWithError("the print child failed");
            return;
        }
        state.SetIterationTime(values["seconds"]);
    }
    CountRecords(state, n);
    state.counters["peak_rss_bytes"] = values["vmhwm_kb"] * 1024.0;
    state.counters["start_peak_rss_bytes"] = values["start_vmhwm_kb"] * 1024.0;
    state.counters["pdf_bytes"] = values["pdf_bytes"];
}

// Start-up: the registration window's first paint against an empty Qt window's (and against a
// window with one line of text), each as a whole process from its start, the runs of the three
// interleaved; medians. The children start in an empty folder of their own, as the program's
// open-file dialog looks at the folder it starts in.
void BM_StartUp(benchmark::State& state) {
    const auto runs = static_cast<int>(state.range(0));
    const std::string folder = (TDataFiles::Instance().Folder() / "start-up").string();
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    const std::vector<const char*> modes = {StartupProgramMode, StartupEmptyMode, StartupLabelMode};
    std::map<std::string, std::vector<double>> seconds;
    for (auto _ : state) {
        // Once each unmeasured: the libraries and fonts into the page cache.
        for (const char* mode : modes) {
            RunChild({mode}, folder);
        }
        for (int i = 0; i < runs; ++i) {
            // A different order each round, so no program always runs after the same one.
            for (std::size_t k = 0; k < modes.size(); ++k) {
                const char* mode = modes[(k + static_cast<std::size_t>(i)) % modes.size()];
                const TChildRun run = RunChild({mode}, folder);
                if (!ExitedWell(run)) {
                    state.SkipWithError(
                        (std::string(mode) + ": the child did not paint its window").c_str());
                    return;
                }
                seconds[mode].push_back(run.seconds);
            }
        }
    }
    const auto median = [&seconds](const char* mode) { return Median(seconds[mode]) * 1e3; };
    const auto fastest = [&seconds](const char* mode) {
        const std::vector<double>& all = seconds[mode];
        return *std::min_element(all.begin(), all.end()) * 1e3;
    };
    state.counters["program_ms"] = median(StartupProgramMode);
    state.counters["empty_window_ms"] = median(StartupEmptyMode);
    state.counters["text_window_ms"] = median(StartupLabelMode);
    state.counters["program_min_ms"] = fastest(StartupProgramMode);
    state.counters["empty_window_min_ms"] = fastest(StartupEmptyMode);
    state.counters["text_window_min_ms"] = fastest(StartupLabelMode);
    state.counters["ratio"] = median(StartupProgramMode) / median(StartupEmptyMode);
    state.counters["ratio_to_text_window"] = median(StartupProgramMode) / median(StartupLabelMode);
    state.counters["runs"] = runs;
}

}  // namespace

std::optional<int> RunChildMode(int argc, char** argv) {
    if (argc < 2) {
        return std::nullopt;
    }
    const std::string mode = argv[1];
    if (mode == MemoryMode && argc == 4) {
        return MemoryChild(argv[2], std::strtoll(argv[3], nullptr, 10));
    }
    if (mode == StartupProgramMode) {
        return StartupProgramChild();
    }
    if (mode == StartupEmptyMode) {
        return StartupEmptyChild();
    }
    if (mode == StartupLabelMode) {
        return StartupLabelChild();
    }
    if (mode == PrintMode && argc == 4) {
        return PrintChild(argv[2], argv[3]);
    }
    return RunFindChildMode(argc, argv);
}

void RegisterStartupBenchmark(int startupRuns) {
    benchmark::RegisterBenchmark("BM_StartUp", BM_StartUp)
        ->Arg(startupRuns)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void RegisterMemoryBenchmarks(const std::vector<std::int64_t>& counts) {
    auto* memory = benchmark::RegisterBenchmark("BM_PeakMemory", BM_PeakMemory)
                       ->Arg(0)
                       ->Iterations(1)
                       ->UseRealTime()
                       ->Unit(benchmark::kMillisecond);
    for (std::int64_t n : counts) {
        memory->Arg(n);
    }
    auto* print = benchmark::RegisterBenchmark("BM_PrintPdf", BM_PrintPdf)
                      ->UseManualTime()
                      ->Unit(benchmark::kMillisecond)
                      ->MinTime(0.5);
    for (std::int64_t n : counts) {
        print->Arg(n);
    }
}

}  // namespace bench
