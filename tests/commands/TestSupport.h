/*
 * Lets command tests run without real windows or real data. The fake views answer from public
 * members that a test can set beforehand, and record what a command did either in a log of short
 * strings, which keeps the order of calls, or in plain members that hold the latest state.
 * MakeRecord builds the clients, and TDataFolder writes them as raw bytes to files on disk and
 * reads them back, so a test can compare a file's contents before and after a command.
 */
#pragma once
// Fakes of the two windows and a temporary folder of data files for the command tests.

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClientRecord.h"
#include "ListWindowView.h"
#include "MainWindowView.h"

// What the phone field shows when it holds no digits.
inline const std::string EmptyPhone = "(   )         ";

inline const char* MainFieldName(TMainField field) {
    // Indexed by the enumerator's value, so the order must follow TMainField: value 0 gives
    // "EditCod", value 2 gives "Edit2".
    static const char* const names[] = {"EditCod", "Edit1", "Edit2", "Edit3",
                                        "Edit4",   "Edit5", "Edit6", "Edit7"};
    return names[static_cast<int>(field)];
}

// The registration window: eight texts and a log of everything the commands asked for.
class TFakeMainView : public MainWindowView {
  public:
    TFakeMainView() { fields[static_cast<int>(TMainField::Edit2)] = EmptyPhone; }

    std::string FieldText(TMainField field) const override {
        return fields[static_cast<int>(field)];
    }
    void SetFieldText(TMainField field, const std::string& text) override {
        // Like the masked phone field, an empty text shows the empty pattern.
        fields[static_cast<int>(field)] =
            field == TMainField::Edit2 && text.empty() ? EmptyPhone : text;
        // Logs the text as it was passed, not as stored: clearing the phone logs "set Edit2="
        // while the field then holds EmptyPhone.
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

    // Writing through this reference adds nothing to the log and skips the empty-phone rule, so a
    // test can prepare a field without disturbing the calls it checks.
    std::string& Field(TMainField field) { return fields[static_cast<int>(field)]; }

    std::array<std::string, ClientFieldCount> fields;
    std::vector<std::string> log;
    std::optional<std::string> dialogAnswer;
};

// The list window, holding what an earlier showing left in it.
class TFakeListView : public ListWindowView {
  public:
    void BeginLoad() override { log.push_back("begin"); }
    void EndLoad() override { log.push_back("end"); }
    void SetHeaderCell(int column, const std::string& text) override { headers[column] = text; }
    void SetRecordRow(int row, const TClientRecord& record) override { rows[row] = record; }
    // Changes the number only: entries in rows at or past the new count stay in the map.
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
    // A load that adds names without calling ClearNames first leaves this entry ahead of them.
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
        // The field's index makes the texts differ by field: rest "x" gives "x 3" in the field
        // with index 3. An empty rest stays empty, with no space or number.
        record.SetText(field, rest.empty() ? rest : rest + " " + std::to_string(FieldIndex(field)));
    }
    return record;
}

// A folder of its own under the system's temporary folder, removed with everything in it.
class TDataFolder {
  public:
    TDataFolder() {
        // mkdtemp needs the six trailing X's and replaces them in place, so dir_ must be taken
        // from pattern after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "malvorin-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary folder";
        }
        dir_ = pattern;
    }
    ~TDataFolder() {
        // With an error code, a failed removal is not thrown out of the destructor, which would
        // end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // A copy's destructor would remove the folder while the other object still used it.
    TDataFolder(const TDataFolder&) = delete;
    TDataFolder& operator=(const TDataFolder&) = delete;

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Writes the records' bytes, then any trailing bytes, into a new file.
    std::string Make(const std::string& name, const std::vector<TClientRecord>& records,
                     const std::string& trailing = "") const {
        // An existing file of that name is emptied first. The stream is flushed and closed on
        // return, before the caller can use the path.
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        for (const TClientRecord& record : records) {
            out.write(reinterpret_cast<const char*>(record.bytes.data()), ClientRecordSize);
        }
        out << trailing;
        return Path(name);
    }

    // A file that can't be opened reads as an empty string, the same as an empty file.
    std::string Bytes(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The file's whole records; trailing bytes are left out.
    std::vector<TClientRecord> Records(const std::string& name) const {
        const std::string bytes = Bytes(name);
        // Whole-number division drops a partial record: at 738 bytes each, 1576 bytes give 2
        // records and leave out the last 100.
        std::vector<TClientRecord> records(bytes.size() / ClientRecordSize);
        for (std::size_t k = 0; k < records.size(); ++k) {
            bytes.copy(reinterpret_cast<char*>(records[k].bytes.data()), ClientRecordSize,
                       k * ClientRecordSize);
        }
        return records;
    }

  private:
    std::filesystem::path dir_;
};
