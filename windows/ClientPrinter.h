#pragma once
// Printing the clients the list window shows: Qt's print dialog (its texts in Portuguese from
// Qt's catalogues, which the program loads) chooses a printer or a PDF file and the pages, then
// the printed list goes there.

#include <QString>

#include "DialogRunner.h"
#include "ShownClients.h"

class QWidget;

class TClientPrinter {
  public:
    explicit TClientPrinter(TDialogRunner& dialogs) : dialogs_(dialogs) {}

    // Runs the print dialog over parent for rows of the data file named fileName (a name to
    // head the pages, not a path), and prints them when the user accepts: A4 in landscape
    // unless the dialog chose otherwise, the pages the dialog names. A print that runs long
    // shows its progress, which can stop it (then nothing is printed). Returns whether it
    // printed.
    // A printer or file that cannot be written, or a failing read of the rows, raises an
    // exception whose message (Windows-1252) says so; a PDF file begun is removed again.
    bool Print(const TClientRows& rows, const QString& fileName, QWidget* parent);

  private:
    TDialogRunner& dialogs_;
};
