#include "Form3Commands.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>

#include "ListColumns.h"
#include "Messages.h"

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

// The client's texts, one field per line behind its column's header ("Nome : Ana").
std::string FieldLines(const TClientRecord& record) {
    std::string lines;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        lines += std::string(ListColumnHeaders[i]) + " " +
                 std::string(record.TextView(static_cast<TClientField>(i))) + "\n";
    }
    return lines;
}

// "Apagar o cliente Nº 12, Ana Sousa, NIF 123456789?", then what erasing means.
TQuestion EraseQuestion(const TClientRecord& record) {
    std::string client(EraseQuestionStart);
    if (const std::string_view number = record.TextView(TClientField::ClienteNo); !number.empty()) {
        client += " N\xBA " + std::string(number) + ",";
    }
    client += " " + std::string(record.TextView(TClientField::Nome));
    const std::string_view nif = record.TextView(TClientField::NIF);
    client +=
        ", " + (nif.empty() ? std::string(EraseQuestionWithoutNif) : "NIF " + std::string(nif));
    return {std::string(EraseClientTitle), client + "?\n\n" + std::string(EraseQuestionEnd),
            std::string(EraseButton), std::string(CancelButton)};
}

// What a change found instead of the client it was asked for, and whether to go on with it.
TQuestion ConflictQuestion(std::string_view title, std::string_view found, const TClientRecord& now,
                           std::string_view question, std::string_view accept,
                           std::string_view reject) {
    return {std::string(title),
            std::string(found) + "\n\n" + FieldLines(now) + "\n" + std::string(question),
            std::string(accept), std::string(reject)};
}

void CopyDetails(const TClientRecord& record, MainWindowView& main) {
    for (std::size_t i = FieldIndex(TClientField::Nome); i < ClientFieldCount; ++i) {
        const auto index = static_cast<int>(i);
        main.SetFieldText(static_cast<TMainField>(index),
                          record.Text(static_cast<TClientField>(index)));
    }
}

}  // namespace

TErasedClientError::TErasedClientError() : std::runtime_error(std::string(ErasedClientMessage)) {}

void TForm3Commands::FormActivate() {
    TLoadGuard guard(list_);
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        list_.SetHeaderCell(static_cast<int>(i) + 1, std::string(ListColumnHeaders[i]));
    }
    list_.ClearNames();
    // The file at the path now, whole: a file replaced since the last showing (a compaction
    // elsewhere, a restored backup) is opened again, and a change left unfinished undone.
    file_.Refresh();
    // The rows are the file's whole records now; the grid reads each when it draws it, and
    // what other desks do to the file from now on is shown by the poll.
    const TRecordPosition records = follow_.Start();
    // A grid row number is an int; a file with more records than that cannot be shown.
    const TRecordPosition shown =
        std::min<TRecordPosition>(records, std::numeric_limits<int>::max() - 1);
    list_.ShowRecordsOf(file_);
    list_.SetRowCount(static_cast<int>(shown) + 1);
    list_.LoadNames(std::make_unique<TNameLoad>(file_, shown));
    if (records > MaxListRows) {
        main_.ShowInfoMessage(ListCutMessage(records, MaxListRows));
    }
}

void TForm3Commands::Poll() {
    if (follow_.Poll()) {
        FormActivate();
    }
}

void TForm3Commands::BitBtn1Click() {
    const TClientRecord record = ReadClient(list_.SelectedNameIndex());
    main_.SetFieldText(TMainField::EditCod, record.Text(TClientField::ClienteNo));
    CopyDetails(record, main_);
    list_.Close();
}

void TForm3Commands::StringGrid1DblClick() {
    if (NoClientShown()) {
        return;
    }
    CopyDetails(ReadClient(CurrentPosition()), main_);
}

void TForm3Commands::BitBtn2Click() {
    list_.Close();
}

void TForm3Commands::Corrigircliente1Click() {
    if (NoClientShown()) {
        return;
    }
    const TRecordPosition position = CurrentPosition();
    TClientRecord shown = ReadClient(position);
    for (;;) {
        const std::optional<TClientRecord> corrected = list_.RunCorrection(shown);
        if (!corrected) {
            return;
        }
        const TClientFile::TChange change =
            Change(position, [&] { return file_.Replace(position, shown, *corrected); });
        if (change.written ||
            !GoOnWith(change.now, ErasedMeanwhileNotSaved,
                      ConflictQuestion(CorrectClientTitle, ChangedMeanwhileNotSaved, change.now,
                                       CorrectAgainQuestion, CorrectAgainButton, LeaveButton))) {
            return;
        }
        shown = change.now;
    }
}

void TForm3Commands::Apagarcliente1Click() {
    if (NoClientShown()) {
        return;
    }
    const TRecordPosition position = CurrentPosition();
    TClientRecord named = ReadClient(position);
    if (!list_.Ask(EraseQuestion(named))) {
        return;
    }
    for (;;) {
        const TClientFile::TChange change =
            Change(position, [&] { return file_.Erase(position, named); });
        if (change.written ||
            !GoOnWith(change.now, ErasedMeanwhile,
                      ConflictQuestion(EraseClientTitle, ChangedMeanwhileNotErased, change.now,
                                       EraseAsItIsQuestion, EraseButton, CancelButton))) {
            return;
        }
        named = change.now;
    }
}

bool TForm3Commands::GoOnWith(const TClientRecord& now, std::string_view erasedMeanwhile,
                              const TQuestion& question) {
    if (IsErased(now)) {
        main_.ShowInfoMessage(std::string(erasedMeanwhile));
        return false;
    }
    return list_.Ask(question);
}

TClientRecord TForm3Commands::ReadClient(TRecordPosition position) {
    TClientRecord record = file_.Read(position);
    if (IsErased(record)) {
        throw TErasedClientError();
    }
    return record;
}

bool TForm3Commands::NoClientShown() const {
    return list_.CurrentRow() < 0;
}

TRecordPosition TForm3Commands::CurrentPosition() const {
    return static_cast<TRecordPosition>(list_.CurrentRow()) - 1;
}

TClientFile::TChange TForm3Commands::Change(TRecordPosition position,
                                            const std::function<TClientFile::TChange()>& change) {
    const std::uint64_t generation = file_.Generation();
    TClientFile::TChange result;
    try {
        result = change();
    } catch (const ClientFileError&) {
        // A change that opened a replaced file and failed there (its record moved away):
        // the list shows the new file before the failure is told.
        if (file_.Generation() != generation) {
            FormActivate();
        }
        throw;
    }
    // A replaced file's records may have moved: the whole list is loaded again.
    if (file_.Generation() != generation) {
        FormActivate();
    } else {
        list_.ShowChangedRecord(position, result.now);
    }
    return result;
}
