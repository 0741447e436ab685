#pragma once
// The client list window: every record of the open data file in a grid, the clients' names in
// a look-up box, and the commands that copy a client back into the registration window.

#include <QDialog>

#include "BusyCursor.h"
#include "ClientStore.h"
#include "Form3Commands.h"
#include "ListWindowView.h"
#include "MainWindowView.h"

class QLabel;
class QPushButton;
class QTableView;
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
    void SetRecordRow(int row, const TClientRecord& record) override;
    void SetRowCount(int rows) override;
    void ExpectRecords(std::int64_t records) override;
    void AddRecords(int firstRow, std::span<const TClientRecord> records) override;
    int CurrentRow() const override;
    void ClearNames() override;
    void AddName(const std::string& name) override;
    int SelectedNameIndex() const override;
    void Close() override;

    void setVisible(bool visible) override;

    // A load that runs longer than this shows the busy cursor until it ends.
    void SetBusyCursorDelay(std::chrono::milliseconds delay) { busy_.SetDelay(delay); }

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildControls();
    void BuildGrid();
    // Makes grid row gridRow (clamped to the rows that can be selected) the current,
    // selected row.
    void SetCurrentGridRow(int gridRow, int column);

    QLabel* Image1;
    QPushButton* BitBtn1;
    QTableView* StringGrid1;
    QPushButton* BitBtn2;
    TNameComboBox* ComboBox1;

    TClientGridModel* grid_;
    TForm3Commands commands_;
    bool loadPending_ = false;  // shown, and not yet active since
    int loading_ = 0;
    TBusyCursor busy_;
};
