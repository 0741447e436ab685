// Qt's own texts in Portuguese: the catalogues the program installs at start-up, and what the
// open dialog, the edit fields' context menu and the message boxes then show.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <memory>

#include "ClientStore.h"
#include "MessageBoxes.h"
#include "QtTranslations.h"
#include "Unit1.h"
#include "Unit3.h"
#include "ViewFakes.h"
#include "WidgetTest.h"

namespace {

QStringList ActionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            texts << action->text().section(u'\t', 0, 0);  // without the shortcut
        }
    }
    return texts;
}

TEST(QtTranslationsTest, QtsOwnTextsArePortugueseWhileInstalled) {
    {
        const TQtTranslations translations;
        ASSERT_EQ(translations.Installed(), 3) << "qt6-translations-l10n is missing";
        struct TCase {
            const char* context;
            const char* source;
            const char* portuguese;
        };
        // European Portuguese where its catalogue has the text, Brazilian below it.
        const TCase cases[] = {
            {"QFileDialog", "Look in:", "Procurar em:"},
            {"QFileDialog", "File &name:", "&Nome do Ficheiro:"},
            {"QFileDialog", "&Open", "&Abrir"},
            // The program's own correction of Debian's "FIcheiros do tipo:".
            {"QFileDialog", "Files of type:", "Ficheiros do tipo:"},
            // And of the Brazilian "arquivo" the print dialog's texts fall back to.
            {"QPrintDialog", "Print to File (PDF)", "Imprimir para ficheiro (PDF)"},
            {"QPrintWidget", "Output &file:", "Ficheiro de &sa\u00edda:"},
            {"QPlatformTheme", "Cancel", "Cancelar"},
            {"QPlatformTheme", "OK", "OK"},
            {"QLineEdit", "&Undo", "&Desfazer"},
            {"QLineEdit", "Select All", "Seleccionar Tudo"},
        };
        for (const TCase& c : cases) {
            EXPECT_EQ(QCoreApplication::translate(c.context, c.source),
                      QString::fromUtf8(c.portuguese))
                << c.context << " " << c.source;
        }
    }
    // Removed with the object: Qt's English again.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

TEST(QtTranslationsTest, TheWindowsDialogsAndMenusSpeakPortuguese) {
    const TQtTranslations translations;
    ASSERT_EQ(translations.Installed(), 3);
    TRecordingRunner runner;
    App().SetDialogRunner(&runner);
    TClientFile file;
    TFakeMainView main;
    {
        TForm1 form(file, runner);
        form.findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();  // "Abrir BD"
        auto* dialog = form.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(),
                  QStringLiteral("Procurar em:"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(),
                  QStringLiteral("&Nome do Ficheiro:"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("fileTypeLabel"))->text(),
                  QStringLiteral("Ficheiros do tipo:"));
        QStringList buttons;
        for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
            buttons << button->text().remove(u'&');
        }
        EXPECT_TRUE(buttons.contains(QStringLiteral("Abrir"))) << buttons.join(u',').toStdString();
        EXPECT_TRUE(buttons.contains(QStringLiteral("Cancelar")))
            << buttons.join(u',').toStdString();

        const std::unique_ptr<QMenu> menu(
            form.findChild<QLineEdit*>(QStringLiteral("Edit1"))->createStandardContextMenu());
        const QStringList items = ActionTexts(*menu);
        EXPECT_TRUE(items.contains(QStringLiteral("&Desfazer"))) << items.join(u',').toStdString();
        EXPECT_TRUE(items.contains(QStringLiteral("Seleccionar Tudo")))
            << items.join(u',').toStdString();
    }
    // The list window's print dialog (Ctrl+P).
    {
        TForm3 list(main, file);
        list.SetDialogRunner(runner);
        runner.shown.clear();
        list.PrintClients();  // the runner cancels it
        ASSERT_EQ(runner.shown.size(), 1u);
        EXPECT_EQ(runner.shown.front().className, QLatin1String("QPrintDialog"));
        EXPECT_EQ(runner.shown.front().title, QStringLiteral("Imprimir"));
    }
    // The message boxes keep their one "OK" button.
    EXPECT_EQ(MakeInfoBox("x")->buttons().front()->text().remove(u'&'), QStringLiteral("OK"));
    EXPECT_EQ(MakeErrorBox("x")->buttons().front()->text().remove(u'&'), QStringLiteral("OK"));
    App().SetDialogRunner(nullptr);
}

}  // namespace
