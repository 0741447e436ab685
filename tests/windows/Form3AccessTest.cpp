// The list window as screen readers, dark desktop themes and the keyboard meet it: the names
// of the name box and the grid, the black captions on faces of their own, Enter and the jumps
// of the grid, and the number column's header in its narrow column.

#include <QAccessible>
#include <QFontMetrics>

#include "AccessChecks.h"
#include "Form3Fixture.h"
#include "GridHeader.h"

namespace {

TEST_F(ListWindowTest, NameBoxAndGridAreNamedAlsoWithANameInTheBox) {
    Append(Client("1", "Ana"));
    Append(Client("2", "Bruno"));
    Show();
    const QString boxName = QStringLiteral("Nome do cliente a procurar");
    EXPECT_EQ(AccessibleText(Names(), QAccessible::Name), boxName);
    EXPECT_EQ(AccessibleText(Grid(), QAccessible::Name), QStringLiteral("Clientes"));

    Names()->setFocus(Qt::TabFocusReason);
    Type(QStringLiteral("br"));
    ASSERT_EQ(Names()->currentText(), QStringLiteral("bruno"));  // as typed, then completed
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(Names());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), boxName);
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("bruno"));
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    EXPECT_TRUE(box->state().editable);
    // Its list and its edit box are there for the screen reader as with Qt's own combo box.
    ASSERT_EQ(box->childCount(), 2);
    EXPECT_EQ(box->child(0)->object(), Names()->view());
    EXPECT_EQ(box->child(1)->object(), Names()->lineEdit());
    EXPECT_EQ(box->indexOfChild(box->child(1)), 1);
    EXPECT_GT(box->child(0)->childCount(), 0);  // the names
}

TEST_F(ListWindowTest, BlackCaptionsKeepALightFaceUnderADarkTheme) {
    const TDarkTheme dark;
    Show();
    for (const char* name : {"BitBtn1", "BitBtn2"}) {
        SCOPED_TRACE(name);
        auto* button = Control<QPushButton>(name);
        const QPalette& palette = button->palette();
        EXPECT_EQ(palette.color(QPalette::ButtonText), QColor(Qt::black));
        EXPECT_GE(
            ContrastRatio(palette.color(QPalette::ButtonText), palette.color(QPalette::Button)),
            4.5);
        // The face as drawn, at its right end, clear of picture and caption.
        const QImage picture = button->grab().toImage();
        const QRect face(button->width() - 8, button->height() / 2 - 2, 4, 4);
        EXPECT_GE(ContrastRatio(Qt::black, MedianColour(picture, face)), 4.5);
        EXPECT_GT(PixelsContrasting(picture, picture.rect(), MedianColour(picture, face), 4.5), 20);
    }
}

// Enter acts on the current row as a double-click does; the jumps select the whole row they
// land on, as clicks do; Tab still moves from cell to cell.
TEST_F(ListWindowTest, EnterAndTheJumpKeysActOnWholeRows) {
    constexpr int Clients = 30;  // more than a page
    for (int i = 1; i <= Clients; ++i) {
        Append(Client(std::to_string(i), "Cliente " + std::to_string(i)));
    }
    Show();
    QTableView* grid = Grid();
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(grid->hasFocus());
    const auto selectedRows = [grid] {
        std::vector<int> rows;
        for (const QModelIndex& index : grid->selectionModel()->selectedRows()) {
            rows.push_back(index.row());
        }
        return rows;
    };
    constexpr int Anywhere = -1;
    struct TJump {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* what;
        int landsOn;  // the grid row (1 is the first client), or Anywhere
    };
    const TJump jumps[] = {
        {Qt::Key_End, Qt::ControlModifier, "Ctrl+End", Clients},
        {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home", 1},
        {Qt::Key_PageDown, Qt::NoModifier, "Page Down", Anywhere},
        {Qt::Key_PageDown, Qt::ControlModifier, "Ctrl+Page Down", Anywhere},
        {Qt::Key_PageUp, Qt::NoModifier, "Page Up", Anywhere},
        {Qt::Key_PageUp, Qt::ControlModifier, "Ctrl+Page Up", Anywhere},
    };
    int previous = Window().CurrentRow();
    for (const TJump& jump : jumps) {
        SCOPED_TRACE(jump.what);
        QTest::keyClick(grid, jump.key, jump.modifiers);
        EXPECT_EQ(selectedRows(), std::vector<int>{grid->currentIndex().row()});
        if (jump.landsOn != Anywhere) {
            EXPECT_EQ(Window().CurrentRow(), jump.landsOn);
        }
        EXPECT_NE(Window().CurrentRow(), previous);
        previous = Window().CurrentRow();
    }

    // Enter on the row of client 3.
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    main_.fields[0] = "9";
    QTest::keyClick(grid, Qt::Key_Return);
    TClientTexts expected = Client("3", "Cliente 3");
    expected[0] = "9";  // as a double-click: the number field is not touched
    EXPECT_EQ(main_.fields, expected);
    main_.fields[1].clear();
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(main_.fields[1], "Cliente 3");
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(runner_.Messages().empty());

    const int column = grid->currentIndex().column();
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->currentIndex().column(), column + 1);
}

TEST_F(ListWindowTest, TheNumberHeaderFitsItsColumnKeepingItsMeaning) {
    Append(Client("1", "Ana"));
    Show();
    auto* header = dynamic_cast<TGridHeader*>(Grid()->horizontalHeader());
    ASSERT_NE(header, nullptr);
    const QFontMetrics metrics(header->font());
    const int room = header->sectionSize(0) -
                     2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QString shown = header->ShownText(0);
    EXPECT_LE(metrics.horizontalAdvance(shown), room);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Cliente N")) || shown.endsWith(u'\u2026'))
        << shown.toStdString();
    // The wide columns show their headers whole.
    EXPECT_EQ(header->ShownText(1), QStringLiteral("Nome :"));
    // The model keeps the header as the list's commands set it.
    EXPECT_EQ(GridModel()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Cliente N\u00BA :"));
}

TEST(GridHeaderTest, TextDropsItsColonThenEndsInAnEllipsis) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const QString full = QStringLiteral("Cliente N\u00BA :");
    const QString bare = QStringLiteral("Cliente N\u00BA");
    const int fullWidth = metrics.horizontalAdvance(full);
    const int bareWidth = metrics.horizontalAdvance(bare);
    ASSERT_LT(bareWidth, fullWidth);
    EXPECT_EQ(TGridHeader::FitText(full, metrics, fullWidth), full);
    EXPECT_EQ(TGridHeader::FitText(full, metrics, fullWidth - 1), bare);
    EXPECT_EQ(TGridHeader::FitText(full, metrics, bareWidth), bare);
    const QString elided = TGridHeader::FitText(full, metrics, bareWidth - 1);
    EXPECT_TRUE(elided.endsWith(u'\u2026')) << elided.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(elided), bareWidth - 1);
    // A text without a colon is only elided.
    EXPECT_EQ(TGridHeader::FitText(bare, metrics, bareWidth), bare);
}

}  // namespace
