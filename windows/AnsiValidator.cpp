#include "AnsiValidator.h"

#include "AnsiText.h"

QValidator::State TAnsiValidator::validate(QString& input, int& pos) const {
    // The cursor stays behind the same character it followed.
    pos = static_cast<int>(AnsiOnly(input.left(pos)).size());
    input = AnsiOnly(input);
    return Acceptable;
}

void TAnsiValidator::fixup(QString& input) const {
    input = AnsiOnly(input);
}
