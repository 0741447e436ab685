#pragma once
// The program's two windows, made in start-up order: the registration window first (the main
// window), then the client list window, hidden, over it.

#include "ClientStore.h"
#include "DialogRunner.h"
#include "Unit1.h"
#include "Unit3.h"

class TProgram {
  public:
    // Both windows work on file; every modal dialog of theirs runs through dialogs.
    TProgram(TClientFile& file, TDialogRunner& dialogs);
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Shows the registration window, centred; its first activation numbers the first client.
    void Show();

    TForm1 Form1;
    TForm3 Form3;  // a child of Form1, so destroyed before it
};
