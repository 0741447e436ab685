#pragma once
// The list grid's headers: the row numbers and the header row. A header text wider than its
// column drops its closing colon, then ends in an ellipsis, so that "Cliente Nº :" shows as
// "Cliente Nº" in its narrow column rather than cut anywhere.

#include <QHeaderView>
#include <QString>

class QFontMetrics;

// A header whose sections the user moves by dragging. Dragging a section to the grid's edge
// scrolls the grid while the button is held; Qt's header goes on scrolling by itself after the
// button is let go, as long as the pointer stays near the edge (to the first or last row, which
// on a long list takes hours, and nothing stops it). This one stops when the button is let go.
class TMovableHeader : public QHeaderView {
  public:
    explicit TMovableHeader(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TGridHeader : public TMovableHeader {
  public:
    explicit TGridHeader(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The text section logicalIndex shows at its present width.
    QString ShownText(int logicalIndex) const;

    // text as it fits into width pixels drawn with metrics: whole when it fits, else without
    // its closing colon and the blanks before it, else that shortened with an ellipsis.
    static QString FitText(const QString& text, const QFontMetrics& metrics, int width);

  protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;

  private:
    // The room for the text in a section of width pixels.
    int TextRoom(int width) const;
};
