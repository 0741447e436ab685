// The list window as the user sees it: layout, grid, showing and closing, and its commands.

#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <functional>
#include <optional>

#include "Form3Fixture.h"

namespace {

// Works the list window through its widgets and checks the fixed layout, what a load puts in the
// grid and the name box, and what buttons, double-clicks, drags and keys do. Most tests append
// clients to the data file, call Show(), which loads the list, and then act; a client has to be
// appended before the showing that is to list it. Copied fields and the count of writes are read
// from main_, messages from runner_. Headers serves both the normal column header and the empty
// file, where the same titles appear as an ordinary row.
const QString Headers[] = {
    FromAnsi("Cliente N\xBA :"),   QStringLiteral("Nome :"),   QStringLiteral("Telefone :"),
    QStringLiteral("Morada :"),    QStringLiteral("NIB :"),    QStringLiteral("NIF :"),
    QStringLiteral("Freguesia :"), QStringLiteral("e-Mail :"),
};

TEST_F(ListWindowTest, WindowFrameFontAndBackground) {
    QWidget owner;
    TForm3 window(main_, file_, &owner);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Base de Dados"));
    EXPECT_EQ(window.size(), QSize(607, 389));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    // A widget with a parent is normally drawn inside it; this one has to stay a window of its own
    // while still belonging to its owner.
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.parentWidget(), &owner);
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(window.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(window.font().pixelSize(), 11);

    auto* image = window.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(image, nullptr);
    // The image starts 8 pixels above the window and reaches x 609 and y 457, so it covers the
    // whole 607 by 389 area.
    EXPECT_EQ(image->geometry(), QRect(0, -8, 609, 465));
    EXPECT_EQ(image->pixmap().size(), QSize(610, 468));
    // Created first, so every other control lies above it.
    EXPECT_EQ(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).first(), image);
}

TEST_F(ListWindowTest, ControlsGeometryTextsFontsAndTabOrder) {
    struct TControl {
        const char* name;
        const char* kind;
        QRect geometry;
        QString text;
        QString family;
        int pixelSize;
        bool bold;
    };
    // The order of these entries is itself checked: it is the expected tab order, from Ver Cliente
    // through the grid and Voltar to the name box.
    const TControl controls[] = {
        {"BitBtn1", "QPushButton", {488, 360, 91, 23}, "Ver Cliente", "Calibri", 13, true},
        {"StringGrid1", "QTableView", {24, 96, 553, 257}, {}, "MS Sans Serif", 11, false},
        {"BitBtn2", "QPushButton", {24, 360, 75, 25}, "Voltar", "Calibri", 13, true},
        {"ComboBox1", "QComboBox", {264, 360, 217, 21}, {}, "MS Sans Serif", 11, false},
    };
    std::vector<QWidget*> inTabOrder;
    for (const TControl& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = Control<QWidget>(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(c.kind));
        EXPECT_EQ(widget->geometry(), c.geometry);
        EXPECT_EQ(widget->font().family(), c.family);
        EXPECT_EQ(widget->font().pixelSize(), c.pixelSize);
        EXPECT_EQ(widget->font().bold(), c.bold);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.text);
            EXPECT_FALSE(button->icon().isNull());
            EXPECT_EQ(button->iconSize(), QSize(16, 16));
            EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(Qt::black));
            // Qt makes the push buttons of a dialog auto-default unless told otherwise, and Enter
            // in another control could then press one of them.
            EXPECT_FALSE(button->autoDefault());
            EXPECT_FALSE(button->isDefault());
        }
        inTabOrder.push_back(widget);
    }
    EXPECT_TRUE(Names()->currentText().isEmpty());

    // Following the focus chain from the first control meets the others in tab order.
    std::vector<QWidget*> chain{inTabOrder.front()};
    // The focus chain is a ring that also holds inner widgets such as viewports and headers, so
    // the walk stops on meeting the first control again and keeps only the listed ones.
    for (QWidget* w = inTabOrder.front()->nextInFocusChain(); w != inTabOrder.front();
         w = w->nextInFocusChain()) {
        if (std::find(inTabOrder.begin(), inTabOrder.end(), w) != inTabOrder.end()) {
            chain.push_back(w);
        }
    }
    EXPECT_EQ(chain, inTabOrder);
}

// Show() is not called here, so this is the grid as the constructor leaves it: blank rows under a
// visible header.
TEST_F(ListWindowTest, GridBeforeTheFirstLoad) {
    QTableView* grid = Grid();
    EXPECT_EQ(GridModel()->rowCount(), 4);  // five grid rows: the header row and four more
    EXPECT_EQ(GridModel()->columnCount(), 8);
    EXPECT_TRUE(grid->horizontalHeader()->isVisibleTo(&Window()));
    for (int r = 0; r < 4; ++r) {
        EXPECT_TRUE(RowLabel(r).isEmpty());
        EXPECT_TRUE(Cell(r, 1).isEmpty());
    }
}

TEST_F(ListWindowTest, GridHeadersSizesAndSelection) {
    Append(Client("1", "Ana"));
    Show();
    QTableView* grid = Grid();
    QHeaderView* columns = grid->horizontalHeader();
    QHeaderView* rows = grid->verticalHeader();
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(GridModel()->headerData(c, Qt::Horizontal).toString(), Headers[c]) << c;
    }
    EXPECT_EQ(rows->width(), 64);
    // The widths add up to 1161 pixels against a grid 553 wide, which is why the horizontal scroll
    // bar has to appear below.
    const int widths[] = {64, 195, 128, 207, 87, 86, 172, 222};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(columns->sectionSize(c), widths[c]) << c;
    }
    EXPECT_EQ(columns->height(), 24);
    EXPECT_EQ(rows->sectionSize(0), 24);
    EXPECT_EQ(rows->defaultSectionSize(), 24);
    for (QHeaderView* header : {columns, rows}) {
        EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
        EXPECT_TRUE(header->sectionsMovable());
    }
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(GridModel()->flags(GridModel()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->tabKeyNavigation());
    EXPECT_TRUE(grid->showGrid());
    EXPECT_FALSE(grid->wordWrap());
    EXPECT_EQ(grid->textElideMode(), Qt::ElideNone);
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // The columns are wider than the grid.
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisibleTo(grid));
}

TEST_F(ListWindowTest, ThreeRecordsAreNumberedRowsAndNamesInFileOrder) {
    Append(Client("1", "Carla"));
    Append(Client("2", "Ana"));
    Append(Client("3", "Bruno"));
    Show();
    ASSERT_EQ(GridModel()->rowCount(), 3);  // grid row count 4
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(RowLabel(r), QString::number(r + 1));
    }
    const TClientTexts second = Client("2", "Ana");
    for (int c = 0; c < 8; ++c) {
        // The fixture's texts are ANSI bytes, so they are decoded before being compared with the
        // cells. Row 1 is the second client, as model rows count from 0.
        EXPECT_EQ(Cell(1, c), FromAnsi(second[static_cast<std::size_t>(c)])) << c;
    }
    EXPECT_EQ(NameItems(), (std::vector<QString>{"Carla", "Ana", "Bruno"}));
    // Loading fills the name box but picks nobody; -1 is the index for no choice.
    EXPECT_EQ(Names()->SelectedIndex(), -1);
    EXPECT_TRUE(Names()->currentText().isEmpty());
    EXPECT_TRUE(runner_.Messages().empty());
}

TEST_F(ListWindowTest, TheWindowIsCentredOnTheScreen) {
    Show();
    const QPoint screenCentre = Window().screen()->availableGeometry().center();
    const QPoint centre = Window().frameGeometry().center();
    // The two centres may differ by 8 pixels, horizontal and vertical distance added together,
    // which leaves room for rounding and the window frame.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 8);
}

TEST_F(ListWindowTest, FocusStartsOnVerClienteAndReturnsWhereItWas) {
    Show();
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>("BitBtn1"));
    Names()->setFocus();
    // The window object lives on after close(), so the next Show() can give the focus back to the
    // control that had it.
    Window().close();
    ASSERT_FALSE(Window().isVisible());
    Show();
    EXPECT_EQ(QApplication::focusWidget(), Names());
    // Clicking "Voltar" focuses it on the way out.
    Click("BitBtn2");
    Show();
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>("BitBtn2"));
}

TEST_F(ListWindowTest, LoadRunsOncePerShowing) {
    Append(Client("1", "Ana"));
    Show();
    ASSERT_EQ(GridModel()->rowCount(), 1);

    // An error box over the window takes the activation and gives it back: no new load.
    Append(Client("2", "Bruno"));
    // The box is really opened here, since only a real window takes the activation away from the
    // list.
    runner_.showForReal = true;
    Click("BitBtn1");  // nothing picked: I/O error 131
    ASSERT_EQ(runner_.Messages().size(), 1u);
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    // The file holds two clients by now, so a count of 1 shows that regaining the activation did
    // not read it again.
    EXPECT_EQ(GridModel()->rowCount(), 1);
    EXPECT_EQ(Names()->count(), 1);

    // The next showing lists the client added meanwhile.
    Click("BitBtn2");
    Show();
    EXPECT_EQ(GridModel()->rowCount(), 2);
    EXPECT_EQ(NameItems(), (std::vector<QString>{"Ana", "Bruno"}));
}

// The grid keeps every row of the earlier showing, also those it had never drawn.
TEST_F(ListWindowTest, AFailedLoadShowsTheErrorAndWhatWasLoaded) {
    // At 24 pixels a row the 257-pixel grid shows about ten rows, so nearly all of the 400 are
    // never drawn in the first showing.
    constexpr int Records = 400;
    std::vector<TClientRecord> records;
    for (int r = 1; r <= Records; ++r) {
        records.push_back(MakeRecord(Client(std::to_string(r), "N" + std::to_string(r))));
    }
    file_.AppendAll(records);
    Show();
    Click("BitBtn2");
    // A failed open leaves the file closed: every read fails with 103.
    EXPECT_THROW(file_.Open(dir_.filePath(QStringLiteral("missing.dat")).toStdString()),
                 ClientFileError);
    Show();
    EXPECT_EQ(runner_.Messages(), (std::vector<QString>{"I/O error 103."}));
    EXPECT_TRUE(Window().isVisible());
    // The failed load empties the name box but leaves the grid's rows, so the two disagree until a
    // load succeeds.
    EXPECT_EQ(Names()->count(), 0);
    EXPECT_EQ(GridModel()->rowCount(), Records);  // row count as before
    EXPECT_EQ(Cell(1, 1), QStringLiteral("N2"));
    // This row was far below the visible part, so its text has to be available although the file
    // can no longer be read.
    EXPECT_EQ(Cell(Records - 1, 1), QStringLiteral("N400"));
    EXPECT_EQ(RowLabel(Records - 1), QStringLiteral("400"));
}

// What the cursor was when the grid published a load, and what it is afterwards.
struct TCursorDuringLoad {
    // An empty value means that no override cursor was set, which is also what a test sees if the
    // grid never sent a reset.
    std::optional<Qt::CursorShape> atPublish;
    std::optional<Qt::CursorShape> after;
};

std::optional<Qt::CursorShape> OverrideCursorShape() {
    // Qt returns a null pointer when no override cursor is active; it becomes an empty optional so
    // that both cases can be compared directly.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? std::optional(cursor->shape()) : std::nullopt;
}

TEST_F(ListWindowTest, OnlyALongLoadShowsTheBusyCursorAndEveryLoadEndsIt) {
    for (int i = 1; i <= 3; ++i) {
        Append(Client(std::to_string(i), "N" + std::to_string(i)));
    }
    // Runs one full showing with the given delay and reports the cursor in the middle of the load
    // and after it.
    const auto load = [&](std::chrono::milliseconds delay) {
        Window().SetBusyCursorDelay(delay);
        TCursorDuringLoad seen;
        // The model's reset signal comes while the load is still running, so the slot catches a
        // cursor that is gone again once Show() returns.
        const QMetaObject::Connection watch =
            QObject::connect(GridModel(), &QAbstractItemModel::modelReset,
                             [&] { seen.atPublish = OverrideCursorShape(); });
        // A load runs once per showing, so a window that is already open has to be closed first or
        // Show() would bring no new one.
        if (Window().isVisible()) {
            Click("BitBtn2");
        }
        Show();
        // The slot holds a reference to the local variable seen, so it must be disconnected before
        // the lambda returns; a later reset would otherwise write to a dead object.
        QObject::disconnect(watch);
        seen.after = OverrideCursorShape();
        return seen;
    };
    // Three records load far within the usual delay: the cursor never changes.
    TCursorDuringLoad quick = load(TBusyCursor::DefaultDelay);
    EXPECT_EQ(quick.atPublish, std::nullopt);
    EXPECT_EQ(quick.after, std::nullopt);
    // A load that has run past the delay (here: any load) shows the busy cursor until it ends.
    Append(Client("4", "N4"));  // a new row count, so the grid publishes with a reset
    TCursorDuringLoad slow = load(std::chrono::milliseconds(0));
    EXPECT_EQ(slow.atPublish, Qt::WaitCursor);
    EXPECT_EQ(slow.after, std::nullopt);

    // A load that fails after it showed the busy cursor still ends it.
    Click("BitBtn2");
    EXPECT_THROW(file_.Open(dir_.filePath(QStringLiteral("missing.dat")).toStdString()),
                 ClientFileError);
    Show();
    EXPECT_EQ(runner_.Messages(), (std::vector<QString>{"I/O error 103."}));
    // The error path has to restore the cursor too, or the whole application would keep the busy
    // shape.
    EXPECT_EQ(OverrideCursorShape(), std::nullopt);
}

TEST_F(ListWindowTest, VerClienteCopiesAllEightFieldsAndCloses) {
    Append(Client("1", "Ana"));
    Append(Client("7", "Bruno"));
    Show();
    // Typing b completes to Bruno and picks the second record. Its number is 7 and not 2, so the
    // check below tells the stored number from the row's position.
    Type(QStringLiteral("b"));
    Click("BitBtn1");
    EXPECT_EQ(main_.fields, Client("7", "Bruno"));
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(runner_.Messages().empty());
}

TEST_F(ListWindowTest, VerClienteWithoutAPickShowsIoError131AndStaysOpen) {
    Append(Client("1", "Ana"));
    Show();
    Click("BitBtn1");
    EXPECT_EQ(runner_.Messages(), (std::vector<QString>{"I/O error 131."}));
    EXPECT_TRUE(Window().isVisible());
    // The error comes before anything is copied, so not one field of the main form is written.
    EXPECT_EQ(main_.fieldWrites, 0);
}

TEST_F(ListWindowTest, DoubleClickOnADataRowCopiesSevenFieldsAndStaysOpen) {
    Append(Client("1", "Ana"));
    Append(Client("2", "Bruno"));
    Show();
    // A value that matches neither client is planted in the number field, so any write to it would
    // show.
    main_.fields[0] = "9";
    DoubleClickShownRow(1);
    TClientTexts expected = Client("2", "Bruno");
    expected[0] = "9";  // the number field is not touched
    EXPECT_EQ(main_.fields, expected);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(runner_.Messages().empty());

    // Below the last row the double-click acts on the current row.
    main_.fields[1].clear();
    // Two rows take up 48 pixels, so a point 5 pixels above the bottom of the viewport lies under
    // both; the assertion after it confirms that no row is there.
    const QPoint below(10, Grid()->viewport()->height() - 5);
    ASSERT_FALSE(Grid()->indexAt(below).isValid());
    QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(main_.fields[1], "Bruno");
}

// The row numbers are the grid's fixed column: a click there picks the row, and a
// double-click there copies it like a double-click on its cells.
TEST_F(ListWindowTest, DoubleClickOnARowNumberCopiesThatRow) {
    Append(Client("1", "Ana"));
    Append(Client("2", "Bruno"));
    Append(Client("3", "Carla"));
    Show();
    QHeaderView* numbers = Grid()->verticalHeader();
    // The point is the middle of the third row's number, in the coordinates of the header's own
    // viewport and not of the cells.
    const QPoint third(numbers->width() / 2,
                       numbers->sectionViewportPosition(2) + numbers->sectionSize(2) / 2);
    QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(numbers->viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(main_.fields[1], "Carla");
    EXPECT_TRUE(Window().isVisible());
}

// A row or a column dragged by its fixed cell to the edge of the grid scrolls the grid while
// the button is held, and moves where it is let go; then the grid stays where it is.
TEST_F(ListWindowTest, ADragToTheEdgeMovesTheSectionAndStopsScrollingWhenLetGo) {
    constexpr int Records = 1000;
    std::vector<TClientRecord> records;
    for (int r = 1; r <= Records; ++r) {
        records.push_back(MakeRecord(Client(std::to_string(r), "N" + std::to_string(r))));
    }
    file_.AppendAll(records);
    Show();
    QTableView* grid = Grid();
    grid->setFocus(Qt::TabFocusReason);
    // Going to the end and then two pages up leaves plenty of rows above, so that a drag to the
    // top edge has somewhere to scroll.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_PageUp, Qt::ControlModifier);

    struct TDrag {
        const char* what;
        QHeaderView* header;
        QScrollBar* scrollBar;
    };
    const TDrag drags[] = {
        {"a row by its number", grid->verticalHeader(), grid->verticalScrollBar()},
        {"a column by its header", grid->horizontalHeader(), grid->horizontalScrollBar()},
    };
    for (const TDrag& drag : drags) {
        SCOPED_TRACE(drag.what);
        QHeaderView* header = drag.header;
        const bool rows = header->orientation() == Qt::Vertical;
        if (!rows) {
            // The columns are scrolled to the middle for the same reason: from the far left a drag
            // to the left edge could not scroll.
            drag.scrollBar->setValue(drag.scrollBar->maximum() / 2);
        }
        // The third section shown is dragged onto the first one shown, at the grid's edge.
        const int firstShown = header->visualIndexAt(0);
        const int dragged = header->logicalIndex(firstShown + 2);
        // Gives a point on the header: offset pixels into the section along the header's
        // direction, and halfway across its thickness.
        const auto at = [&](int logical, int offset) {
            const int along = header->sectionViewportPosition(logical) + offset;
            return rows ? QPoint(header->width() / 2, along) : QPoint(along, header->height() / 2);
        };
        const QPoint from = at(dragged, header->sectionSize(dragged) / 2);
        const QPoint to = at(header->logicalIndex(firstShown), 3);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
        // The real cursor is moved as well as the event sent, since Qt's own auto-scroll reads the
        // cursor's global position and not the event.
        QCursor::setPos(header->viewport()->mapToGlobal(to));
        QTest::mouseMove(header->viewport(), to);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
        // Read straight after the release, this is the position that must still hold once the wait
        // is over.
        const int letGoAt = drag.scrollBar->value();
        EXPECT_EQ(header->visualIndex(dragged),
                  header->visualIndexAt(to.y() * rows + to.x() * !rows));
        QTest::qWait(300);  // the drag's scrolling ran on a timer: it has had time to go on
        EXPECT_EQ(drag.scrollBar->value(), letGoAt);
    }
}

TEST_F(ListWindowTest, DoubleClickAfterMovingRowsFetchesTheRecordTheRowShows) {
    Append(Client("1", "Ana"));
    Append(Client("2", "Bruno"));
    Append(Client("3", "Carla"));
    Show();
    Grid()->verticalHeader()->moveSection(2, 0);  // row 3 dragged above row 1
    // DoubleClickShownRow counts rows as they appear. After the move they stand as Carla, Ana,
    // Bruno, so shown row 0 is record 3 and shown row 1 is record 1.
    DoubleClickShownRow(0);
    EXPECT_EQ(main_.fields[1], "Carla");
    DoubleClickShownRow(1);
    EXPECT_EQ(main_.fields[1], "Ana");

    // The next showing lists the rows in file order again.
    Click("BitBtn2");
    Show();
    // A new showing undoes the user's moves, so visual and file order agree again.
    EXPECT_FALSE(Grid()->verticalHeader()->sectionsMoved());
    DoubleClickShownRow(0);
    EXPECT_EQ(main_.fields[1], "Ana");
}

TEST_F(ListWindowTest, AnEmptyFileLeavesOnlyTheHeaderRowAsAnOrdinaryRow) {
    Show();
    QTableView* grid = Grid();
    // With no clients the single row left is the one with the titles, so the header above it is
    // hidden and the titles are not shown twice.
    ASSERT_EQ(GridModel()->rowCount(), 1);
    EXPECT_FALSE(grid->horizontalHeader()->isVisibleTo(grid));
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(Cell(0, c), Headers[c]) << c;
    }
    EXPECT_TRUE(RowLabel(0).isEmpty());
    EXPECT_TRUE(GridModel()->flags(GridModel()->index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_EQ(Window().CurrentRow(), 0);

    DoubleClickShownRow(0);
    // The title row stands for no record, so copying from it fails with the same error as having
    // nothing picked, and writes nothing.
    EXPECT_EQ(runner_.Messages(), (std::vector<QString>{"I/O error 131."}));
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(0, {}));
    EXPECT_EQ(main_.fieldWrites, 0);

    // It stays an ordinary row above the data rows of later loads.
    Click("BitBtn2");
    Append(Client("1", "Ana"));
    Append(Client("2", "Bruno"));
    Show();
    // The title row and two clients make three.
    ASSERT_EQ(GridModel()->rowCount(), 3);
    EXPECT_FALSE(grid->horizontalHeader()->isVisibleTo(grid));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Nome :"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("Bruno"));
    // With the title row at 0, data row 2 is client 2, so the label equals the row's index here,
    // where in a normal grid it is one more.
    EXPECT_EQ(RowLabel(2), QStringLiteral("2"));
    DoubleClickShownRow(2);
    EXPECT_EQ(main_.fields[1], "Bruno");
}

TEST_F(ListWindowTest, CloseBoxVoltarAndEscape) {
    Append(Client("1", "Ana"));
    struct TCase {
        const char* name;
        std::function<void()> close;
        // Whether the action is expected to close the window; Escape is the one that must not.
        bool closes;
    };
    const TCase cases[] = {
        {"close box", [this] { Window().close(); }, true},
        {"Voltar", [this] { Click("BitBtn2"); }, true},
        {"Escape", [this] { QTest::keyClick(Grid(), Qt::Key_Escape); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Show();
        // A client is picked first, so the zero writes below show that leaving this way copies
        // nothing even when there is something to copy.
        Type(QStringLiteral("a"));
        c.close();
        EXPECT_EQ(Window().isVisible(), !c.closes);
        EXPECT_EQ(main_.fieldWrites, 0);
        // Hides a window that the action left open, so that no case hands an open window on to
        // whatever follows.
        Window().hide();
    }
}

TEST_F(ListWindowTest, ExecEndsWhenTheWindowCloses) {
    Append(Client("1", "Ana"));
    // exec() blocks until the window closes, so the closing is queued beforehand and runs once
    // exec() has its event loop going.
    QTimer::singleShot(0, &Window(), [this] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
        Window().close();
    });
    Window().exec();
    EXPECT_FALSE(Window().isVisible());
    // The name is listed, so a window shown through exec() loads the file just as Show() does.
    EXPECT_EQ(Names()->count(), 1);
}

TEST_F(ListWindowTest, EnterPressesTheFocusedButtonOnly) {
    Append(Client("1", "Ana"));
    Show();
    Names()->setFocus();
    Type(QStringLiteral("a"));
    QTest::keyClick(Names(), Qt::Key_Return);
    EXPECT_TRUE(Window().isVisible());
    // The typed a is completed to ana with its lower case kept, and Enter leaves both that text
    // and the picked client alone.
    EXPECT_EQ(Names()->currentText(), QStringLiteral("ana"));
    EXPECT_EQ(Names()->SelectedIndex(), 0);
    auto* ver = Control<QPushButton>("BitBtn1");
    ver->setFocus();
    // The same key now has the button in focus, so it copies the client and closes the window.
    QTest::keyClick(ver, Qt::Key_Return);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(main_.fields[1], "Ana");
}

}  // namespace
