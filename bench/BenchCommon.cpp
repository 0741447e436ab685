/*
 * Shared groundwork of the benchmarks: it runs other programs and waits for them, runs this
 * executable again as a child to take its output, time and peak memory, and drives the client list
 * window over generated data files. The windows and the decoded names stay in function statics
 * between calls, so asking again for the same record count costs no new set-up. Waiting for a
 * window means running the event loop until a condition holds or the time is up, so such a wait
 * can fail.
 */
#include "BenchCommon.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QWidget>

#include "AnsiText.h"
#include "ClientDataGenerator.h"
#include "NameComboBox.h"

namespace bench {

namespace {

std::unique_ptr<QWidget>& MainWindowSlot() {
    static std::unique_ptr<QWidget> slot;
    return slot;
}

// A plain window in the place of the registration window, below the list window.
QWidget& MainWindowStandIn() {
    std::unique_ptr<QWidget>& slot = MainWindowSlot();
    if (!slot) {
        slot = std::make_unique<QWidget>();
        slot->resize(RegistrationWindowSize);
        slot->show();
        ProcessEventsUntil([&slot] { return slot->isActiveWindow(); });
    }
    return *slot;
}

}  // namespace

// The limit is inclusive: 100'000 gives three counts, 50'000 gives 1'000 and 10'000, and less than
// 1'000 gives none.
std::vector<std::int64_t> RecordCounts(std::int64_t largest) {
    std::vector<std::int64_t> counts;
    for (std::int64_t n : {1'000, 10'000, 100'000, 1'000'000}) {
        if (n <= largest) {
            counts.push_back(n);
        }
    }
    return counts;
}

// records is the work of one iteration; the library multiplies it by the iterations and divides by
// the time, so 1'000 records in 50 iterations over 2 s make 25'000 per second.
void CountRecords(benchmark::State& state, std::int64_t records) {
    state.counters["records_per_second"] = benchmark::Counter(
        static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
}

// Gives the exit status (0 to 255), -1 when a signal ended the process and -2 when it could not be
// started. program must be a path, since posix_spawn does not search PATH.
int RunProcessStatus(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                     output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv points into these strings, so the vector is complete before the first pointer is taken;
    // a later insertion could move them.
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -2;
    }
    int status = 0;
    // A signal can interrupt the wait. Without another try the child would stay unreaped, and the
    // untouched status 0 would read as success.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An empty result means success. A nonzero exit and an end by signal give the same message.
std::string RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& output) {
    const int status = RunProcessStatus(program, arguments, output);
    if (status == -2) {
        return "cannot start " + program;
    }
    if (status != 0) {
        return program + " " + (arguments.empty() ? "" : arguments.front()) + " failed";
    }
    return {};
}

std::string CopyWithCp(const std::string& from, const std::string& to, bool synced) {
    std::string failure = RunProcess("/bin/cp", {from, to});
    if (failure.empty() && synced) {
        failure = RunProcess("/bin/sync", {to});
    }
    return failure;
}

// A condition that already holds costs no event handling. Each round works on pending events for
// about 10 ms and does not sleep when there are none; done is asked once more at the end, because
// the last round may have met it just as the time ran out.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// ---------------------------------------------------------------------------------------------
// TListWindow

TListWindow::TListWindow(std::int64_t records)
    : records_(records), window_(main_, data_), commands_(window_, main_, data_) {
    // Made before the list window is shown, so that Hide has a window to hand the activation back
    // to.
    MainWindowStandIn();
    data_.Open(TDataFiles::Instance().Clients(records), TOpenMode::ReadOnly);
}

TListWindow::~TListWindow() = default;

bool TListWindow::Show() {
    window_.show();
    // As a window manager does when a window is shown.
    window_.activateWindow();
    const bool active = ProcessEventsUntil([this] { return window_.isActiveWindow(); });
    QCoreApplication::processEvents();
    // When the window did not become active, the second wait and its possible timeout are skipped.
    return active && WaitReady();
}

bool TListWindow::WaitReady() {
    // Until the names are taken, the name box still counts the names of the showing before.
    return ProcessEventsUntil([this] {
        return !window_.NamesPending() && Grid().rowCount() == records_ &&
               Names().count() == records_;
    });
}

void TListWindow::Hide() {
    window_.hide();
    // The window below becomes the active one again, so that the next showing is a new
    // activation (the offscreen platform keeps a hidden window as its focus window otherwise).
    QWidget& below = MainWindowStandIn();
    below.activateWindow();
    ProcessEventsUntil([&below] { return below.isActiveWindow(); });
}

// Calls the activation handler directly, so the loading runs again without a change of active
// window. The result of the wait is dropped; CheckLoaded tells whether the rows arrived.
void TListWindow::Load() {
    commands_.FormActivate();
    QCoreApplication::processEvents();
    WaitReady();
}

QAbstractItemModel& TListWindow::Grid() const {
    return *GridView().model();
}

// Found by object name, like ComboBox1 below: a rename in the window must be followed here,
// because findChild returns null for an unknown name.
QTableView& TListWindow::GridView() const {
    return *window_.findChild<QTableView*>(QStringLiteral("StringGrid1"));
}

TNameComboBox& TListWindow::Names() const {
    return *window_.findChild<TNameComboBox*>(QStringLiteral("ComboBox1"));
}

// An empty result means loaded. The counts are compared first, so the last row exists when it is
// read: with 3 records that is row 2, and its header must say "3".
std::string TListWindow::CheckLoaded() const {
    const QAbstractItemModel& grid = Grid();
    const TNameComboBox& names = Names();
    if (grid.rowCount() != records_) {
        return "the grid shows " + std::to_string(grid.rowCount()) + " rows";
    }
    if (names.count() != records_) {
        return "the name list holds " + std::to_string(names.count()) + " names";
    }
    if (records_ > 0) {
        const int last = static_cast<int>(records_ - 1);
        const QString name = FromAnsi(ClientName(last, records_));
        // Grid column 2 (model column 1) is the name; the vertical header the row number.
        if (grid.data(grid.index(last, 1)).toString() != name ||
            grid.headerData(last, Qt::Vertical).toString() != QString::number(records_)) {
            return "the last grid row is not the last client";
        }
        if (names.itemText(last) != name) {
            return "the last name is not the last client's";
        }
    }
    return {};
}

namespace {

std::unique_ptr<TListWindow>& LoadedSlot() {
    static std::unique_ptr<TListWindow> slot;
    return slot;
}

}  // namespace

// Holds one shown window at a time. The pointer is good until a call with another count or a drop;
// it is null when the window could not be shown, and the next call then tries again.
TListWindow* LoadedListWindow(std::int64_t records) {
    std::unique_ptr<TListWindow>& slot = LoadedSlot();
    if (!slot || slot->Records() != records) {
        // Assignment alone would build the new window while the old one still lived, with both
        // data sets in memory.
        slot.reset();
        slot = std::make_unique<TListWindow>(records);
        if (!slot->Show()) {
            slot.reset();
        }
    }
    return slot.get();
}

void DropLoadedListWindow() {
    LoadedSlot().reset();
}

// Call this while the QApplication exists: the slots are statics, and widgets left in them would
// outlive it.
void DropWindows() {
    LoadedSlot().reset();
    MainWindowSlot().reset();
}

// ---------------------------------------------------------------------------------------------
// Names for the plain scan

const QStringList& DecodedNames(std::int64_t records) {
    // No count equals -1, so the first call reads the file. A call with another count refills the
    // same list, which changes what earlier references show.
    static std::int64_t decodedFor = -1;
    static QStringList names;
    if (decodedFor != records) {
        names.clear();
        names.reserve(static_cast<qsizetype>(records));
        TClientFile file;
        file.Open(TDataFiles::Instance().Clients(records), TOpenMode::ReadOnly);
        for (;;) {
            const std::vector<TClientRecord> batch = file.ReadNextBatch(4096);
            if (batch.empty()) {
                break;
            }
            for (const TClientRecord& record : batch) {
                names.push_back(FromAnsi(record.Text(TClientField::Nome)));
            }
        }
        decodedFor = records;
    }
    return names;
}

// Looks at the names one by one from the front: "br" in Ana, Bruno, Brito gives 1, and no match
// gives -1.
int PlainScan(const QStringList& names, const QString& text) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].startsWith(text, Qt::CaseInsensitive)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Running malvorin-bench as its own child

// The child runs in folder when one is given.
TChildRun RunChild(const std::vector<std::string>& arguments, const std::string& folder) {
    TChildRun run;
    std::vector<char*> argv;
    std::string name = "malvorin-bench";
    argv.push_back(name.data());
    // argv needs writable strings and arguments is const, so the pointers lead into copies that
    // live until the child has started.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int pipe[2];
    // Close-on-exec keeps both pipe ends out of the child; the duplicate made on its standard
    // output does not inherit the flag and stays open.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    if (!folder.empty()) {
        // The executable's path is absolute, so the change of folder does not affect finding it,
        // but relative paths in arguments are then read from folder.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed before reading; while it stayed open, read would not report
    // the end of the output and the loop below would hang.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        return run;
    }
    run.started = true;
    char buffer[4096];
    // The output is read to its end before the wait: a child that filled the pipe would block in
    // its write and not exit.
    for (;;) {
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    // wait4 reports the usage of this one child, where getrusage would mix in children waited for
    // earlier; ru_maxrss is in kB on Linux.
    struct rusage usage {};
    while (::wait4(pid, &run.status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

bool ExitedWell(const TChildRun& run) {
    return run.started && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

// "key value" lines.
std::map<std::string, double> Values(const std::string& output) {
    std::map<std::string, double> values;
    std::istringstream lines(output);
    std::string key;
    double value = 0;
    // Stops at the first pair that does not fit: "rows 5" followed by "note x" yields rows alone.
    // A repeated key keeps its last value.
    while (lines >> key >> value) {
        values[key] = value;
    }
    return values;
}

// A line of /proc/self/status in kB ("VmHWM:", "VmRSS:").
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, length, key) == 0) {
            // strtol skips the blanks after the key and stops at the unit, so "VmRSS:   5120 kB"
            // gives 5120. The key needs its colon, or the number would not follow it directly.
            return std::strtol(line.c_str() + length, nullptr, 10);
        }
    }
    return -1;
}

}  // namespace bench
