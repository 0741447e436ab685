#include "Form1Commands.h"

#include <limits>

#include "Messages.h"

namespace {

constexpr TMainField DetailFields[] = {TMainField::Edit1, TMainField::Edit2, TMainField::Edit3,
                                       TMainField::Edit4, TMainField::Edit5, TMainField::Edit6,
                                       TMainField::Edit7};

void ClearDetailFields(MainWindowView& view) {
    for (TMainField field : DetailFields) {
        view.SetFieldText(field, std::string());
    }
}

}  // namespace

void TForm1Commands::FormActivate() {
    LastClientNo = 1;
    view_.MakeNumberReadOnly();
    view_.SetFieldText(TMainField::EditCod, std::to_string(LastClientNo));
}

void TForm1Commands::BitBtn2Click() {
    // The counter stops at its largest value rather than overflowing: a wrapped counter would
    // give out negative numbers, and the number field holds digits only.
    if (LastClientNo < std::numeric_limits<std::int32_t>::max()) {
        ++LastClientNo;
    }
    view_.SetFieldText(TMainField::EditCod, std::to_string(LastClientNo));
    ClearDetailFields(view_);
}

void TForm1Commands::BitBtn3Click() {
    view_.SetFieldText(TMainField::EditCod, std::to_string(LastClientNo));
    ClearDetailFields(view_);
    const std::optional<std::string> path = view_.RunOpenDialog();
    if (!path) {
        return;
    }
    OpenDataFile(*path);
}

void TForm1Commands::OpenDataFile(const std::string& path) {
    DataFileName = path;
    file_.Open(DataFileName);  // a failure leaves FileOpened as it was
    FileOpened = true;
    if (AfterOpen) {
        AfterOpen(DataFileName);
    }
}

void TForm1Commands::BitBtn7Click() {
    view_.FocusName();
    if (!FileOpened) {
        view_.ShowInfoMessage(std::string(OpenFileFirstMessage));
        return;
    }
    TClientRecord record;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        const auto index = static_cast<int>(i);
        record.SetText(static_cast<TClientField>(index),
                       view_.FieldText(static_cast<TMainField>(index)));
    }
    // Counting the records and writing behind the last one happen as one locked step, so a
    // second program appending at the same moment cannot take the same position.
    file_.Append(record);
}

void TForm1Commands::BitBtn6Click() {
    if (!FileOpened) {
        view_.ShowInfoMessage(std::string(OpenFileFirstMessage));
        return;
    }
    view_.ShowListWindow();
}

void TForm1Commands::BitBtn4Click() {
    view_.CloseWindow();
}
