#pragma once
// The list grid's header row: a header whose text is wider than its column drops its closing
// colon, then ends in an ellipsis, so that "Cliente Nº :" shows as "Cliente Nº" in its narrow
// column rather than cut anywhere.

#include <QHeaderView>
#include <QString>

class QFontMetrics;

class TGridHeader : public QHeaderView {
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
