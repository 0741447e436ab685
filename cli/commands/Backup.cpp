// backup FILE [DIR] [--keep N]: a copy of FILE taken under its lock, its SHA-256 beside it.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "CliText.h"
#include "ClientBackup.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "DailyBackup.h"
#include "DataFolders.h"
#include "Messages.h"

int RunBackup(const TCliArguments& arguments) {
    const std::string& path = arguments.Positional(0);
    const bool named = arguments.Positionals().size() > 1;
    const std::string folder = named ? arguments.Positional(1) : BackupFolder();
    if (!named) {
        // The program's own folder is made when missing; a folder named on the command line is
        // the user's and must be there.
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    std::optional<TBackupCopy> made;
    std::vector<std::string> removed;
    try {
        {
            // As every command's open: a change a crash left unfinished is undone first, so the
            // copy never holds half of one.
            TClientFile file;
            file.Open(path, TOpenMode::ReadOnly);
        }
        made = BackupClientFile(path, folder, TDailyBackup::LocalNow());
        if (const std::optional<std::int64_t> keep = arguments.Number("--keep")) {
            removed = RemoveOldBackups(folder, std::filesystem::path(path).filename().string(),
                                       std::size_t(*keep));
        }
    } catch (const ClientFileError& error) {
        PrintError(Tr("cannot back up %1 into %2: %3", path, folder, ErrorBoxText(error.what())));
        return ExitFailed;
    }
    WriteOut(Tr("backup: %1\n", made->path));
    for (const std::string& old : removed) {
        WriteOut(Tr("removed: %1\n", old));
    }
    FinishOut();
    return ExitOk;
}
