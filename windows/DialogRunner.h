#pragma once
// Every modal dialog of the program (open-file dialog, information dialog, error box, list
// window) is run through this, so tests can answer a dialog instead of blocking in exec().

#include <QDialog>

class TDialogRunner {
  public:
    virtual ~TDialogRunner() = default;
    virtual int Exec(QDialog& dialog) { return dialog.exec(); }
};
