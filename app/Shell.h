#pragma once
// The application object: it catches a failure that ends a command where Qt dispatches the
// event, and shows it in the error box once the handler has unwound; the program carries on.

#include <QApplication>
#include <string>
#include <vector>

#include "DialogRunner.h"

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);

    // Runs the error box through runner (the program's default runs it for real).
    void SetDialogRunner(TDialogRunner* runner);

    bool notify(QObject* receiver, QEvent* event) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TDialogRunner defaultRunner_;
    TDialogRunner* runner_ = &defaultRunner_;

    // A failure inside an event that Qt sends while handling another one (a focus change
    // during a click, say) is shown when the outermost event of the running event loop has
    // been handled, and the rest of that user input is dropped meanwhile.
    int dispatchLoopLevel_ = -1;  // event loop level of the outermost event being handled
    bool dropInput_ = false;
    std::vector<std::string> failures_;
};
