// The typical road through the program with its real windows: open a data file, add a client,
// start the next one, list the file, find the first client by typing its name, copy it back.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <string>

#include "ClientRecord.h"
#include "ClientStore.h"
#include "FileSnapshot.h"
#include "NameComboBox.h"
#include "Shell.h"
#include "Unit1.h"
#include "Unit3.h"
#include "WidgetTest.h"

namespace {

void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Road, AddAClientThenFindItByNameAndCopyItBack) {
    auto& app = *static_cast<TApplication*>(QCoreApplication::instance());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("clientes.dat")).toStdString();
    // The file already holds a client; adding must leave its bytes as they are.
    TClientRecord earlier;
    earlier.SetText(TClientField::ClienteNo, "1");
    earlier.SetText(TClientField::Nome, "Rui Costa");
    earlier.SetText(TClientField::Telefone, "(   )         ");
    const std::string earlierBytes(reinterpret_cast<const char*>(earlier.bytes.data()),
                                   ClientRecordSize);
    std::ofstream(path, std::ios::binary) << earlierBytes;

    TRecordingRunner runner;
    app.SetDialogRunner(&runner);
    runner.fileToChoose = QString::fromStdString(path);
    TClientFile file;
    TForm1 form1(file, runner);
    TForm3 form3(form1, file, &form1);
    form1.SetListWindow(&form3);
    const auto edit = [&](const char* name) {
        return form1.findChild<QLineEdit*>(QString::fromLatin1(name));
    };
    const auto click = [](QWidget& window, const char* name) {
        QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(name)),
                          Qt::LeftButton);
    };
    const auto typeInto = [&](const char* name, const QString& text) {
        edit(name)->setFocus(Qt::TabFocusReason);
        TypeText(edit(name), text);
    };

    form1.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form1));
    EXPECT_EQ(edit("EditCod")->text(), QStringLiteral("1"));

    click(form1, "BitBtn3");  // "Abrir BD"
    ASSERT_TRUE(file.IsOpen());

    typeInto("Edit1", QStringLiteral("Ana Silva"));
    typeInto("Edit3", QString::fromUtf8("Rua da Sé"));
    typeInto("Edit4", QStringLiteral("0035"));
    typeInto("Edit5", QStringLiteral("123456789"));
    typeInto("Edit6", QStringLiteral("Rua Direita"));
    QTest::keyClick(edit("Edit6"), Qt::Key_Tab);  // into the phone field
    TypeText(QApplication::focusWidget(), QStringLiteral("212345678912"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeInto("Edit7", QStringLiteral("ana@example.pt"));

    const TFileSnapshot beforeAdd = TFileSnapshot::Of(path);
    click(form1, "BitBtn7");  // "Adicionar Utilizador"
    EXPECT_TRUE(PrefixUnchanged(beforeAdd));
    click(form1, "BitBtn2");  // "Novo Cliente"
    EXPECT_EQ(edit("EditCod")->text(), QStringLiteral("2"));
    EXPECT_TRUE(edit("Edit1")->text().isEmpty());

    // "Banco de Dados" runs the list window for real: type the start of the name there and
    // press "Ver Cliente".
    bool listed = false;
    runner.answer = [&](QDialog& dialog) {
        if (&dialog != &form3) {
            return int(QDialog::Accepted);
        }
        QTimer::singleShot(0, &form3, [&] {
            // A window with a transient parent counts as active as soon as its parent is;
            // wait for this one itself.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form3; }));
            form3.WaitForNames();  // read while the window is already shown
            auto* names = form3.findChild<TNameComboBox*>(QStringLiteral("ComboBox1"));
            listed = names->count() == 2;
            names->setFocus();
            TypeText(names, QStringLiteral("an"));
            EXPECT_EQ(names->currentText(), QStringLiteral("ana Silva"));
            click(form3, "BitBtn1");  // "Ver Cliente"
            if (form3.isVisible()) {
                ADD_FAILURE() << "the list window stayed open";
                form3.done(QDialog::Rejected);
            }
        });
        return dialog.exec();
    };
    click(form1, "BitBtn6");
    EXPECT_TRUE(listed);
    EXPECT_FALSE(form3.isVisible());
    EXPECT_TRUE(runner.ErrorBoxes().empty());

    EXPECT_EQ(edit("EditCod")->text(), QStringLiteral("1"));
    EXPECT_EQ(edit("Edit1")->text(), QStringLiteral("Ana Silva"));
    EXPECT_EQ(form1.FieldText(TMainField::Edit2), "(212)345678912");
    EXPECT_EQ(edit("Edit3")->text(), QString::fromUtf8("Rua da Sé"));
    EXPECT_EQ(edit("Edit7")->text(), QStringLiteral("ana@example.pt"));

    TClientRecord expected;
    const char* texts[] = {"1",    "Ana Silva", "(212)345678912", "Rua da S\xE9",
                           "0035", "123456789", "Rua Direita",    "ana@example.pt"};
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        expected.SetText(static_cast<TClientField>(i), texts[i]);
    }
    EXPECT_EQ(FileBytes(path),
              earlierBytes + std::string(reinterpret_cast<const char*>(expected.bytes.data()),
                                         ClientRecordSize));

    app.SetDialogRunner(nullptr);
}

}  // namespace
