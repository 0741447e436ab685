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
#include "ClientFields.h"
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

QLabel* MakeFieldLabel(QWidget* parent, TMainField field, int left, int top) {
    const TClientFieldControl& control = ClientFieldControl(field);
    return MakeLabel(parent, control.label, left, top, control.caption);
}

QLineEdit* MakeField(QWidget* parent, TMainField field, const QRect& geometry) {
    QLineEdit* edit = MakeClientField(parent, field);
    edit->setGeometry(geometry);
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
    Label1 = MakeFieldLabel(GroupBox1, TMainField::Edit1, 16, 32);
    Label2 = MakeFieldLabel(GroupBox1, TMainField::Edit2, 16, 64);
    Label3 = MakeFieldLabel(GroupBox1, TMainField::Edit3, 16, 96);
    Label4 = MakeFieldLabel(GroupBox1, TMainField::Edit4, 16, 128);
    Label5 = MakeFieldLabel(GroupBox1, TMainField::Edit5, 16, 160);
    Label6 = MakeFieldLabel(GroupBox1, TMainField::Edit6, 16, 192);
    Label7 = MakeFieldLabel(GroupBox1, TMainField::Edit7, 16, 224);
    Label8 = MakeFieldLabel(GroupBox1, TMainField::EditCod, 192, 128);
    Edit1 = MakeField(GroupBox1, TMainField::Edit1, QRect(88, 32, 169, 23));
    Edit3 = MakeField(GroupBox1, TMainField::Edit3, QRect(88, 96, 169, 23));
    Edit4 = MakeField(GroupBox1, TMainField::Edit4, QRect(88, 128, 73, 23));
    Edit5 = MakeField(GroupBox1, TMainField::Edit5, QRect(88, 160, 73, 23));
    Edit6 = MakeField(GroupBox1, TMainField::Edit6, QRect(88, 192, 169, 23));
    Edit2 =
        static_cast<TPhoneEdit*>(MakeField(GroupBox1, TMainField::Edit2, QRect(88, 64, 169, 23)));
    Edit7 = MakeField(GroupBox1, TMainField::Edit7, QRect(88, 224, 169, 23));
    EditCod = MakeField(GroupBox1, TMainField::EditCod, QRect(192, 144, 33, 23));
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
    return ClientFieldText(*TextField(field), field);
}

void TForm1::SetFieldText(TMainField field, const std::string& text) {
    SetClientFieldText(*TextField(field), field, text);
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
