// The grid and name models on their own: Qt's model rules, kept hidden rows, packed storage.

#include <QAbstractItemModelTester>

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

TClientTexts LongClient(int n, std::size_t length) {
    TClientTexts texts;
    for (std::size_t f = 0; f < ClientFieldCount; ++f) {
        const std::string tag = std::to_string(n) + "." + std::to_string(f) + ":";
        texts[f] = (tag + std::string(length, static_cast<char>('a' + n % 26)))
                       .substr(0, std::min(length, ClientFieldCapacity[f]));
    }
    return texts;
}

void ExpectRow(const TClientGridModel& model, int modelRow, const TClientTexts& texts) {
    for (int c = 0; c < 8; ++c) {
        ASSERT_EQ(model.index(modelRow, c).data().toString(),
                  FromAnsi(texts[static_cast<std::size_t>(c)]))
            << "row " << modelRow << " column " << c;
    }
}

TEST(GridModel, KeepsQtsModelRulesThroughLoadsAndTheOrdinaryHeaderRow) {
    TWarnings warnings;
    TClientGridModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const auto load = [&](int records) {
        model.BeginUpdate();
        for (int c = 1; c <= 8; ++c) {
            model.SetHeaderCell(c, "H" + std::to_string(c));
        }
        for (int r = 1; r <= records; ++r) {
            model.SetRecordRow(r, MakeRecord(Client(std::to_string(r), "N" + std::to_string(r))));
        }
        model.SetRowCount(records + 1);
        model.EndUpdate();
    };
    load(3);
    EXPECT_EQ(model.rowCount(), 3);
    load(3);
    load(0);
    EXPECT_FALSE(model.HeaderRowFixed());
    EXPECT_EQ(model.rowCount(), 1);
    load(2);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("H2"));
    model.BeginUpdate();
    model.EndUpdate(true);
    model.SetRecordRow(1, MakeRecord(Client("5", "Outside a load")));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("Outside a load"));
    EXPECT_TRUE(TWarnings::messages().empty()) << TWarnings::messages().front().toStdString();
}

TEST(GridModel, RowsBeyondTheRowCountAreKeptHidden) {
    TClientGridModel model;
    for (int r = 1; r <= 4; ++r) {
        model.SetRecordRow(r, MakeRecord(Client(std::to_string(r), "N" + std::to_string(r))));
    }
    model.SetRowCount(3);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.index(2, 0).isValid());
    model.SetRowCount(6);
    ASSERT_EQ(model.rowCount(), 5);
    ExpectRow(model, 3, Client("4", "N4"));
    EXPECT_EQ(model.headerData(3, Qt::Vertical).toString(), QStringLiteral("4"));
    // A row never written is empty and has no number.
    EXPECT_TRUE(model.index(4, 1).data().toString().isEmpty());
    EXPECT_TRUE(model.headerData(4, Qt::Vertical).toString().isEmpty());
}

TEST(GridModel, RewrittenRowsKeepTheirTextsThroughCompaction) {
    TClientGridModel model;
    // Enough rows for the arena to take several of its blocks.
    constexpr int Rows = 12000;
    // Rows grow and shrink over several loads, which leaves and then reclaims unused bytes.
    const std::size_t lengths[] = {10, 200, 5, 200, 60};
    for (const std::size_t length : lengths) {
        model.BeginUpdate();
        for (int r = 1; r <= Rows; ++r) {
            model.SetRecordRow(r, MakeRecord(LongClient(r + static_cast<int>(length), length)));
        }
        model.SetRowCount(Rows + 1);
        model.EndUpdate();
        for (int r = 1; r <= Rows; r += 97) {
            ExpectRow(model, r - 1, LongClient(r + static_cast<int>(length), length));
        }
        // The arena never holds much more than twice the rows' texts.
        std::size_t texts = 0;
        for (const std::string& t : LongClient(1, length)) {
            texts += t.size();
        }
        EXPECT_LE(model.ArenaBytes(), 2 * Rows * texts + (std::size_t{1} << 20));
    }
}

TEST(GridModel, HoldsTheFileBytesAndDecodesThemForDisplay) {
    TClientGridModel model;
    TClientTexts texts = Client("1", "Jo\xE3o \x80\x81");  // "João €" and an undefined byte
    model.SetRecordRow(1, MakeRecord(texts));
    EXPECT_EQ(model.index(0, 1).data().toString(),
              QString::fromUtf8("Jo\xC3\xA3o \xE2\x82\xAC") + QChar(0x81));
    EXPECT_FALSE(model.index(0, 1).data(Qt::EditRole).isValid());

    // A length byte past the field's capacity (a file this program did not write) reads as
    // the record reads it.
    TClientRecord foreign = MakeRecord(Client("2", std::string(200, 'n')));
    foreign.bytes[ClientFieldOffset[FieldIndex(TClientField::Nome)]] = 250;
    model.SetRecordRow(1, foreign);
    EXPECT_EQ(model.index(0, 1).data().toString(), FromAnsi(foreign.Text(TClientField::Nome)));
    EXPECT_EQ(model.index(0, 2).data().toString(), FromAnsi(foreign.Text(TClientField::Telefone)));
    EXPECT_EQ(model.GridRow(0), 1);
}

TEST(NameModel, KeepsQtsModelRules) {
    TWarnings warnings;
    TNameListModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    model.Add("Ana");
    model.BeginUpdate();
    model.Clear();
    model.Add("Bruno");
    model.Add("");
    model.Add("Carla");
    model.EndUpdate();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("Carla"));
    EXPECT_TRUE(model.index(1, 0).data().toString().isEmpty());
    EXPECT_TRUE(TWarnings::messages().empty()) << TWarnings::messages().front().toStdString();
}

}  // namespace
