#include "Program.h"

#include <stdexcept>

#include "Messages.h"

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

void TProgram::KeepDailyBackups(const std::string& folder) {
    backups_ = std::make_unique<TDailyBackup>(folder);
    backups_->onFailure = [this, folder](const std::string& dataPath, const std::string& reason) {
        // On the backup's thread: the failure is raised on the windows' thread, from the event
        // loop, which shows it in the error box; the work goes on.
        QMetaObject::invokeMethod(
            &Form1,
            [message = BackupFailedMessage(dataPath, folder, reason)] {
                throw std::runtime_error(message);
            },
            Qt::QueuedConnection);
    };
    Form1.Commands.AfterOpen = [this](const std::string& path) { backups_->Opened(path); };
}
