// The client list at a million clients: loading the window, drawing a screenful, looking a name
// up while typing. Each figure comes with a baseline measured in the same run.
//
//   list_bench                      all of it (the data file is made once, about 740 MB)
//   list_bench --benchmark_filter=TypeAhead

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QStringList>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "AnsiText.h"
#include "ClientGridModel.h"
#include "ClientStore.h"
#include "Form3Commands.h"
#include "MainWindowView.h"
#include "NameComboBox.h"
#include "Unit3.h"

namespace {

constexpr int Clients = 1'000'000;
constexpr int LateClients = 10;  // the last ones, the only "Zulmira Xavier"s
constexpr std::size_t ChunkRecords = 4096;

class TNoMain : public MainWindowView {
  public:
    std::string FieldText(TMainField) const override { return {}; }
    void SetFieldText(TMainField, const std::string&) override {}
    void MakeNumberReadOnly() override {}
    void FocusName() override {}
    std::optional<std::string> RunOpenDialog() override { return std::nullopt; }
    void ShowListWindow() override {}
    void CloseWindow() override {}
    void ShowInfoMessage(const std::string&) override {}
};

std::string NameOf(int i, std::mt19937& random) {
    static const char* const first[] = {
        "Ana",    "Bruno",   "Carla",     "Diogo",   "Eva",   "F\xE1tima", "Gon\xE7\x61lo",
        "Helena", "In\xEAs", "Jo\xE3o",   "Lu\xEDs", "Marta", "Nuno",      "Olga",
        "Paulo",  "Rita",    "S\xE9rgio", "Tiago",   "Vera"};
    static const char* const last[] = {
        "Silva",           "Santos",    "Ferreira", "Pereira", "Oliveira",
        "Costa",           "Rodrigues", "Martins",  "Sousa",   "Fernandes",
        "Gon\xE7\x61lves", "Gomes",     "Lopes",    "Marques", "Alves"};
    if (i >= Clients - LateClients) {
        return "Zulmira Xavier " + std::to_string(i);
    }
    return std::string(first[random() % std::size(first)]) + " " +
           last[random() % std::size(last)] + " " + last[random() % std::size(last)];
}

TClientRecord RecordOf(int i, std::mt19937& random) {
    const std::string n = std::to_string(i + 1);
    TClientRecord record;
    record.SetText(TClientField::ClienteNo, n);
    record.SetText(TClientField::Nome, NameOf(i, random));
    record.SetText(TClientField::Telefone, "(   )91" + std::to_string(1000000 + i % 9000000));
    record.SetText(TClientField::Morada, "Rua das Flores " + n + ", 2\xBA Esq");
    record.SetText(TClientField::NIB, "0035 0000 " + std::to_string(100000000 + i) + " 05");
    record.SetText(TClientField::NIF, std::to_string(200000000 + i));
    record.SetText(TClientField::Freguesia, "Santa Maria");
    record.SetText(TClientField::EMail, "cliente" + n + "@example.pt");
    return record;
}

// The data file of a million clients, made once in a temporary folder.
class TDataFile {
  public:
    TDataFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "list-bench-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir_ = pattern;
        const std::string path = (dir_ / "clientes.dat").string();
        std::ofstream(path, std::ios::binary).flush();
        file.Open(path);
        std::mt19937 random(1252);
        std::vector<TClientRecord> chunk;
        for (int i = 0; i < Clients; ++i) {
            chunk.push_back(RecordOf(i, random));
            if (chunk.size() == ChunkRecords || i == Clients - 1) {
                file.AppendAll(chunk);
                chunk.clear();
            }
        }
    }
    ~TDataFile() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    TClientFile file;

  private:
    std::filesystem::path dir_;
};

TDataFile& Data() {
    static TDataFile data;
    return data;
}

// A list window loaded with the whole file, kept for the benchmarks that only read it.
struct TLoadedWindow {
    TNoMain main;
    TForm3 window{main, Data().file};
    TForm3Commands commands{window, main, Data().file};
    TLoadedWindow() { commands.FormActivate(); }
    TClientGridModel& Grid() {
        return *static_cast<TClientGridModel*>(
            window.findChild<QTableView*>(QStringLiteral("StringGrid1"))->model());
    }
    TNameComboBox& Names() { return *window.findChild<TNameComboBox*>(); }
};

// Made on first use, and gone before the application object is.
std::unique_ptr<TLoadedWindow>& LoadedWindow() {
    static std::unique_ptr<TLoadedWindow> loaded;
    return loaded;
}

TLoadedWindow& Loaded() {
    if (!LoadedWindow()) {
        LoadedWindow() = std::make_unique<TLoadedWindow>();
    }
    return *LoadedWindow();
}

// ---------------------------------------------------------------------------------------------
// Loading

// Baseline: reading every record of the file as the load does, and nothing else.
void BM_Load_ReadRecordsOnly(benchmark::State& state) {
    TClientFile& file = Data().file;
    for (auto _ : state) {
        file.Seek(0);
        std::size_t bytes = 0;
        while (!file.AtEnd()) {
            for (const TClientRecord& record : file.ReadNextBatch(ChunkRecords)) {
                bytes += record.bytes[FieldIndex(TClientField::Nome)];
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * Clients);
}
BENCHMARK(BM_Load_ReadRecordsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The grid model alone: one SetRecordRow per record.
void BM_Load_GridModel(benchmark::State& state) {
    TClientFile& file = Data().file;
    for (auto _ : state) {
        TClientGridModel model;
        model.BeginUpdate();
        file.Seek(0);
        int row = 1;
        while (!file.AtEnd()) {
            for (const TClientRecord& record : file.ReadNextBatch(ChunkRecords)) {
                model.SetRecordRow(row++, record);
            }
        }
        model.SetRowCount(row);
        model.EndUpdate();
        state.counters["bytes_per_row"] =
            static_cast<double>(model.MemoryBytes()) / static_cast<double>(Clients);
    }
    state.SetItemsProcessed(state.iterations() * Clients);
}
BENCHMARK(BM_Load_GridModel)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first load of a new list window (grid and name list), as its activation runs it.
void BM_Load_ListWindowFirst(benchmark::State& state) {
    for (auto _ : state) {
        TNoMain main;
        TForm3 window(main, Data().file);
        TForm3Commands(window, main, Data().file).FormActivate();
    }
    state.SetItemsProcessed(state.iterations() * Clients);
}
BENCHMARK(BM_Load_ListWindowFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

// The load again, into a window that already holds the million rows (the next showing).
void BM_Load_ListWindowAgain(benchmark::State& state) {
    TLoadedWindow& loaded = Loaded();
    for (auto _ : state) {
        loaded.commands.FormActivate();
    }
    state.SetItemsProcessed(state.iterations() * Clients);
    state.counters["grid_bytes_per_row"] =
        static_cast<double>(loaded.Grid().MemoryBytes()) / static_cast<double>(Clients);
    state.counters["name_bytes_per_row"] =
        static_cast<double>(loaded.Names().Names().MemoryBytes()) / static_cast<double>(Clients);
}
BENCHMARK(BM_Load_ListWindowAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------------------------------------
// Drawing: the cells of one screenful (10 rows of 8 columns) in the middle of the file

constexpr int ScreenRows = 10;

void BM_Screenful_ModelData(benchmark::State& state) {
    TClientGridModel& model = Loaded().Grid();
    const int top = Clients / 2;
    for (auto _ : state) {
        for (int r = top; r < top + ScreenRows; ++r) {
            benchmark::DoNotOptimize(model.headerData(r, Qt::Vertical));
            for (int c = 0; c < model.columnCount(); ++c) {
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
            }
        }
    }
}
BENCHMARK(BM_Screenful_ModelData);

// Baseline: the same cells decoded from one std::string per cell, the simplest storage.
void BM_Screenful_StringPerCell(benchmark::State& state) {
    std::vector<std::string> cells;
    std::mt19937 random(7);
    for (int r = 0; r < ScreenRows; ++r) {
        const TClientRecord record = RecordOf(Clients / 2 + r, random);
        cells.push_back(std::to_string(Clients / 2 + r + 1));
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
BENCHMARK(BM_Screenful_StringPerCell);

// ---------------------------------------------------------------------------------------------
// Type-ahead at a million names

const QString LateName = QStringLiteral("zulmira x");

// Baseline: the names as decoded strings, scanned in file order with Qt's case-insensitive
// prefix test.
const QStringList& DecodedNames() {
    static const QStringList names = [] {
        TNameListModel& model = Loaded().Names().Names();
        QStringList list;
        list.reserve(model.Count());
        for (int i = 0; i < model.Count(); ++i) {
            list.push_back(FromAnsi(model.NameBytes(i)));
        }
        return list;
    }();
    return names;
}

int LinearScan(const QStringList& names, const QString& text) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].startsWith(text, Qt::CaseInsensitive)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Each search on its own: the look-up starts from the first name.
void TypeAhead(benchmark::State& state, const QString& text) {
    TNameComboBox& box = Loaded().Names();
    for (auto _ : state) {
        box.FindName(QString());  // matches the first name: the next search starts there
        benchmark::DoNotOptimize(box.FindName(text));
    }
}
void BaselineScan(benchmark::State& state, const QString& text) {
    const QStringList& names = DecodedNames();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LinearScan(names, text));
    }
}

void BM_TypeAhead_FirstLetter(benchmark::State& s) {
    TypeAhead(s, QStringLiteral("s"));
}
void BM_TypeAhead_LateMatch(benchmark::State& s) {
    TypeAhead(s, LateName);
}
void BM_TypeAhead_NoMatch(benchmark::State& s) {
    TypeAhead(s, QStringLiteral("qx"));
}
void BM_LinearScan_FirstLetter(benchmark::State& s) {
    BaselineScan(s, QStringLiteral("s"));
}
void BM_LinearScan_LateMatch(benchmark::State& s) {
    BaselineScan(s, LateName);
}
void BM_LinearScan_NoMatch(benchmark::State& s) {
    BaselineScan(s, QStringLiteral("qx"));
}

// Typing the late name key by key: each search extends the previous one.
void BM_TypeAhead_TypingTheLateName(benchmark::State& state) {
    TNameComboBox& box = Loaded().Names();
    for (auto _ : state) {
        box.FindName(QString());
        for (qsizetype n = 1; n <= LateName.size(); ++n) {
            benchmark::DoNotOptimize(box.FindName(LateName.left(n)));
        }
    }
}
void BM_LinearScan_TypingTheLateName(benchmark::State& state) {
    const QStringList& names = DecodedNames();
    for (auto _ : state) {
        for (qsizetype n = 1; n <= LateName.size(); ++n) {
            benchmark::DoNotOptimize(LinearScan(names, LateName.left(n)));
        }
    }
}

BENCHMARK(BM_TypeAhead_FirstLetter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearScan_FirstLetter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAhead_LateMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearScan_LateMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAhead_NoMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearScan_NoMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAhead_TypingTheLateName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearScan_TypingTheLateName)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Opening the drop-down list: at a million names against ten

void DropDown(benchmark::State& state, TNameComboBox& box) {
    for (auto _ : state) {
        box.showPopup();
        box.hidePopup();
    }
}
void BM_DropDown_MillionNames(benchmark::State& state) {
    DropDown(state, Loaded().Names());
}
void BM_DropDown_TenNames(benchmark::State& state) {
    TNameComboBox box;
    box.BeginUpdate();
    for (int i = 0; i < 10; ++i) {
        box.AddName(Loaded().Names().Names().NameBytes(i));
    }
    box.EndUpdate();
    DropDown(state, box);
}
BENCHMARK(BM_DropDown_MillionNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DropDown_TenNames)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LoadedWindow().reset();
    return 0;
}
