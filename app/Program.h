#pragma once
// The program's two windows, made in start-up order: the registration window first (the main
// window), then the client list window, hidden, over it.

#include <memory>
#include <string>

#include "ClientStore.h"
#include "DailyBackup.h"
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

    // From now on every data file opened gets its daily backup in folder; one that cannot be
    // made is shown once in the error box.
    void KeepDailyBackups(const std::string& folder);
    // The daily backups, once kept.
    TDailyBackup* DailyBackups() { return backups_.get(); }

    TForm1 Form1;
    TForm3 Form3;  // a child of Form1, so destroyed before it

  private:
    // Last, so it is gone (its thread stopped) before the windows it tells of a failure.
    std::unique_ptr<TDailyBackup> backups_;
};
