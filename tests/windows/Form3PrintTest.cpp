// Ctrl+P in the list window: Qt's print dialog, answered by printing to a PDF file, which is
// read back with pdftotext: the clients the grid shows, in the order it shows them.

#include <QFile>
#include <QHeaderView>

#include "Form3Fixture.h"
#include "PdfText.h"

namespace {

// Presses Ctrl+P in a shown list window and judges the result by the PDF that the dialog runner
// writes. Three clients are appended before a test shows the window, and runner_.printToFile has
// to be set before the key press, since that path decides whether the dialog prints or is
// cancelled. The order is taken from where the names stand in the text of page 1, so a moved,
// sorted or filtered grid gives a different list.
class ListPrintTest : public ListWindowTest {
  protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        Window().SetDialogRunner(runner_);
        // The a after \xE7 is written \x61 because a hex escape takes in every hex digit that
        // follows it, and a plain a would become part of it.
        Append(Client("1", "Jo\xE3o Gon\xE7\x61lves"));  // "João Gonçalves"
        Append(Client("2", "Maria"));
        Append(Client("3", "Rui"));
        pdf_ = dir_.filePath(QStringLiteral("lista.pdf"));
    }

    void PressCtrlP() { QTest::keyClick(&Window(), Qt::Key_P, Qt::ControlModifier); }

    // The names of the printed clients, top to bottom.
    std::vector<QString> PrintedNames() {
        std::vector<QString> names;
        const QString text = PdfPageText(pdf_, 1);
        for (const QString& name :
             {QStringLiteral("João Gonçalves"), QStringLiteral("Maria"), QStringLiteral("Rui")}) {
            // A name that was not printed is left out, so a filtered list comes back shorter.
            if (text.contains(name)) {
                names.push_back(name);
            }
        }
        // Each name here is known to be in the text, so indexOf gives a real position and not -1.
        std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
            return text.indexOf(a) < text.indexOf(b);
        });
        return names;
    }

    QString pdf_;
};

TEST_F(ListPrintTest, CtrlPPrintsTheClientsShownThroughThePrintDialog) {
    Show();
    runner_.printToFile = pdf_;
    PressCtrlP();

    ASSERT_EQ(runner_.shown.size(), 1u);
    EXPECT_EQ(runner_.shown.front().className, QLatin1String("QPrintDialog"));
    ASSERT_TRUE(QFile::exists(pdf_));
    EXPECT_EQ(PdfPageCount(pdf_), 1);
    const QString text = PdfPageText(pdf_, 1);
    EXPECT_TRUE(text.contains(QLatin1String("clientes.dat"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("página 1 de 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Sé")));
    EXPECT_EQ(PrintedNames(),
              (std::vector<QString>{QStringLiteral("João Gonçalves"), QStringLiteral("Maria"),
                                    QStringLiteral("Rui")}));
}

TEST_F(ListPrintTest, RowsDraggedElsewherePrintWhereTheyAreShown) {
    Show();
    // moveSection changes only the visual order; the model's rows stay as they were, so the print
    // has to follow the header.
    Grid()->verticalHeader()->moveSection(2, 0);  // row 3 dragged above row 1
    runner_.printToFile = pdf_;
    PressCtrlP();
    EXPECT_EQ(PrintedNames(),
              (std::vector<QString>{QStringLiteral("Rui"), QStringLiteral("João Gonçalves"),
                                    QStringLiteral("Maria")}));
}

TEST_F(ListPrintTest, ASortsAndAFindsClientsPrintAsShown) {
    Show();
    QHeaderView* columns = Grid()->horizontalHeader();
    // Column 1 holds the names, and 10 pixels in keeps the click off the section's resize edge.
    const QPoint name(columns->sectionViewportPosition(1) + 10, columns->height() / 2);
    for (int click = 0; click < 2; ++click) {  // descending
        QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, name);
        Window().WaitForQuery();
    }
    runner_.printToFile = pdf_;
    PressCtrlP();
    EXPECT_EQ(PrintedNames(), (std::vector<QString>{QStringLiteral("Rui"), QStringLiteral("Maria"),
                                                    QStringLiteral("João Gonçalves")}));

    QTest::keyClick(&Window(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(Window().findChild<QLineEdit*>(QStringLiteral("FindEdit")),
                     QStringLiteral("ria"));
    Window().WaitForQuery();
    // The first PDF is removed so that the names read next can come only from the second print.
    ASSERT_TRUE(QFile::remove(pdf_));
    PressCtrlP();
    EXPECT_EQ(PrintedNames(), (std::vector<QString>{QStringLiteral("Maria")}));
}

TEST_F(ListPrintTest, ACancelledDialogPrintsNothing) {
    Show();
    PressCtrlP();  // the runner cancels a print dialog without a file to print to
    // One recorded dialog shows that Ctrl+P did ask, so the absent file comes from the cancel.
    EXPECT_EQ(runner_.shown.size(), 1u);
    EXPECT_FALSE(QFile::exists(pdf_));
}

TEST_F(ListPrintTest, AFileThatCannotBeWrittenIsToldAndLeavesNothing) {
    Show();
    runner_.printToFile = dir_.filePath(QStringLiteral("no such folder/lista.pdf"));
    PressCtrlP();
    const std::vector<TShownDialog> errors = runner_.ErrorBoxes();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().text,
              QStringLiteral("Não foi possível escrever o ficheiro ") + runner_.printToFile + u'.');
    EXPECT_TRUE(Window().isVisible());
}

}  // namespace
