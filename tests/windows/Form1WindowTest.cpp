// The registration window as the user sees it: controls, texts, fonts, hints, tab order, the
// first activation, placement and the field texts behind MainWindowView.

#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>

#include "Form1Fixture.h"

namespace {

// Caption stands for bold Calibri at 13 pixels, Window for the form's own MS Sans Serif at 11
// pixels, not bold.
enum class TFontKind { Caption, Window };

// One expected control. The class name is matched exactly, the position is relative to the parent,
// and the text is what the user sees, so the phone field's row has underscores.
struct TControlCase {
    const char* name;
    const char* className;
    const char* parent;
    QRect geometry;  // a label's width and height are its text's, not checked
    QString text;
    TFontKind font;
    QString hint;
};

// GroupBox2, BitBtn2 and BitBtn4 are children of the form although they lie within the area of
// GroupBox1: that box covers 40 to 569 across and 120 to 385 down, GroupBox2 304 to 545 and 144 to
// 369. They stay visible because they are stacked above it, so a change of parent or of creation
// order matters here.
const TControlCase Controls[] = {
    {"GroupBox1",
     "QGroupBox",
     "Form1",
     {40, 120, 529, 265},
     "Malvorin 1.25",
     TFontKind::Caption,
     ""},
    {"Label1", "QLabel", "GroupBox1", {16, 32, -1, -1}, "Nome :", TFontKind::Caption, ""},
    {"Label2", "QLabel", "GroupBox1", {16, 64, -1, -1}, "Telefone", TFontKind::Caption, ""},
    {"Label3", "QLabel", "GroupBox1", {16, 96, -1, -1}, "Morada", TFontKind::Caption, ""},
    {"Label4", "QLabel", "GroupBox1", {16, 128, -1, -1}, "NIB", TFontKind::Caption, ""},
    {"Label5", "QLabel", "GroupBox1", {16, 160, -1, -1}, "NIF", TFontKind::Caption, ""},
    {"Label6", "QLabel", "GroupBox1", {16, 192, -1, -1}, "Freguesia", TFontKind::Caption, ""},
    {"Label7", "QLabel", "GroupBox1", {16, 224, -1, -1}, "e-Mail", TFontKind::Caption, ""},
    {"Label8", "QLabel", "GroupBox1", {192, 128, -1, -1}, "Cliente Nº :", TFontKind::Caption, ""},
    {"Edit1",
     "QLineEdit",
     "GroupBox1",
     {88, 32, 169, 23},
     "",
     TFontKind::Window,
     "Nome do Cliente"},
    {"Edit3",
     "QLineEdit",
     "GroupBox1",
     {88, 96, 169, 23},
     "",
     TFontKind::Window,
     "Bairro do Cliente"},
    {"Edit4",
     "QLineEdit",
     "GroupBox1",
     {88, 128, 73, 23},
     "",
     TFontKind::Window,
     "Numero da Residencia do Cliente"},
    {"Edit5",
     "QLineEdit",
     "GroupBox1",
     {88, 160, 73, 23},
     "",
     TFontKind::Window,
     "Numero do Apartamento do Cliente"},
    {"Edit6",
     "QLineEdit",
     "GroupBox1",
     {88, 192, 169, 23},
     "",
     TFontKind::Window,
     "Rua do Cliente"},
    {"Edit2",
     "TPhoneEdit",
     "GroupBox1",
     {88, 64, 169, 23},
     "(___)_________",
     TFontKind::Window,
     "Telefone Residencial ou Movel"},
    {"Edit7",
     "QLineEdit",
     "GroupBox1",
     {88, 224, 169, 23},
     "",
     TFontKind::Window,
     "Referencia de local do Cliente"},
    {"EditCod",
     "QLineEdit",
     "GroupBox1",
     {192, 144, 33, 23},
     "0",
     TFontKind::Window,
     "Numero de criação de Clientes"},
    {"GroupBox2",
     "QGroupBox",
     "Form1",
     {304, 144, 241, 225},
     "Banco de Dados",
     TFontKind::Caption,
     ""},
    {"BitBtn3",
     "QPushButton",
     "GroupBox2",
     {56, 32, 137, 25},
     "Abrir BD",
     TFontKind::Caption,
     "Abrir arquivo de Banco de Dados de Clientes"},
    {"BitBtn6",
     "QPushButton",
     "GroupBox2",
     {56, 96, 137, 25},
     "Banco de Dados",
     TFontKind::Caption,
     "Visualização de Clientes no Banco de Dados e Pesquisa"},
    {"BitBtn7",
     "QPushButton",
     "GroupBox2",
     {56, 64, 137, 25},
     "Adicionar Utilizador",
     TFontKind::Caption,
     "Adicionar Cliente ao arquivo de Banco de Dados"},
    {"BitBtn2",
     "QPushButton",
     "Form1",
     {360, 280, 137, 25},
     "Novo Cliente",
     TFontKind::Caption,
     ""},
    {"BitBtn4", "QPushButton", "Form1", {360, 312, 137, 25}, "Sair", TFontKind::Caption, ""},
};

// Each kind of control keeps its caption under a different property. A widget of another kind
// gives an empty string.
QString ShownText(QWidget* widget) {
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        return box->title();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // The display text includes the mask's underscores; for a field without a mask it equals
        // the plain text.
        return edit->displayText();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    return QString();
}

// The child widgets of parent from bottom to top (windows of their own left out).
QStringList StackingOrder(QWidget* parent) {
    QStringList names;
    // Qt keeps child widgets in stacking order, the last one on top, and raising or lowering a
    // widget moves it in this list.
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow()) {
            names << widget->objectName();
        }
    }
    return names;
}

// Unlike the phone and text fixtures, this one leaves the window hidden, so that the state before
// the first activation can be checked. Tests that need focus, keys or activation call ShowForm
// themselves.
class Form1WindowTest : public Form1Fixture {};

TEST_F(Form1WindowTest, WindowHasTitleFixedClientAreaAndNoMaximiseButton) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Malvorin 1.25"));
    EXPECT_EQ(form->size(), QSize(607, 396));
    // Minimum and maximum equal to the size are what stops the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), QSize(607, 396));
    EXPECT_EQ(form->maximumSize(), QSize(607, 396));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_FALSE(form->font().bold());
}

TEST_F(Form1WindowTest, ControlsHaveTheirKindPlaceTextFontAndHint) {
    for (const TControlCase& control : Controls) {
        SCOPED_TRACE(control.name);
        // The search goes through all levels below the form, so the parent is checked separately.
        QWidget* widget = Find(control.name);
        ASSERT_NE(widget, nullptr);
        // The meta-object gives the most derived class that declares itself to Qt, so a plain
        // QLineEdit in place of the phone field would fail here.
        EXPECT_STREQ(widget->metaObject()->className(), control.className);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(control.parent));
        EXPECT_EQ(widget->pos(), control.geometry.topLeft());
        // Labels carry -1 as their width in the table; their size depends on the font and is
        // compared with the size hint in the next test.
        if (control.geometry.width() >= 0) {
            EXPECT_EQ(widget->size(), control.geometry.size());
        }
        EXPECT_EQ(ShownText(widget), control.text);
        EXPECT_EQ(widget->toolTip(), control.hint);
        // This is the font after inheritance from the parents, so a field inside a group box has
        // to be kept from taking over the box's bold Calibri.
        const QFont font = widget->font();
        if (control.font == TFontKind::Caption) {
            EXPECT_EQ(font.family(), QStringLiteral("Calibri"));
            EXPECT_EQ(font.pixelSize(), 13);
            EXPECT_TRUE(font.bold());
        } else {
            EXPECT_EQ(font.family(), QStringLiteral("MS Sans Serif"));
            EXPECT_EQ(font.pixelSize(), 11);
            EXPECT_FALSE(font.bold());
        }
    }
}

TEST_F(Form1WindowTest, LabelsAreWhiteAndSizedToTheirText) {
    for (const char* name :
         {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8"}) {
        SCOPED_TRACE(name);
        auto* label = Find<QLabel>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
        // Without a background of its own the label lets the picture show behind its white text.
        EXPECT_FALSE(label->autoFillBackground());
        EXPECT_EQ(label->size(), label->sizeHint());
    }
}

TEST_F(Form1WindowTest, PictureLiesBehindEverythingAndShowsThroughTheGroupBoxes) {
    auto* picture = Find<QLabel>("Image1");
    ASSERT_NE(picture, nullptr);
    // At 609 by 465 the label is larger than the client area of 607 by 396, so no edge of the
    // window stays bare.
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 609, 465));
    ASSERT_FALSE(picture->pixmap().isNull());
    // The picture is one pixel wider and three higher than its label. It is cut rather than
    // scaled, which would blur it slightly.
    EXPECT_EQ(picture->pixmap().size(), QSize(610, 468));
    EXPECT_FALSE(picture->hasScaledContents());

    // From bottom to top: the picture has to come first, or it would cover the controls, and the
    // boxes come before the two buttons that lie over them.
    EXPECT_EQ(StackingOrder(form.get()),
              QStringList({"Image1", "GroupBox1", "GroupBox2", "BitBtn2", "BitBtn4"}));
    EXPECT_EQ(
        StackingOrder(Find("GroupBox1")),
        QStringList({"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8",
                     "Edit1", "Edit3", "Edit4", "Edit5", "Edit6", "Edit2", "Edit7", "EditCod"}));
    for (const char* name : {"GroupBox1", "GroupBox2"}) {
        SCOPED_TRACE(name);
        // A filled box would hide the part of the picture behind it.
        EXPECT_FALSE(Find(name)->autoFillBackground());
    }
}

TEST_F(Form1WindowTest, ButtonsShowSixteenPixelPicturesAndNoneIsDefault) {
    for (const char* name : {"BitBtn3", "BitBtn6", "BitBtn7", "BitBtn2", "BitBtn4"}) {
        SCOPED_TRACE(name);
        QPushButton* button = Button(name);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->iconSize(), QSize(16, 16));
        EXPECT_FALSE(button->isDefault());
        // In a dialog, an auto-default button can become the default one and take Enter from a
        // field; both properties stay off to rule that out.
        EXPECT_FALSE(button->autoDefault());
    }
}

TEST_F(Form1WindowTest, ShownCentredOnTheScreenWithTheFocusInTheNameField) {
    ShowForm();
    const QRect screen = form->screen()->availableGeometry();
    const QPoint offset = form->frameGeometry().center() - screen.center();
    // The distance is the sum of both offsets, so 2 across and 2 down still pass. The margin
    // absorbs the rounding of centres to whole pixels.
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    EXPECT_EQ(FocusName(), QStringLiteral("Edit1"));
}

TEST_F(Form1WindowTest, TabRunsThroughFieldsThenButtons) {
    ShowForm();
    QStringList visited{FocusName()};
    // Eleven presses after the starting field give twelve stops. EditCod is missing since a
    // disabled field takes no focus, and the untouched phone field lets Tab through without an
    // error box.
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << FocusName();
    }
    EXPECT_EQ(visited, QStringList({"Edit1", "Edit3", "Edit4", "Edit5", "Edit6", "Edit2", "Edit7",
                                    "BitBtn3", "BitBtn6", "BitBtn7", "BitBtn2", "BitBtn4"}));
    // Tab wraps from the last button to the first field, and Backtab takes the same step in
    // reverse.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FocusName(), QStringLiteral("Edit1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(FocusName(), QStringLiteral("BitBtn4"));
}

TEST_F(Form1WindowTest, EnterPressesTheFocusedButtonOnly) {
    ShowForm();
    Edit("Edit1")->setText("Ana");
    QTest::keyClick(Edit("Edit1"), Qt::Key_Return);
    EXPECT_EQ(Edit("EditCod")->text(), QStringLiteral("1"));  // no button is the default

    auto* newClient = Find<QPushButton>("BitBtn2");
    // Setting the focus directly keeps the test to the key itself; the Return that did nothing in
    // the name field now runs the button's command, which counts up and clears the name.
    newClient->setFocus(Qt::TabFocusReason);
    QTest::keyClick(newClient, Qt::Key_Return);
    EXPECT_EQ(Edit("EditCod")->text(), QStringLiteral("2"));
    EXPECT_EQ(Edit("Edit1")->text(), QString());
}

TEST_F(Form1WindowTest, NumberFieldShowsZeroUntilTheFirstActivationThenOne) {
    QLineEdit* number = Edit("EditCod");
    EXPECT_EQ(number->text(), QStringLiteral("0"));
    // Before the first activation the field is disabled but not yet read-only; the activation adds
    // read-only and leaves it disabled.
    EXPECT_FALSE(number->isEnabled());
    EXPECT_FALSE(number->isReadOnly());
    EXPECT_EQ(form->Commands.LastClientNo, 0);

    ShowForm();
    EXPECT_EQ(number->text(), QStringLiteral("1"));
    // The number shown and the one kept by the commands have to move together: 0 before the first
    // activation, 1 after it.
    EXPECT_EQ(form->Commands.LastClientNo, 1);
    EXPECT_TRUE(number->isReadOnly());
    EXPECT_FALSE(number->isEnabled());
}

TEST_F(Form1WindowTest, FirstActivationRunsOnceNotAfterADialogNorOnComingBack) {
    ShowForm();
    // The click moves the number on to 2, away from the 1 that the first activation sets.
    // Otherwise a second run could go unnoticed.
    Click("BitBtn2");
    ASSERT_EQ(Edit("EditCod")->text(), QStringLiteral("2"));

    // A dialog that really takes the activation and gives it back when it closes.
    QDialog dialog(form.get());
    // This dialog is shown directly, not through the recording runner, so the form really loses
    // its activation.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.close();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(Edit("EditCod")->text(), QStringLiteral("2"));

    // Another program's window, then back.
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(Edit("EditCod")->text(), QStringLiteral("2"));
    // The stored number is checked too, as a field that still shows 2 would not prove that the
    // commands kept theirs.
    EXPECT_EQ(form->Commands.LastClientNo, 2);
}

TEST_F(Form1WindowTest, FieldTextsAreWindows1252BytesBothWays) {
    struct TCase {
        TMainField field;
        const char* name;
        std::string bytes;
        QString shown;
    };
    // Windows-1252 assigns no character to the five bytes of the Edit5 row. They map to the
    // control characters of the same number, 81 to U+0081, and back, so that no byte from a data
    // file is lost. The empty text has its own row.
    const TCase cases[] = {
        {TMainField::EditCod, "EditCod", "17", "17"},
        {TMainField::Edit1, "Edit1", "Jos\xE9 Concei\xE7\xE3o", "José Conceição"},
        {TMainField::Edit3, "Edit3", "Rua N\xBA 5", "Rua Nº 5"},
        {TMainField::Edit4, "Edit4", "PT50 \x80", "PT50 €"},
        {TMainField::Edit5, "Edit5", "\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        {TMainField::Edit6, "Edit6", "", ""},
        {TMainField::Edit7, "Edit7", "a@b.pt", "a@b.pt"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        form->SetFieldText(c.field, c.bytes);
        EXPECT_EQ(Edit(c.name)->text(), c.shown);
        EXPECT_EQ(form->FieldText(c.field), c.bytes);
    }
    // The phone field is checked apart from the table because its text passes through the mask; a
    // complete number comes back unchanged.
    form->SetFieldText(TMainField::Edit2, "(021)123456789");
    EXPECT_EQ(Phone()->displayText(), QStringLiteral("(021)123456789"));
    EXPECT_EQ(form->FieldText(TMainField::Edit2), "(021)123456789");
}

TEST_F(Form1WindowTest, ATextSetIntoANarrowFieldShowsItsStart) {
    ShowForm();
    form->SetFieldText(TMainField::Edit4, "0035 0000 2222 3333 4444 8");
    // QLineEdit puts the cursor behind a newly set text and scrolls to it. In a field 73 pixels
    // wide that would show the end of these 26 characters, so the cursor has to be put back to 0.
    EXPECT_EQ(Edit("Edit4")->cursorPosition(), 0);
}

TEST_F(Form1WindowTest, NewClientClearsTheDetailFieldsToTheEmptyPattern) {
    ShowForm();
    form->SetFieldText(TMainField::Edit1, "Ana");
    form->SetFieldText(TMainField::Edit2, "(021)123456789");
    form->SetFieldText(TMainField::Edit7, "ana@b.pt");
    // Clicking twice takes the number from 1 to 3 and shows that the command also works on fields
    // that are already empty.
    Click("BitBtn2");
    Click("BitBtn2");
    EXPECT_EQ(Edit("EditCod")->text(), QStringLiteral("3"));
    EXPECT_EQ(form->FieldText(TMainField::Edit1), "");
    // An emptied phone field reads as its 14-character pattern with blanks, not as an empty
    // string; code that looks for a missing number has to expect that.
    EXPECT_EQ(form->FieldText(TMainField::Edit2), "(   )         ");
    EXPECT_EQ(Phone()->displayText(), QStringLiteral("(___)_________"));
    EXPECT_EQ(form->FieldText(TMainField::Edit7), "");
    // The runner records other dialogs besides error boxes, so this also rules out a question
    // before the fields are cleared.
    EXPECT_TRUE(runner.shown.empty());
}

}  // namespace
