#include "UserData.h"

#include <QDir>
#include <QFile>

namespace {

// The files "Abrir BD" lists: its two file types.
constexpr const char* DataFilePatterns[] = {"*.txt", "*.dat"};

}  // namespace

bool PrepareUserDataFolder() {
    const QString folder = QFile::decodeName(QByteArray::fromStdString(UserDataFolder()));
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
