#pragma once
// Fakes of the two windows for tests and benchmarks that drive the commands without widgets.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ClientRecord.h"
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

// The list window, holding what an earlier showing left in it.
class TFakeListView : public ListWindowView {
  public:
    void BeginLoad() override { log.push_back("begin"); }
    void EndLoad() override { log.push_back("end"); }
    void SetHeaderCell(int column, const std::string& text) override { headers[column] = text; }
    void SetRecordRow(int row, const TClientRecord& record) override { rows[row] = record; }
    void SetRowCount(int count) override {
        rowCount = count;
        log.push_back("row count " + std::to_string(count));
    }
    int CurrentRow() const override { return currentRow; }
    void ClearNames() override { names.clear(); }
    void AddName(const std::string& name) override { names.push_back(name); }
    int SelectedNameIndex() const override { return selected; }
    void Close() override { closed = true; }

    std::map<int, std::string> headers;
    std::map<int, TClientRecord> rows;
    int rowCount = 6;
    std::vector<std::string> names = {"left from before"};
    int selected = -1;
    int currentRow = 1;
    bool closed = false;
    std::vector<std::string> log;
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
