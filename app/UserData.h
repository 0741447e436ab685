#pragma once
// The user's own folder of Malvorin's data: $XDG_DATA_HOME/malvorin, or
// ~/.local/share/malvorin without it. The first start makes an empty data file there for a
// first try; the daily backups go into a folder inside it.

#include <QString>

inline constexpr const char* FirstTryFileName = "clientes.txt";
inline constexpr const char* BackupFolderName = "copias";

QString UserDataFolder();
QString BackupFolder();

// When the user's data folder holds no data file yet (no .txt or .dat file), makes the folder
// and the empty data file clientes.txt in it. Never changes or replaces a file that is there.
// Returns whether the folder is there afterwards; one that cannot be made (no permission, a
// file in its place) is no failure of the program, which then starts without it.
bool PrepareUserDataFolder();
