/*
 * Builds the paths of the user's data folder and its backup subfolder, creating neither.
 */
#include "DataFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

constexpr const char* ProgramFolderName = "malvorin";

// Uses encodeName so that accented folder names keep the file system's encoding.
std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

std::string UserDataFolder() {
    return Bytes(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                     .filePath(QLatin1String(ProgramFolderName)));
}

std::string BackupFolder() {
    return UserDataFolder() + "/" + BackupFolderName;
}
