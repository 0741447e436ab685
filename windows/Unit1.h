#pragma once
// The registration window: the client form, the client number and the five command buttons.

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "ClientStore.h"
#include "DialogRunner.h"
#include "Form1Commands.h"
#include "MainWindowView.h"

class QDialog;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPhoneEdit;

class TForm1 : public QWidget, public MainWindowView {
    Q_OBJECT

  public:
    // file is the data file the commands open and append to; every modal dialog runs through
    // dialogs.
    TForm1(TClientFile& file, TDialogRunner& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The client list window "Banco de Dados" shows; until it is set, the command shows none.
    void SetListWindow(QDialog* form3);

    // The folder the open dialog of "Abrir BD" first shows; the program's working folder until
    // this is set.
    void SetOpenFolder(const QString& folder);

    // Opens the data file at path, as "Abrir BD" opens a chosen one, once the window's first
    // activation has numbered the first client: the file given on the command line. A failure
    // is shown as the event loop shows every failure.
    void OpenWhenActivated(const std::string& path);

    // MainWindowView
    std::string FieldText(TMainField field) const override;
    void SetFieldText(TMainField field, const std::string& text) override;
    void MakeNumberReadOnly() override;
    void FocusName() override;
    std::optional<std::string> RunOpenDialog() override;
    void ShowListWindow() override;
    void CloseWindow() override;
    void ShowInfoMessage(const std::string& text) override;

    // The window's run state and commands (the client counter, whether a file was opened).
    TForm1Commands Commands;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* Image1;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLineEdit* Edit1;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    TPhoneEdit* Edit2;
    QLineEdit* Edit7;
    QLineEdit* EditCod;
    QGroupBox* GroupBox2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn6;
    QPushButton* BitBtn7;
    QPushButton* BitBtn2;
    QPushButton* BitBtn4;
    QFileDialog* OpenDialog1 = nullptr;  // made when first needed

    void BuildControls();
    void BuildOpenDialog();
    QLineEdit* TextField(TMainField field) const;

    TDialogRunner& dialogs_;
    QDialog* listWindow_ = nullptr;
    QString openFolder_;
    std::optional<std::string> openAtStart_;
    bool activated_ = false;  // FormActivate has run
    bool placed_ = false;     // centred on the screen
};
