// Strange files chosen in the real open dialog of the real windows: the error box tells what
// went wrong, nothing waits, and a normal data file chosen afterwards works.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "ClientRecord.h"
#include "ClientStore.h"
#include "DialogRunner.h"
#include "NameComboBox.h"
#include "Shell.h"
#include "Unit1.h"
#include "Unit3.h"
#include "WidgetTest.h"

namespace {

// Answers the program's dialogs as a user would: the open dialog with a path typed into it and
// "Open" pressed, every message box with OK. The list window is shown for real and, once
// active, given listSteps one at a time, each from the event loop as the user's separate
// action (a failure is shown when the event that raised it has been handled); the last step
// must close it.
class TUserRunner : public TDialogRunner {
  public:
    struct TBox {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    QString fileToChoose;
    std::vector<std::function<void(QDialog&)>> listSteps;

    std::vector<TBox> boxes;
    // The open dialog did not take the path (it showed the folder's contents instead), and the
    // user cancelled it.
    int dialogsLeftOpen = 0;
    QString folderShown;

    int Exec(QDialog& dialog) override {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back({box->windowTitle(), box->text(), box->icon()});
            return QMessageBox::Ok;
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            // As exec() does: a dialog that was accepted before starts unanswered.
            files->setResult(QDialog::Rejected);
            files->selectFile(fileToChoose);
            // Through QDialog, where it is public; QFileDialog's own accept() runs.
            static_cast<QDialog*>(files)->accept();
            if (files->result() != QDialog::Accepted) {
                ++dialogsLeftOpen;
                folderShown = files->directory().absolutePath();
                static_cast<QDialog*>(files)->reject();
            }
            return files->result();
        }
        waits_ = 0;
        QTimer::singleShot(0, &dialog, [this, &dialog] { Step(dialog, 0); });
        return dialog.exec();
    }

    std::vector<QString> ErrorTexts() const {
        std::vector<QString> texts;
        for (const TBox& box : boxes) {
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            EXPECT_EQ(box.title, QStringLiteral("Malvorin 1.25"));
            texts.push_back(box.text);
        }
        return texts;
    }

  private:
    // Runs step i once the window is active, and schedules the next one.
    void Step(QDialog& dialog, std::size_t i) {
        if (QApplication::activeWindow() != &dialog) {
            // Not yet active: look again on the event loop's next round, for a bounded while.
            if (++waits_ > 100000) {
                ADD_FAILURE() << "the list window never became active";
                dialog.done(QDialog::Rejected);
                return;
            }
            QTimer::singleShot(0, &dialog, [this, &dialog, i] { Step(dialog, i); });
            return;
        }
        if (i < listSteps.size()) {
            // The user acts once the list shows every name.
            if (auto* list = qobject_cast<TForm3*>(&dialog)) {
                list->WaitForNames();
            }
            listSteps[i](dialog);
            if (dialog.isVisible()) {
                QTimer::singleShot(0, &dialog, [this, &dialog, i] { Step(dialog, i + 1); });
            }
            return;
        }
        ADD_FAILURE() << "the list window stayed open";
        dialog.done(QDialog::Rejected);
    }

    int waits_ = 0;
};

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TClientRecord Client(const std::string& number, const std::string& name) {
    TClientRecord record;
    record.SetText(TClientField::ClienteNo, number);
    record.SetText(TClientField::Nome, name);
    record.SetText(TClientField::Telefone, "(   )         ");
    return record;
}

std::string RecordBytes(const TClientRecord& record) {
    return std::string(reinterpret_cast<const char*>(record.bytes.data()), ClientRecordSize);
}

// The program's two windows over one data file, in a temporary folder of strange files.
class StrangeWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        App().SetDialogRunner(&runner);
        form1 = std::make_unique<TForm1>(file, runner);
        form3 = new TForm3(*form1, file, form1.get());
        form1->SetListWindow(form3);
        form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
    }

    void TearDown() override {
        form1.reset();  // and form3, its child
        App().SetDialogRunner(nullptr);
    }

    std::string PathOf(const char* name) const { return dir.filePath(name).toStdString(); }

    std::string MakeFile(const char* name, const std::string& bytes = std::string()) const {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        return PathOf(name);
    }

    template <typename T>
    static T* Find(QWidget& window, const char* name) {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void Click(QWidget& window, const char* button) {
        QTest::mouseClick(Find<QPushButton>(window, button), Qt::LeftButton);
    }
    static void Type(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(*form1, name); }

    // "Abrir BD" with path typed into the open dialog.
    void OpenInDialog(const std::string& path) {
        runner.fileToChoose = QString::fromStdString(path);
        Click(*form1, "BitBtn3");
    }
    // "Adicionar Utilizador" with name typed into the name field.
    void AddClient(const QString& name) {
        Edit("Edit1")->setFocus(Qt::TabFocusReason);
        Type(Edit("Edit1"), name);
        Click(*form1, "BitBtn7");
    }
    // "Banco de Dados"; returns the names listed, then the list window closes with "Voltar".
    std::vector<QString> ListedNames() {
        std::vector<QString> names;
        runner.listSteps = {[&](QDialog& list) {
            auto* combo = Find<TNameComboBox>(list, "ComboBox1");
            for (int i = 0; i < combo->count(); ++i) {
                names.push_back(combo->itemText(i));
            }
            Click(list, "BitBtn2");
        }};
        Click(*form1, "BitBtn6");
        runner.listSteps.clear();
        return names;
    }

    // After whatever went before: a new empty data file opens, takes a client and lists it.
    void ExpectANormalFileWorks() {
        const std::size_t errorsBefore = runner.boxes.size();
        const std::string normal = MakeFile("normal.dat");
        OpenInDialog(normal);
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Path(), normal);
        AddClient(QStringLiteral("Rui"));
        EXPECT_EQ(ListedNames(), std::vector<QString>{QStringLiteral("Rui")});
        EXPECT_EQ(runner.boxes.size(), errorsBefore);
        const std::string number = Edit("EditCod")->text().toStdString();
        EXPECT_EQ(Bytes(normal), RecordBytes(Client(number, "Rui")));
    }

    QTemporaryDir dir;
    TUserRunner runner;
    TClientFile file;
    std::unique_ptr<TForm1> form1;
    TForm3* form3 = nullptr;
};

TEST_F(StrangeWindowTest, FifoIsRefusedAtOnceAndNothingWaitsForIt) {
    const std::string earlier = MakeFile("earlier.dat");
    const std::string pipe = PathOf("pipe.dat");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    OpenInDialog(earlier);
    AddClient(QStringLiteral("Ana"));
    const std::string earlierBytes = Bytes(earlier);
    ASSERT_EQ(earlierBytes.size(), ClientRecordSize);

    OpenInDialog(pipe);
    EXPECT_EQ(runner.ErrorTexts(), std::vector<QString>{QStringLiteral("File access denied.")});
    EXPECT_FALSE(file.IsOpen());

    // The earlier file was let go: the add and the list tell so, and the earlier file is as
    // it was.
    AddClient(QStringLiteral("Eva"));
    EXPECT_TRUE(ListedNames().empty());
    EXPECT_EQ(runner.ErrorTexts(), (std::vector<QString>{QStringLiteral("File access denied."),
                                                         QStringLiteral("I/O error 103."),
                                                         QStringLiteral("I/O error 103.")}));
    EXPECT_EQ(Bytes(earlier), earlierBytes);
    runner.boxes.clear();

    ExpectANormalFileWorks();
}

// The open dialog does not return a folder: choosing one shows the folder's contents, the
// user cancels, and the data file open before stays open.
TEST_F(StrangeWindowTest, DirectoryIsShownByTheDialogInsteadOfBeingOpened) {
    const std::string earlier = MakeFile("earlier.dat");
    const std::string folder = PathOf("folder.dat");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    OpenInDialog(earlier);
    Edit("Edit3")->setText(QStringLiteral("Rua"));

    OpenInDialog(folder);
    EXPECT_EQ(runner.dialogsLeftOpen, 1);
    EXPECT_EQ(runner.folderShown, QString::fromStdString(folder));
    EXPECT_TRUE(runner.ErrorTexts().empty());
    EXPECT_TRUE(Edit("Edit3")->text().isEmpty());  // cleared before the dialog ran
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Path(), earlier);

    AddClient(QStringLiteral("Ana"));
    EXPECT_EQ(ListedNames(), std::vector<QString>{QStringLiteral("Ana")});
    EXPECT_TRUE(runner.ErrorTexts().empty());

    ExpectANormalFileWorks();
}

TEST_F(StrangeWindowTest, FileShrunkBeforeThePickTellsReadBeyondEndAndStaysOpen) {
    const std::string path =
        MakeFile("clientes.dat", RecordBytes(Client("1", "Ana")) + RecordBytes(Client("2", "Rui")) +
                                     RecordBytes(Client("3", "Eva")));
    OpenInDialog(path);
    ASSERT_TRUE(file.IsOpen());

    std::vector<QString> errorsWhileOpen;
    bool stayedOpen = false;
    const auto names = [](QDialog& list) { return Find<TNameComboBox>(list, "ComboBox1"); };
    runner.listSteps = {
        [&](QDialog& list) {
            ASSERT_EQ(names(list)->count(), 3);
            // Another program cuts the file to one record and a torn one.
            std::filesystem::resize_file(path, ClientRecordSize + 100);
            names(list)->setFocus();
            Type(names(list), QStringLiteral("e"));
            ASSERT_EQ(names(list)->SelectedIndex(), 2);
        },
        [&](QDialog& list) { Click(list, "BitBtn1"); },  // "Ver Cliente" on Eva
        [&](QDialog& list) {
            // A double-click on Rui's row.
            auto* grid = Find<QTableView>(list, "StringGrid1");
            const QRect cell = grid->visualRect(grid->model()->index(1, 1));
            ASSERT_TRUE(cell.isValid());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        },
        [&](QDialog& list) {
            errorsWhileOpen = runner.ErrorTexts();
            stayedOpen = list.isVisible();
            EXPECT_TRUE(Edit("Edit1")->text().isEmpty());
            // Ana is still in the file.
            names(list)->setFocus();
            names(list)->lineEdit()->selectAll();
            Type(names(list), QStringLiteral("a"));
            ASSERT_EQ(names(list)->SelectedIndex(), 0);
        },
        [&](QDialog& list) { Click(list, "BitBtn1"); },
    };
    Click(*form1, "BitBtn6");
    runner.listSteps.clear();

    EXPECT_EQ(errorsWhileOpen, (std::vector<QString>{QStringLiteral("Read beyond end of file."),
                                                     QStringLiteral("Read beyond end of file.")}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(form3->isVisible());
    EXPECT_EQ(Edit("EditCod")->text(), QStringLiteral("1"));
    EXPECT_EQ(Edit("Edit1")->text(), QStringLiteral("Ana"));
    runner.boxes.clear();

    ExpectANormalFileWorks();
}

}  // namespace
