#include "Form3Commands.h"

#include <array>
#include <limits>
#include <string_view>
#include <vector>

namespace {

// Records fetched per read while loading; one system call instead of one per record.
constexpr std::size_t LoadChunkRecords = 4096;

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
    int row = 1;
    while (!file_.AtEnd()) {
        std::vector<TClientRecord> records = file_.ReadNextBatch(LoadChunkRecords);
        if (records.empty()) {
            // The file lost its last record between the count and the read: read one record
            // as a plain record-by-record load would, which raises the same failure.
            records.push_back(file_.ReadNext());
        }
        for (const TClientRecord& record : records) {
            // A grid row number is an int; a file with more records than that cannot be shown.
            if (row == std::numeric_limits<int>::max()) {
                list_.SetRowCount(row);
                return;
            }
            list_.SetRecordRow(row, record);
            ++row;
            list_.AddName(record.Text(TClientField::Nome));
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
