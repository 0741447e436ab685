#include "ClientPrintDocument.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <algorithm>
#include <array>
#include <vector>

#include "AnsiText.h"
#include "ListColumns.h"

namespace {

// The page: A4 in landscape, 10 mm all round.
constexpr double MarginMillimetres = 10;

// Type sizes in points, and the line's height as a share of the body type's line spacing.
constexpr double BodyPoints = 8;
constexpr double TitlePoints = 10;
constexpr double RowSpacing = 1.35;
// The room between a column's edge and its text, and between the headers and the rows, in
// points.
constexpr double CellPaddingPoints = 3;
constexpr double RuleGapPoints = 3;

// The columns' widths. A column of digits in a fixed pattern is as wide as its header or its
// widest text, whichever is wider (the NIB's 21 digits, the phone's full pattern); the columns
// of free text share the rest of the page in these shares, and are cut where a text is longer.
// The pattern is empty for a column of free text.
struct TColumn {
    const char* widest;
    int share;
};
constexpr std::array<TColumn, ClientFieldCount> Columns = {{
    {"000000", 0},                 // ClienteNo
    {"", 3},                       // Nome
    {"(000)000000000", 0},         // Telefone
    {"", 3},                       // Morada
    {"000000000000000000000", 0},  // NIB
    {"000000000", 0},              // NIF
    {"", 2},                       // Freguesia
    {"", 3},                       // EMail
}};

// Every other row lies on a light band, so a row can be followed across the page.
constexpr QRgb BandColour = 0xFFEEEEEE;

// The program's own texts on the page (Windows-1252).
constexpr const char* PageOfPages = "p\xE1gina %1 de %2";
constexpr const char* DateFormat = "dd/MM/yyyy";

double Pixels(double points, double dpi) {
    return points * dpi / 72.0;
}

// Where everything goes on a page of a device, in the painter's pixels (its origin is the
// top-left corner inside the margins).
struct TGeometry {
    QFont title;
    QFont header;
    QFont body;
    double width = 0;
    double titleHeight = 0;
    double rowHeight = 0;
    double rowsTop = 0;   // the first row's top
    double baseline = 0;  // a row's text baseline below its top
    double padding = 0;
    std::array<double, ClientFieldCount + 1> columnLeft{};  // and the last column's right edge
    int rowsPerPage = 1;

    double RowTop(int row) const { return rowsTop + row * rowHeight; }
};

TGeometry Measure(const QPagedPaintDevice& device) {
    TGeometry g;
    const double dpi = device.logicalDpiY();
    const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    g.width = paint.width();
    g.body = QFont(QStringLiteral("DejaVu Sans"));
    g.body.setStyleHint(QFont::SansSerif);
    g.body.setPointSizeF(BodyPoints);
    g.header = g.body;
    g.header.setBold(true);
    g.title = g.header;
    g.title.setPointSizeF(TitlePoints);

    const QFontMetricsF body(g.body, &device);
    const QFontMetricsF title(g.title, &device);
    g.padding = Pixels(CellPaddingPoints, dpi);
    g.titleHeight = title.lineSpacing() * RowSpacing;
    g.rowHeight = body.lineSpacing() * RowSpacing;
    g.baseline = (g.rowHeight - body.height()) / 2 + body.ascent();
    // The title line, the headers' row and a gap under its rule; the footer line at the bottom.
    g.rowsTop = g.titleHeight + g.rowHeight + Pixels(RuleGapPoints, dpi);
    const double footerTop = paint.height() - g.titleHeight;
    g.rowsPerPage = std::max(1, int((footerTop - g.rowsTop) / g.rowHeight));

    const QFontMetricsF header(g.header, &device);
    std::array<double, ClientFieldCount> widths{};
    double fixed = 0;
    int shares = 0;
    for (std::size_t c = 0; c < ClientFieldCount; ++c) {
        if (Columns[c].share == 0) {
            widths[c] =
                2 * g.padding + std::max(header.horizontalAdvance(FromAnsi(ListColumnHeaders[c])),
                                         body.horizontalAdvance(QLatin1String(Columns[c].widest)));
            fixed += widths[c];
        }
        shares += Columns[c].share;
    }
    // The free columns share what is left; on a page too narrow for that, every column shrinks
    // alike.
    const double free = std::max(0.0, g.width - fixed);
    const double shrink = fixed > g.width ? g.width / fixed : 1.0;
    double left = 0;
    for (std::size_t c = 0; c < ClientFieldCount; ++c) {
        g.columnLeft[c] = left;
        left += Columns[c].share == 0 ? widths[c] * shrink : free * Columns[c].share / shares;
    }
    g.columnLeft[ClientFieldCount] = g.width;
    return g;
}

int Pages(std::int64_t rows, int rowsPerPage) {
    const std::int64_t pages = (rows + rowsPerPage - 1) / rowsPerPage;
    return int(std::clamp<std::int64_t>(pages, 1, INT_MAX));
}

}  // namespace

TClientPrintDocument::TClientPrintDocument(const TClientRows& rows, QString fileName, QDate date)
    : rows_(rows), fileName_(std::move(fileName)), date_(date) {}

QPageLayout TClientPrintDocument::PageLayout() {
    return QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Landscape,
        QMarginsF(MarginMillimetres, MarginMillimetres, MarginMillimetres, MarginMillimetres),
        QPageLayout::Millimeter);
}

int TClientPrintDocument::RowsPerPage(const QPagedPaintDevice& device) const {
    return Measure(device).rowsPerPage;
}

int TClientPrintDocument::PageCount(const QPagedPaintDevice& device) const {
    return Pages(rows_.Count(), RowsPerPage(device));
}

bool TClientPrintDocument::Paint(QPainter& painter, QPagedPaintDevice& device, int first, int last,
                                 const TProgress& progress) const {
    const TGeometry g = Measure(device);
    const int pages = Pages(rows_.Count(), g.rowsPerPage);
    first = std::max(first, 1);
    last = std::min(last, pages);
    if (first > last) {
        return true;
    }
    const QString date = date_.toString(QLatin1String(DateFormat));
    std::array<QString, ClientFieldCount> headers;
    for (std::size_t c = 0; c < ClientFieldCount; ++c) {
        headers[c] = FromAnsi(ListColumnHeaders[c]);
    }
    std::vector<TClientRecord> records(std::size_t(g.rowsPerPage));

    QPen rule(Qt::black);
    rule.setWidthF(Pixels(0.5, device.logicalDpiY()));
    for (int page = first; page <= last; ++page) {
        if (page > first) {
            device.newPage();
        }
        // The heading: the file's name on the left, the date on the right.
        painter.setFont(g.title);
        const QRectF titleLine(0, 0, g.width, g.titleHeight);
        painter.drawText(titleLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fileName_);
        painter.drawText(titleLine, Qt::AlignRight | Qt::AlignVCenter, date);

        // The column headers, with a rule under them.
        painter.setFont(g.header);
        for (std::size_t c = 0; c < ClientFieldCount; ++c) {
            const QRectF cell(g.columnLeft[c] + g.padding, g.titleHeight,
                              g.columnLeft[c + 1] - g.columnLeft[c] - 2 * g.padding, g.rowHeight);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             headers[c]);
        }
        painter.setPen(rule);
        const double ruleY = g.titleHeight + g.rowHeight;
        painter.drawLine(QPointF(0, ruleY), QPointF(g.width, ruleY));

        // The page's rows: the bands first, then the texts a column at a time, each column
        // clipped to its width.
        const std::int64_t firstRow = std::int64_t(page - 1) * g.rowsPerPage;
        const int count = int(std::min<std::int64_t>(g.rowsPerPage, rows_.Count() - firstRow));
        if (count > 0) {
            rows_.Read(firstRow, std::span(records).first(std::size_t(count)));
        }
        for (int r = 1; r < count; r += 2) {
            painter.fillRect(QRectF(0, g.RowTop(r), g.width, g.rowHeight), QColor(BandColour));
        }
        painter.setFont(g.body);
        painter.setPen(Qt::black);
        for (std::size_t c = 0; c < ClientFieldCount; ++c) {
            const double left = g.columnLeft[c] + g.padding;
            painter.setClipRect(QRectF(left, g.rowsTop, g.columnLeft[c + 1] - g.padding - left,
                                       g.rowHeight * g.rowsPerPage));
            const auto field = static_cast<TClientField>(c);
            for (int r = 0; r < count; ++r) {
                const std::string_view text = records[std::size_t(r)].TextView(field);
                if (!text.empty()) {
                    painter.drawText(QPointF(left, g.RowTop(r) + g.baseline), FromAnsi(text));
                }
            }
        }
        painter.setClipping(false);

        // The footer: which page of how many.
        painter.setFont(g.body);
        const QRectF footer(0, g.RowTop(g.rowsPerPage), g.width, g.titleHeight);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom,
                         FromAnsi(PageOfPages).arg(page).arg(pages));
        if (progress && !progress(page - first + 1, last - first + 1)) {
            return false;
        }
    }
    return true;
}

void WriteClientPdf(const TClientRows& rows, const QString& fileName, QDate date, QIODevice& out) {
    QPdfWriter pdf(&out);
    pdf.setPageLayout(TClientPrintDocument::PageLayout());
    pdf.setTitle(fileName);
    const TClientPrintDocument document(rows, fileName, date);
    QPainter painter(&pdf);
    document.Paint(painter, pdf);
}
