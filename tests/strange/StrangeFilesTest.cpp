// Strange files chosen in the open dialog: each is opened with "Abrir BD", a client is added,
// the list is loaded and a client picked, and afterwards a normal data file still works. Every
// step either reads the file as the format says or fails with a clear code; none waits.

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClientStore.h"
#include "DataFolder.h"
#include "Form1Commands.h"
#include "Form3Commands.h"
#include "ViewFakes.h"

namespace {

namespace fs = std::filesystem;

// "ok", or "<code> <message>" of the failure the action raised.
std::string OutcomeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ClientFileError& error) {
        return std::to_string(error.Code()) + " " + std::string(error.what());
    }
    return "ok";
}

const std::string FileNotOpen = "103 I/O error 103";

std::string RecordBytes(const TClientRecord& record) {
    return std::string(reinterpret_cast<const char*>(record.bytes.data()), ClientRecordSize);
}

// A field as the format reads it: the bytes after the length byte, never more than the
// field's capacity.
std::string FieldAsStored(const std::string& record, TClientField field) {
    const std::size_t at = ClientFieldOffset[FieldIndex(field)];
    const std::size_t stated = static_cast<unsigned char>(record[at]);
    return record.substr(at + 1, std::min(stated, ClientFieldCapacity[FieldIndex(field)]));
}

// The file's bytes when the path leads to a regular file, else nothing.
std::optional<std::string> RegularFileBytes(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MakeFifo(const TDataFolder& folder, const std::string& name) {
    const std::string path = folder.Path(name);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    return path;
}

std::string MakeSocket(const TDataFolder& folder, const std::string& name) {
    const std::string path = folder.Path(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof(address.sun_path));
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
        << std::strerror(errno);
    ::close(fd);  // the socket's name stays in the folder
    return path;
}

std::string MakeLink(const TDataFolder& folder, const std::string& name,
                     const std::string& target) {
    const std::string path = folder.Path(name);
    fs::create_symlink(target, path);
    return path;
}

void ShrinkTo(const std::string& path, std::uintmax_t length) {
    fs::resize_file(path, length);
}

// Records of bytes from a fixed-seed generator, and a torn record after them. mt19937's
// output is the same on every platform.
std::string RandomBytes(std::size_t count) {
    std::mt19937 generator(20261221);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// A record whose every length byte says 255 and whose fields are full of one letter each.
TClientRecord OverlongLengths() {
    TClientRecord record;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        record.bytes[ClientFieldOffset[i]] = 0xFF;
        std::fill_n(record.bytes.begin() + std::ptrdiff_t(ClientFieldOffset[i] + 1),
                    ClientFieldCapacity[i], static_cast<unsigned char>('A' + i));
    }
    return record;
}

struct TStrangeCase {
    const char* name;
    // Makes the strange file; returns the path the dialog is answered with.
    std::function<std::string(const TDataFolder&)> make;
    // Empty: the file opens and reads as the format says. Else the open's "<code> <message>".
    std::string openFailure;
    // Names the list shows when the file opens, the added client last; empty: the names the
    // format reads from the file's bytes.
    std::vector<std::string> names = {};
    // Done to the file between the list load and the pick, and what the pick then gives.
    std::function<void(const std::string&)> beforePick = nullptr;
    std::string pickFailure = "ok";
};

// Test failures name the case, not its bytes.
void PrintTo(const TStrangeCase& c, std::ostream* out) {
    *out << c.name;
}

const char* const NewName = "Nova Cliente";
const char* const NewStreet = "Rua da S\xE9";

// The client the registration window holds when "Adicionar Utilizador" is pressed.
TClientRecord NewClient() {
    return MakeRecord("1", NewName, EmptyPhone, "");
}

void FillNewClient(TFakeMainView& main) {
    main.SetFieldText(TMainField::Edit1, NewName);
    main.SetFieldText(TMainField::Edit3, NewStreet);
}

TClientRecord NewClientWithStreet() {
    TClientRecord record = NewClient();
    record.SetText(TClientField::Morada, NewStreet);
    return record;
}

void ExpectHoldsClient(const TFakeMainView& main, const TClientRecord& record, bool number) {
    for (std::size_t i = number ? 0 : 1; i < ClientFieldCount; ++i) {
        SCOPED_TRACE(MainFieldName(static_cast<TMainField>(i)));
        EXPECT_EQ(main.fields[i], record.Text(static_cast<TClientField>(i)));
    }
}

const std::vector<TStrangeCase>& Cases() {
    static const std::vector<TStrangeCase> cases = {
        {"directory",
         [](const TDataFolder& f) {
             fs::create_directory(f.Path("folder.dat"));
             return f.Path("folder.dat");
         },
         "5 File access denied"},
        {"FIFO", [](const TDataFolder& f) { return MakeFifo(f, "pipe.dat"); },
         "5 File access denied"},
        {"symbolic link to a FIFO",
         [](const TDataFolder& f) { return MakeLink(f, "to-pipe.dat", MakeFifo(f, "pipe")); },
         "5 File access denied"},
        {"character device /dev/null", [](const TDataFolder&) { return "/dev/null"; },
         "5 File access denied"},
        {"character device /dev/zero", [](const TDataFolder&) { return "/dev/zero"; },
         "5 File access denied"},
        {"socket", [](const TDataFolder& f) { return MakeSocket(f, "socket.dat"); },
         "5 File access denied"},
        {"symbolic link to itself",
         [](const TDataFolder& f) { return MakeLink(f, "self.dat", f.Path("self.dat")); },
         "3 Invalid filename"},
        {"loop of two symbolic links",
         [](const TDataFolder& f) {
             MakeLink(f, "b.dat", f.Path("a.dat"));
             return MakeLink(f, "a.dat", f.Path("b.dat"));
         },
         "3 Invalid filename"},
        {"dangling symbolic link",
         [](const TDataFolder& f) { return MakeLink(f, "dangling.dat", f.Path("gone.dat")); },
         "2 File not found"},
        {"name longer than the system takes",
         [](const TDataFolder& f) { return f.Path(std::string(300, 'n') + ".dat"); },
         "3 Invalid filename"},
        {"symbolic link to a data file",
         [](const TDataFolder& f) {
             f.Make("target.dat", {MakeRecord("7", "Rui"), MakeRecord("8", "Eva")});
             return MakeLink(f, "link.dat", f.Path("target.dat"));
         },
         "",
         {"Rui", "Eva", NewName}},
        {"file with no name, through its /proc/self/fd link",
         [](const TDataFolder&) {
             // Left open for the rest of the run: the link names it while the descriptor lives.
             const int fd = ::memfd_create("no-name.dat", MFD_CLOEXEC);
             const std::string bytes = RecordBytes(MakeRecord("7", "Rui"));
             EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
             return "/proc/self/fd/" + std::to_string(fd);
         },
         "",
         {"Rui", NewName}},
        {"0-byte file",
         [](const TDataFolder& f) { return f.Make("empty.dat", {}); },
         "",
         {NewName}},
        {"737-byte file",
         [](const TDataFolder& f) { return f.Make("short.dat", {}, std::string(737, 'x')); },
         "",
         {NewName}},
        {"random bytes",
         [](const TDataFolder& f) {
             return f.Make("random.dat", {}, RandomBytes(5 * ClientRecordSize + 300));
         },
         ""},
        {"length bytes beyond their fields",
         [](const TDataFolder& f) {
             return f.Make("overlong.dat", {OverlongLengths(), MakeRecord("2", "Ana")});
         },
         "",
         {std::string(200, 'B'), "Ana", NewName}},
        {"file unlinked between load and pick",
         [](const TDataFolder& f) {
             return f.Make("vanishing.dat", {MakeRecord("1", "Ana"), MakeRecord("2", "Rui")});
         },
         "",
         {"Ana", "Rui", NewName},
         [](const std::string& path) { fs::remove(path); }},
        {"file shrunk between load and pick",
         [](const TDataFolder& f) {
             return f.Make("shrinking.dat", {MakeRecord("1", "Ana"), MakeRecord("2", "Rui")});
         },
         "",
         {"Ana", "Rui", NewName},
         [](const std::string& path) { ShrinkTo(path, ClientRecordSize + 100); },
         "100 Read beyond end of file"},
    };
    return cases;
}

class StrangeFileTest : public ::testing::TestWithParam<TStrangeCase> {};

TEST_P(StrangeFileTest, OpenAddListPickThenANormalFileWorks) {
    const TStrangeCase& c = GetParam();
    TDataFolder folder;
    const std::string earlier = folder.Make("earlier.dat", {MakeRecord("1", "Earlier")});
    const std::string earlierBytes = folder.Bytes("earlier.dat");
    const std::string path = c.make(folder);
    const std::optional<std::string> before = RegularFileBytes(path);

    TClientFile file;
    TFakeMainView main;
    TForm1Commands form1(main, file);
    form1.FormActivate();
    main.dialogAnswer = earlier;
    form1.BitBtn3Click();
    ASSERT_TRUE(file.IsOpen());

    // "Abrir BD" with the strange file.
    main.dialogAnswer = path;
    const bool opens = c.openFailure.empty();
    EXPECT_EQ(OutcomeOf([&] { form1.BitBtn3Click(); }), opens ? "ok" : c.openFailure);
    EXPECT_EQ(file.IsOpen(), opens);
    EXPECT_EQ(form1.DataFileName, path);
    EXPECT_TRUE(form1.FileOpened);
    if (c.openFailure == "2 File not found") {
        EXPECT_FALSE(fs::exists(path));  // not even the target of a dangling link is made
    }

    // "Adicionar Utilizador": at the end of the strange file, or nowhere.
    FillNewClient(main);
    const TClientRecord added = NewClientWithStreet();
    EXPECT_EQ(OutcomeOf([&] { form1.BitBtn7Click(); }), opens ? "ok" : FileNotOpen);
    EXPECT_EQ(folder.Bytes("earlier.dat"), earlierBytes);
    std::string after;
    if (opens) {
        ASSERT_TRUE(before.has_value());
        const std::size_t whole = before->size() / ClientRecordSize * ClientRecordSize;
        after = *RegularFileBytes(path);
        // Earlier records unchanged, a torn tail overwritten by the new record.
        EXPECT_EQ(after, before->substr(0, whole) + RecordBytes(added));
    } else if (before) {
        EXPECT_EQ(RegularFileBytes(path), before);
    }

    // The list load.
    TFakeListView list;
    TForm3Commands form3(list, main, file);
    EXPECT_EQ(OutcomeOf([&] { form3.FormActivate(); }), opens ? "ok" : FileNotOpen);
    EXPECT_EQ(list.headers.size(), ClientFieldCount);
    const std::size_t listed = after.size() / ClientRecordSize;
    if (opens) {
        EXPECT_EQ(list.rowCount, int(listed) + 1);
        std::vector<std::string> names;
        for (std::size_t k = 0; k < listed; ++k) {
            const std::string bytes = after.substr(k * ClientRecordSize, ClientRecordSize);
            names.push_back(FieldAsStored(bytes, TClientField::Nome));
            ASSERT_EQ(list.rows.count(int(k) + 1), 1u);
            const TClientRecord& row = list.rows[int(k) + 1];
            EXPECT_EQ(RecordBytes(row), bytes) << "row " << k + 1;
            for (std::size_t i = 0; i < ClientFieldCount; ++i) {
                const auto field = static_cast<TClientField>(i);
                EXPECT_EQ(row.Text(field), FieldAsStored(bytes, field))
                    << "row " << k + 1 << " field " << i;
            }
        }
        EXPECT_EQ(list.names, names);
        if (!c.names.empty()) {
            EXPECT_EQ(list.names, c.names);
        }
    } else {
        EXPECT_EQ(list.rowCount, 6);  // as the earlier showing left it
        EXPECT_TRUE(list.names.empty());
    }

    if (c.beforePick) {
        c.beforePick(path);
    }

    // "Ver Cliente" on the last name, then a double-click on the last row.
    const std::string pickOutcome = opens ? c.pickFailure : FileNotOpen;
    list.selected = opens ? int(listed) - 1 : -1;
    main.Field(TMainField::EditCod) = "9";
    const std::array<std::string, ClientFieldCount> fieldsBefore = main.fields;
    EXPECT_EQ(OutcomeOf([&] { form3.BitBtn1Click(); }), pickOutcome);
    EXPECT_EQ(list.closed, pickOutcome == "ok");
    if (pickOutcome == "ok") {
        ExpectHoldsClient(main, added, true);
    } else {
        EXPECT_EQ(main.fields, fieldsBefore);
    }

    for (std::size_t i = 1; i < ClientFieldCount; ++i) {
        main.fields[i] = "before";
    }
    list.currentRow = opens ? int(listed) : 1;
    EXPECT_EQ(OutcomeOf([&] { form3.StringGrid1DblClick(); }), pickOutcome);
    if (pickOutcome == "ok") {
        ExpectHoldsClient(main, added, false);
    } else {
        EXPECT_EQ(main.Field(TMainField::Edit1), "before");
    }

    // Still usable: a normal data file opens, takes a client and lists it.
    const std::string normal = folder.Make("normal.dat", {});
    main.dialogAnswer = normal;
    EXPECT_EQ(OutcomeOf([&] { form1.BitBtn3Click(); }), "ok");
    FillNewClient(main);
    EXPECT_EQ(OutcomeOf([&] { form1.BitBtn7Click(); }), "ok");
    TFakeListView again;
    TForm3Commands form3again(again, main, file);
    EXPECT_EQ(OutcomeOf([&] { form3again.FormActivate(); }), "ok");
    EXPECT_EQ(again.rowCount, 2);
    EXPECT_EQ(again.names, std::vector<std::string>{NewName});
    EXPECT_EQ(folder.Records("normal.dat"), std::vector<TClientRecord>{added});
}

std::string CaseName(const ::testing::TestParamInfo<TStrangeCase>& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, StrangeFileTest, ::testing::ValuesIn(Cases()), CaseName);

// The command-line companion opens for reading only, where a FIFO would wait for a writer at
// open: refused like the rest, at once.
TEST(StrangeFileReadOnlyTest, NothingButARegularFileOpensForReading) {
    TDataFolder folder;
    fs::create_directory(folder.Path("folder.dat"));
    const std::string paths[] = {folder.Path("folder.dat"), MakeFifo(folder, "pipe.dat"),
                                 MakeSocket(folder, "socket.dat"), "/dev/null", "/dev/zero"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        TClientFile file;
        EXPECT_EQ(OutcomeOf([&] { file.Open(path, TOpenMode::ReadOnly); }), "5 File access denied");
        EXPECT_FALSE(file.IsOpen());
    }
    TClientFile file;
    file.Open(folder.Make("normal.dat", {MakeRecord("1", "Ana")}), TOpenMode::ReadOnly);
    EXPECT_EQ(file.RecordCount(), 1);
}

// A list window that keeps only the rows it is told to look at, for a file of millions.
class TCountingListView : public ListWindowView {
  public:
    explicit TCountingListView(int keepFrom) : keepFrom_(keepFrom) {}

    void EndLoad() override {
        if (file_ != nullptr) {
            ForEachShownRow(*file_, rowCount, [this](int row, const TClientRecord& record) {
                CountRow(row, record);
            });
        }
    }
    void SetHeaderCell(int, const std::string&) override {}
    void ShowRecordsOf(const TClientFile& file) override { file_ = &file; }
    void SetRowCount(int count) override { rowCount = count; }
    int CurrentRow() const override { return currentRow; }
    void ClearNames() override { names = 0; }
    void LoadNames(std::unique_ptr<TNameLoad> load) override {
        RunNameLoad(*load, [this](const std::string& name) { CountName(name); });
    }
    int SelectedNameIndex() const override { return selected; }
    void Close() override { closed = true; }

    std::int64_t rowsSet = 0, nonZeroRows = 0, names = 0, nonEmptyNames = 0;
    std::vector<TClientRecord> kept;
    std::vector<std::string> keptNames;
    int rowCount = -1, currentRow = 1, selected = -1;
    bool closed = false;

  private:
    void CountRow(int row, const TClientRecord& record) {
        ++rowsSet;
        if (row >= keepFrom_) {
            kept.push_back(record);
        } else if (record != TClientRecord{}) {
            ++nonZeroRows;
        }
    }
    void CountName(const std::string& name) {
        ++names;
        if (names >= keepFrom_) {
            keptNames.push_back(name);
        } else if (!name.empty()) {
            ++nonEmptyNames;
        }
    }

    const TClientFile* file_ = nullptr;
    int keepFrom_;
};

// A sparse file of zero records up to the 2 GiB mark, then two clients whose bytes lie across
// and past it. It takes a few kilobytes of disk.
TEST(StrangeFileSparseTest, FilePastTwoGibibytesListsEveryRecordAndTakesAClient) {
    constexpr std::int64_t ZeroRecords = 2147483647 / std::int64_t(ClientRecordSize);  // 2909868
    TDataFolder folder;
    const std::string path = folder.Path("sparse.dat");
    {
        TClientFile writer;
        const std::string made = folder.Make("sparse.dat", {});
        fs::resize_file(made, std::uintmax_t(ZeroRecords) * ClientRecordSize);
        writer.Open(made);
        writer.Append(MakeRecord("1", "Ana"));
        writer.Append(MakeRecord("2", "Rui"));
    }
    ASSERT_GT(fs::file_size(path), std::uintmax_t(1) << 31);

    TClientFile file;
    TFakeMainView main;
    TForm1Commands form1(main, file);
    form1.FormActivate();
    main.dialogAnswer = path;
    ASSERT_EQ(OutcomeOf([&] { form1.BitBtn3Click(); }), "ok");
    FillNewClient(main);
    ASSERT_EQ(OutcomeOf([&] { form1.BitBtn7Click(); }), "ok");
    const std::uintmax_t length = (std::uintmax_t(ZeroRecords) + 3) * ClientRecordSize;
    EXPECT_EQ(fs::file_size(path), length);

    const int firstKept = int(ZeroRecords) + 1;  // grid row of the first client
    TCountingListView list(firstKept);
    TForm3Commands form3(list, main, file);
    ASSERT_EQ(OutcomeOf([&] { form3.FormActivate(); }), "ok");
    EXPECT_EQ(list.rowCount, int(ZeroRecords) + 4);
    EXPECT_EQ(list.rowsSet, ZeroRecords + 3);
    EXPECT_EQ(list.nonZeroRows, 0);
    EXPECT_EQ(list.nonEmptyNames, 0);
    EXPECT_EQ(list.names, ZeroRecords + 3);
    const std::vector<TClientRecord> clients = {MakeRecord("1", "Ana"), MakeRecord("2", "Rui"),
                                                NewClientWithStreet()};
    EXPECT_EQ(list.kept, clients);
    EXPECT_EQ(list.keptNames, (std::vector<std::string>{"Ana", "Rui", NewName}));

    // The client whose record crosses the 2 GiB mark, by name and by row.
    list.selected = int(ZeroRecords) + 1;
    EXPECT_EQ(OutcomeOf([&] { form3.BitBtn1Click(); }), "ok");
    ExpectHoldsClient(main, clients[1], true);
    list.currentRow = int(ZeroRecords) + 3;
    EXPECT_EQ(OutcomeOf([&] { form3.StringGrid1DblClick(); }), "ok");
    ExpectHoldsClient(main, clients[2], false);
}

}  // namespace
