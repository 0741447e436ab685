#pragma once
// The first start in the user's data folder (DataFolders.h): an empty data file there for a
// first try.

#include <QString>

#include "DataFolders.h"

inline constexpr const char* FirstTryFileName = "clientes.txt";

// When the user's data folder holds no data file yet (no .txt or .dat file), makes the folder
// and the empty data file clientes.txt in it. Never changes or replaces a file that is there.
// Returns whether the folder is there afterwards; one that cannot be made (no permission, a
// file in its place) is no failure of the program, which then starts without it.
bool PrepareUserDataFolder();
