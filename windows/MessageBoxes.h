#pragma once
// The two ways a text reaches the user outside the windows, built ready to run.

#include <QMessageBox>
#include <memory>
#include <string_view>

// The error box: caption "Malvorin 1.25", the stop icon, one OK button, and the failure's
// message (Windows-1252 bytes) with the full-stop rule of ErrorBoxText.
std::unique_ptr<QMessageBox> MakeErrorBox(std::string_view message);

// The information dialog: caption "Malvorin 1.25", the text (Windows-1252 bytes), no icon, one
// "OK" button, centred on the screen.
std::unique_ptr<QMessageBox> MakeInfoBox(std::string_view text);
