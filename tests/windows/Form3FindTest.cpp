// The list window's find bar and its column sort, driven as a user would: Ctrl+F, keys typed,
// Escape and the close button, clicks on the column headers, and the row commands on the
// clients a find or a sort shows.

#include <QToolButton>

#include "Form3Fixture.h"

namespace {

class ListFindTest : public ListWindowTest {
  protected:
    QFrame* Bar() { return Control<QFrame>("FindBar"); }
    QLineEdit* FindEdit() { return Control<QLineEdit>("FindEdit"); }
    QString Count() { return Control<QLabel>("FindCount")->text(); }

    void PressCtrlF() { QTest::keyClick(&Window(), Qt::Key_F, Qt::ControlModifier); }
    // Keys typed into the find bar, one press per character ('\b' is Backspace), and the rows
    // the find shows once it has ended.
    void Find(const QString& keys) {
        TypeInto(FindEdit(), keys);
        Window().WaitForQuery();
    }
    // The row numbers the grid shows, top to bottom.
    QStringList ShownNumbers() {
        QStringList numbers;
        const QHeaderView* rows = Grid()->verticalHeader();
        for (int visual = 0; visual < GridModel()->rowCount(); ++visual) {
            numbers << RowLabel(rows->logicalIndex(visual));
        }
        return numbers;
    }
    QHeaderView* Columns() { return Grid()->horizontalHeader(); }
    void ClickColumn(int column) {
        const QPoint at(Columns()->sectionViewportPosition(column) + 10, Columns()->height() / 2);
        QTest::mouseClick(Columns()->viewport(), Qt::LeftButton, {}, at);
        Window().WaitForQuery();
    }
    // The current row made the one shown at visual position visualRow.
    void PickShownRow(int visualRow) {
        const int logical = Grid()->verticalHeader()->logicalIndex(visualRow);
        Grid()->setCurrentIndex(GridModel()->index(logical, 0));
        Grid()->setFocus();
    }
};

TEST_F(ListFindTest, CtrlFOpensTheBarOverTheGridAndTheGridShowsWhatIsTyped) {
    Append(Client("1", "Ana Sousa"));
    Append(Client("2", "Bruno"));
    Append(Client("3", "\xC2ngela S\xE1"));  // "Ângela Sá"
    Append({});                              // an erased client
    Append(Client("5", "Rui Concei\xE7\xE3o"));
    Show();
    std::vector<QRect> before;
    for (const char* name : {"BitBtn1", "StringGrid1", "BitBtn2", "ComboBox1"}) {
        before.push_back(Control<QWidget>(name)->geometry());
    }
    EXPECT_FALSE(Bar()->isVisible());

    PressCtrlF();
    ASSERT_TRUE(Bar()->isVisible());
    EXPECT_EQ(Bar()->geometry(), QRect(24, 329, 553, 24));
    EXPECT_TRUE(FindEdit()->hasFocus());
    EXPECT_EQ(Control<QLabel>("FindLabel")->text(), QStringLiteral("Procurar:"));
    std::size_t i = 0;
    for (const char* name : {"BitBtn1", "StringGrid1", "BitBtn2", "ComboBox1"}) {
        EXPECT_EQ(Control<QWidget>(name)->geometry(), before[i++]) << name;
    }
    // The bar lies over the grid, and the rows stay clear of it.
    const QRect rows(Grid()->viewport()->mapTo(&Window(), QPoint(0, 0)),
                     Grid()->viewport()->size());
    EXPECT_FALSE(rows.intersects(Bar()->geometry())) << rows.bottom();

    struct TStep {
        const char* keys;
        QStringList numbers;
        const char* count;
    };
    const TStep steps[] = {
        {"sa", {"1", "3"}, "2 clientes"},                    // "Sá" and "Sousa", accents ignored
        {"\b\bANA S", {"1"}, "1 cliente"},                   // case ignored
        {"\b\b\b\b\bcao", {"5"}, "1 cliente"},               // "ção"
        {"\b\b\bxyzzy", {}, "0 clientes"},                   // nobody
        {"\b\b\b\b\b", {"1", "2", "3", "5"}, "4 clientes"},  // every client, not the erased one
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.keys);
        Find(QString::fromLatin1(step.keys));
        EXPECT_EQ(ShownNumbers(), step.numbers);
        EXPECT_EQ(Count(), QString::fromLatin1(step.count));
    }
    Find(QStringLiteral("\u00c2NGELA"));
    EXPECT_EQ(ShownNumbers(), QStringList{"3"});
    EXPECT_EQ(Cell(0, 1), QStringLiteral("\u00c2ngela S\u00e1"));

    // Escape closes the bar and shows every row again.
    QTest::keyClick(FindEdit(), Qt::Key_Escape);
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(ShownNumbers(), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(Grid()->hasFocus());

    // Opened again, the bar starts empty; its close button closes it too.
    PressCtrlF();
    EXPECT_TRUE(FindEdit()->text().isEmpty());
    Find(QStringLiteral("bruno"));
    EXPECT_EQ(ShownNumbers(), QStringList{"2"});
    QTest::mouseClick(Control<QToolButton>("FindClose"), Qt::LeftButton);
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_EQ(ShownNumbers(), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(runner_.shown.empty());
}

TEST_F(ListFindTest, TheRowCommandsActOnTheClientShownAlsoAfterADrag) {
    for (const char* name : {"Ana", "Bruno", "Carlota", "Rodrigo"}) {
        Append(Client(std::to_string(GridModel()->rowCount()), name));
    }
    Show();
    PressCtrlF();
    Find(QStringLiteral("o"));  // Bruno, Carlota, Rodrigo
    ASSERT_EQ(ShownNumbers(), (QStringList{"2", "3", "4"}));
    Grid()->verticalHeader()->moveSection(2, 0);  // Rodrigo dragged above Bruno
    ASSERT_EQ(ShownNumbers(), (QStringList{"4", "2", "3"}));

    DoubleClickShownRow(0);
    EXPECT_EQ(main_.Field(TMainField::Edit1), "Rodrigo");
    EXPECT_EQ(Window().CurrentRow(), 4);
    PickShownRow(1);
    QTest::keyClick(Grid(), Qt::Key_Return);
    EXPECT_EQ(main_.Field(TMainField::Edit1), "Bruno");

    // The correction dialog and the erasure's question are of the client shown.
    QString corrected;
    runner_.answer = [&](QDialog& dialog) {
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))) {
            corrected = name->text();
        }
        return int(QDialog::Rejected);
    };
    PickShownRow(2);
    QTest::keyClick(Grid(), Qt::Key_F2);
    QCoreApplication::processEvents();
    EXPECT_EQ(corrected, QStringLiteral("Carlota"));
    QTest::keyClick(Grid(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    ASSERT_FALSE(runner_.shown.empty());
    EXPECT_TRUE(runner_.shown.back().text.contains(QStringLiteral("Carlota")))
        << runner_.shown.back().text.toStdString();
    runner_.shown.clear();

    // A find that shows nobody leaves nothing to act on, and says nothing.
    Find(QStringLiteral("zz"));
    ASSERT_EQ(GridModel()->rowCount(), 0);
    main_.Field(TMainField::Edit1) = "typed";
    Grid()->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_F2, Qt::Key_Delete}) {
        QTest::keyClick(Grid(), key);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(main_.Field(TMainField::Edit1), "typed");
    EXPECT_TRUE(runner_.shown.empty());
}

TEST_F(ListFindTest, VerClienteFollowsTheNameBoxWhileTheFindShowsOthers) {
    Append(Client("1", "Ana"));
    Append(Client("7", "Rui"));
    Show();
    PressCtrlF();
    Find(QStringLiteral("ana"));
    ASSERT_EQ(ShownNumbers(), QStringList{"1"});
    Names()->setFocus();
    Type(QStringLiteral("ru"));
    Click("BitBtn1");
    EXPECT_EQ(main_.Field(TMainField::EditCod), "7");
    EXPECT_EQ(main_.Field(TMainField::Edit1), "Rui");
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(ListFindTest, AColumnsHeaderSortsAscendingThenDescendingThenFileOrder) {
    Append(Client("10", "Rui"));
    Append(Client("9", "ana"));
    Append(Client("100", "Bruno"));
    Append(Client("2", "\xC2ngela"));  // "Ângela"
    Show();
    struct TClick {
        int column;
        QStringList numbers;
        bool indicator;
        Qt::SortOrder order;
    };
    const TClick clicks[] = {
        {1, {"2", "4", "3", "1"}, true, Qt::AscendingOrder},  // ana, Ângela, Bruno, Rui
        {1, {"1", "3", "4", "2"}, true, Qt::DescendingOrder},
        {1, {"1", "2", "3", "4"}, false, Qt::AscendingOrder},
        {0, {"4", "2", "1", "3"}, true, Qt::AscendingOrder},  // 2, 9, 10, 100: by their digits
        {1, {"2", "4", "3", "1"}, true, Qt::AscendingOrder},  // another column starts anew
    };
    PickShownRow(2);  // Bruno
    for (const TClick& click : clicks) {
        SCOPED_TRACE(click.column);
        ClickColumn(click.column);
        EXPECT_EQ(ShownNumbers(), click.numbers);
        // The client that was current stays current wherever the sort puts it.
        EXPECT_EQ(Window().CurrentRow(), 3);
        EXPECT_EQ(Columns()->isSortIndicatorShown(), click.indicator);
        if (click.indicator) {
            EXPECT_EQ(Columns()->sortIndicatorSection(), click.column);
            EXPECT_EQ(Columns()->sortIndicatorOrder(), click.order);
        }
    }
    // Sort and find together; the commands still act on the client shown.
    PressCtrlF();
    Find(QStringLiteral("an"));  // ana, Ângela
    EXPECT_EQ(ShownNumbers(), (QStringList{"2", "4"}));
    EXPECT_EQ(Count(), QStringLiteral("2 clientes"));
    DoubleClickShownRow(1);
    EXPECT_EQ(main_.Field(TMainField::Edit1), "\xC2ngela");
    QTest::keyClick(FindEdit(), Qt::Key_Escape);
    EXPECT_EQ(ShownNumbers(), (QStringList{"2", "4", "3", "1"}));

    // A drag moves the column and sorts nothing.
    const int dragged = 3;
    const QPoint from(Columns()->sectionViewportPosition(dragged) + 20, Columns()->height() / 2);
    const QPoint to(Columns()->sectionViewportPosition(0) + 5, Columns()->height() / 2);
    QTest::mousePress(Columns()->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Columns()->viewport(), (from + to) / 2);
    QTest::mouseMove(Columns()->viewport(), to);
    QTest::mouseRelease(Columns()->viewport(), Qt::LeftButton, {}, to);
    Window().WaitForQuery();
    EXPECT_EQ(Columns()->visualIndex(dragged), 0);
    EXPECT_EQ(Columns()->sortIndicatorSection(), 1);
    EXPECT_EQ(ShownNumbers(), (QStringList{"2", "4", "3", "1"}));

    // The next showing starts again in file order, with no find.
    Click("BitBtn2");
    Show();
    EXPECT_FALSE(Columns()->isSortIndicatorShown());
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_EQ(ShownNumbers(), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(ListFindTest, AClientAddedByAnotherDeskJoinsAnOpenFindAndASortInItsPlace) {
    Append(Client("1", "Ana Sousa"));
    Append(Client("2", "Bruno"));
    Append(Client("3", "Carla Sousa"));
    Append(Client("4", "Duarte"));
    Show();
    PressCtrlF();
    Find(QStringLiteral("Sousa"));
    ASSERT_EQ(ShownNumbers(), (QStringList{"1", "3"}));
    PickShownRow(1);  // Carla Sousa
    TClientFile other;
    other.Open(path_);
    const auto shownAfterAdding = [&](const std::vector<TClientTexts>& clients, int rows) {
        for (const TClientTexts& client : clients) {
            other.Append(MakeRecord(client));
        }
        return QTest::qWaitFor(
            [&] {
                Window().WaitForQuery();
                return GridModel()->rowCount() == rows;
            },
            2000);
    };
    // In file order it comes at the end; one the find leaves out is not shown.
    ASSERT_TRUE(shownAfterAdding({Client("5", "Eva"), Client("6", "Beatriz Sousa")}, 3));
    EXPECT_EQ(ShownNumbers(), (QStringList{"1", "3", "6"}));
    EXPECT_EQ(Window().CurrentRow(), 3);
    EXPECT_EQ(Count(), QStringLiteral("3 clientes"));
    // Sorted by name, it takes its place among the others; the current client stays current.
    ClickColumn(1);
    ASSERT_EQ(ShownNumbers(), (QStringList{"1", "6", "3"}));
    PickShownRow(2);  // Carla Sousa
    ASSERT_TRUE(shownAfterAdding({Client("7", "Bela Sousa")}, 4));
    EXPECT_EQ(ShownNumbers(), (QStringList{"1", "6", "7", "3"}));  // Beatriz before Bela
    EXPECT_EQ(Window().CurrentRow(), 3);
    EXPECT_TRUE(FindEdit()->isVisible());
    EXPECT_EQ(FindEdit()->text(), QStringLiteral("Sousa"));
}

}  // namespace
