#pragma once
// The printed list of clients: the eight fields of each client in columns across an A4 page in
// landscape, and on every page the data file's name, the date, the column headers and
// "página N de M". The list window prints it through Qt's print dialog (to a printer or a PDF
// file), and malvorin-cli export writes it as a PDF file.
//
// Every row is one line: a text wider than its column is cut at the column's edge, as the list
// window's grid cuts it. So every page holds the same number of rows, and the page count is
// known before the first page is drawn.

#include <QDate>
#include <QPageLayout>
#include <QString>
#include <climits>
#include <functional>

#include "ShownClients.h"

class QIODevice;
class QPagedPaintDevice;
class QPainter;

class TClientPrintDocument {
  public:
    // rows are read while the pages are painted; fileName and date head every page.
    TClientPrintDocument(const TClientRows& rows, QString fileName, QDate date);

    // A4 in landscape, with margins of 10 mm: the layout the document is made for. Another
    // layout (chosen in the print dialog) takes the same columns, narrower or wider.
    static QPageLayout PageLayout();

    // Rows on each page, and pages of the whole document (at least one, which shows the
    // headers only when there is no client), on device with its page layout and resolution.
    int RowsPerPage(const QPagedPaintDevice& device) const;
    int PageCount(const QPagedPaintDevice& device) const;

    // Called after each page painted with the pages painted so far and the pages to paint in
    // all; returning false stops the painting there.
    using TProgress = std::function<bool(int painted, int pages)>;

    // Paints pages first ... last (counted from 1, cut to the document's pages) with painter,
    // which is active on device and has painted nothing yet. The rows are read a page at a
    // time, so the memory used does not grow with their number. A failing read raises its
    // ClientFileError, with the pages before it painted. Returns false when progress stopped
    // it.
    bool Paint(QPainter& painter, QPagedPaintDevice& device, int first = 1, int last = INT_MAX,
               const TProgress& progress = {}) const;

  private:
    const TClientRows& rows_;
    QString fileName_;
    QDate date_;
};

// The whole document as a PDF file written to out (open for writing): rows of the data file
// named fileName, headed with date, on A4 in landscape. A failing read of the rows raises its
// ClientFileError; failures of out are out's to tell.
void WriteClientPdf(const TClientRows& rows, const QString& fileName, QDate date, QIODevice& out);
