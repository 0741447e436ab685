// The list window over ten million clients and past the rows a grid can place: a sparse data file
// of that size (its records are zeros, erased clients, but for a few real ones written at chosen
// places), so the test costs no disk and little time.

#include <fcntl.h>
#include <unistd.h>

#include "Form3Fixture.h"
#include "Messages.h"

namespace {

constexpr TRecordPosition TenMillion = 10'000'000;

class ListWindowScaleTest : public ListWindowTest {
  protected:
    // The file grown to count records of zeros, then the clients written at their places.
    void MakeSparse(TRecordPosition count,
                    const std::vector<std::pair<TRecordPosition, TClientTexts>>& clients) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(count) * off_t(ClientRecordSize)), 0);
        for (const auto& [position, texts] : clients) {
            const TClientRecord record = MakeRecord(texts);
            ASSERT_EQ(::pwrite(fd, record.bytes.data(), ClientRecordSize,
                               off_t(position) * off_t(ClientRecordSize)),
                      ssize_t(ClientRecordSize));
        }
        ASSERT_EQ(::close(fd), 0);
    }
};

TEST_F(ListWindowScaleTest, TenMillionClientsAreEveryOneReachedAndCtrlEndCopiesTheLast) {
    MakeSparse(TenMillion, {{0, Client("1", "Ana Primeira")},
                            {TenMillion / 2, Client("5000001", "Rui do Meio")},
                            {TenMillion - 1, Client("10000000", "Eva \xDAltima")}});
    Show();
    ASSERT_EQ(GridModel()->rowCount(), TenMillion);
    EXPECT_EQ(Names()->count(), TenMillion);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Ana Primeira"));
    EXPECT_EQ(RowLabel(TenMillion / 2), QStringLiteral("5000001"));
    EXPECT_EQ(Cell(TenMillion / 2, 1), QStringLiteral("Rui do Meio"));

    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_End, Qt::ControlModifier);
    const int last = static_cast<int>(TenMillion - 1);
    EXPECT_EQ(Grid()->currentIndex().row(), last);
    EXPECT_EQ(RowLabel(last), QStringLiteral("10000000"));
    EXPECT_EQ(Cell(last, 1), QString::fromUtf8("Eva \xC3\x9Altima"));
    // The last row is on the screen, and Enter copies its client.
    QCoreApplication::processEvents();
    const QRect shown = Grid()->visualRect(Grid()->currentIndex());
    EXPECT_TRUE(Grid()->viewport()->rect().intersects(shown))
        << shown.y() << " in " << Grid()->viewport()->height() << ", scrolled to "
        << Grid()->verticalScrollBar()->value() << " of " << Grid()->verticalScrollBar()->maximum();
    QTest::keyClick(Grid(), Qt::Key_Return);
    EXPECT_EQ(main_.Field(TMainField::Edit1), "Eva \xDAltima");
    EXPECT_EQ(main_.Field(TMainField::Edit7), "cliente10000000@example.pt");
    EXPECT_TRUE(runner_.shown.empty());

    // The name box finds the last client too.
    Type(QStringLiteral("eva"));
    EXPECT_EQ(Names()->SelectedIndex(), last);
}

// Past the rows a grid can place (int pixels), the grid shows the first MaxListRows clients and
// says so; the find reaches the others, each under its own number.
TEST_F(ListWindowScaleTest, PastTheGridsLimitTheFindReachesEveryClient) {
    const TRecordPosition records = TRecordPosition(MaxListRows) + 3;
    const TRecordPosition lastShown = MaxListRows - 1;
    const TRecordPosition beyond = MaxListRows + 1;
    MakeSparse(records, {{0, Client("1", "Ana Primeira")},
                         {lastShown, Client("33554430", "Rui do Fim da Lista")},
                         {beyond, Client("33554432", "Eva Para L\xE1")}});
    Show();
    ASSERT_EQ(GridModel()->rowCount(), MaxListRows);
    ASSERT_EQ(main_.log.size(), 1u);
    EXPECT_EQ(main_.log.front(), "info " + ListCutMessage(records, MaxListRows));

    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const int last = MaxListRows - 1;
    EXPECT_EQ(Grid()->currentIndex().row(), last);
    EXPECT_EQ(RowLabel(last), QString::number(MaxListRows));
    EXPECT_TRUE(Grid()->viewport()->rect().intersects(Grid()->visualRect(Grid()->currentIndex())));
    QTest::keyClick(Grid(), Qt::Key_Return);
    EXPECT_EQ(main_.Field(TMainField::Edit1), "Rui do Fim da Lista");

    QTest::keyClick(&Window(), Qt::Key_F, Qt::ControlModifier);
    auto* find = Control<QLineEdit>("FindEdit");
    QTest::keyClicks(find, QStringLiteral("eva para"));
    Window().WaitForQuery();
    ASSERT_EQ(GridModel()->rowCount(), 1);
    EXPECT_EQ(RowLabel(0), QString::number(beyond + 1));
    EXPECT_EQ(Control<QLabel>("FindCount")->text(), QStringLiteral("1 cliente"));
    DoubleClickShownRow(0);
    EXPECT_EQ(main_.Field(TMainField::Edit1), "Eva Para L\xE1");
    EXPECT_TRUE(runner_.shown.empty());
}

}  // namespace
