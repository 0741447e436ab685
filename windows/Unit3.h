#pragma once
// The client list window: every record of the open data file in a grid, the clients' names in
// a look-up box, and the commands that copy a client back into the registration window.

#include <QDialog>
#include <QElapsedTimer>
#include <optional>
#include <utility>

#include "BusyCursor.h"
#include "ClientStore.h"
#include "DialogRunner.h"
#include "Form3Commands.h"
#include "ListLoad.h"
#include "ListQuery.h"
#include "ListWindowView.h"
#include "MainWindowView.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;
class TClientGridModel;
class TNameComboBox;

class TForm3 : public QDialog, public ListWindowView {
    Q_OBJECT

  public:
    // main is the registration window the commands write into; parent, when given, is the
    // window this one is shown modally over.
    TForm3(MainWindowView& main, TClientFile& file, QWidget* parent = nullptr);
    ~TForm3() override;
    TForm3(const TForm3&) = delete;
    TForm3& operator=(const TForm3&) = delete;

    // ListWindowView
    void BeginLoad() override;
    void EndLoad() override;
    void SetHeaderCell(int column, const std::string& text) override;
    void ShowRecordsOf(const TClientFile& file) override;
    void SetRowCount(int rows) override;
    int CurrentRow() const override;
    void ClearNames() override;
    void LoadNames(std::unique_ptr<TNameLoad> load) override;
    int SelectedNameIndex() const override;
    void Close() override;
    std::optional<TClientRecord> RunCorrection(const TClientRecord& record) override;
    bool Ask(const TQuestion& question) override;
    void ShowChangedRecord(TRecordPosition position, const TClientRecord& record) override;
    void ShowAddedRecords(TRecordPosition first, std::span<const TClientRecord> records) override;
    void AddNames(TRecordPosition first, TPackedNames&& names) override;
    void ShowRecordsChanged() override;
    void RecheckNames(TRecordPosition records) override;

    // While the window is shown it looks at the file this often for what other desks did to
    // it (Poll).
    static constexpr std::chrono::milliseconds FollowInterval{1000};
    void SetFollowInterval(std::chrono::milliseconds interval);
    // One look now: what another desk did since the last one is shown. Nothing while a load's
    // names are still being read, or while a dialog of the window is open over it.
    void Poll();

    // Waits for the names the load is still reading and shows them, and has the grid show every
    // row the load left for the event loop; a failure of that read is shown in the error box
    // from the event loop. The name box does so itself before it acts on the user's input, and
    // the window before it is hidden.
    void WaitForNames();
    bool NamesPending() const { return names_.Pending(); }

    void setVisible(bool visible) override;

    // A load that runs longer than this shows the busy cursor until it ends.
    void SetBusyCursorDelay(std::chrono::milliseconds delay) { busy_.SetDelay(delay); }

    // The window's own modal dialogs (the print dialog, the correction dialog, the questions
    // before an erasure and after a change found meanwhile) run through dialogs.
    void SetDialogRunner(TDialogRunner& dialogs) { dialogs_ = &dialogs; }

    // Ctrl+P: prints the clients the grid shows, in the order it shows them, through the print
    // dialog.
    void PrintClients();

    // Ctrl+F: the find bar over the grid's bottom edge, its text selected for typing anew. As
    // the user types, the grid shows only the clients that hold the text, as they are found.
    void OpenFind();
    // Escape in the find bar, or its close button: every client shown again.
    void CloseFind();

    // A sort asked for is still at work (its rows not yet shown).
    bool Sorting() const { return query_.Sorting(); }
    // Waits for the find and the sort under way and shows what they found; for tests and the
    // benchmarks, which would otherwise wait for the event loop.
    void WaitForQuery();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildControls();
    void BuildGrid();
    void BuildFindBar();
    // The find of the bar's text, in place of the one before.
    void FindTextEdited(const QString& text);
    // A click on the header of a model column: ascending, descending, then file order again.
    void SortByColumn(int column);
    void ShowSortIndicator();
    // What the find and the sort handed over, taken soon: at once after a while without, else
    // after a short pause, so a flood of small finds is shown in a few steps.
    void ScheduleTake();
    void TakeQuery();
    // The grid takes the query's rows after change; current is the client (CurrentRow) that
    // was current before the query's rows changed, which stays current where it still shows.
    void ShowQueryRows(TListQuery::TChange change, int current);
    void ShowCount();
    // The rows a load left after the first screen; the current row the load chose among them.
    void PublishTheRest();
    // The current grid row (not its record's number); the first row when there is none.
    int CurrentGridRow() const;
    // Makes grid row gridRow (clamped to the rows that can be selected) the current,
    // selected row.
    void SetCurrentGridRow(int gridRow, int column);
    // The row's menu at globalPosition, for the current row: "Corrigir cliente…" and "Apagar
    // cliente…", neither for an erased client.
    void ShowRowMenu(const QPoint& globalPosition);

    QLabel* Image1;
    QPushButton* BitBtn1;
    QTableView* StringGrid1;
    QPushButton* BitBtn2;
    TNameComboBox* ComboBox1;
    QMenu* PopupMenu1;
    QFrame* FindBar;
    QLineEdit* FindEdit;
    QLabel* FindCount;
    QToolButton* FindClose;
    QAction* Corrigircliente1;  // F2
    QAction* Apagarcliente1;    // Delete

    // The names are taken and the load ends; the failure of their read is raised.
    void FinishLoad();

    TClientGridModel* grid_;
    TDialogRunner defaultDialogs_;
    TDialogRunner* dialogs_ = &defaultDialogs_;
    TForm3Commands commands_;
    TListQuery query_;
    QTimer* takeTimer_;
    QElapsedTimer sinceTake_;
    QTimer* restTimer_;
    std::optional<std::pair<int, int>> restCurrent_;  // grid row, column
    bool loadPending_ = false;                        // shown, and not yet active since
    TBusyCursor busy_;
    TBackgroundNameLoad names_;
    int nameLoads_ = 0;  // names loads started, so a late word from an earlier one is ignored

    // The names read again after another desk changed records; compared with those held once
    // they are all read.
    void FinishRecheck();
    QTimer* follow_;
    TBackgroundNameLoad recheck_;
    int rechecks_ = 0;
};
