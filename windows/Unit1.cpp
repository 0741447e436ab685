#include "Unit1.h"

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <utility>

#include "AnsiText.h"
#include "AnsiValidator.h"
#include "FocusedButton.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "PhoneEdit.h"
#include "WindowStyle.h"

namespace {

constexpr int ClientWidth = 607;
constexpr int ClientHeight = 396;

// The open dialog's choices: what the list of file types shows, and the files it lists.
struct TFileChoice {
    const char* label;
    const char* pattern;
};
constexpr TFileChoice FileChoices[] = {
    {"Documentos de Texto(*.txt)", "*.txt"},
    {"Arquivo .dat", "*.dat"},
};
constexpr const char* DefaultSuffix = "txt";

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QRect& geometry,
                        const char* caption) {
    auto* box = new QGroupBox(FromAnsi(caption), parent);
    box->setObjectName(QLatin1String(name));
    box->setFont(CaptionFont());
    // White captions stand on the dark background picture.
    SetColour(box, QPalette::WindowText, Qt::white);
    box->setGeometry(geometry);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const char* text) {
    auto* label = new QLabel(FromAnsi(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(CaptionFont());
    SetColour(label, QPalette::WindowText, Qt::white);
    label->move(left, top);
    label->adjustSize();
    return label;
}

template <typename Edit>
Edit* MakeEdit(QWidget* parent, const char* name, const QRect& geometry, const char* hint) {
    auto* edit = new Edit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFont(WindowFont());
    edit->setGeometry(geometry);
    edit->setToolTip(FromAnsi(hint));
    return edit;
}

// A text field that takes only characters the data file can hold.
QLineEdit* MakeTextEdit(QWidget* parent, const char* name, const QRect& geometry,
                        const char* hint) {
    QLineEdit* edit = MakeEdit<QLineEdit>(parent, name, geometry, hint);
    edit->setValidator(new TAnsiValidator(edit));
    return edit;
}

}  // namespace

TForm1::TForm1(TClientFile& file, TDialogRunner& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Commands(*this, file),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(FromAnsi(ApplicationTitle));
    setFont(WindowFont());
    setFixedSize(ClientWidth, ClientHeight);
    BuildControls();
    // The focus the window gives to its first field when it is first activated.
    Edit1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::BuildControls() {
    // Created bottom to top: each control lies above the ones made before it.
    Image1 = MakeBackground(this, QRect(0, 0, 609, 465));

    GroupBox1 = MakeGroupBox(this, "GroupBox1", QRect(40, 120, 529, 265), "Malvorin 1.25");
    Label1 = MakeLabel(GroupBox1, "Label1", 16, 32, "Nome :");
    Label2 = MakeLabel(GroupBox1, "Label2", 16, 64, "Telefone");
    Label3 = MakeLabel(GroupBox1, "Label3", 16, 96, "Morada");
    Label4 = MakeLabel(GroupBox1, "Label4", 16, 128, "NIB");
    Label5 = MakeLabel(GroupBox1, "Label5", 16, 160, "NIF");
    Label6 = MakeLabel(GroupBox1, "Label6", 16, 192, "Freguesia");
    Label7 = MakeLabel(GroupBox1, "Label7", 16, 224, "e-Mail");
    Label8 = MakeLabel(GroupBox1, "Label8", 192, 128, "Cliente N\xBA :");
    Edit1 = MakeTextEdit(GroupBox1, "Edit1", QRect(88, 32, 169, 23), "Nome do Cliente");
    Edit3 = MakeTextEdit(GroupBox1, "Edit3", QRect(88, 96, 169, 23), "Bairro do Cliente");
    Edit4 =
        MakeTextEdit(GroupBox1, "Edit4", QRect(88, 128, 73, 23), "Numero da Residencia do Cliente");
    Edit5 = MakeTextEdit(GroupBox1, "Edit5", QRect(88, 160, 73, 23),
                         "Numero do Apartamento do Cliente");
    Edit6 = MakeTextEdit(GroupBox1, "Edit6", QRect(88, 192, 169, 23), "Rua do Cliente");
    Edit2 = MakeEdit<TPhoneEdit>(GroupBox1, "Edit2", QRect(88, 64, 169, 23),
                                 "Telefone Residencial ou Movel");
    Edit7 =
        MakeTextEdit(GroupBox1, "Edit7", QRect(88, 224, 169, 23), "Referencia de local do Cliente");
    EditCod = MakeEdit<QLineEdit>(GroupBox1, "EditCod", QRect(192, 144, 33, 23),
                                  "Numero de cria\xE7\xE3o de Clientes");
    EditCod->setText(QStringLiteral("0"));
    EditCod->setEnabled(false);
    MakeDisabledTextReadable(EditCod);

    // Each label names its field, also for screen readers, which would otherwise call every
    // field by the group box's title.
    const std::pair<QLabel*, QLineEdit*> labelled[] = {
        {Label1, Edit1}, {Label2, Edit2}, {Label3, Edit3}, {Label4, Edit4},
        {Label5, Edit5}, {Label6, Edit6}, {Label7, Edit7}, {Label8, EditCod}};
    for (const auto& [label, field] : labelled) {
        TieLabel(label, field);
    }

    GroupBox2 = MakeGroupBox(this, "GroupBox2", QRect(304, 144, 241, 225), "Banco de Dados");
    BitBtn3 = MakeButton(GroupBox2, "BitBtn3", QRect(56, 32, 137, 25), "Abrir BD", "abrir.png",
                         "Abrir arquivo de Banco de Dados de Clientes");
    BitBtn6 =
        MakeButton(GroupBox2, "BitBtn6", QRect(56, 96, 137, 25), "Banco de Dados", "banco.png",
                   "Visualiza\xE7\xE3o de Clientes no Banco de Dados e Pesquisa");
    BitBtn7 = MakeButton(GroupBox2, "BitBtn7", QRect(56, 64, 137, 25), "Adicionar Utilizador",
                         "adicionar.png", "Adicionar Cliente ao arquivo de Banco de Dados");
    BitBtn2 = MakeButton(this, "BitBtn2", QRect(360, 280, 137, 25), "Novo Cliente", "novo.png");
    BitBtn4 = MakeButton(this, "BitBtn4", QRect(360, 312, 137, 25), "Sair", "sair.png");

    QWidget* const tabOrder[] = {Edit1,   Edit3,   Edit4,   Edit5,   Edit6,   Edit2,  Edit7,
                                 EditCod, BitBtn3, BitBtn6, BitBtn7, BitBtn2, BitBtn4};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }

    connect(BitBtn3, &QPushButton::clicked, this, [this] { Commands.BitBtn3Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { Commands.BitBtn7Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { Commands.BitBtn6Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Commands.BitBtn2Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { Commands.BitBtn4Click(); });
}

void TForm1::BuildOpenDialog() {
    // Made at the first "Abrir BD": a file dialog reads its folder and the file types of the
    // system as it is made, which would hold up the window's first showing.
    if (OpenDialog1 != nullptr) {
        return;
    }
    // The dialog opens in the folder the program names (the user's data folder, with the
    // first-try data file, or the folder of the file given at start), else in the program's
    // working folder, also when another Qt program left a folder in Qt's own settings.
    OpenDialog1 =
        new QFileDialog(this, QString(), openFolder_.isEmpty() ? QDir::currentPath() : openFolder_);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    // Qt's own dialog, the same on every desktop.
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    // The list of file types shows each choice's label only; the pattern in brackets after it
    // is what the dialog filters by.
    OpenDialog1->setOption(QFileDialog::HideNameFilterDetails);
    OpenDialog1->setOption(QFileDialog::ReadOnly, false);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // Any name is accepted, also of a file that is not there: opening it then fails.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const TFileChoice& choice : FileChoices) {
        filters << FromAnsi(choice.label) + QStringLiteral(" (") + QLatin1String(choice.pattern) +
                       u')';
    }
    OpenDialog1->setNameFilters(filters);
    OpenDialog1->selectNameFilter(filters.front());
    OpenDialog1->setDefaultSuffix(QLatin1String(DefaultSuffix));
    OpenDialog1->setSizeGripEnabled(true);
}

void TForm1::SetListWindow(QDialog* form3) {
    listWindow_ = form3;
}

void TForm1::SetOpenFolder(const QString& folder) {
    openFolder_ = folder;
}

void TForm1::OpenWhenActivated(const std::string& path) {
    openAtStart_ = path;
}

QLineEdit* TForm1::TextField(TMainField field) const {
    switch (field) {
        case TMainField::EditCod:
            return EditCod;
        case TMainField::Edit1:
            return Edit1;
        case TMainField::Edit2:
            return Edit2;
        case TMainField::Edit3:
            return Edit3;
        case TMainField::Edit4:
            return Edit4;
        case TMainField::Edit5:
            return Edit5;
        case TMainField::Edit6:
            return Edit6;
        case TMainField::Edit7:
            return Edit7;
    }
    return Edit1;
}

std::string TForm1::FieldText(TMainField field) const {
    const QString text = field == TMainField::Edit2 ? Edit2->Text() : TextField(field)->text();
    // The fields take no character the code page lacks, so nothing is dropped here.
    return ToAnsi(AnsiOnly(text)).value_or(std::string());
}

void TForm1::SetFieldText(TMainField field, const std::string& text) {
    if (field == TMainField::Edit2) {
        Edit2->SetText(FromAnsi(text));
    } else {
        // Qt leaves the cursor at the end of a text it is given, which scrolls a narrow field
        // to its end; the field shows the start of what a command puts into it.
        QLineEdit* edit = TextField(field);
        edit->setText(FromAnsi(text));
        edit->setCursorPosition(0);
    }
}

void TForm1::MakeNumberReadOnly() {
    EditCod->setReadOnly(true);
}

void TForm1::FocusName() {
    Edit1->setFocus(Qt::OtherFocusReason);
}

std::optional<std::string> TForm1::RunOpenDialog() {
    BuildOpenDialog();
    if (dialogs_.Exec(*OpenDialog1) != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = OpenDialog1->selectedFiles();
    if (files.isEmpty()) {
        return std::nullopt;
    }
    const QByteArray path = QFile::encodeName(files.front());
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

void TForm1::ShowListWindow() {
    if (listWindow_ != nullptr) {
        dialogs_.Exec(*listWindow_);
    }
}

void TForm1::CloseWindow() {
    close();
}

void TForm1::ShowInfoMessage(const std::string& text) {
    dialogs_.Exec(*MakeInfoBox(text));
}

bool TForm1::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The window's first activation only; coming back from a dialog or another program is none.
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        Commands.FormActivate();
        if (openAtStart_) {
            // From the event loop, which shows a failure in the error box once the activation
            // has been handled.
            QMetaObject::invokeMethod(
                this, [this, path = *openAtStart_] { Commands.OpenDataFile(path); },
                Qt::QueuedConnection);
            openAtStart_.reset();
        }
    }
    return handled;
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (!PressFocusedButton(*this, *event)) {
        QWidget::keyPressEvent(event);
    }
}

void TForm1::showEvent(QShowEvent* event) {
    // Placed by the program, so the window is centred also where no window manager places it.
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        CentreOnScreen(*this, screen());
    }
    QWidget::showEvent(event);
}
