#include "Form3Commands.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string_view>

#include "ListColumns.h"

namespace {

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
        list_.SetHeaderCell(static_cast<int>(i) + 1, std::string(ListColumnHeaders[i]));
    }
    list_.ClearNames();
    // The rows are the file's whole records now; the grid reads each when it draws it, and
    // records added later are listed at the next showing.
    const TRecordPosition records = file_.RecordCount();
    // A grid row number is an int; a file with more records than that cannot be shown.
    const TRecordPosition shown =
        std::min<TRecordPosition>(records, std::numeric_limits<int>::max() - 1);
    list_.ShowRecordsOf(file_);
    list_.SetRowCount(static_cast<int>(shown) + 1);
    list_.LoadNames(std::make_unique<TNameLoad>(file_, shown));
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
