#pragma once
// The registration window on the offscreen platform, with a recording dialog runner and a data
// file in a temporary folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <fstream>
#include <memory>
#include <string>

#include "ClientStore.h"
#include "PhoneEdit.h"
#include "Unit1.h"
#include "WidgetTest.h"

// Types text character by character as key presses with that text; unlike QTest::keyClicks it
// takes characters outside Latin-1.
inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

class Form1Fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        App().SetDialogRunner(&runner);
        form = std::make_unique<TForm1>(file, runner);
    }

    void TearDown() override {
        form.reset();
        App().SetDialogRunner(nullptr);
    }

    // Shows the window and waits until it is the active window, as at start-up.
    void ShowForm() {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    template <typename T = QWidget>
    T* Find(const char* name) const {
        return form->findChild<T*>(QLatin1String(name));
    }

    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    TPhoneEdit* Phone() const { return Find<TPhoneEdit>("Edit2"); }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }

    QString FocusName() const {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->objectName() : QString();
    }

    // Moves the focus into widget the way the user does, with Tab.
    void TabInto(QWidget* widget) {
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(widget->hasFocus());
    }

    void Click(const char* button) { QTest::mouseClick(Button(button), Qt::LeftButton); }

    // Makes a data file in the temporary folder: an empty one by default.
    std::string MakeDataFile(const QString& name, const std::string& bytes = std::string()) {
        const std::string path = dir.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    QTemporaryDir dir;
    TRecordingRunner runner;
    TClientFile file;
    std::unique_ptr<TForm1> form;
};
