#pragma once
// The look both windows share: their fonts, the background picture, the buttons with a picture
// left of the caption, and their place at the centre of the screen; and what keeps it readable
// and named under any desktop theme and for screen readers.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>

class QLabel;
class QPushButton;
class QScreen;
class QWidget;

// The windows' default font: "MS Sans Serif", 11 pixels, regular. Set on every control that
// uses it, so a control inside a bold group box does not take the box's bold.
QFont WindowFont();

// Captions of group boxes, labels and buttons: "Calibri", 13 pixels, bold.
QFont CaptionFont();

// The background picture at its natural size from the top-left corner of geometry, clipped by
// the window, behind every control made after it.
QLabel* MakeBackground(QWidget* window, const QRect& geometry);

// A button with its 16 x 16 picture (a name under :/malvorin/buttons/) left of caption
// (Windows-1252), in the caption font, with hint as its tooltip when there is one. It is never a
// default button: Enter in a field presses nothing, Enter on a button presses that one. While it
// has the focus it shows a frame in its caption's colour around the caption.
QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry,
                        const char* caption, const char* picture, const char* hint = "");

// Fixes the colour of one role of widget's palette (a caption's text colour).
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

// Fixes a dark caption colour on a control that draws its own face (a button) and gives the
// control a light face of its own, so the caption reads also under a dark desktop theme.
void SetDarkCaptionOnLightFace(QWidget* control, const QColor& caption);

// Makes the greyed text of a disabled field dark enough to read against the field's disabled
// face in the current theme, still lighter than the enabled text.
void MakeDisabledTextReadable(QWidget* field);

// Ties label to field: the label's shortcut and the screen reader's name for the field, which
// is the label's text without its closing colon ("Nome :" names the field "Nome"). The field's
// hint, when it has one, is its description.
void TieLabel(QLabel* label, QWidget* field);

// The contrast ratio of two colours as the accessibility guidelines define it, from 1 (the same
// luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// Moves window so that its frame lies at the centre of the available area of screen; nothing
// when there is no screen.
void CentreOnScreen(QWidget& window, const QScreen* screen);
