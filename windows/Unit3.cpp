#include "Unit3.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <vector>

#include "ActionCommand.h"
#include "AnsiText.h"
#include "ClientGridModel.h"
#include "ClientPrinter.h"
#include "FocusedButton.h"
#include "GridHeader.h"
#include "GridRows.h"
#include "Messages.h"
#include "NameComboBox.h"
#include "NamedComboBoxAccessible.h"
#include "Unit4.h"
#include "WindowStyle.h"

namespace {

constexpr QSize ClientSize(607, 389);
constexpr int RowHeight = 24;
// The find bar lies over the grid's bottom edge, as wide as the grid: no control moves for it.
constexpr QRect FindBarGeometry(24, 329, 553, 24);
// What a find or a sort handed over is taken at once when nothing was shown for this long, else
// this long after the rows last shown.
constexpr int TakeInterval = 40;
// The rows of a load after the first screen are shown once it is drawn, or after this long.
constexpr int RestDelay = 50;
constexpr std::array<int, TClientGridModel::GridColumnCount> ColumnWidths = {64, 64, 195, 128, 207,
                                                                             87, 86, 172, 222};

// The grid's own double-click: a left double-click anywhere in the cells acts on the current
// row, which the click before it has just set when it hit a row. Enter acts on the current row
// as a double-click does. The row's menu comes with the right button (on the row it was pressed
// over, which the press made current), the Menu key and Shift+F10 (on the current row).
class TStringGrid : public QTableView {
  public:
    using QTableView::QTableView;
    std::function<void()> onDoubleClick;

    // Rows are kept clear of the bottom margin (under the find bar while it is shown).
    void SetBottomMargin(int margin) {
        bottomMargin_ = margin;
        updateGeometries();
    }
    std::function<void(const QPoint& globalPosition)> onRowMenu;

    // Where the current row's menu opens from the keyboard: below the current cell, or at the
    // top of the cells when the current row is not to be seen.
    QPoint KeyboardMenuPosition() {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            scrollTo(current);
            const QRect cell = visualRect(current);
            if (viewport()->rect().intersects(cell)) {
                return viewport()->mapToGlobal(cell.bottomLeft());
            }
        }
        return viewport()->mapToGlobal(QPoint(0, 0));
    }

  protected:
    // The table's own margins leave room for its headers only.
    void updateGeometries() override {
        QTableView::updateGeometries();
        const QMargins margins = viewportMargins();
        if (margins.bottom() != bottomMargin_) {
            setViewportMargins(margins.left(), margins.top(), margins.right(), bottomMargin_);
        }
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QTableView::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton && onDoubleClick) {
            onDoubleClick();
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && modifiers == Qt::NoModifier) {
            event->accept();
            if (onDoubleClick) {
                onDoubleClick();
            }
            return;
        }
        const bool menu = (event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
                          (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
        if (menu) {
            event->accept();
            if (onRowMenu) {
                onRowMenu(KeyboardMenuPosition());
            }
            return;
        }
        QTableView::keyPressEvent(event);
    }

    // The keys above open the menu themselves: the menu the window system makes of the Menu key
    // (after the key itself, on X11 at the mouse pointer) is not opened a second time.
    void contextMenuEvent(QContextMenuEvent* event) override {
        event->accept();
        if (event->reason() == QContextMenuEvent::Mouse && onRowMenu) {
            onRowMenu(event->globalPos());
        }
    }

    // Ctrl+Home, Ctrl+End, Ctrl+Page Up and Ctrl+Page Down select the row they land on, as the
    // same keys without Ctrl do; Qt's views would move the current cell alone.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (event != nullptr && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const bool jump = key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
                              key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
            if (jump && (key->modifiers() & Qt::ControlModifier) != 0) {
                const QKeyEvent withoutControl(QEvent::KeyPress, key->key(),
                                               key->modifiers() & ~Qt::ControlModifier,
                                               key->text());
                return QTableView::selectionCommand(index, &withoutControl);
            }
        }
        return QTableView::selectionCommand(index, event);
    }

  private:
    int bottomMargin_ = 0;
};

// What screen readers call the list window's name box and grid.
constexpr const char* NameBoxName = "Nome do cliente a procurar";
constexpr const char* GridName = "Clientes";

}  // namespace

TForm3::TForm3(MainWindowView& main, TClientFile& file, QWidget* parent)
    // A fixed frame with a title and the close box only.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      grid_(new TClientGridModel(this)),
      commands_(*this, main, file),
      // The find's and the sort's threads only post their word; it is taken on this thread.
      query_([this] {
          QMetaObject::invokeMethod(
              this, [this] { ScheduleTake(); }, Qt::QueuedConnection);
      }),
      takeTimer_(new QTimer(this)),
      restTimer_(new QTimer(this)),
      follow_(new QTimer(this)) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Base de Dados"));
    setWindowModality(Qt::ApplicationModal);
    setFont(WindowFont());
    setFixedSize(ClientSize);
    // Before the name box is made: its accessibility is asked for when it is first announced.
    InstallNamedComboBoxAccessibility();
    BuildControls();
    takeTimer_->setSingleShot(true);
    connect(takeTimer_, &QTimer::timeout, this, &TForm3::TakeQuery);
    restTimer_->setSingleShot(true);
    connect(restTimer_, &QTimer::timeout, this, &TForm3::PublishTheRest);
    StringGrid1->viewport()->installEventFilter(this);
    follow_->setInterval(FollowInterval);
    connect(follow_, &QTimer::timeout, this, &TForm3::Poll);
}

TForm3::~TForm3() {
    // The names' threads read the file this window was given: they end before the window does.
    recheck_.Cancel();
    names_.Cancel();
    // The grid outlives the query whose rows it shows (it goes with the window's children, and
    // is still drawn while the window is hidden): it shows its own rows from here on.
    grid_->ShowRows(nullptr);
}

void TForm3::BuildControls() {
    Image1 = MakeBackground(this, QRect(0, -8, 609, 465));
    BitBtn1 = MakeButton(this, "BitBtn1", QRect(488, 360, 91, 23), "Ver Cliente", "ver.png");
    SetDarkCaptionOnLightFace(BitBtn1, Qt::black);
    BuildGrid();
    BitBtn2 = MakeButton(this, "BitBtn2", QRect(24, 360, 75, 25), "Voltar", "voltar.png");
    SetDarkCaptionOnLightFace(BitBtn2, Qt::black);

    ComboBox1 = new TNameComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(264, 360, 217, 21);
    ComboBox1->setAccessibleName(QLatin1String(NameBoxName));
    ComboBox1->beforeUse = [this] { WaitForNames(); };

    setTabOrder(BitBtn1, StringGrid1);
    setTabOrder(StringGrid1, BitBtn2);
    setTabOrder(BitBtn2, ComboBox1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { commands_.BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { commands_.BitBtn2Click(); });

    auto* print = new QShortcut(QKeySequence::Print, this);
    print->setObjectName(QStringLiteral("PrintShortcut"));
    connect(print, &QShortcut::activated, this, &TForm3::PrintClients);

    BuildFindBar();
}

void TForm3::BuildFindBar() {
    FindBar = new QFrame(this);
    FindBar->setObjectName(QStringLiteral("FindBar"));
    FindBar->setGeometry(FindBarGeometry);
    FindBar->setFrameShape(QFrame::StyledPanel);
    FindBar->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(FindBar);
    layout->setContentsMargins(4, 1, 1, 1);
    layout->setSpacing(6);
    auto* label = new QLabel(FromAnsi(FindLabel), FindBar);
    label->setObjectName(QStringLiteral("FindLabel"));
    FindEdit = new QLineEdit(FindBar);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    label->setBuddy(FindEdit);
    FindCount = new QLabel(FindBar);
    FindCount->setObjectName(QStringLiteral("FindCount"));
    FindClose = new QToolButton(FindBar);
    FindClose->setObjectName(QStringLiteral("FindClose"));
    FindClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    FindClose->setAutoRaise(true);
    FindClose->setAccessibleName(FromAnsi(FindCloseName));
    FindClose->setToolTip(FromAnsi(FindCloseName));
    FindClose->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(label);
    layout->addWidget(FindEdit, 1);
    layout->addWidget(FindCount);
    layout->addWidget(FindClose);
    FindBar->hide();

    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setObjectName(QStringLiteral("FindShortcut"));
    connect(find, &QShortcut::activated, this, &TForm3::OpenFind);
    auto* escape = new QShortcut(QKeySequence::Cancel, FindBar);
    // Anywhere in the window while the bar is shown (a hidden bar's shortcut is not).
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &TForm3::CloseFind);
    connect(FindClose, &QToolButton::clicked, this, &TForm3::CloseFind);
    connect(FindEdit, &QLineEdit::textEdited, this, &TForm3::FindTextEdited);
    // Enter goes on to the clients found.
    connect(FindEdit, &QLineEdit::returnPressed, this, [this] { StringGrid1->setFocus(); });
}

void TForm3::OpenFind() {
    if (!FindBar->isVisibleTo(this)) {
        FindBar->show();
        FindBar->raise();
        // The rows stay clear of the bar.
        const int viewportBottom =
            StringGrid1->viewport()->mapTo(this, QPoint(0, StringGrid1->viewport()->height())).y();
        static_cast<TStringGrid*>(StringGrid1)
            ->SetBottomMargin(std::max(0, viewportBottom - FindBarGeometry.top()));
        ShowCount();
    }
    FindEdit->setFocus(Qt::ShortcutFocusReason);
    FindEdit->selectAll();
}

void TForm3::CloseFind() {
    const bool focusInBar = FindBar->isAncestorOf(QApplication::focusWidget());
    FindBar->hide();
    static_cast<TStringGrid*>(StringGrid1)->SetBottomMargin(0);
    FindEdit->clear();
    if (query_.Finding()) {
        const int current = CurrentRow();
        query_.EndFind();
        ShowQueryRows(TListQuery::TChange::Changed, current);
    }
    if (focusInBar) {
        StringGrid1->setFocus();
    }
}

void TForm3::FindTextEdited(const QString& text) {
    // A character the file cannot hold is in no client.
    const std::optional<std::string> bytes = ToAnsi(text);
    const int current = CurrentRow();
    query_.Find(bytes ? TFindText(*bytes) : TFindText::MatchingNothing());
    // The first matches are shown as soon as they are there, not after a pause left from
    // before.
    sinceTake_.invalidate();
    takeTimer_->stop();
    ShowQueryRows(TListQuery::TChange::Changed, current);
}

void TForm3::SortByColumn(int column) {
    if (column < 0 || column >= static_cast<int>(ClientFieldCount)) {
        return;
    }
    const auto field = static_cast<TClientField>(column);
    const TSortDirection direction =
        NextSortDirection(field, query_.SortField(), query_.SortDirection());
    const int current = CurrentRow();
    query_.Sort(field, direction);
    ShowSortIndicator();
    if (direction == TSortDirection::FileOrder) {
        ShowQueryRows(TListQuery::TChange::Changed, current);
    } else {
        // The rows stay as they are until the sort has ended; the grid says it is at work.
        StringGrid1->viewport()->setCursor(Qt::BusyCursor);
    }
}

void TForm3::ShowSortIndicator() {
    QHeaderView* header = StringGrid1->horizontalHeader();
    const TSortDirection direction = query_.SortDirection();
    header->setSortIndicatorShown(direction != TSortDirection::FileOrder);
    header->setSortIndicator(
        direction != TSortDirection::FileOrder ? static_cast<int>(query_.SortField()) : -1,
        direction == TSortDirection::Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TForm3::ScheduleTake() {
    if (takeTimer_->isActive()) {
        return;
    }
    const qint64 since = sinceTake_.isValid() ? sinceTake_.elapsed() : TakeInterval;
    takeTimer_->start(static_cast<int>(std::max<qint64>(0, TakeInterval - since)));
}

void TForm3::TakeQuery() {
    TListQuery::TChange change = TListQuery::TChange::None;
    std::exception_ptr failure;
    // The current client as the rows showed it before the query hands over its new rows.
    const int current = CurrentRow();
    try {
        change = query_.Take();
    } catch (...) {
        failure = std::current_exception();
        change = TListQuery::TChange::Changed;
    }
    // The pause is kept after rows were shown only.
    if (change != TListQuery::TChange::None) {
        sinceTake_.start();
    }
    if (!query_.Sorting()) {
        StringGrid1->viewport()->unsetCursor();
        ShowSortIndicator();
    }
    ShowQueryRows(change, current);
    if (failure) {
        // Raised from the event loop, which shows it in the error box.
        QMetaObject::invokeMethod(
            this, [failure] { std::rethrow_exception(failure); }, Qt::QueuedConnection);
    }
}

void TForm3::WaitForQuery() {
    query_.Wait();
    TakeQuery();
}

void TForm3::ShowQueryRows(TListQuery::TChange change, int current) {
    if (change != TListQuery::TChange::None) {
        const QModelIndex index = StringGrid1->currentIndex();
        const int column = index.isValid() ? index.column() : 0;
        grid_->RowsChanged(change == TListQuery::TChange::Appended);
        if (change == TListQuery::TChange::Changed || !StringGrid1->currentIndex().isValid()) {
            // The client that was current stays so where it is now, else the first row is.
            const int row = current > 0 ? grid_->GridRowOf(current - 1) : -1;
            SetCurrentGridRow(row > 0 ? row : 1, column);
            if (StringGrid1->currentIndex().isValid()) {
                StringGrid1->scrollTo(StringGrid1->currentIndex());
            }
        }
    }
    ShowCount();
}

void TForm3::ShowCount() {
    if (!FindBar->isVisibleTo(this)) {
        return;
    }
    const std::int64_t count = grid_->MapRows();
    FindCount->setText(
        FromAnsi(grid_->Cut() ? CutClientCountText(count, MaxListRows) : ClientCountText(count)));
}

void TForm3::BuildGrid() {
    auto* grid = new TStringGrid(this);
    StringGrid1 = grid;
    grid->setObjectName(QStringLiteral("StringGrid1"));
    grid->setAccessibleName(QLatin1String(GridName));
    grid->setGeometry(24, 96, 553, 257);
    // Before any header setting below, which belongs to these headers.
    grid->setHorizontalHeader(new TGridHeader(Qt::Horizontal, grid));
    grid->setVerticalHeader(new TMovableHeader(Qt::Vertical, grid));
    // As the view's own row header is: a click on a row's number picks the row.
    grid->verticalHeader()->setSectionsClickable(true);
    grid->setModel(grid_);
    grid->onDoubleClick = [this] { commands_.StringGrid1DblClick(); };
    // The row numbers and the headers are the grid's fixed cells; a double-click on them is a
    // double-click in the grid too.
    for (QHeaderView* header : {grid->verticalHeader(), grid->horizontalHeader()}) {
        connect(header, &QHeaderView::sectionDoubleClicked, this,
                [this] { commands_.StringGrid1DblClick(); });
    }

    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(true);
    grid->setShowGrid(true);
    // Cells are clipped, never wrapped onto a second line or shortened with an ellipsis.
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideNone);
    // The corner cell is an empty fixed cell, not a "select all" button.
    grid->setCornerButtonEnabled(false);

    // Grid row 0 and column 0 are the headers. Sections are sized by hand and never from their
    // contents, which would measure every row.
    QHeaderView* columns = grid->horizontalHeader();
    QHeaderView* rows = grid->verticalHeader();
    for (QHeaderView* header : {columns, rows}) {
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setSectionsMovable(true);
        header->setHighlightSections(false);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->setTextElideMode(Qt::ElideNone);
    }
    columns->setFixedHeight(RowHeight);
    // A click sorts by the column; a drag, which gives no click, moves it.
    columns->setSectionsClickable(true);
    connect(columns, &QHeaderView::sectionClicked, this, &TForm3::SortByColumn);
    for (int c = 1; c < TClientGridModel::GridColumnCount; ++c) {
        columns->resizeSection(c - 1, ColumnWidths[static_cast<std::size_t>(c)]);
    }
    rows->setFixedWidth(ColumnWidths[0]);
    rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), RowHeight));
    rows->setDefaultSectionSize(RowHeight);

    SetCurrentGridRow(1, 0);

    // The row's menu, and its keys while the grid has the focus (Delete in the name box
    // deletes text, nothing else).
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Corrigircliente1 = PopupMenu1->addAction(FromAnsi(CorrectClientCommand));
    Corrigircliente1->setObjectName(QStringLiteral("Corrigircliente1"));
    Corrigircliente1->setShortcut(QKeySequence(Qt::Key_F2));
    Apagarcliente1 = PopupMenu1->addAction(FromAnsi(EraseClientCommand));
    Apagarcliente1->setObjectName(QStringLiteral("Apagarcliente1"));
    Apagarcliente1->setShortcut(QKeySequence(QKeySequence::Delete));
    for (QAction* action : {Corrigircliente1, Apagarcliente1}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        grid->addAction(action);
    }
    connect(Corrigircliente1, &QAction::triggered, this,
            [this] { RunActionCommand([this] { commands_.Corrigircliente1Click(); }); });
    connect(Apagarcliente1, &QAction::triggered, this,
            [this] { RunActionCommand([this] { commands_.Apagarcliente1Click(); }); });
    // An erased client's row offers neither; the keys say why when pressed on it.
    connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
        Corrigircliente1->setEnabled(true);
        Apagarcliente1->setEnabled(true);
    });
    grid->onRowMenu = [this](const QPoint& at) { ShowRowMenu(at); };
    // A right click on a row's number picks that row too.
    rows->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rows, &QHeaderView::customContextMenuRequested, this, [this, rows](const QPoint& at) {
        const int section = rows->logicalIndexAt(at);
        if (section >= 0) {
            SetCurrentGridRow(grid_->GridRow(section), 0);
            ShowRowMenu(rows->viewport()->mapToGlobal(at));
        }
    });
}

void TForm3::ShowRowMenu(const QPoint& globalPosition) {
    const QModelIndex current = StringGrid1->currentIndex();
    const int row = current.isValid() ? grid_->GridRow(current.row()) : 0;
    const bool client = row >= 1 && !grid_->Erased(row);
    Corrigircliente1->setEnabled(client);
    Apagarcliente1->setEnabled(client);
    PopupMenu1->popup(globalPosition);
}

void TForm3::SetCurrentGridRow(int gridRow, int column) {
    const int first = grid_->HeaderRowFixed() ? 1 : 0;
    const int last = grid_->GridRow(grid_->rowCount() - 1);
    if (last < first) {
        return;
    }
    const QModelIndex current =
        grid_->index(grid_->ModelRow(std::clamp(gridRow, first, last)), std::max(column, 0));
    StringGrid1->selectionModel()->setCurrentIndex(
        current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void TForm3::setVisible(bool visible) {
    if (!visible && isVisible()) {
        // The list is complete whenever it is shown again.
        WaitForNames();
    }
    if (!visible) {
        follow_->stop();
    }
    if (visible && !isVisible()) {
        loadPending_ = true;
        // Each showing starts with every client in file order.
        if (FindBar->isVisibleTo(this)) {
            CloseFind();
        }
        query_.Clear();
        ShowSortIndicator();
        follow_->start();
        // Centred on the screen of the window it is shown over.
        CentreOnScreen(*this, parentWidget() != nullptr ? parentWidget()->screen() : screen());
    }
    QDialog::setVisible(visible);
}

bool TForm3::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // The load runs at the first activation after each showing; an error box or other dialog
    // over this window gives the activation back without a new showing.
    if (event->type() == QEvent::WindowActivate && loadPending_) {
        loadPending_ = false;
        commands_.FormActivate();
    }
    return handled;
}

void TForm3::closeEvent(QCloseEvent* event) {
    // The close box does what "Voltar" does.
    commands_.BitBtn2Click();
    event->accept();
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button: Escape does not close the window.
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    // There is no default button either: Enter presses the focused button only.
    if (PressFocusedButton(*this, *event)) {
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm3::PrintClients() {
    const TGridRows rows(*grid_, *StringGrid1->verticalHeader());
    const std::string path = grid_->ShownFile() != nullptr ? grid_->ShownFile()->Path() : "";
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
    TClientPrinter(*dialogs_).Print(rows, name, this);
}

// ---------------------------------------------------------------------------------------------
// ListWindowView

void TForm3::BeginLoad() {
    // A load that is still reading names from before is replaced by this one.
    recheck_.Cancel();
    names_.Cancel();
    busy_.Start();
}

void TForm3::EndLoad() {
    busy_.Tick();
    const QModelIndex current = StringGrid1->currentIndex();
    const int row = CurrentGridRow();
    const int column = current.isValid() ? current.column() : 0;
    // Each load lists the records in file order again, also after the user moved rows.
    const bool restartRowOrder = StringGrid1->verticalHeader()->sectionsMoved();
    const bool reset = restartRowOrder || grid_->PublishNeedsReset();
    grid_->Publish(restartRowOrder, true);
    // Without its fixed row the grid shows the headers as its ordinary row 0.
    StringGrid1->horizontalHeader()->setVisible(grid_->HeaderRowFixed());
    if (reset) {
        SetCurrentGridRow(row, column);
    }
    if (grid_->RestPending()) {
        // The other rows once the first are drawn (or soon, when the grid is not drawn).
        restCurrent_ = reset && row > grid_->GridRow(grid_->rowCount() - 1)
                           ? std::optional(std::pair(row, column))
                           : std::nullopt;
        restTimer_->start(RestDelay);
    }
    // The name list shows its names when they have all been read: now, unless they are still
    // being read.
    if (!names_.Pending()) {
        ComboBox1->Publish();
        busy_.Stop();
    }
}

void TForm3::SetHeaderCell(int column, const std::string& text) {
    grid_->SetHeaderCell(column, text);
}

void TForm3::ShowRecordsOf(const TClientFile& file) {
    grid_->ShowRecordsOf(file);
}

void TForm3::SetRowCount(int rows) {
    grid_->SetRowCount(rows);
    // The find and the sort open are run again over the records loaded.
    query_.Load(grid_->SharedFile(), std::max(rows, 1) - 1);
    grid_->ShowRows(&query_.Rows());
}

void TForm3::LoadNames(std::unique_ptr<TNameLoad> load) {
    const int loadNumber = ++nameLoads_;
    // The read's thread only posts its word; the names are taken on this thread.
    names_.Start(std::move(load), [this, loadNumber] {
        QMetaObject::invokeMethod(
            this,
            [this, loadNumber] {
                if (loadNumber == nameLoads_) {
                    FinishLoad();
                }
            },
            Qt::QueuedConnection);
    });
}

void TForm3::FinishLoad() {
    if (!names_.Pending()) {
        return;
    }
    // Waiting here holds the user up: past the delay, the busy cursor says so. Nothing else runs
    // meanwhile, no event either, so the names are taken here exactly once, and keys typed
    // meanwhile are handled after, in order, against every name.
    while (!names_.WaitFor(std::chrono::milliseconds(10))) {
        busy_.Tick();
    }
    TBackgroundNameLoad::TResult result = names_.Take();
    ComboBox1->TakeNames(std::move(result.names));
    ComboBox1->Publish();
    busy_.Stop();
    if (result.failure) {
        std::rethrow_exception(result.failure);
    }
}

void TForm3::PublishTheRest() {
    restTimer_->stop();
    if (!grid_->RestPending()) {
        return;
    }
    grid_->PublishTheRest();
    // A row the grid was told of after the first ones is current now that it is there.
    if (restCurrent_) {
        SetCurrentGridRow(restCurrent_->first, restCurrent_->second);
        restCurrent_.reset();
    }
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    // The first rows are being drawn: the others right after.
    if (watched == StringGrid1->viewport() && event->type() == QEvent::Paint &&
        restTimer_->isActive()) {
        restTimer_->start(0);
    }
    return QDialog::eventFilter(watched, event);
}

void TForm3::WaitForNames() {
    // The user's input meets every row too.
    PublishTheRest();
    try {
        FinishLoad();
    } catch (...) {
        // Raised from the event loop, which shows it in the error box.
        QMetaObject::invokeMethod(
            this, [failure = std::current_exception()] { std::rethrow_exception(failure); },
            Qt::QueuedConnection);
    }
}

int TForm3::CurrentGridRow() const {
    const QModelIndex current = StringGrid1->currentIndex();
    if (!current.isValid()) {
        return grid_->HeaderRowFixed() ? 1 : 0;
    }
    // The logical row: the row the user sees there shows this record, wherever it was moved.
    return grid_->GridRow(current.row());
}

int TForm3::CurrentRow() const {
    const int gridRow = CurrentGridRow();
    if (gridRow == 0) {
        return 0;
    }
    const TRecordPosition position = grid_->RecordPosition(gridRow);
    return position >= 0 && position < std::numeric_limits<int>::max()
               ? static_cast<int>(position) + 1
               : -1;
}

void TForm3::ClearNames() {
    ComboBox1->ClearNames();
}

int TForm3::SelectedNameIndex() const {
    return ComboBox1->SelectedIndex();
}

void TForm3::Close() {
    done(QDialog::Rejected);
}

std::optional<TClientRecord> TForm3::RunCorrection(const TClientRecord& record) {
    TForm4 dialog(this);
    dialog.Fill(record);
    if (dialogs_->Exec(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Corrected();
}

bool TForm3::Ask(const TQuestion& question) {
    QMessageBox box(QMessageBox::Question, FromAnsi(question.title), FromAnsi(question.text),
                    QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    QPushButton* accept = box.addButton(FromAnsi(question.accept), QMessageBox::AcceptRole);
    QPushButton* reject = box.addButton(FromAnsi(question.reject), QMessageBox::RejectRole);
    // Enter, and Escape, give the answer that changes nothing.
    box.setDefaultButton(reject);
    box.setEscapeButton(reject);
    dialogs_->Exec(box);
    return box.clickedButton() == accept;
}

void TForm3::ShowChangedRecord(TRecordPosition position, const TClientRecord& record) {
    grid_->ShowChangedRecord(position, record);
    // The names still being read would come without the change.
    WaitForNames();
    if (position >= 0 && position < ComboBox1->Names().Count()) {
        ComboBox1->ChangeName(static_cast<int>(position), record.TextView(TClientField::Nome),
                              IsErased(record));
    }
}

// ---------------------------------------------------------------------------------------------
// Following other desks

void TForm3::SetFollowInterval(std::chrono::milliseconds interval) {
    follow_->setInterval(interval);
}

void TForm3::Poll() {
    // A load's names still coming, or a dialog over the window (the error box of the last
    // poll, too): the next poll looks.
    if (loadPending_ || names_.Pending() || recheck_.Pending() ||
        QApplication::activeModalWidget() != this) {
        return;
    }
    commands_.Poll();
}

void TForm3::ShowAddedRecords(TRecordPosition first, std::span<const TClientRecord> records) {
    // The current client and the one at the top, before the rows take the new ones.
    const int current = CurrentRow();
    const QModelIndex index = StringGrid1->currentIndex();
    const int column = index.isValid() ? index.column() : 0;
    const int topRow = StringGrid1->rowAt(0);
    const TRecordPosition top = topRow >= 0 ? grid_->RecordPosition(grid_->GridRow(topRow)) : -1;
    // An open find shows those that hold its text, a sort puts each in its place.
    for (std::size_t k = 0; k < records.size(); ++k) {
        query_.Added(first + static_cast<TRecordPosition>(k), records[k]);
    }
    if (query_.SortDirection() == TSortDirection::FileOrder) {
        // In file order the new rows come at the end: the rows before, the scroll position and
        // the selection stay as they are.
        ShowQueryRows(TListQuery::TChange::Appended, current);
        grid_->RereadRecords();
        StringGrid1->verticalHeader()->viewport()->update();
        return;
    }
    // Sorted, they come in among the others: the grid's rows are told anew, the current client
    // stays current, and the client at the top stays at the top.
    grid_->RowsChanged(false);
    const int row = current > 0 ? grid_->GridRowOf(current - 1) : -1;
    SetCurrentGridRow(row > 0 ? row : 1, column);
    if (const int topNow = top >= 0 ? grid_->GridRowOf(top) : -1; topNow > 0) {
        StringGrid1->scrollTo(grid_->index(grid_->ModelRow(topNow), 0),
                              QAbstractItemView::PositionAtTop);
    }
    ShowCount();
}

void TForm3::AddNames(TRecordPosition first, TPackedNames&& names) {
    TNameListModel& held = ComboBox1->Names();
    if (first < held.Count()) {
        return;  // names a load is still to show, or shows already
    }
    // The names of records a load stopped short of (the file was cut short then) are held as
    // those of erased records: none of them can be picked by name.
    TPackedNames added;
    for (TRecordPosition k = held.Count(); k < first; ++k) {
        added.Add({}, true);
    }
    added.Append(std::move(names));
    ComboBox1->AppendNames(std::move(added));
}

void TForm3::ShowRecordsChanged() {
    grid_->RereadRecords();
    StringGrid1->verticalHeader()->viewport()->update();
}

void TForm3::RecheckNames(TRecordPosition records) {
    const TClientFile* shown = grid_->ShownFile();
    if (shown == nullptr) {
        return;
    }
    const int recheck = ++rechecks_;
    // Read through the grid's own handle, which stays on its file until the next load, whatever
    // a change on this window's file object opens meanwhile.
    recheck_.Start(std::make_unique<TNameLoad>(*shown, records), [this, recheck] {
        QMetaObject::invokeMethod(
            this,
            [this, recheck] {
                if (recheck == rechecks_) {
                    FinishRecheck();
                }
            },
            Qt::QueuedConnection);
    });
}

void TForm3::FinishRecheck() {
    if (!recheck_.Pending()) {
        return;
    }
    TBackgroundNameLoad::TResult result = recheck_.Take();
    // A failed read changes nothing: the next change elsewhere reads again.
    if (result.failure) {
        return;
    }
    for (const int i : ComboBox1->Names().Differences(result.names)) {
        ComboBox1->ChangeName(i, result.names.Name(i), result.names.IsErased(i));
    }
}
