#pragma once
// The whole program: application object, title and icon, the two windows, and the event loop
// until the registration window closes. Returns the program's exit status.

#include "CommandLine.h"
#include "Program.h"

int RunProgram(int argc, char* argv[]);

// What the start does to the windows before they are shown: the user's data folder with its
// first-try data file, where "Abrir BD" opens, the file of the command line opened once the
// registration window is active, and the daily backups into the data folder.
void PrepareStart(TProgram& program, const TCommandLine& line);
