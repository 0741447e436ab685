#include "Program.h"

TProgram::TProgram(TClientFile& file, TDialogRunner& dialogs)
    : Form1(file, dialogs), Form3(Form1, file, &Form1) {
    Form1.SetListWindow(&Form3);
    Form3.SetDialogRunner(dialogs);
}

void TProgram::Show() {
    Form1.show();
    // The main window is the active one from the start, also where no window manager hands
    // the activation to a new window; its first activation numbers the first client.
    Form1.activateWindow();
}
