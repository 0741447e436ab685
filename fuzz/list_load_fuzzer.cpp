// The whole-file load into the client list: any bytes as a data file, loaded by the list
// window's FormActivate into the real grid and name list models through a view that holds
// the two models as TForm3 does, without widgets.
//
// The file is loaded three times, as the window does at each showing: from a first part of
// the input, from the whole input (more rows than before), and from a shorter part (the file
// cut short). The grid reads its rows from the file, the names are read on a thread of their
// own. The last input byte picks the parts and the row and name the commands are then tried on.
//
// Checks after each load: the grid has one row per whole record and the header row, every
// cell shows its record's field, the name list holds every record's name in file order, the
// type-ahead look-up finds the first name with a prefix, the models keep Qt's model rules
// (QAbstractItemModelTester), and the two copy commands copy the record they name.

#include <sys/mman.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AnsiText.h"
#include "ClientGridModel.h"
#include "ClientStore.h"
#include "Form3Commands.h"
#include "FuzzCheck.h"
#include "ListWindowView.h"
#include "MainWindowView.h"
#include "NameComboBox.h"
#include "ViewFakes.h"

namespace {

// The list window's two models behind ListWindowView, bracketed as TForm3 brackets them: the
// grid tells its views at the end of the load, the name list once its names, read on a thread
// of their own, have been taken (FinishLoad, which the window runs when the thread is done).
class TModelListView : public ListWindowView {
  public:
    TClientGridModel grid;
    TNameListModel names;
    int currentRow = 1;
    int selectedName = -1;
    bool restartRowOrder = false;
    bool closed = false;

    void BeginLoad() override { reader_.Cancel(); }
    void EndLoad() override {
        grid.Publish(restartRowOrder);
        if (!reader_.Pending()) {
            names.Publish();
        }
    }
    void SetHeaderCell(int column, const std::string& text) override {
        grid.SetHeaderCell(column, text);
    }
    void ShowRecordsOf(const TClientFile& file) override { grid.ShowRecordsOf(file); }
    void SetRowCount(int rows) override { grid.SetRowCount(rows); }
    int CurrentRow() const override { return currentRow; }
    void ClearNames() override { names.Clear(); }
    void LoadNames(std::unique_ptr<TNameLoad> load) override {
        reader_.Start(std::move(load), nullptr);
    }
    int SelectedNameIndex() const override { return selectedName; }
    void Close() override { closed = true; }

    void FinishLoad() {
        if (!reader_.Pending()) {
            return;
        }
        TBackgroundNameLoad::TResult result = reader_.Take();
        names.Take(std::move(result.names));
        names.Publish();
        if (result.failure) {
            std::rethrow_exception(result.failure);
        }
    }

  private:
    TBackgroundNameLoad reader_;
};

// One anonymous in-memory file for the whole run, opened by its /proc path like any data file.
class TMemoryFile {
  public:
    TMemoryFile() : fd_(::memfd_create("malvorin-fuzz", MFD_CLOEXEC)) {
        FUZZ_CHECK(fd_ >= 0);
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    void Hold(std::string_view bytes) {
        FUZZ_CHECK(::ftruncate(fd_, 0) == 0);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            FUZZ_CHECK(n > 0);
            done += static_cast<std::size_t>(n);
        }
    }
    void Cut(std::size_t length) { FUZZ_CHECK(::ftruncate(fd_, static_cast<off_t>(length)) == 0); }
    const std::string& Path() const { return path_; }

  private:
    int fd_;
    std::string path_;
};

TClientRecord RecordAt(std::string_view file, std::size_t i) {
    TClientRecord record;
    std::copy_n(file.data() + i * ClientRecordSize, ClientRecordSize, record.bytes.begin());
    return record;
}

std::string Folded(std::string_view bytes) {
    const auto& fold = TNameListModel::FoldTable();
    std::string key(bytes);
    for (char& c : key) {
        c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
    }
    return key;
}

// Everything the window shows after loading the file that holds exactly these bytes.
void CheckLoaded(const TModelListView& view, std::string_view file, bool headerFixed) {
    const std::size_t records = file.size() / ClientRecordSize;
    const TClientGridModel& grid = view.grid;
    FUZZ_CHECK(grid.GridRowCount() == static_cast<int>(records) + 1);
    FUZZ_CHECK(grid.HeaderRowFixed() == headerFixed);
    FUZZ_CHECK(grid.rowCount() == static_cast<int>(headerFixed ? records : records + 1));
    FUZZ_CHECK(grid.columnCount() == static_cast<int>(ClientFieldCount));
    for (int c = 0; c < grid.columnCount(); ++c) {
        const QVariant header = grid.headerData(c, Qt::Horizontal);
        FUZZ_CHECK(!header.toString().isEmpty());
        if (!headerFixed) {
            FUZZ_CHECK(grid.data(grid.index(0, c)) == header);
        }
    }
    FUZZ_CHECK(view.names.Count() == static_cast<int>(records));
    for (std::size_t i = 0; i < records; ++i) {
        const TClientRecord record = RecordAt(file, i);
        const int row = grid.ModelRow(static_cast<int>(i) + 1);
        FUZZ_CHECK(grid.headerData(row, Qt::Vertical) == QVariant(QString::number(i + 1)));
        for (std::size_t f = 0; f < ClientFieldCount; ++f) {
            const QVariant cell = grid.data(grid.index(row, static_cast<int>(f)));
            FUZZ_CHECK(cell.toString() == FromAnsi(record.Text(static_cast<TClientField>(f))));
        }
        const std::string name = record.Text(TClientField::Nome);
        FUZZ_CHECK(view.names.NameBytes(static_cast<int>(i)) == name);
        FUZZ_CHECK(view.names.data(view.names.index(static_cast<int>(i))).toString() ==
                   FromAnsi(name));
    }
    // Past the end: nothing.
    FUZZ_CHECK(!grid.data(grid.index(grid.rowCount(), 0)).isValid());
    FUZZ_CHECK(view.names.NameBytes(static_cast<int>(records)).empty());
}

// The look-up of a prefix of name i finds the first name in file order with that prefix.
void CheckLookUp(const TNameListModel& names, int i, std::size_t prefix) {
    const std::string_view name = names.NameBytes(i);
    const QString typed = FromAnsi(name.substr(0, std::min(prefix, name.size())));
    const std::optional<std::string> key = TNameListModel::FoldedKey(typed);
    FUZZ_CHECK(key.has_value());
    int first = -1;
    for (int j = 0; j < names.Count() && first < 0; ++j) {
        if (Folded(names.NameBytes(j)).starts_with(*key)) {
            first = j;
        }
    }
    FUZZ_CHECK(first >= 0 && first <= i);
    FUZZ_CHECK(names.FindPrefix(*key) == first);
    FUZZ_CHECK(names.FindPrefix(*key, first) == first);
    const int next = names.FindPrefix(*key, first + 1);
    FUZZ_CHECK(next == -1 || (next > first && Folded(names.NameBytes(next)).starts_with(*key)));
}

void CheckCommands(TModelListView& view, TFakeMainView& main, TForm3Commands& commands,
                   std::string_view file, unsigned pick) {
    const std::size_t records = file.size() / ClientRecordSize;
    if (records == 0) {
        view.currentRow = 1;
        try {
            commands.StringGrid1DblClick();
            FUZZ_CHECK(!"a double-click on an empty list read a record");
        } catch (const ClientFileError& error) {
            FUZZ_CHECK(error.Code() == IoReadBeyondEnd);
        }
        return;
    }
    const std::size_t i = pick % records;
    const TClientRecord record = RecordAt(file, i);

    main.fields = {};
    view.currentRow = static_cast<int>(i) + 1;
    view.selectedName = static_cast<int>(i);
    if (IsErased(record)) {
        // An erased client is copied by neither command.
        for (const auto command :
             {&TForm3Commands::StringGrid1DblClick, &TForm3Commands::BitBtn1Click}) {
            try {
                (commands.*command)();
                FUZZ_CHECK(!"an erased client was copied");
            } catch (const TErasedClientError&) {
            }
            FUZZ_CHECK(main.fields == decltype(main.fields){});
        }
        return;
    }
    commands.StringGrid1DblClick();
    FUZZ_CHECK(main.fields[0].empty());  // the number is not copied
    for (std::size_t f = 1; f < ClientFieldCount; ++f) {
        FUZZ_CHECK(main.fields[f] == record.Text(static_cast<TClientField>(f)));
    }

    view.closed = false;
    commands.BitBtn1Click();
    FUZZ_CHECK(view.closed);
    for (std::size_t f = 0; f < ClientFieldCount; ++f) {
        FUZZ_CHECK(main.fields[f] == record.Text(static_cast<TClientField>(f)));
    }
    CheckLookUp(view.names, static_cast<int>(i), pick % 7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TMemoryFile memory;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const unsigned control = size > 0 ? data[size - 1] : 0;

    TModelListView view;
    QAbstractItemModelTester gridTester(&view.grid,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester namesTester(&view.names,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    TFakeMainView main(TFakeMainView::TPhone::Plain);
    TClientFile file;
    TForm3Commands commands(view, main, file);

    const std::size_t parts[] = {
        size * (control & 3) / 4,
        size,
        size * ((control >> 2) & 3) / 4,
    };
    bool headerFixed = true;
    bool opened = false;
    for (const std::size_t part : parts) {
        const std::string_view held = input.substr(0, part);
        if (!opened) {
            memory.Hold(held);
            file.Open(memory.Path());
            opened = true;
        } else if (part >= size) {
            memory.Hold(input);
        } else {
            memory.Cut(part);
        }
        view.restartRowOrder = (control & 0x10) != 0 && part == size;
        commands.FormActivate();
        view.FinishLoad();
        if (held.size() < ClientRecordSize) {
            headerFixed = false;  // a row count of 1 turns the header row into a plain row
        }
        CheckLoaded(view, held, headerFixed);
        CheckCommands(view, main, commands, held, control >> 4);
    }
    return 0;
}
