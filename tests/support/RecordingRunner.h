#pragma once
// A dialog runner for widget tests: it records every dialog it is given and answers it at once
// instead of waiting for a user (or, with showForReal, shows it as a real window first).

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "DialogRunner.h"

// Readable test failures for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

struct TShownDialog {
    QDialog* dialog = nullptr;  // valid while the dialog lives
    QString className;
    QString title;
    bool messageBox = false;
    QString text;  // message boxes only
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;  // message boxes only, without their "&" marks
};

class TRecordingRunner : public TDialogRunner {
  public:
    // The open dialog is answered with this path typed into it, or cancelled when it is empty.
    QString fileToChoose;
    // The print dialog is answered by printing to this PDF file, or cancelled when it is empty.
    QString printToFile;
    // When set, answers every dialog other than a file or print dialog (after it was recorded).
    std::function<int(QDialog&)> answer;
    // Shows every dialog other than a file dialog as a real window until it is active, then
    // hides it again, so the window below loses and regains the activation as with a user.
    bool showForReal = false;

    std::vector<TShownDialog> shown;

    int Exec(QDialog& dialog) override {
        TShownDialog record;
        record.dialog = &dialog;
        record.className = QString::fromLatin1(dialog.metaObject()->className());
        record.title = dialog.windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            record.messageBox = true;
            record.text = box->text();
            record.icon = box->icon();
            for (QAbstractButton* button : box->buttons()) {
                record.buttons << button->text().remove(u'&');
            }
        }
        shown.push_back(record);
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            return AnswerFileDialog(*files);
        }
        if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
            return AnswerPrintDialog(*print);
        }
        if (showForReal) {
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            dialog.hide();
        }
        return answer ? answer(dialog) : int(QDialog::Accepted);
    }

    // What each dialog shown so far said, in order: a message box's text, another dialog's
    // title.
    std::vector<QString> Messages() const {
        std::vector<QString> texts;
        for (const TShownDialog& record : shown) {
            texts.push_back(record.messageBox ? record.text : record.title);
        }
        return texts;
    }

    // The error boxes shown so far, in order.
    std::vector<TShownDialog> ErrorBoxes() const {
        std::vector<TShownDialog> boxes;
        for (const TShownDialog& record : shown) {
            if (record.icon == QMessageBox::Critical) {
                boxes.push_back(record);
            }
        }
        return boxes;
    }

  private:
    int AnswerPrintDialog(QPrintDialog& print) {
        if (printToFile.isEmpty()) {
            return QDialog::Rejected;
        }
        print.printer()->setOutputFormat(QPrinter::PdfFormat);
        print.printer()->setOutputFileName(printToFile);
        return QDialog::Accepted;
    }

    int AnswerFileDialog(QFileDialog& files) {
        if (fileToChoose.isEmpty() || files.fileMode() != QFileDialog::AnyFile) {
            // A dialog that insists on existing files would stop at a warning box.
            static_cast<QDialog&>(files).reject();
        } else {
            files.selectFile(fileToChoose);
            static_cast<QDialog&>(files).accept();
        }
        return files.result();
    }
};
