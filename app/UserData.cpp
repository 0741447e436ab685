#include "UserData.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

constexpr const char* ProgramFolderName = "malvorin";
// The files "Abrir BD" lists: its two file types.
constexpr const char* DataFilePatterns[] = {"*.txt", "*.dat"};

}  // namespace

QString UserDataFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QLatin1String(ProgramFolderName));
}

QString BackupFolder() {
    return QDir(UserDataFolder()).filePath(QLatin1String(BackupFolderName));
}

bool PrepareUserDataFolder() {
    const QString folder = UserDataFolder();
    if (!QDir().mkpath(folder)) {
        return false;
    }
    QStringList patterns;
    for (const char* pattern : DataFilePatterns) {
        patterns << QLatin1String(pattern);
    }
    if (QDir(folder).entryList(patterns, QDir::Files | QDir::Hidden).isEmpty()) {
        // NewOnly: made only where nothing is, so a file that appeared meanwhile is left alone.
        QFile first(QDir(folder).filePath(QLatin1String(FirstTryFileName)));
        if (first.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            first.close();
        }
    }
    return true;
}
