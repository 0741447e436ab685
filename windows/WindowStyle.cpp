#include "WindowStyle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "AnsiText.h"

namespace {

constexpr QSize ButtonIconSize(16, 16);

// The face under a dark caption: the light grey of a button in the usual light themes.
constexpr QColor LightFace(0xef, 0xef, 0xef);

// The least contrast of greyed text that still reads (the guidelines' figure for small text).
constexpr double ReadableContrast = 4.5;
// How far a disabled field's text lies from its face towards the enabled text's colour.
constexpr double DisabledTextWeight = 0.7;

// The desktop's style, with a clear focus frame on push buttons: a solid line in the caption's
// colour around the caption, drawn whenever the button has the focus. The usual styles draw
// only a faint outline, or a frame only after the keyboard moved the focus.
class TButtonFocusStyle : public QProxyStyle {
  public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButton && (option->state & State_HasFocus) != 0) {
            painter->save();
            painter->setPen(QPen(option->palette.color(QPalette::ButtonText), 1));
            painter->setBrush(Qt::NoBrush);
            const QRect frame = subElementRect(SE_PushButtonFocusRect, option, widget);
            painter->drawRect(frame.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The style's own focus rectangle on a button would lie over the frame above.
        if (element == PE_FrameFocusRect && qobject_cast<const QPushButton*>(widget) != nullptr) {
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

QStyle* ButtonFocusStyle() {
    // One for every button, owned by the application and gone with it.
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = new TButtonFocusStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style.data();
}

QColor Mix(const QColor& from, const QColor& to, double weight) {
    const auto channel = [weight](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * weight));
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

double RelativeLuminance(const QColor& colour) {
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// The disabled text colour of field's palette set to a mix of its disabled face and its
// enabled text, or the enabled text itself where the mix would not read.
void ApplyReadableDisabledText(QWidget& field) {
    QPalette palette = field.palette();
    const QColor face = palette.color(QPalette::Disabled, QPalette::Base);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    QColor greyed = Mix(face, text, DisabledTextWeight);
    if (ContrastRatio(greyed, face) < ReadableContrast) {
        greyed = text;
    }
    if (palette.color(QPalette::Disabled, QPalette::Text) != greyed) {
        palette.setColor(QPalette::Disabled, QPalette::Text, greyed);
        field.setPalette(palette);
    }
}

class TDisabledTextKeeper : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange && watched->isWidgetType()) {
            // Sets the palette only when the colour changes, so this ends.
            ApplyReadableDisabledText(*static_cast<QWidget*>(watched));
        }
        return false;
    }
};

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
    button->setStyle(ButtonFocusStyle());
    return button;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

void SetDarkCaptionOnLightFace(QWidget* control, const QColor& caption) {
    // Every role of the face from the one light colour, as a light theme has them.
    QPalette palette(LightFace, LightFace);
    for (const QPalette::ColorRole role :
         {QPalette::ButtonText, QPalette::WindowText, QPalette::Text}) {
        palette.setColor(QPalette::Active, role, caption);
        palette.setColor(QPalette::Inactive, role, caption);
    }
    control->setPalette(palette);
}

void MakeDisabledTextReadable(QWidget* field) {
    ApplyReadableDisabledText(*field);
    // Again whenever the theme gives the field other colours.
    field->installEventFilter(new TDisabledTextKeeper(field));
}

void TieLabel(QLabel* label, QWidget* field) {
    label->setBuddy(field);
    QString name = label->text();
    while (name.endsWith(u':') || name.endsWith(u' ')) {
        name.chop(1);
    }
    field->setAccessibleName(name);
    field->setAccessibleDescription(field->toolTip());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void CentreOnScreen(QWidget& window, const QScreen* screen) {
    if (screen == nullptr) {
        return;
    }
    QRect frame(QPoint(), window.frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}
