// The grid and name models on their own: Qt's model rules, rows read from the file, packed names.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <filesystem>

#include "DataFolder.h"
#include "Form3Fixture.h"

namespace {

// Collects the warnings QAbstractItemModelTester reports.
class TWarnings {
  public:
    TWarnings() {
        messages().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& message) {
                if (type != QtDebugMsg && type != QtInfoMsg) {
                    messages().push_back(message);
                }
            });
    }
    ~TWarnings() { qInstallMessageHandler(previous_); }
    static std::vector<QString>& messages() {
        static std::vector<QString> list;
        return list;
    }

  private:
    QtMessageHandler previous_;
};

void ExpectRow(const TClientGridModel& model, int modelRow, const TClientTexts& texts) {
    for (int c = 0; c < 8; ++c) {
        ASSERT_EQ(model.index(modelRow, c).data().toString(),
                  FromAnsi(texts[static_cast<std::size_t>(c)]))
            << "row " << modelRow << " column " << c;
    }
}

// A row whose record cannot be read: empty cells, and still the row's own number.
void ExpectEmptyRow(const TClientGridModel& model, int modelRow) {
    for (int c = 0; c < 8; ++c) {
        ASSERT_TRUE(model.index(modelRow, c).data().toString().isEmpty())
            << "row " << modelRow << " column " << c;
    }
    EXPECT_EQ(model.headerData(modelRow, Qt::Vertical).toString(),
              QString::number(model.GridRow(modelRow)));
}

TClientTexts Numbered(int r) {
    return Client(std::to_string(r), "N" + std::to_string(r));
}

// A data file of numbered clients in a folder of its own, open as the grid reads it.
class GridFile {
  public:
    explicit GridFile(int records) { Write(records); }
    void Write(int records, const std::string& trailing = "") {
        std::vector<TClientRecord> all;
        for (int r = 1; r <= records; ++r) {
            all.push_back(MakeRecord(Numbered(r)));
        }
        path_ = folder_.Make("grid.dat", all, trailing);
        if (!file.IsOpen()) {
            file.Open(path_);
        }
    }
    void CutTo(std::size_t bytes) { std::filesystem::resize_file(path_, bytes); }

    TClientFile file;

  private:
    TDataFolder folder_;
    std::string path_;
};

// One load of the grid, as the list window runs it.
void Load(TClientGridModel& model, const TClientFile& file, int records) {
    for (int c = 1; c <= 8; ++c) {
        model.SetHeaderCell(c, "H" + std::to_string(c));
    }
    model.ShowRecordsOf(file);
    model.SetRowCount(records + 1);
    model.Publish();
}

TEST(GridModel, KeepsQtsModelRulesThroughLoadsAndTheOrdinaryHeaderRow) {
    TWarnings warnings;
    GridFile data(3);
    TClientGridModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    Load(model, data.file, 3);
    EXPECT_EQ(model.rowCount(), 3);
    ExpectRow(model, 2, Numbered(3));
    Load(model, data.file, 3);
    data.Write(0);
    Load(model, data.file, 0);
    EXPECT_FALSE(model.HeaderRowFixed());
    EXPECT_EQ(model.rowCount(), 1);
    data.Write(2);
    Load(model, data.file, 2);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("H2"));
    ExpectRow(model, 2, Numbered(2));
    model.Publish(true);
    EXPECT_TRUE(TWarnings::messages().empty()) << TWarnings::messages().front().toStdString();
}

TEST(GridModel, RowsShowTheFileUpToTheRowCount) {
    GridFile data(4);
    TClientGridModel model;
    Load(model, data.file, 2);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.index(2, 0).isValid());
    model.SetRowCount(6);
    model.Publish();
    ASSERT_EQ(model.rowCount(), 5);
    ExpectRow(model, 3, Numbered(4));
    EXPECT_EQ(model.headerData(3, Qt::Vertical).toString(), QStringLiteral("4"));
    // A row with no record in the file is empty.
    ExpectEmptyRow(model, 4);
}

// Another program cuts the file short while the list is shown: a row drawn before shows as it
// was, a row whose record is gone shows empty, and no row shows another record's bytes.
TEST(GridModel, RowsOfAFileCutShortShowEmptyOrAsBefore) {
    constexpr int Records = 100;
    GridFile data(Records);
    TClientGridModel model;
    Load(model, data.file, Records);
    ExpectRow(model, 4, Numbered(5));         // read with the load's first rows
    data.CutTo(40 * ClientRecordSize + 100);  // 40 records and part of one

    ExpectRow(model, 4, Numbered(5));
    ExpectRow(model, 39, Numbered(40));
    ExpectEmptyRow(model, 40);  // the torn record
    ExpectEmptyRow(model, 70);
    ExpectEmptyRow(model, Records - 1);

    // The file grows again: a row read while its record was gone is not made up either.
    data.Write(Records);
    for (int r = 0; r < Records; r += 7) {
        const QString name = model.index(r, 1).data().toString();
        EXPECT_TRUE(name.isEmpty() || name == FromAnsi(Numbered(r + 1)[1])) << r;
    }
}

// The rows go on showing the file they were loaded from, every one of them, after the file is
// opened again, also when that open fails and leaves the file closed; the next load shows the
// file open then.
TEST(GridModel, RowsKeepShowingTheirFileUntilTheNextLoad) {
    GridFile data(300);
    TDataFolder other;
    const std::string otherPath = other.Make("other.dat", {MakeRecord(Client("7", "Outro"))});
    TClientGridModel model;
    Load(model, data.file, 300);
    ExpectRow(model, 0, Numbered(1));
    EXPECT_THROW(data.file.Open(other.Path("missing.dat")), ClientFileError);
    ExpectRow(model, 299, Numbered(300));  // never read before: more rows than pages are kept
    data.file.Open(otherPath);
    ExpectRow(model, 150, Numbered(151));
    Load(model, data.file, 1);
    ExpectRow(model, 0, Client("7", "Outro"));
}

TEST(GridModel, AClosedFileShowsItsRowsEmpty) {
    GridFile data(3);
    TClientGridModel model;
    TClientFile other;
    Load(model, other, 3);  // never opened: every read fails with 103
    ExpectEmptyRow(model, 0);
    ExpectEmptyRow(model, 2);
}

TEST(GridModel, HoldsTheFileBytesAndDecodesThemForDisplay) {
    TDataFolder folder;
    TClientTexts texts = Client("1", "Jo\xE3o \x80\x81");  // "João €" and an undefined byte
    // A length byte past the field's capacity (a file this program did not write) reads as
    // the record reads it.
    TClientRecord foreign = MakeRecord(Client("2", std::string(200, 'n')));
    foreign.bytes[ClientFieldOffset[FieldIndex(TClientField::Nome)]] = 250;
    TClientFile file;
    file.Open(folder.Make("bytes.dat", {MakeRecord(texts), foreign}));
    TClientGridModel model;
    Load(model, file, 2);
    EXPECT_EQ(model.index(0, 1).data().toString(),
              QString::fromUtf8("Jo\xC3\xA3o \xE2\x82\xAC") + QChar(0x81));
    EXPECT_FALSE(model.index(0, 1).data(Qt::EditRole).isValid());
    EXPECT_EQ(model.index(1, 1).data().toString(), FromAnsi(foreign.Text(TClientField::Nome)));
    EXPECT_EQ(model.index(1, 2).data().toString(), FromAnsi(foreign.Text(TClientField::Telefone)));
    EXPECT_EQ(model.GridRow(0), 1);
}

// A row map (a find's or a sort's rows): each row shows its own record under that record's
// number; rows added at the map's end are inserted, other changes reset the views.
TEST(GridModel, AMapsRowsShowTheirOwnRecordsUnderTheirOwnNumbers) {
    TWarnings warnings;
    GridFile data(6);
    TClientGridModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    Load(model, data.file, 6);
    TShownRows rows;
    rows.Show({4, 1});
    model.ShowRows(&rows);
    model.Publish(true);
    ASSERT_EQ(model.rowCount(), 2);
    ExpectRow(model, 0, Numbered(5));
    ExpectRow(model, 1, Numbered(2));
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("5"));
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    EXPECT_EQ(model.RecordPosition(1), 4);
    EXPECT_EQ(model.GridRowOf(1), 2);
    EXPECT_EQ(model.GridRowOf(0), -1);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    rows.Append(std::vector<std::uint32_t>{5, 0});
    model.RowsChanged(true);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.front().at(1).toInt(), 2);
    EXPECT_EQ(inserted.front().at(2).toInt(), 3);
    ExpectRow(model, 3, Numbered(1));
    ExpectRow(model, 0, Numbered(5));

    // A correction shows in the row of its record.
    TClientTexts corrected = Numbered(6);
    corrected[1] = "Corrigido";
    model.ShowChangedRecord(5, MakeRecord(corrected));
    ExpectRow(model, 2, corrected);

    rows.Show({3});
    model.RowsChanged(false);
    EXPECT_EQ(resets.count(), 2);  // through no rows, so moved rows are forgotten
    ASSERT_EQ(model.rowCount(), 1);
    ExpectRow(model, 0, Numbered(4));
    EXPECT_TRUE(TWarnings::messages().empty()) << TWarnings::messages().front().toStdString();
}

TEST(NameModel, KeepsQtsModelRules) {
    TWarnings warnings;
    TNameListModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    model.Add("Ana");
    model.Publish();
    model.Clear();
    model.Add("Bruno");
    model.Add("");
    model.Add("Carla");
    EXPECT_EQ(model.rowCount(), 1);  // told at the end of the load only
    model.Publish();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("Carla"));
    EXPECT_TRUE(model.index(1, 0).data().toString().isEmpty());
    EXPECT_TRUE(TWarnings::messages().empty()) << TWarnings::messages().front().toStdString();
}

}  // namespace
