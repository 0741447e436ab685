#pragma once
// Where the program keeps its own files for the user: the data folder, $XDG_DATA_HOME/malvorin
// or ~/.local/share/malvorin without it, and inside it the folder of the daily backups, which
// malvorin-cli backup also writes into by default. Paths as the file system's bytes.

#include <string>

inline constexpr const char* BackupFolderName = "copias";

std::string UserDataFolder();
std::string BackupFolder();
