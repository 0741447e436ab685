// The registration window as screen readers, dark desktop themes and a newcomer's first "Abrir
// BD" meet it: the fields' names, captions that read on any theme, the greyed number, the
// focused button's frame, and the folder the open dialog starts in.

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>

#include "AccessChecks.h"
#include "Form1Fixture.h"

namespace {

struct TLabelledField {
    const char* label;
    const char* field;
    const char* name;
    const char* hint;
};

const TLabelledField LabelledFields[] = {
    {"Label1", "Edit1", "Nome", "Nome do Cliente"},
    {"Label2", "Edit2", "Telefone", "Telefone Residencial ou Movel"},
    {"Label3", "Edit3", "Morada", "Bairro do Cliente"},
    {"Label4", "Edit4", "NIB", "Numero da Residencia do Cliente"},
    {"Label5", "Edit5", "NIF", "Numero do Apartamento do Cliente"},
    {"Label6", "Edit6", "Freguesia", "Rua do Cliente"},
    {"Label7", "Edit7", "e-Mail", "Referencia de local do Cliente"},
    {"Label8", "EditCod", "Cliente N\u00BA", "Numero de cria\u00E7\u00E3o de Clientes"},
};

using Form1AccessTest = Form1Fixture;

// The process's working folder set to another for as long as it lives.
class TWorkingFolder {
  public:
    explicit TWorkingFolder(const QString& folder) : saved_(QDir::currentPath()) {
        EXPECT_TRUE(QDir::setCurrent(folder));
    }
    ~TWorkingFolder() { QDir::setCurrent(saved_); }
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;

  private:
    QString saved_;
};

TEST_F(Form1AccessTest, EachFieldIsNamedByItsLabelAndDescribedByItsHint) {
    ShowForm();
    for (const TLabelledField& expected : LabelledFields) {
        SCOPED_TRACE(expected.field);
        auto* label = Find<QLabel>(expected.label);
        QWidget* field = Find(expected.field);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(label->buddy(), field);
        EXPECT_EQ(AccessibleText(field, QAccessible::Name), QString::fromUtf8(expected.name));
        EXPECT_EQ(AccessibleText(field, QAccessible::Description),
                  QString::fromUtf8(expected.hint));
        // The hint stays the tooltip.
        EXPECT_EQ(field->toolTip(), QString::fromUtf8(expected.hint));
    }
    // A name also while the field holds text.
    TabInto(Edit("Edit1"));
    TypeText(Edit("Edit1"), QStringLiteral("Ana"));
    EXPECT_EQ(AccessibleText(Edit("Edit1"), QAccessible::Name), QStringLiteral("Nome"));
    EXPECT_EQ(AccessibleText(Edit("Edit1"), QAccessible::Value), QStringLiteral("Ana"));
}

// The white labels and group box titles stand on the background picture, which is dark under
// any theme; the fields and buttons follow the theme.
TEST_F(Form1AccessTest, WhiteCaptionsStandOnTheDarkPictureUnderADarkTheme) {
    const TDarkTheme dark;
    form = std::make_unique<TForm1>(file, runner);
    ShowForm();
    const QImage picture = form->grab().toImage();
    for (const char* name :
         {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8"}) {
        SCOPED_TRACE(name);
        auto* label = Find<QLabel>(name);
        const QColor text = label->palette().color(QPalette::WindowText);
        EXPECT_EQ(text, QColor(Qt::white));
        const QRect area(label->mapTo(form.get(), QPoint()), label->size());
        EXPECT_GE(ContrastRatio(text, MedianColour(picture, area)), 4.5);
        // The glyphs themselves are drawn in the caption's colour.
        EXPECT_GT(PixelsContrasting(picture, area, MedianColour(picture, area), 4.5), 10);
    }
    for (const char* name : {"GroupBox1", "GroupBox2"}) {
        SCOPED_TRACE(name);
        auto* box = Find<QGroupBox>(name);
        const QColor text = box->palette().color(QPalette::WindowText);
        EXPECT_EQ(text, QColor(Qt::white));
        const QFontMetrics metrics(box->font());
        const QRect title(box->mapTo(form.get(), QPoint(0, 0)),
                          QSize(metrics.horizontalAdvance(box->title()) + 16, metrics.height()));
        EXPECT_GE(ContrastRatio(text, MedianColour(picture, title)), 4.5);
    }
}

TEST_F(Form1AccessTest, TheDisabledNumberReadsUnderALightAndADarkTheme) {
    const auto check = [this] {
        QLineEdit* number = Edit("EditCod");
        ASSERT_FALSE(number->isEnabled());
        const QPalette& palette = number->palette();
        const QColor greyed = palette.color(QPalette::Disabled, QPalette::Text);
        const QColor face = palette.color(QPalette::Disabled, QPalette::Base);
        EXPECT_GE(ContrastRatio(greyed, face), 4.5);
        // Still greyed: not the enabled fields' text colour.
        EXPECT_NE(greyed, palette.color(QPalette::Active, QPalette::Text));
        const QImage picture = number->grab().toImage();
        const QRect inside = number->rect().adjusted(4, 4, -4, -4);
        EXPECT_GT(PixelsContrasting(picture, inside, MedianColour(picture, inside), 4.5), 5);
    };
    ShowForm();
    {
        SCOPED_TRACE("light");
        check();
    }
    {
        // The theme changes while the window is up.
        SCOPED_TRACE("dark, changed while shown");
        const TDarkTheme dark;
        check();
    }
    {
        SCOPED_TRACE("dark from the start");
        const TDarkTheme dark;
        form = std::make_unique<TForm1>(file, runner);
        ShowForm();
        check();
    }
}

TEST_F(Form1AccessTest, TheFocusedButtonShowsAFrameInItsCaptionColour) {
    ShowForm();
    QPushButton* open = Button("BitBtn3");
    const QImage plain = open->grab().toImage();
    open->setFocus(Qt::MouseFocusReason);  // also without a keyboard move
    ASSERT_TRUE(open->hasFocus());
    const QImage focused = open->grab().toImage();
    const QColor caption = open->palette().color(QPalette::ButtonText);
    const QColor face = MedianColour(plain, plain.rect());
    ASSERT_GE(ContrastRatio(caption, face), 4.5);
    // A frame around the caption: at least the length of two of its sides more pixels in the
    // caption's colour than without the focus.
    const int framed = PixelsContrasting(focused, focused.rect(), face, 3.0);
    const int unframed = PixelsContrasting(plain, plain.rect(), face, 3.0);
    EXPECT_GE(framed - unframed, open->width() + open->height());
}

// A newcomer's first "Abrir BD": the dialog shows the working folder (where the program was
// started, next to the first-try file) with the text files of the first choice listed.
TEST_F(Form1AccessTest, OpenDialogStartsInTheWorkingFolderListingItsTextFiles) {
    const TWorkingFolder working(dir.path());
    MakeDataFile(QStringLiteral("clientes.txt"));
    MakeDataFile(QStringLiteral("outro.dat"));
    ShowForm();
    Click("BitBtn3");
    auto* dialog = form->findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentIndex(), 0);

    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QModelIndex folder = model->index(dir.path());
    if (model->rowCount(folder) < 2) {
        // The folder is read in the background.
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        ASSERT_TRUE(loaded.wait(5000));
    }
    QStringList shown;
    for (int r = 0; r < model->rowCount(folder); ++r) {
        const QModelIndex entry = model->index(r, 0, folder);
        // The model keeps files the filter hides, disabled.
        if (model->flags(entry) & Qt::ItemIsEnabled) {
            shown << entry.data().toString();
        }
    }
    EXPECT_EQ(shown, QStringList{QStringLiteral("clientes.txt")});
}

}  // namespace
