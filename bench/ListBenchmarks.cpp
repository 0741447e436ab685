// The client list window: its load, one typed character in the name box, drawing a screenful,
// opening the drop-down list.

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "AnsiText.h"
#include "BenchCommon.h"
#include "ClientDataGenerator.h"
#include "ClientGridModel.h"
#include "NameComboBox.h"
#include "Unit3.h"

namespace bench {

namespace {

// What the find benchmarks type: a name many clients hold.
constexpr const char* FindWord = "maria";

// The loaded window of the benchmark's N; nothing (and the benchmark failed) when it could not
// be shown.
TListWindow* Loaded(benchmark::State& state) {
    TListWindow* list = LoadedListWindow(state.range(0));
    if (list == nullptr) {
        state.SkipWithError("the list window did not become active");
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// Loading

// Times show on a new list window of N clients each iteration, as the first "Banco de Dados"
// shows it; show returns what is wrong, or nothing. The window then finishes its load and is
// checked, untimed.
void FirstShowings(benchmark::State& state, const std::function<std::string(TListWindow&)>& show) {
    const std::int64_t n = state.range(0);
    DropLoadedListWindow();  // the list window is modal: one at a time
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TListWindow>(n);
        state.ResumeTiming();
        std::string wrong = show(*list);
        state.PauseTiming();
        if (wrong.empty()) {
            wrong = list->WaitReady() ? list->CheckLoaded() : "the load did not finish";
        }
        list.reset();
        state.ResumeTiming();
        if (!wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            break;
        }
    }
    CountRecords(state, n);
}

// Times show on the loaded window of N clients, hidden before each iteration, as each later
// "Banco de Dados" shows it.
void LaterShowings(benchmark::State& state, const std::function<std::string(TListWindow&)>& show) {
    const std::int64_t n = state.range(0);
    TListWindow* list = Loaded(state);
    if (list == nullptr) {
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        list->Hide();
        state.ResumeTiming();
        if (const std::string wrong = show(*list); !wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            break;
        }
    }
    if (const std::string wrong = list->CheckLoaded(); !wrong.empty()) {
        state.SkipWithError(wrong.c_str());
    }
    CountRecords(state, n);
}

std::string ShowLoaded(TListWindow& list) {
    return list.Show() ? std::string() : "the window did not become active";
}

// The first showing of a new list window: the window is shown, its activation loads the file
// of N clients, and it is laid out and painted.
void BM_ListLoadFirst(benchmark::State& state) {
    FirstShowings(state, ShowLoaded);
}

// A later showing of the window that already showed the file.
void BM_ListShowAgain(benchmark::State& state) {
    LaterShowings(state, ShowLoaded);
}

// The load command alone (TForm3Commands::FormActivate with the window as its view, up to the
// grid and name list published at the end of the load, and the events it left), into the shown
// window that already shows the file.
void BM_ListLoad(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    TListWindow* list = Loaded(state);
    if (list == nullptr) {
        return;
    }
    for (auto _ : state) {
        list->Load();
    }
    if (const std::string wrong = list->CheckLoaded(); !wrong.empty()) {
        state.SkipWithError(wrong.c_str());
    }
    CountRecords(state, n);
}

// The grid's part of the load alone: the rows through the window's view operations, and no
// names.
void BM_GridRowsOnly(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    TListWindow* list = Loaded(state);
    if (list == nullptr) {
        return;
    }
    TClientFile file;
    file.Open(TDataFiles::Instance().Clients(n), TOpenMode::ReadOnly);
    ListWindowView& view = list->Window();
    for (auto _ : state) {
        view.BeginLoad();
        view.ShowRecordsOf(file);
        view.SetRowCount(static_cast<int>(file.RecordCount()) + 1);
        view.EndLoad();
    }
    list->Load();  // the window's own file again
    CountRecords(state, n);
}

// ---------------------------------------------------------------------------------------------
// What the user waits for: the first screen of rows, and everything ready.

// The time from Start to the end of the grid's first paint of its cells while check holds. The
// paint is run from here, so its end is seen; what the event loop does after it (the rows of a
// load past the first screen, the next matches of a find) counts no more.
class TPaintClock : public QObject {
  public:
    TPaintClock(TListWindow& list, std::function<bool()> check)
        : viewport_(list.GridView().viewport()), check_(std::move(check)) {
        viewport_->installEventFilter(this);
    }
    ~TPaintClock() override {
        if (viewport_ != nullptr) {
            viewport_->removeEventFilter(this);
        }
    }
    TPaintClock(const TPaintClock&) = delete;
    TPaintClock& operator=(const TPaintClock&) = delete;
    void Start() {
        painted_ = false;
        clock_.start();
    }
    bool Painted() const { return painted_; }
    double Seconds() const { return seconds_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painting_ || painted_ || !check_()) {
            return false;
        }
        painting_ = true;
        QCoreApplication::sendEvent(watched, event);
        painting_ = false;
        seconds_ = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
        painted_ = true;
        return true;
    }

  private:
    QPointer<QWidget> viewport_;  // nothing once the window is gone
    std::function<bool()> check_;
    QElapsedTimer clock_;
    bool painting_ = false;
    bool painted_ = false;
    double seconds_ = 0;
};

// The first showing of a new list window up to its first screen of loaded rows painted: what
// the user sees first after "Banco de Dados". The grid is told of a screen of rows first and of
// the rest once they are drawn; a row of the load names its record ("1"), the five rows before
// it none.
void BM_ListFirstRows(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    DropLoadedListWindow();  // the list window is modal: one at a time
    for (auto _ : state) {
        auto list = std::make_unique<TListWindow>(n);
        const QAbstractItemModel& grid = list->Grid();
        TPaintClock painted(*list, [&grid, n] {
            return grid.rowCount() >=
                       std::min<std::int64_t>(n, TClientGridModel::FirstPublishedRows) &&
                   grid.headerData(0, Qt::Vertical).toString() == QLatin1String("1");
        });
        painted.Start();
        list->Window().show();
        list->Window().activateWindow();
        std::string wrong = ProcessEventsUntil([&painted] { return painted.Painted(); })
                                ? std::string()
                                : "the rows were never painted";
        state.SetIterationTime(painted.Seconds());
        if (wrong.empty()) {
            wrong = list->WaitReady() ? list->CheckLoaded() : "the load did not finish";
        }
        list.reset();
        if (!wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            break;
        }
    }
    CountRecords(state, n);
}

// A word typed into the find bar of the loaded window (as one key event, as a paste would be),
// until the grid has painted the first matches; the bar is closed again between iterations.
void BM_ListFindFirstRows(benchmark::State& state) {
    TListWindow* list = Loaded(state);
    if (list == nullptr) {
        return;
    }
    auto* edit = list->Window().findChild<QLineEdit*>(QStringLiteral("FindEdit"));
    const QString word = QString::fromUtf8(FindWord);
    const QAbstractItemModel& grid = list->Grid();
    TPaintClock painted(
        *list, [&grid, list] { return grid.rowCount() > 0 && grid.rowCount() < list->Records(); });
    for (auto _ : state) {
        list->Window().OpenFind();
        QCoreApplication::processEvents();
        painted.Start();
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, word);
        QApplication::sendEvent(edit, &typed);
        const bool shown = ProcessEventsUntil([&painted] { return painted.Painted(); });
        state.SetIterationTime(painted.Seconds());
        list->Window().CloseFind();
        QCoreApplication::processEvents();
        if (!shown) {
            state.SkipWithError("no match was painted");
            break;
        }
    }
    CountRecords(state, state.range(0));
}

// A click on the name column's header of the loaded window, until the grid has painted the rows
// in the names' order; two more clicks (descending, then file order) between iterations.
void BM_ListSortByName(benchmark::State& state) {
    TListWindow* list = Loaded(state);
    if (list == nullptr) {
        return;
    }
    QHeaderView* header = list->GridView().horizontalHeader();
    const int nome = static_cast<int>(TClientField::Nome);
    // What a click on the section gives the window (a drag gives none).
    const auto click = [header, nome] { emit header->sectionClicked(nome); };
    TForm3& window = list->Window();
    TPaintClock painted(*list, [header, &window] {
        return header->isSortIndicatorShown() &&
               header->sortIndicatorOrder() == Qt::AscendingOrder && !window.Sorting();
    });
    for (auto _ : state) {
        painted.Start();
        click();
        const bool shown = ProcessEventsUntil([&painted] { return painted.Painted(); }, 60000);
        state.SetIterationTime(painted.Seconds());
        click();
        list->Window().WaitForQuery();
        click();
        QCoreApplication::processEvents();
        if (!shown) {
            state.SkipWithError("the sorted rows were not painted");
            break;
        }
    }
    CountRecords(state, state.range(0));
}

// The key typed into the name box once the window is shown: the search for the early
// client's name, answered by the second record (or a namesake before it).
struct TReadyKey {
    QString preset = QString::fromUtf8(EarlyMatchSearch.preset);
    QString key = QString::fromUtf8(EarlyMatchSearch.key);
    QKeyEvent press{QEvent::KeyPress, key.toUpper().at(0).unicode(), Qt::NoModifier, key};
};

// Shows the window and types the key at once, then waits for everything: the grid's rows, every
// name, and the look-up's answer. Empty when all is there, else what is wrong.
std::string ShowReadyAndType(TListWindow& list, TReadyKey& key) {
    list.Window().show();
    list.Window().activateWindow();
    if (!ProcessEventsUntil([&list] { return list.Window().isActiveWindow(); })) {
        return "the list window did not become active";
    }
    TNameComboBox& box = list.Names();
    box.lineEdit()->setText(key.preset);
    QApplication::sendEvent(&box, &key.press);
    if (!list.WaitReady()) {
        return "the load did not finish";
    }
    if (box.SelectedIndex() < 0 || box.SelectedIndex() > 1) {
        return "the look-up did not answer with the early name";
    }
    return {};
}

// The first showing of a new window until everything is ready: the row count, every name in
// the name box, and a key typed at once answered.
void BM_ListReadyFirst(benchmark::State& state) {
    TReadyKey key;
    FirstShowings(state, [&key](TListWindow& list) { return ShowReadyAndType(list, key); });
}

// The same for a later showing of the window that showed the file before.
void BM_ListReadyAgain(benchmark::State& state) {
    TReadyKey key;
    LaterShowings(state, [&key](TListWindow& list) { return ShowReadyAndType(list, key); });
}

// ---------------------------------------------------------------------------------------------
// Type-ahead: one key typed into the name box of the loaded window, answered from scratch.

struct TTypeAheadCase {
    TSearchCase search;
    enum { None, Last, Early } expect;
};

// The box as the user left it before typing the key: the preset text, no name selected, the
// cursor at its end, and no earlier search to resume from (an empty search matches the first
// name, so the next search starts at the first name).
void Prepare(TNameComboBox& box, const QString& preset) {
    box.setCurrentIndex(-1);
    box.lineEdit()->setText(preset);
    box.FindName(QString());
}

// Empty when the box shows the answer, else what is wrong.
std::string CheckAnswer(TNameComboBox& box, int expected, const QString& search) {
    const QLineEdit& edit = *box.lineEdit();
    if (box.SelectedIndex() != expected) {
        return "selected " + std::to_string(box.SelectedIndex()) + " instead of " +
               std::to_string(expected);
    }
    if (expected < 0) {
        if (edit.text() != search || edit.hasSelectedText()) {
            return "without a match the box does not show the typed text";
        }
        return {};
    }
    const QString name = box.itemText(expected);
    const QString rest = name.mid(search.size());
    if (edit.text() != search + rest || edit.selectedText() != rest) {
        return "the box does not complete the name";
    }
    return {};
}

void TypeAhead(benchmark::State& state, const TTypeAheadCase& which) {
    const std::int64_t n = state.range(0);
    TListWindow* list = Loaded(state);
    if (list == nullptr) {
        return;
    }
    TNameComboBox& box = list->Names();
    const QString preset = QString::fromUtf8(which.search.preset);
    const QString key = QString::fromUtf8(which.search.key);
    const QString search = preset + key;

    // The right answer, by a plain scan of the names as the file holds them.
    const int expected = PlainScan(DecodedNames(n), search);
    const bool asDesigned = which.expect == TTypeAheadCase::None   ? expected == -1
                            : which.expect == TTypeAheadCase::Last ? expected == n - 1
                                                                   : expected >= 0 && expected <= 1;
    if (!asDesigned) {
        state.SkipWithError("the data file does not hold the names this case needs");
        return;
    }

    QKeyEvent press(QEvent::KeyPress, key.toUpper().at(0).unicode(), Qt::NoModifier, key);
    Prepare(box, preset);
    for (auto _ : state) {
        QApplication::sendEvent(&box, &press);
        state.PauseTiming();
        const std::string wrong = CheckAnswer(box, expected, search);
        Prepare(box, preset);
        state.ResumeTiming();
        if (!wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            break;
        }
    }
    CountRecords(state, n);
    state.counters["match_index"] = expected;
}

void BM_TypeAheadNoMatch(benchmark::State& state) {
    TypeAhead(state, {NoMatchSearch, TTypeAheadCase::None});
}
void BM_TypeAheadLastMatch(benchmark::State& state) {
    TypeAhead(state, {LastMatchSearch, TTypeAheadCase::Last});
}
void BM_TypeAheadEarlyMatch(benchmark::State& state) {
    TypeAhead(state, {EarlyMatchSearch, TTypeAheadCase::Early});
}

// Baseline: the same search over the names as decoded strings, with Qt's case-insensitive
// prefix test, in file order.
void PlainScanCase(benchmark::State& state, const TSearchCase& search) {
    const std::int64_t n = state.range(0);
    const QStringList& names = DecodedNames(n);
    const QString text = QString::fromUtf8(search.preset) + QString::fromUtf8(search.key);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainScan(names, text));
    }
    CountRecords(state, n);
}

void BM_PlainScanNoMatch(benchmark::State& state) {
    PlainScanCase(state, NoMatchSearch);
}
void BM_PlainScanLastMatch(benchmark::State& state) {
    PlainScanCase(state, LastMatchSearch);
}
void BM_PlainScanEarlyMatch(benchmark::State& state) {
    PlainScanCase(state, EarlyMatchSearch);
}

// The look-up itself (TNameComboBox::FindName), without the key event and the edit box.
const QString LastName = QStringLiteral("maria \u00farsula");

void FindName(benchmark::State& state, const QString& text) {
    TListWindow* list = Loaded(state);
    if (list == nullptr) {
        return;
    }
    TNameComboBox& box = list->Names();
    for (auto _ : state) {
        box.FindName(QString());  // matches the first name: the next search starts there
        benchmark::DoNotOptimize(box.FindName(text));
    }
}
void BM_FindNameFirstLetter(benchmark::State& state) {
    FindName(state, QStringLiteral("s"));
}
void BM_FindNameLastMatch(benchmark::State& state) {
    FindName(state, QStringLiteral("maria \u00fa"));
}
void BM_FindNameNoMatch(benchmark::State& state) {
    FindName(state, QStringLiteral("maria q"));
}
// Typing the last client's name key by key: each search extends the previous one.
void BM_FindNameTypingLastName(benchmark::State& state) {
    TListWindow* list = Loaded(state);
    if (list == nullptr) {
        return;
    }
    TNameComboBox& box = list->Names();
    for (auto _ : state) {
        box.FindName(QString());
        for (qsizetype k = 1; k <= LastName.size(); ++k) {
            benchmark::DoNotOptimize(box.FindName(LastName.left(k)));
        }
    }
}
void BM_PlainScanFirstLetter(benchmark::State& state) {
    const QStringList& names = DecodedNames(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainScan(names, QStringLiteral("s")));
    }
}
void BM_PlainScanTypingLastName(benchmark::State& state) {
    const QStringList& names = DecodedNames(state.range(0));
    for (auto _ : state) {
        for (qsizetype k = 1; k <= LastName.size(); ++k) {
            benchmark::DoNotOptimize(PlainScan(names, LastName.left(k)));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing: the cells of one screenful (10 rows of 8 columns and their row numbers) in the
// middle of the file, as the grid asks for them.

constexpr int ScreenRows = 10;

void BM_ScreenfulModelData(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    TListWindow* list = Loaded(state);
    if (list == nullptr) {
        return;
    }
    const QAbstractItemModel& model = list->Grid();
    const int top = static_cast<int>(n / 2);
    for (auto _ : state) {
        for (int r = top; r < top + ScreenRows; ++r) {
            benchmark::DoNotOptimize(model.headerData(r, Qt::Vertical));
            for (int c = 0; c < model.columnCount(); ++c) {
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
            }
        }
    }
}

// Baseline: the same cells decoded from one std::string per cell, the simplest storage.
void BM_ScreenfulStringPerCell(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    std::vector<std::string> cells;
    for (int r = 0; r < ScreenRows; ++r) {
        const std::int64_t index = n / 2 + r;
        const TClientRecord record = MakeClient(index, n);
        cells.push_back(std::to_string(index + 1));
        for (std::size_t f = 0; f < ClientFieldCount; ++f) {
            cells.push_back(record.Text(static_cast<TClientField>(f)));
        }
    }
    for (auto _ : state) {
        for (const std::string& cell : cells) {
            benchmark::DoNotOptimize(QVariant(FromAnsi(cell)));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Opening the drop-down list: over N names against ten.

void DropDown(benchmark::State& state, TNameComboBox& box) {
    for (auto _ : state) {
        box.showPopup();
        box.hidePopup();
    }
}
void BM_DropDown(benchmark::State& state) {
    if (TListWindow* list = Loaded(state)) {
        DropDown(state, list->Names());
    }
}
void BM_DropDownTenNames(benchmark::State& state) {
    TNameComboBox box;
    for (int i = 0; i < 10; ++i) {
        box.AddName(ClientName(i, 10));
    }
    box.Publish();
    DropDown(state, box);
}

}  // namespace

namespace {

struct TNamed {
    const char* name;
    void (*function)(benchmark::State&);
};

}  // namespace

void RegisterListBenchmarks(const std::vector<std::int64_t>& counts) {
    using benchmark::RegisterBenchmark;
    // Grouped by file size: the loaded window of one size serves every benchmark of that size.
    for (std::int64_t n : counts) {
        const bool large = n >= 100'000;
        RegisterBenchmark("BM_ListLoadFirst", BM_ListLoadFirst)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(n >= 1'000'000 ? 3
                         : large        ? 5
                                        : 20);
        RegisterBenchmark("BM_ListShowAgain", BM_ListShowAgain)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(n >= 1'000'000 ? 3
                         : large        ? 5
                                        : 20);
        // Timed to the end of a paint (manual time): what the event loop does next counts no more.
        for (const TNamed& named : {TNamed{"BM_ListFirstRows", BM_ListFirstRows},
                                    TNamed{"BM_ListFindFirstRows", BM_ListFindFirstRows}}) {
            RegisterBenchmark(named.name, named.function)
                ->Arg(n)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(n >= 1'000'000 ? 5
                             : large        ? 10
                                            : 20);
        }
        if (large) {
            RegisterBenchmark("BM_ListSortByName", BM_ListSortByName)
                ->Arg(n)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
        for (const TNamed& named : {TNamed{"BM_ListReadyFirst", BM_ListReadyFirst},
                                    TNamed{"BM_ListReadyAgain", BM_ListReadyAgain}}) {
            RegisterBenchmark(named.name, named.function)
                ->Arg(n)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(n >= 1'000'000 ? 5
                             : large        ? 10
                                            : 20);
        }
        RegisterBenchmark("BM_ListLoad", BM_ListLoad)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(n >= 1'000'000 ? 2.0 : 0.5);
        RegisterBenchmark("BM_GridRowsOnly", BM_GridRowsOnly)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        for (const TNamed& named : {TNamed{"BM_TypeAheadNoMatch", BM_TypeAheadNoMatch},
                                    TNamed{"BM_TypeAheadLastMatch", BM_TypeAheadLastMatch},
                                    TNamed{"BM_TypeAheadEarlyMatch", BM_TypeAheadEarlyMatch},
                                    TNamed{"BM_PlainScanNoMatch", BM_PlainScanNoMatch},
                                    TNamed{"BM_PlainScanLastMatch", BM_PlainScanLastMatch},
                                    TNamed{"BM_PlainScanEarlyMatch", BM_PlainScanEarlyMatch}}) {
            RegisterBenchmark(named.name, named.function)
                ->Arg(n)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.3);
        }
        if (n == counts.back()) {
            for (const TNamed& named :
                 {TNamed{"BM_FindNameFirstLetter", BM_FindNameFirstLetter},
                  TNamed{"BM_PlainScanFirstLetter", BM_PlainScanFirstLetter},
                  TNamed{"BM_FindNameLastMatch", BM_FindNameLastMatch},
                  TNamed{"BM_FindNameNoMatch", BM_FindNameNoMatch},
                  TNamed{"BM_FindNameTypingLastName", BM_FindNameTypingLastName},
                  TNamed{"BM_PlainScanTypingLastName", BM_PlainScanTypingLastName},
                  TNamed{"BM_ScreenfulModelData", BM_ScreenfulModelData},
                  TNamed{"BM_ScreenfulStringPerCell", BM_ScreenfulStringPerCell},
                  TNamed{"BM_DropDown", BM_DropDown}}) {
                RegisterBenchmark(named.name, named.function)
                    ->Arg(n)
                    ->Unit(benchmark::kMicrosecond);
            }
            RegisterBenchmark("BM_DropDownTenNames", BM_DropDownTenNames)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

void RegisterListScaleBenchmarks(std::int64_t records) {
    for (const TNamed& named : {TNamed{"BM_ListFirstRows", BM_ListFirstRows},
                                TNamed{"BM_ListFindFirstRows", BM_ListFindFirstRows}}) {
        benchmark::RegisterBenchmark(named.name, named.function)
            ->Arg(records)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("BM_ListReadyFirst", BM_ListReadyFirst)
        ->Arg(records)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

}  // namespace bench
