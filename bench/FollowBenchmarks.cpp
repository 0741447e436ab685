// The list window following other desks: a poll that finds nothing changed (what an open window
// costs while nobody works on the file), and a poll that finds one client added elsewhere and
// shows it (its row and its name), at 1,000 ... 1,000,000 clients.

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchCommon.h"
#include "ClientDataGenerator.h"
#include "FaultySystemCalls.h"
#include "HeldLockCalls.h"
#include "NameComboBox.h"
#include "Unit3.h"

namespace bench {

namespace {

// A list window shown and loaded over a copy of the file of N clients of its own, which the
// benchmark adds to.
class TFollowingWindow {
  public:
    explicit TFollowingWindow(std::int64_t n) : window_(main_, data_) {
        path_ = TDataFiles::Instance().NewEmptyFile(
            (TDataFiles::Instance().Folder() / ("follow-" + std::to_string(n) + ".dat")).string());
        std::error_code error;
        std::filesystem::copy_file(TDataFiles::Instance().Clients(n), path_,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            return;
        }
        data_.Open(path_);
        // The window's own timer stays out of the timing: the benchmark polls.
        window_.SetFollowInterval(std::chrono::hours(24));
        window_.show();
        window_.activateWindow();
        shown_ = ProcessEventsUntil([this] { return window_.isActiveWindow(); });
        window_.WaitForNames();
        QCoreApplication::processEvents();
    }
    ~TFollowingWindow() {
        window_.hide();
        std::error_code error;
        std::filesystem::remove(path_, error);
    }
    TFollowingWindow(const TFollowingWindow&) = delete;
    TFollowingWindow& operator=(const TFollowingWindow&) = delete;

    bool Shown() const { return shown_; }
    TForm3& Window() { return window_; }
    const std::string& Path() const { return path_; }
    int Names() { return window_.findChild<TNameComboBox*>()->count(); }
    QTableView& Grid() { return *window_.findChild<QTableView*>(QStringLiteral("StringGrid1")); }

  private:
    TFakeMainView main_;
    TClientFile data_;
    TForm3 window_;
    std::string path_;
    bool shown_ = false;
};

// CPU time of the process so far, in seconds.
double ProcessSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// A poll that finds nothing: its CPU time, and that time as a share of one core at the
// window's one poll a second.
void BM_PollUnchanged(benchmark::State& state) {
    DropLoadedListWindow();  // the list window is modal: one at a time
    TFollowingWindow list(state.range(0));
    if (!list.Shown()) {
        state.SkipWithError("the list window did not become active");
        return;
    }
    const double cpuBefore = ProcessSeconds();
    for (auto _ : state) {
        list.Window().Poll();
    }
    const double perPoll = (ProcessSeconds() - cpuBefore) / double(state.iterations());
    const double interval = std::chrono::duration<double>(TForm3::FollowInterval).count();
    state.counters["cpu_us_per_poll"] = perPoll * 1e6;
    state.counters["core_percent_at_poll_rate"] = 100.0 * perPoll / interval;
}

// A poll that finds one client added by another desk since the last one, shows its row and its
// name, and draws the grid; the add itself is not timed. Counts the bytes the poll read.
void BM_PollOneNewClient(benchmark::State& state) {
    DropLoadedListWindow();
    TFollowingWindow list(state.range(0));
    if (!list.Shown()) {
        state.SkipWithError("the list window did not become active");
        return;
    }
    TClientFile other;
    other.Open(list.Path());
    TClientRecord added;
    added.SetText(TClientField::Nome, "Zelia Nova");
    const int namesBefore = list.Names();
    THeldLockCalls counting(THeldLockCalls::TRefused::Pread, 0, 0);
    double pollSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        other.Append(added);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            TInstalledCalls installed(counting);
            list.Window().Poll();
        }
        pollSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // What the new row changes on the screen: the grid's cells and its row numbers.
        list.Grid().viewport()->repaint();
        list.Grid().verticalHeader()->viewport()->repaint();
    }
    state.counters["poll_ms"] = 1e3 * pollSeconds / double(state.iterations());
    if (list.Names() != namesBefore + int(state.iterations())) {
        state.SkipWithError("the new clients' names are not all shown");
    }
    state.counters["bytes_read_per_poll"] = double(counting.bytesRead) / double(state.iterations());
}

}  // namespace

void RegisterFollowBenchmarks(const std::vector<std::int64_t>& counts) {
    for (const std::int64_t n : counts) {
        benchmark::RegisterBenchmark("BM_PollUnchanged", BM_PollUnchanged)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark("BM_PollOneNewClient", BM_PollOneNewClient)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(50);
    }
}

}  // namespace bench
