#pragma once
// The whole program: application object, title and icon, the two windows, and the event loop
// until the registration window closes. Returns the program's exit status.

int RunProgram(int argc, char* argv[]);
