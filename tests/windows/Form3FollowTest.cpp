// The list window while another desk works on the same file: the companion program, run as a
// process of its own, adds, corrects, erases and compacts, and the shown window follows within
// 2 s, its scroll position, current row, name box text and picked name kept.

#include <QElapsedTimer>
#include <QProcess>
#include <functional>

#include "FaultySystemCalls.h"
#include "Form3Fixture.h"
#include "HeldLockCalls.h"

namespace {

// What another desk's change may take to show: one poll of the window, and some room.
constexpr int ShownWithinMilliseconds = 2000;

QString ClientName(int i) {
    return QStringLiteral("Cliente %1").arg(i, 2, 10, QLatin1Char('0'));
}

class Form3FollowTest : public ListWindowTest {
  protected:
    void AppendClients(int count) {
        for (int i = 0; i < count; ++i) {
            Append(Client(std::to_string(i + 1), ClientName(i).toStdString()));
        }
    }

    // The companion on the file, as another desk runs it; its standard input is input.
    void Companion(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess companion;
        companion.start(
            QStringLiteral(MALVORIN_CLI),
            QStringList{arguments.front(), QString::fromStdString(path_)} + arguments.mid(1));
        ASSERT_TRUE(companion.waitForStarted());
        companion.write(input);
        companion.closeWriteChannel();
        ASSERT_TRUE(companion.waitForFinished(30000));
        ASSERT_EQ(companion.exitCode(), 0) << companion.readAllStandardError().toStdString();
    }

    // Waits for shown, and expects it within ShownWithinMilliseconds.
    void ExpectShown(const std::function<bool()>& shown) {
        QElapsedTimer waited;
        waited.start();
        ASSERT_TRUE(QTest::qWaitFor(shown, 10 * ShownWithinMilliseconds));
        EXPECT_LT(waited.elapsed(), ShownWithinMilliseconds);
    }

    // The place the user left the window in.
    struct TPlace {
        int scroll;
        int currentRow;
        QString nameText;
        int pickedName;
        friend bool operator==(const TPlace&, const TPlace&) = default;
    };
    TPlace Place() {
        return {Grid()->verticalScrollBar()->value(), Grid()->currentIndex().row(),
                Names()->lineEdit()->text(), Names()->SelectedIndex()};
    }
};

TEST_F(Form3FollowTest, AnotherDesksAddCorrectionErasureAndCompactionShowWithinTwoSeconds) {
    AppendClients(40);
    Show();
    Grid()->selectionModel()->setCurrentIndex(
        GridModel()->index(12, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Grid()->verticalScrollBar()->setValue(8);
    Type(QStringLiteral("Cliente 1"));
    const TPlace place = Place();
    ASSERT_EQ(place.pickedName, 10);
    ASSERT_EQ(place.scroll, 8);

    // An add: a row at the end, its name last in the name box.
    Companion({QStringLiteral("import")},
              "ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail\n41,Zelia Nova,,,,,,\n");
    ExpectShown([&] { return GridModel()->rowCount() == 41 && Names()->count() == 41; });
    EXPECT_EQ(Cell(40, 1), QStringLiteral("Zelia Nova"));
    EXPECT_EQ(RowLabel(40), QStringLiteral("41"));
    EXPECT_EQ(Names()->itemText(40), QStringLiteral("Zelia Nova"));
    EXPECT_EQ(Place(), place);
    EXPECT_TRUE(Grid()->selectionModel()->isRowSelected(12, {}));

    // A correction: the row and the name where they are.
    Companion({QStringLiteral("set"), QStringLiteral("5"), QStringLiteral("Nome=Beatriz")});
    ExpectShown([&] {
        return Cell(4, 1) == QStringLiteral("Beatriz") &&
               Names()->itemText(4) == QStringLiteral("Beatriz");
    });
    EXPECT_EQ(Cell(3, 1), ClientName(3));
    EXPECT_EQ(Place(), place);

    // An erasure: an empty row that no name picks.
    Companion({QStringLiteral("erase"), QStringLiteral("7"), QStringLiteral("--yes")});
    ExpectShown([&] { return Cell(6, 1).isEmpty() && Names()->Names().IsErased(6); });
    EXPECT_EQ(Cell(7, 1), ClientName(7));
    EXPECT_EQ(Place(), place);

    // A compaction: the new file's rows at the same places, the grid where it was.
    Companion({QStringLiteral("compact")});
    ExpectShown([&] { return GridModel()->rowCount() == 40 && Cell(6, 1) == ClientName(7); });
    Window().WaitForNames();
    EXPECT_EQ(Names()->count(), 40);
    EXPECT_EQ(Names()->itemText(39), QStringLiteral("Zelia Nova"));
    EXPECT_EQ(Grid()->verticalScrollBar()->value(), place.scroll);
    EXPECT_EQ(Grid()->currentIndex().row(), place.currentRow);
    EXPECT_TRUE(runner_.ErrorBoxes().empty());
}

TEST_F(Form3FollowTest, ANewNameIsFoundByTheTypeAheadAsTypedBefore) {
    AppendClients(3);
    Show();
    // Nothing starts with "Zel" yet: typed as it is.
    Type(QStringLiteral("Zel"));
    ASSERT_EQ(Names()->SelectedIndex(), -1);
    TClientFile other;
    other.Open(path_);
    other.Append(MakeRecord(Client("4", "Zelia Nova")));
    ExpectShown([&] { return Names()->count() == 4; });
    EXPECT_EQ(Names()->lineEdit()->text(), QStringLiteral("Zel"));
    Type(QStringLiteral("i"));
    EXPECT_EQ(Names()->SelectedIndex(), 3);
    EXPECT_EQ(Names()->lineEdit()->text(), QStringLiteral("Zelia Nova"));
    EXPECT_EQ(Names()->lineEdit()->selectedText(), QStringLiteral("a Nova"));
}

TEST_F(Form3FollowTest, AnEmptyFilesFirstClientComesInWithoutTakingTheNameBoxsText) {
    Show();
    ASSERT_EQ(GridModel()->rowCount(), 1);  // the headers, as an ordinary row
    Type(QStringLiteral("Ze"));
    TClientFile other;
    other.Open(path_);
    other.Append(MakeRecord(Client("1", "Zelia Nova")));
    ExpectShown([&] { return Names()->count() == 1; });
    EXPECT_EQ(GridModel()->rowCount(), 2);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Zelia Nova"));
    EXPECT_EQ(Names()->lineEdit()->text(), QStringLiteral("Ze"));
    EXPECT_EQ(Names()->SelectedIndex(), -1);
}

TEST_F(Form3FollowTest, APollReadsTheNewRecordsOnlyAndNothingWhenNothingChanged) {
    AppendClients(1000);
    Show();
    THeldLockCalls counting(THeldLockCalls::TRefused::Pread, 0, 0);
    {
        TInstalledCalls installed(counting);
        Window().Poll();
    }
    EXPECT_EQ(counting.bytesRead, 0u);
    TClientFile other;
    other.Open(path_);
    other.Append(MakeRecord(Client("1001", "Zelia Nova")));
    {
        TInstalledCalls installed(counting);
        Window().Poll();
    }
    EXPECT_EQ(counting.bytesRead, ClientRecordSize);
    EXPECT_EQ(Names()->count(), 1001);
    EXPECT_EQ(GridModel()->rowCount(), 1001);
}

TEST_F(Form3FollowTest, RowsCutAwayShowEmptyAndPickingOneSaysSo) {
    AppendClients(10);
    Show();
    ASSERT_EQ(Cell(8, 1), ClientName(8));
    ASSERT_EQ(::truncate(path_.c_str(), off_t(6 * ClientRecordSize)), 0);
    ExpectShown([&] { return Cell(8, 1).isEmpty(); });
    EXPECT_EQ(GridModel()->rowCount(), 10);
    EXPECT_EQ(Cell(5, 1), ClientName(5));
    DoubleClickShownRow(8);
    ASSERT_EQ(runner_.ErrorBoxes().size(), 1u);
    EXPECT_EQ(runner_.ErrorBoxes()[0].text, QStringLiteral("Read beyond end of file."));
}

}  // namespace
