#pragma once
// Keeps out of a text field every character the data file cannot hold (Windows-1252).

#include <QValidator>

// Removes such characters from what is typed, pasted, dropped or composed by an input method;
// every other character is let through. QLineEdit takes the text validate() leaves.
class TAnsiValidator : public QValidator {
    Q_OBJECT

  public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};
