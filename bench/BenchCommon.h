#pragma once
// What the benchmarks of malvorin-bench share: the sizes, the counters, a registration window
// that takes nothing, and the list window of N clients shown on the screen.

#include <benchmark/benchmark.h>

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClientStore.h"
#include "Form3Commands.h"
#include "MainWindowView.h"
#include "Unit3.h"
#include "ViewFakes.h"

class QAbstractItemModel;
class QTableView;
class TNameComboBox;

namespace bench {

// The registration window's size: the window the list window is shown over, and the empty
// window the start-up is compared with.
inline constexpr QSize RegistrationWindowSize(607, 396);

// The file sizes every main benchmark runs at, up to a limit given on the command line.
std::vector<std::int64_t> RecordCounts(std::int64_t largest);

// "records_per_second": records handled per iteration over the time of one iteration.
void CountRecords(benchmark::State& state, std::int64_t records);

// Runs program (a path) with arguments, its standard output into output (or nowhere), and
// waits for it. Empty when it exited with 0, else what went wrong.
std::string RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& output = {});

// The same, for a program whose exit status says something: that status (-1: killed, -2: did
// not start).
int RunProcessStatus(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& output = {});

// malvorin-bench run as its own child (/proc/self/exe) with arguments, in folder when one is
// given: whether it started, how it ended, its standard output, its peak memory.
struct TChildRun {
    bool started = false;
    int status = -1;  // as waitpid reports it
    double seconds = 0;
    std::string output;  // its standard output
    long maxRssKb = 0;   // as wait4 reports it
};
TChildRun RunChild(const std::vector<std::string>& arguments, const std::string& folder = {});
bool ExitedWell(const TChildRun& run);
// The "key value" lines of a child's output.
std::map<std::string, double> Values(const std::string& output);
// A line of /proc/self/status in kB ("VmHWM:", "VmRSS:").
long StatusKb(const char* key);

// cp of from to to, followed by sync of the copy when synced: the baseline a copy that the
// store flushes is set against. Empty when both exited with 0.
std::string CopyWithCp(const std::string& from, const std::string& to, bool synced);

// Processes events until done() holds or timeoutMs have passed; returns done().
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// The real list window over the file of N clients, shown (offscreen unless there is a display)
// the way "Banco de Dados" shows it: its activation runs its load.
class TListWindow {
  public:
    explicit TListWindow(std::int64_t records);
    ~TListWindow();
    TListWindow(const TListWindow&) = delete;
    TListWindow& operator=(const TListWindow&) = delete;

    // Shows the window and processes events until it is active (its activation has loaded the
    // file) and the events that left (layout, painting) are handled: the grid and the name
    // list are ready for use. False when the window did not become active.
    bool Show();
    void Hide();
    // Processes events until the load has finished: the names are read and taken, the grid
    // shows N rows and the name box holds N names. False when it did not within the usual time-out.
    bool WaitReady();
    // The load command again (TForm3Commands::FormActivate on this window, as its activation
    // runs it), then the events it left.
    void Load();
    // What a finished load shows: N rows and N names, the last row and name those of the last
    // record. Empty when it does, else what is wrong.
    std::string CheckLoaded() const;

    std::int64_t Records() const { return records_; }
    TForm3& Window() { return window_; }
    QAbstractItemModel& Grid() const;
    QTableView& GridView() const;
    TNameComboBox& Names() const;

  private:
    std::int64_t records_;
    TFakeMainView main_;
    TClientFile data_;
    TForm3 window_;
    TForm3Commands commands_;
};

// The one list window kept shown and loaded between benchmarks of the same N (made on first
// use); nothing when it could not be shown. Only one list window is shown at a time: the
// window is modal.
TListWindow* LoadedListWindow(std::int64_t records);
void DropLoadedListWindow();
// Every window the benchmarks keep, before the application object goes.
void DropWindows();

// The names of the file of N clients read from the file and decoded, for the plain scan
// baseline and for knowing the right answer of a look-up.
const QStringList& DecodedNames(std::int64_t records);
// The first name in file order that starts with text, ignoring case, by a plain scan.
int PlainScan(const QStringList& names, const QString& text);

// Registration of each group, in the order they run.
void RegisterStoreBenchmarks(const std::vector<std::int64_t>& counts);
void RegisterListBenchmarks(const std::vector<std::int64_t>& counts);
// What the user waits for in the list window (first rows, everything ready) at one size only.
void RegisterListScaleBenchmarks(std::int64_t records);
void RegisterMemoryBenchmarks(const std::vector<std::int64_t>& counts);
void RegisterExchangeBenchmarks(const std::vector<std::int64_t>& counts);
// The find, the sort and the list window at the largest sizes: counts, and scale (0: none), a
// file size past the others' (ten million) at which only these run.
void RegisterFindBenchmarks(const std::vector<std::int64_t>& counts, std::int64_t scale);
void RegisterBackupBenchmarks(const std::vector<std::int64_t>& counts);
void RegisterChangeBenchmarks(const std::vector<std::int64_t>& counts);
// The list window's poll for other desks' changes: nothing changed, one client added.
void RegisterFollowBenchmarks(const std::vector<std::int64_t>& counts);
void RegisterStartupBenchmark(int startupRuns);

// The hidden modes in which malvorin-bench runs as its own child process. Returns the exit
// status when argv names one, nothing otherwise.
std::optional<int> RunChildMode(int argc, char** argv);
// The find's and the sort's child modes, which RunChildMode hands on.
std::optional<int> RunFindChildMode(int argc, char** argv);

}  // namespace bench
