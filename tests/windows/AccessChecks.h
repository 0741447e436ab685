#pragma once
// What the tests of both windows as screen readers and dark desktop themes meet them share: a
// widget's text for screen readers, the dark theme's colours on the application for as long as
// a test runs, and colour checks on a widget's picture.

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "WindowStyle.h"

// What screen readers read of widget: its name, value or description.
inline QString AccessibleText(QWidget* widget, QAccessible::Text text) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(text) : QStringLiteral("<none>");
}

// The colours of a dark desktop theme (light text on dark faces), as the GTK dark themes give.
inline QPalette DarkPalette() {
    const QColor face(0x35, 0x35, 0x35);
    const QColor base(0x24, 0x24, 0x24);
    QPalette palette(Qt::white, face, face.lighter(150), face.darker(150), face.darker(120),
                     Qt::white, Qt::white, base, face);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    return palette;
}

// The dark palette on the application from construction to destruction.
class TDarkTheme {
  public:
    TDarkTheme() : saved_(QApplication::palette()) { QApplication::setPalette(DarkPalette()); }
    ~TDarkTheme() { QApplication::setPalette(saved_); }
    TDarkTheme(const TDarkTheme&) = delete;
    TDarkTheme& operator=(const TDarkTheme&) = delete;

  private:
    QPalette saved_;
};

// The median colour (by luminance) of the pixels of image in rect: the face a text stands on,
// since glyphs cover only a small part of a caption's rectangle.
inline QColor MedianColour(const QImage& image, const QRect& rect) {
    std::vector<QColor> pixels;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            pixels.push_back(image.pixelColor(x, y));
        }
    }
    if (pixels.empty()) {
        return QColor();
    }
    const auto middle = pixels.begin() + static_cast<std::ptrdiff_t>(pixels.size() / 2);
    std::nth_element(pixels.begin(), middle, pixels.end(), [](const QColor& a, const QColor& b) {
        return a.lightnessF() < b.lightnessF();
    });
    return *middle;
}

// The number of pixels of image in rect whose contrast against colour is at least ratio.
inline int PixelsContrasting(const QImage& image, const QRect& rect, const QColor& colour,
                             double ratio) {
    int count = 0;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += ContrastRatio(image.pixelColor(x, y), colour) >= ratio ? 1 : 0;
        }
    }
    return count;
}
