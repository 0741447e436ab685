// The registration window's dialogs and commands end to end: the open dialog, opening and
// appending to a real data file, the information dialog, the list window and the way out.

#include <QComboBox>
#include <QFileSystemModel>
#include <QTimer>

#include "ClientRecord.h"
#include "Form1Fixture.h"

namespace {

// Each test starts with the window shown and drives it by button clicks and typed text. The runner
// supplies the file choice and records each dialog in shown, so the tests check a dialog by
// reading that list.
class Form1DialogsTest : public Form1Fixture {
  protected:
    void SetUp() override {
        Form1Fixture::SetUp();
        ShowForm();
    }

    // Gives nullptr when the form has no such child, so a test asserts the result before using it.
    QFileDialog* OpenDialog() const { return form->findChild<QFileDialog*>("OpenDialog1"); }

    // "Abrir BD" with path typed into the open dialog.
    void OpenWithDialog(const QString& path) {
        // Set before the click, because the choice is made while the click is handled. An empty
        // path plays a cancelled dialog.
        runner.fileToChoose = path;
        Click("BitBtn3");
    }

    // Reads through a second TClientFile, so the records come from the file on disk and not from
    // what the window's own object remembers. Positions run from 0 to RecordCount() - 1, and a
    // file without records gives an empty vector.
    std::vector<TClientRecord> ReadBack(const std::string& path) {
        TClientFile reader;
        reader.Open(path);
        std::vector<TClientRecord> records;
        for (TRecordPosition i = 0; i < reader.RecordCount(); ++i) {
            records.push_back(reader.Read(i));
        }
        return records;
    }
};

TEST_F(Form1DialogsTest, OpenDialogOffersTextAndDatFilesAndAcceptsAnyName) {
    OpenWithDialog(QString());
    ASSERT_EQ(runner.shown.size(), 1u);
    QFileDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(runner.shown[0].dialog, dialog);

    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), QStringLiteral("Documentos de Texto(*.txt)"));
    EXPECT_EQ(types->itemText(1), QStringLiteral("Arquivo .dat"));
    EXPECT_EQ(types->currentIndex(), 0);
    // The patterns are checked on the model, since the label "Arquivo .dat" does not show that it
    // stands for *.dat.
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->nameFilters(), QStringList{"*.txt"});
    dialog->selectNameFilter(dialog->nameFilters().at(1));
    EXPECT_EQ(model->nameFilters(), QStringList{"*.dat"});
    dialog->selectNameFilter(dialog->nameFilters().at(0));

    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("txt"));
    // AnyFile lets a name through that does not exist yet, so a missing file is reported by the
    // program and not held back by the dialog.
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // The type box and the file model looked up above exist only in Qt's own dialog, not in a
    // native one.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly));
    EXPECT_TRUE(dialog->isSizeGripEnabled());
    // A dialog left at its defaults supplies the expected title, so the test does not depend on
    // Qt's wording.
    const QFileDialog untitled;
    EXPECT_EQ(dialog->windowTitle(), untitled.windowTitle());
}

TEST_F(Form1DialogsTest, NameOfAMissingFileEndsInFileNotFound) {
    // Brings the number to 2, so the checks below can tell that a failed opening leaves it alone
    // although it empties Edit1.
    Click("BitBtn2");
    form->SetFieldText(TMainField::Edit1, "Ana");
    OpenWithDialog(dir.filePath(QStringLiteral("missing")));

    const auto boxes = runner.ErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("File not found."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Malvorin 1.25"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].buttons, QStringList{"OK"});
    // The default suffix completed the typed name.
    EXPECT_EQ(form->Commands.DataFileName,
              dir.filePath(QStringLiteral("missing.txt")).toStdString());
    // The name is kept even though the opening failed, so FileOpened alone tells whether a file is
    // in use.
    EXPECT_FALSE(form->Commands.FileOpened);
    EXPECT_EQ(form->FieldText(TMainField::Edit1), "");
    EXPECT_EQ(Edit("EditCod")->text(), QStringLiteral("2"));
    // The window goes on working.
    Click("BitBtn2");
    EXPECT_EQ(Edit("EditCod")->text(), QStringLiteral("3"));
}

TEST_F(Form1DialogsTest, CancelledOpenDialogOpensNothing) {
    OpenWithDialog(QString());
    EXPECT_TRUE(runner.ErrorBoxes().empty());
    EXPECT_FALSE(form->Commands.FileOpened);
    // The window's flag and the file object are checked apart, as either could be wrong alone.
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(Form1DialogsTest, ClientTypedIntoTheFormIsAppendedToTheOpenedFile) {
    const std::string path = MakeDataFile(QStringLiteral("clientes.dat"));
    OpenWithDialog(QString::fromStdString(path));
    ASSERT_TRUE(form->Commands.FileOpened);
    EXPECT_EQ(file.Path(), path);

    TabInto(Edit("Edit1"));
    TypeText(Edit("Edit1"), QStringLiteral("José Ñandú €"));
    TabInto(Edit("Edit7"));
    TypeText(Edit("Edit7"), QStringLiteral("jose@exemplo.pt"));
    // Two clicks with no typing between them must append the same record twice: adding neither
    // empties the fields nor moves the number on, so both records carry "1".
    Click("BitBtn7");
    Click("BitBtn7");
    EXPECT_EQ(FocusName(), QStringLiteral("Edit1"));
    EXPECT_TRUE(runner.ErrorBoxes().empty());

    const std::vector<TClientRecord> records = ReadBack(path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], records[1]);
    EXPECT_EQ(records[0].Text(TClientField::ClienteNo), "1");
    // The accented letters and the euro sign are stored as single windows-1252 bytes. The literal
    // is split after "\xD1" because the a that follows would be read as another hex digit.
    EXPECT_EQ(records[0].Text(TClientField::Nome),
              "Jos\xE9 \xD1"
              "and\xFA \x80");
    // An untouched phone field is stored as its empty pattern.
    EXPECT_EQ(records[0].Text(TClientField::Telefone), "(   )         ");
    EXPECT_EQ(records[0].Text(TClientField::EMail), "jose@exemplo.pt");
    EXPECT_EQ(records[0].Text(TClientField::Morada), "");
}

TEST_F(Form1DialogsTest, AddingOrListingBeforeOpeningAFileTellsToOpenItFirst) {
    for (const char* button : {"BitBtn7", "BitBtn6"}) {
        SCOPED_TRACE(button);
        // Emptied on each pass, so the count of one covers this button's dialog alone.
        runner.shown.clear();
        Click(button);
        ASSERT_EQ(runner.shown.size(), 1u);
        const TShownDialog& info = runner.shown[0];
        EXPECT_EQ(info.text, QStringLiteral("Abrir Primeiro o ficheiro da Base de dados"));
        EXPECT_EQ(info.title, QStringLiteral("Malvorin 1.25"));
        EXPECT_EQ(info.icon, QMessageBox::NoIcon);
        EXPECT_EQ(info.buttons, QStringList{"OK"});
    }
    EXPECT_FALSE(form->Commands.FileOpened);
}

// No file is open here, so the click ends in the one information dialog, yet the focus has already
// left Edit3 for Edit1.
TEST_F(Form1DialogsTest, AddingMovesTheFocusToTheNameFieldFirst) {
    TabInto(Edit("Edit3"));
    Click("BitBtn7");
    EXPECT_EQ(runner.shown.size(), 1u);
    EXPECT_EQ(FocusName(), QStringLiteral("Edit1"));
}

TEST_F(Form1DialogsTest, ListButtonShowsTheListWindowThroughTheRunner) {
    // A plain dialog is enough, as only its address is compared. Being on the stack, it is
    // destroyed before the form and takes itself off the form's children, so the form does not
    // delete it again.
    QDialog list(form.get());
    form->SetListWindow(&list);
    OpenWithDialog(QString::fromStdString(MakeDataFile(QStringLiteral("a.txt"))));
    // Drops the open dialog recorded by the step above.
    runner.shown.clear();
    Click("BitBtn6");
    ASSERT_EQ(runner.shown.size(), 1u);
    EXPECT_EQ(runner.shown[0].dialog, &list);
}

// Runs the event loop as the program does and reports whether it ended by itself.
bool EventLoopEndsAfter(const std::function<void()>& action) {
    bool stopped = false;
    // A zero timer runs the action once the loop is going; a quit requested before exec() would
    // have no effect.
    QTimer::singleShot(0, action);
    QTimer guard;
    guard.setSingleShot(true);
    // Ends a loop that is still running after five seconds, so a window that fails to quit gives a
    // failed test and not a hang. The guard dies with this function, and with it the connection
    // that refers to stopped.
    QObject::connect(&guard, &QTimer::timeout, [&stopped] {
        stopped = true;
        QCoreApplication::exit(1);
    });
    guard.start(5000);
    const int code = QCoreApplication::exec();
    return code == 0 && !stopped;
}

TEST_F(Form1DialogsTest, SairEndsTheProgram) {
    // The exit relies on this setting: closing the last window then ends the loop with code 0.
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    EXPECT_TRUE(EventLoopEndsAfter([this] { Click("BitBtn4"); }));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(runner.shown.empty());
}

TEST_F(Form1DialogsTest, CloseBoxEndsTheProgram) {
    // Closes the native window beneath the widget, as the window system's close box does, instead
    // of calling the widget's own close(). The handle exists because SetUp has shown the form.
    EXPECT_TRUE(EventLoopEndsAfter([this] { form->windowHandle()->close(); }));
    EXPECT_FALSE(form->isVisible());
    // Nothing asks for confirmation on the way out.
    EXPECT_TRUE(runner.shown.empty());
}

}  // namespace
