#include "MessageBoxes.h"

#include "AnsiText.h"
#include "Messages.h"

std::unique_ptr<QMessageBox> MakeErrorBox(std::string_view message) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, FromAnsi(ApplicationTitle),
                                             FromAnsi(ErrorBoxText(message)), QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    return box;
}

std::unique_ptr<QMessageBox> MakeInfoBox(std::string_view text) {
    // Without a parent the box is modal over the whole program and Qt centres it on the
    // screen.
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(FromAnsi(ApplicationTitle));
    box->setTextFormat(Qt::PlainText);
    box->setText(FromAnsi(text));
    box->setDefaultButton(box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    return box;
}
