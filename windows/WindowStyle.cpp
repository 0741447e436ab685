#include "WindowStyle.h"

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "AnsiText.h"

namespace {

constexpr QSize ButtonIconSize(16, 16);

}  // namespace

QFont WindowFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

QFont CaptionFont() {
    QFont font(QStringLiteral("Calibri"));
    font.setPixelSize(13);
    font.setBold(true);
    font.setItalic(false);
    return font;
}

QLabel* MakeBackground(QWidget* window, const QRect& geometry) {
    auto* image = new QLabel(window);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(geometry);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setPixmap(QPixmap(QStringLiteral(":/malvorin/background.jpg")));
    return image;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry,
                        const char* caption, const char* picture, const char* hint) {
    auto* button = new QPushButton(FromAnsi(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(CaptionFont());
    button->setGeometry(geometry);
    button->setIcon(QIcon(QStringLiteral(":/malvorin/buttons/") + QLatin1String(picture)));
    button->setIconSize(ButtonIconSize);
    if (*hint != '\0') {
        button->setToolTip(FromAnsi(hint));
    }
    // A dialog makes its push buttons auto-default, so Enter anywhere would press one.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

void CentreOnScreen(QWidget& window, const QScreen* screen) {
    if (screen == nullptr) {
        return;
    }
    QRect frame(QPoint(), window.frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}
