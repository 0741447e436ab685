// The program: the registration window as the main window, the client list window behind it,
// and the event loop until the registration window closes.

#include "Run.h"

int main(int argc, char* argv[]) {
    return RunProgram(argc, argv);
}
