#pragma once
// The look both windows share: their fonts, the background picture, the buttons with a picture
// left of the caption, and their place at the centre of the screen.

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
// default button: Enter in a field presses nothing, Enter on a button presses that one.
QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry,
                        const char* caption, const char* picture, const char* hint = "");

// Fixes the colour of one role of widget's palette (a caption's text colour).
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

// Moves window so that its frame lies at the centre of the available area of screen; nothing
// when there is no screen.
void CentreOnScreen(QWidget& window, const QScreen* screen);
