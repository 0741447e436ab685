/*
 * Shortens header texts to the width of their sections and ends a drag's scrolling on release.
 * Painting and ShownText both measure with TextRoom and cut with FitText, so the text reported
 * follows the same rule as the one drawn.
 */
#include "GridHeader.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionHeader>

TMovableHeader::TMovableHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {}

void TMovableHeader::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    // Comes after the base handler, which still has to finish the section's move.
    stopAutoScroll();
}

TGridHeader::TGridHeader(Qt::Orientation orientation, QWidget* parent)
    : TMovableHeader(orientation, parent) {}

QString TGridHeader::FitText(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    QString shorter = text;
    // Only one colon goes, and blanks go only after it: a text without a colon keeps its own.
    if (shorter.endsWith(u':')) {
        shorter.chop(1);
        while (shorter.endsWith(u' ')) {
            shorter.chop(1);
        }
    }
    if (metrics.horizontalAdvance(shorter) <= width) {
        return shorter;
    }
    return metrics.elidedText(shorter, Qt::ElideRight, width);
}

int TGridHeader::TextRoom(int width) const {
    QStyleOptionHeader option;
    initStyleOption(&option);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
    // The margin counts on both sides: 4 pixels in a width of 60 leave 52. A very narrow section
    // gives a negative room.
    return width - 2 * margin;
}

QString TGridHeader::ShownText(int logicalIndex) const {
    const QString text = model() != nullptr
                             ? model()->headerData(logicalIndex, orientation()).toString()
                             : QString();
    return FitText(text, fontMetrics(), TextRoom(sectionSize(logicalIndex)));
}

void TGridHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    // The base class fills in option->text, so it must run before the text is fitted.
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The section's rectangle is set only after this; its width is the section's size.
    option->text = FitText(option->text, option->fontMetrics, TextRoom(sectionSize(logicalIndex)));
}
