// The printed list as a PDF file, read back by poppler (pdftotext, pdfinfo): the heading,
// headers and page numbers on every page, accented names, the page count, page ranges, and
// rows read a page at a time.

#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "AnsiText.h"
#include "ClientPrintDocument.h"
#include "ClientRecord.h"
#include "PdfText.h"
#include "ShownClients.h"

namespace {

// Client k of a list of made-up clients; client 1 has accents in every text that can have them.
TClientRecord Client(std::int64_t k) {
    TClientRecord record;
    const std::string n = std::to_string(k);
    const bool accented = k == 1;
    record.SetText(TClientField::ClienteNo, n);
    record.SetText(TClientField::Nome, accented ? "Jo\xE3o Gon\xE7\x61lves" : "Cliente " + n);
    record.SetText(TClientField::Telefone,
                   "(351)91234" + std::string(4 - std::min<std::size_t>(4, n.size()), '0') + n);
    record.SetText(TClientField::Morada, accented ? "Pra\xE7\x61 da Concei\xE7\xE3o" : "Rua " + n);
    record.SetText(TClientField::NIB, "000700000012345678906");
    record.SetText(TClientField::NIF, "123456789");
    record.SetText(TClientField::Freguesia, accented ? "S\xE9" : "Lapa");
    record.SetText(TClientField::EMail, "c" + n + "@example.pt");
    return record;
}

// count made-up clients; remembers every read it was asked for.
class TMadeRows : public TClientRows {
  public:
    explicit TMadeRows(std::int64_t count) : count_(count) {}
    std::int64_t Count() const override { return count_; }
    void Read(std::int64_t first, std::span<TClientRecord> records) const override {
        reads.emplace_back(first, records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i] = Client(first + std::int64_t(i) + 1);
        }
    }
    mutable std::vector<std::pair<std::int64_t, std::size_t>> reads;

  private:
    std::int64_t count_;
};

class ClientPrintDocumentTest : public ::testing::Test {
  protected:
    // Prints rows into a PDF file (pages first ... last) and returns its path.
    QString print(const TClientRows& rows, int first = 1, int last = INT_MAX,
                  const TClientPrintDocument::TProgress& progress = {}) {
        const QString path = dir_.filePath(QStringLiteral("clientes.pdf"));
        QPdfWriter pdf(path);
        pdf.setPageLayout(TClientPrintDocument::PageLayout());
        const TClientPrintDocument document(rows, QStringLiteral("clientes.txt"),
                                            QDate(2026, 12, 21));
        rowsPerPage_ = document.RowsPerPage(pdf);
        pages_ = document.PageCount(pdf);
        QPainter painter(&pdf);
        painted_ = document.Paint(painter, pdf, first, last, progress);
        return path;
    }

    static QString PageText(const QString& pdf, int page) { return PdfPageText(pdf, page); }
    static int PageCount(const QString& pdf) { return PdfPageCount(pdf); }

    // Headers, file name, date and "página N de M" on the page's text.
    static void ExpectHeading(const QString& text, int page, int pages) {
        for (const char* header : {"Cliente N\xBA :", "Nome :", "Telefone :", "Morada :", "NIB :",
                                   "NIF :", "Freguesia :", "e-Mail :"}) {
            EXPECT_TRUE(text.contains(FromAnsi(header))) << header;
        }
        EXPECT_TRUE(text.contains(QLatin1String("clientes.txt")));
        EXPECT_TRUE(text.contains(QLatin1String("21/12/2026")));
        EXPECT_TRUE(text.contains(QStringLiteral("página %1 de %2").arg(page).arg(pages)))
            << text.toStdString();
    }

    int rowsPerPage_ = 0;
    int pages_ = 0;
    bool painted_ = false;

  private:
    QTemporaryDir dir_;
};

TEST_F(ClientPrintDocumentTest, EveryPageHasTheHeadingAndTheClientsFollowInOrder) {
    // Learn the rows a page holds, then print two pages and one row more.
    print(TMadeRows(1));
    ASSERT_GT(rowsPerPage_, 20);  // A4 landscape at 8 points holds some thirty rows
    const TMadeRows rows(2 * rowsPerPage_ + 1);
    const QString pdf = print(rows);

    EXPECT_EQ(pages_, 3);
    ASSERT_EQ(PageCount(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        ExpectHeading(PageText(pdf, page), page, 3);
    }
    const QString first = PageText(pdf, 1);
    // Accents come through as the letters they are.
    for (const char* text : {"João Gonçalves", "Praça da Conceição", "Sé", "000700000012345678906",
                             "(351)912340001", "c1@example.pt"}) {
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text;
    }
    const QString lastOnFirst = QStringLiteral("Cliente %1 ").arg(rowsPerPage_);
    const QString firstOnSecond = QStringLiteral("Cliente %1 ").arg(rowsPerPage_ + 1);
    EXPECT_TRUE(first.contains(lastOnFirst));
    EXPECT_FALSE(first.contains(firstOnSecond));
    EXPECT_TRUE(PageText(pdf, 2).contains(firstOnSecond));
    EXPECT_TRUE(PageText(pdf, 3).contains(QStringLiteral("Cliente %1 ").arg(2 * rowsPerPage_ + 1)));

    // One read per page, in order, none larger than a page.
    std::vector<std::pair<std::int64_t, std::size_t>> expected = {
        {0, rowsPerPage_}, {rowsPerPage_, rowsPerPage_}, {2 * rowsPerPage_, 1}};
    EXPECT_EQ(rows.reads, expected);
}

TEST_F(ClientPrintDocumentTest, NoClientsIsOnePageWithTheHeadingOnly) {
    const QString pdf = print(TMadeRows(0));
    EXPECT_EQ(PageCount(pdf), 1);
    ExpectHeading(PageText(pdf, 1), 1, 1);
}

TEST_F(ClientPrintDocumentTest, APageRangePrintsThosePagesNumberedAsInTheWhole) {
    print(TMadeRows(1));
    const TMadeRows rows(3 * rowsPerPage_);
    const QString pdf = print(rows, 2, 3);
    ASSERT_EQ(PageCount(pdf), 2);
    ExpectHeading(PageText(pdf, 1), 2, 3);
    ExpectHeading(PageText(pdf, 2), 3, 3);
    EXPECT_TRUE(PageText(pdf, 1).contains(QStringLiteral("Cliente %1 ").arg(rowsPerPage_ + 1)));
    // Only the pages printed were read.
    EXPECT_EQ(rows.reads.front().first, rowsPerPage_);
    EXPECT_EQ(rows.reads.size(), 2u);
}

TEST_F(ClientPrintDocumentTest, ProgressIsToldEachPageAndCanStopThePrint) {
    print(TMadeRows(1));
    const TMadeRows rows(5 * rowsPerPage_);
    std::vector<std::pair<int, int>> told;
    const QString pdf = print(rows, 2, 5, [&](int painted, int pages) {
        told.emplace_back(painted, pages);
        return painted < 2;  // stopped after the second page painted
    });
    EXPECT_FALSE(painted_);
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}}));
    EXPECT_EQ(rows.reads.size(), 2u);  // no page read past the stop
    EXPECT_EQ(PageCount(pdf), 2);
}

}  // namespace
