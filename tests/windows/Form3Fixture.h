#pragma once
// The list window on a real data file in a temporary folder, with a registration window that
// only records its fields and a dialog runner that records the boxes the program shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnsiText.h"
#include "ClientGridModel.h"
#include "ClientRecord.h"
#include "ClientStore.h"
#include "MainWindowView.h"
#include "NameComboBox.h"
#include "Unit3.h"
#include "ViewFakes.h"
#include "WidgetTest.h"

// The eight field texts of a client, in record order (Windows-1252 bytes).
using TClientTexts = std::array<std::string, ClientFieldCount>;

inline TClientRecord MakeRecord(const TClientTexts& texts) {
    TClientRecord record;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        record.SetText(static_cast<TClientField>(i), texts[i]);
    }
    return record;
}

// A client with every field derived from its number and name.
inline TClientTexts Client(const std::string& number, const std::string& name) {
    return {number,
            name,
            "(   )91234567" + number.substr(0, 1),
            "Rua " + name,
            "0035" + number,
            "5000" + number,
            "S\xE9",  // "Sé"
            "cliente" + number + "@example.pt"};
}

// A data file of a few clients and the list window over it.
class ListWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("clientes.dat")).toStdString();
        std::ofstream(path_, std::ios::binary).flush();
        file_.Open(path_);
        App().SetDialogRunner(&runner_);
    }

    void TearDown() override {
        window_.reset();
        App().SetDialogRunner(nullptr);
    }

    void Append(const TClientTexts& client) { file_.Append(MakeRecord(client)); }

    TForm3& Window() {
        if (!window_) {
            window_ = std::make_unique<TForm3>(main_, file_);
            window_->SetDialogRunner(runner_);
        }
        return *window_;
    }

    // Shows the window and waits for its activation, which loads it, and for the names the
    // load reads while the window is already shown.
    void Show() {
        Window().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
        Window().WaitForNames();
        QCoreApplication::processEvents();  // a failure of that read reaches the error box
    }

    template <typename T>
    T* Control(const char* name) {
        T* control = Window().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QTableView* Grid() { return Control<QTableView>("StringGrid1"); }
    TNameComboBox* Names() { return Control<TNameComboBox>("ComboBox1"); }
    QAbstractItemModel* GridModel() { return Grid()->model(); }

    // Clicks go through the application object, so a failure reaches the error box.
    void Click(const char* button) {
        QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
    }
    // Double-clicks the grid row shown at visual position visualRow (0 = first shown row).
    void DoubleClickShownRow(int visualRow) {
        QTableView* grid = Grid();
        const int logical = grid->verticalHeader()->logicalIndex(visualRow);
        const QRect cell = grid->visualRect(GridModel()->index(logical, 1));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Types text into the name box, one key press per character; '\b' is Backspace.
    void Type(const QString& text) { TypeInto(Names(), text); }
    // The same into another control.
    static void TypeInto(QWidget* control, const QString& text) {
        for (const QChar c : text) {
            if (c == QLatin1Char('\b')) {
                QTest::keyClick(control, Qt::Key_Backspace);
            } else {
                QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            }
        }
    }

    QString Cell(int modelRow, int modelColumn) {
        return GridModel()->index(modelRow, modelColumn).data().toString();
    }
    QString RowLabel(int modelRow) {
        return GridModel()->headerData(modelRow, Qt::Vertical).toString();
    }
    std::vector<QString> NameItems() {
        std::vector<QString> items;
        for (int i = 0; i < Names()->count(); ++i) {
            items.push_back(Names()->itemText(i));
        }
        return items;
    }

    QTemporaryDir dir_;
    std::string path_;
    TClientFile file_;
    TFakeMainView main_;
    TRecordingRunner runner_;
    std::unique_ptr<TForm3> window_;
};
