#pragma once
// Fakes of the two windows for tests and benchmarks that drive the commands without widgets.

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ClientRecord.h"
#include "ClientStore.h"
#include "ListLoad.h"
#include "ListWindowView.h"
#include "MainWindowView.h"

// What the phone field shows when it holds no digits.
inline const std::string EmptyPhone = "(   )         ";

inline const char* MainFieldName(TMainField field) {
    static const char* const names[] = {"EditCod", "Edit1", "Edit2", "Edit3",
                                        "Edit4",   "Edit5", "Edit6", "Edit7"};
    return names[static_cast<int>(field)];
}

// The registration window: eight texts and a log of everything the commands asked for.
class TFakeMainView : public MainWindowView {
  public:
    // Masked: Edit2 behaves like the masked phone field, which shows its empty pattern when it
    // holds no text. Plain: every field holds exactly the text it was given.
    enum class TPhone { Masked, Plain };

    explicit TFakeMainView(TPhone phone = TPhone::Masked) : phone_(phone) {
        if (phone_ == TPhone::Masked) {
            fields[static_cast<int>(TMainField::Edit2)] = EmptyPhone;
        }
    }

    std::string FieldText(TMainField field) const override {
        return fields[static_cast<int>(field)];
    }
    void SetFieldText(TMainField field, const std::string& text) override {
        // Like the masked phone field, an empty text shows the empty pattern.
        const bool masked = phone_ == TPhone::Masked && field == TMainField::Edit2;
        fields[static_cast<int>(field)] = masked && text.empty() ? EmptyPhone : text;
        ++fieldWrites;
        log.push_back(std::string("set ") + MainFieldName(field) + "=" + text);
    }
    void MakeNumberReadOnly() override { log.push_back("read-only"); }
    void FocusName() override { log.push_back("focus"); }
    std::optional<std::string> RunOpenDialog() override {
        log.push_back("dialog");
        return dialogAnswer;
    }
    void ShowListWindow() override { log.push_back("list"); }
    void CloseWindow() override { log.push_back("close"); }
    void ShowInfoMessage(const std::string& text) override { log.push_back("info " + text); }

    std::string& Field(TMainField field) { return fields[static_cast<int>(field)]; }

    std::array<std::string, ClientFieldCount> fields;
    int fieldWrites = 0;
    std::vector<std::string> log;
    std::optional<std::string> dialogAnswer;

  private:
    TPhone phone_;
};

// What a grid shows of file with this row count: row r (1 ... rows - 1) and the record it shows,
// read as the grid reads them, for every row whose record is whole in the file.
template <typename TEachRow>
void ForEachShownRow(const TClientFile& file, int rows, TEachRow&& eachRow) {
    std::vector<TClientRecord> run(4096);
    for (int first = 1; first < rows;) {
        const std::size_t wanted = std::min<std::size_t>(run.size(), std::size_t(rows - first));
        const std::size_t got = file.ReadRecordsAt(first - 1, std::span(run.data(), wanted));
        for (std::size_t k = 0; k < got; ++k) {
            eachRow(first + int(k), run[k]);
        }
        if (got < wanted) {
            return;
        }
        first += int(got);
    }
}

// Runs a names load at once, as the window's thread would, and gives each name it read to
// eachName, also when the load fails part-way; the failure then propagates.
template <typename TEachName>
void RunNameLoad(TNameLoad& load, TEachName&& eachName) {
    const auto take = [&] {
        const TPackedNames& names = load.Names();
        for (int i = 0; i < names.Count(); ++i) {
            eachName(std::string(names.Name(i)));
        }
    };
    try {
        load.Run();
    } catch (const ClientFileError&) {
        take();
        throw;
    }
    take();
}

// The list window, holding what an earlier showing left in it. Its rows are what its grid
// shows at the end of a load (read from the file the load named), its names what the load read.
class TFakeListView : public ListWindowView {
  public:
    void BeginLoad() override { log.push_back("begin"); }
    // Draws the rows the load shows. Like the real grid, a row that cannot be read is shown
    // empty and the load goes on; the failure is kept in drawFailure.
    void EndLoad() override {
        log.push_back("end");
        if (file_ != nullptr) {
            try {
                ForEachShownRow(*file_, rowCount, [this](int row, const TClientRecord& record) {
                    rows[row] = record;
                });
            } catch (const ClientFileError&) {
                drawFailure = std::current_exception();
            }
        }
    }
    void SetHeaderCell(int column, const std::string& text) override { headers[column] = text; }
    void ShowRecordsOf(const TClientFile& file) override {
        file_ = &file;
        rows.clear();
    }
    void SetRowCount(int count) override {
        rowCount = count;
        log.push_back("row count " + std::to_string(count));
    }
    int CurrentRow() const override { return currentRow; }
    void ClearNames() override { names.clear(); }
    void LoadNames(std::unique_ptr<TNameLoad> load) override {
        RunNameLoad(*load, [this](std::string name) { names.push_back(std::move(name)); });
    }
    int SelectedNameIndex() const override { return selected; }
    void Close() override { closed = true; }

    // The correction dialog is shown the record and answered with the next of corrections
    // (cancelled when none is left); a question is answered with the next of answers (rejected
    // when none is left). meanwhile runs while the user looks at either: another desk at work.
    std::optional<TClientRecord> RunCorrection(const TClientRecord& record) override {
        log.push_back("correction dialog");
        shownForCorrection.push_back(record);
        if (meanwhile) {
            meanwhile();
        }
        if (corrections.empty()) {
            return std::nullopt;
        }
        const TClientRecord corrected = corrections.front();
        corrections.pop_front();
        return corrected;
    }
    bool Ask(const TQuestion& question) override {
        log.push_back("ask " + question.title);
        questions.push_back(question);
        if (meanwhile) {
            meanwhile();
        }
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowChangedRecord(TRecordPosition position, const TClientRecord& record) override {
        log.push_back("changed " + std::to_string(position));
        changed.emplace_back(position, record);
    }
    void AddNames(TRecordPosition first, TPackedNames&& added) override {
        log.push_back("names from " + std::to_string(first));
        for (int i = 0; i < added.Count(); ++i) {
            names.emplace_back(added.Name(i));
        }
    }
    void ShowRecordsChanged() override {
        log.push_back("reread");
        EndLoad();
    }
    void RecheckNames(TRecordPosition records) override {
        log.push_back("recheck");
        names.clear();
        LoadNames(std::make_unique<TNameLoad>(*file_, records));
    }

    std::deque<TClientRecord> corrections;
    std::deque<bool> answers;
    std::function<void()> meanwhile;
    std::vector<TClientRecord> shownForCorrection;
    std::vector<TQuestion> questions;
    std::vector<std::pair<TRecordPosition, TClientRecord>> changed;

    std::map<int, std::string> headers;
    std::map<int, TClientRecord> rows;
    int rowCount = 6;
    std::vector<std::string> names = {"left from before"};
    int selected = -1;
    int currentRow = 1;
    bool closed = false;
    std::vector<std::string> log;
    std::exception_ptr drawFailure;

  private:
    const TClientFile* file_ = nullptr;
};

inline TClientRecord MakeRecord(const std::string& number, const std::string& name,
                                const std::string& phone = EmptyPhone,
                                const std::string& rest = "") {
    TClientRecord record;
    record.SetText(TClientField::ClienteNo, number);
    record.SetText(TClientField::Nome, name);
    record.SetText(TClientField::Telefone, phone);
    for (TClientField field : {TClientField::Morada, TClientField::NIB, TClientField::NIF,
                               TClientField::Freguesia, TClientField::EMail}) {
        record.SetText(field, rest.empty() ? rest : rest + " " + std::to_string(FieldIndex(field)));
    }
    return record;
}
