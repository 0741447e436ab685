#pragma once
// The application object: it catches a failure that ends a command where Qt dispatches the
// event, and shows it in the error box once the handler has unwound; the program carries on.

#include <QApplication>

#include "DialogRunner.h"

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    // Runs the error box through runner (the program's default runs it for real).
    void SetDialogRunner(TDialogRunner* runner);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    TDialogRunner defaultRunner_;
    TDialogRunner* runner_ = &defaultRunner_;
};
