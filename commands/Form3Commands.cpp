#include "Form3Commands.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace {

// Records fetched per read while loading; one system call instead of one per record.
constexpr std::size_t LoadChunkRecords = 1024;

constexpr std::array<std::string_view, ClientFieldCount> ColumnHeaders = {
    "Cliente N\xBA :", "Nome :", "Telefone :",  "Morada :",
    "NIB :",           "NIF :",  "Freguesia :", "e-Mail :",
};

// Ends the list's load on every way out of FormActivate, so the window shows what was loaded
// before a failure.
class TLoadGuard {
  public:
    explicit TLoadGuard(ListWindowView& list) : list_(list) { list_.BeginLoad(); }
    ~TLoadGuard() { list_.EndLoad(); }
    TLoadGuard(const TLoadGuard&) = delete;
    TLoadGuard& operator=(const TLoadGuard&) = delete;

  private:
    ListWindowView& list_;
};

void CopyDetails(const TClientRecord& record, MainWindowView& main) {
    for (std::size_t i = FieldIndex(TClientField::Nome); i < ClientFieldCount; ++i) {
        const auto index = static_cast<int>(i);
        main.SetFieldText(static_cast<TMainField>(index),
                          record.Text(static_cast<TClientField>(index)));
    }
}

}  // namespace

void TForm3Commands::FormActivate() {
    TLoadGuard guard(list_);
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        list_.SetHeaderCell(static_cast<int>(i) + 1, std::string(ColumnHeaders[i]));
    }
    list_.ClearNames();
    file_.Seek(0);
    list_.ExpectRecords(file_.RecordCount());
    // One buffer for the whole load, small enough to stay in the processor's cache between
    // the read and the copy into the window.
    std::vector<TClientRecord> chunk(LoadChunkRecords);
    int row = 1;
    while (!file_.AtEnd()) {
        std::size_t got = file_.ReadNextInto(chunk);
        if (got == 0) {
            // The file lost its last record between the count and the read: read one record
            // as a plain record-by-record load would, which raises the same failure.
            chunk[0] = file_.ReadNext();
            got = 1;
        }
        // A grid row number is an int; a file with more records than that cannot be shown.
        const auto room = static_cast<std::size_t>(std::numeric_limits<int>::max() - row);
        const std::size_t shown = std::min(got, room);
        list_.AddRecords(row, std::span<const TClientRecord>(chunk.data(), shown));
        row += static_cast<int>(shown);
        if (shown < got || row == std::numeric_limits<int>::max()) {
            break;
        }
    }
    list_.SetRowCount(row);
}

void TForm3Commands::BitBtn1Click() {
    const TClientRecord record = file_.Read(list_.SelectedNameIndex());
    main_.SetFieldText(TMainField::EditCod, record.Text(TClientField::ClienteNo));
    CopyDetails(record, main_);
    list_.Close();
}

void TForm3Commands::StringGrid1DblClick() {
    const TClientRecord record = file_.Read(static_cast<TRecordPosition>(list_.CurrentRow()) - 1);
    CopyDetails(record, main_);
}

void TForm3Commands::BitBtn2Click() {
    list_.Close();
}
