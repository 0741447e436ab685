// new FILE: makes FILE as a new, empty data file.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CliText.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"

int RunNew(const TCliArguments& arguments) {
    const std::string& path = arguments.Positional(0);
    // Data files are otherwise only ever opened, never made; this is the one place that makes
    // one, so it calls the system directly. O_EXCL keeps it from touching an existing file,
    // even one a dangling link points at.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST) {
            PrintError(Tr("%1 already exists; new makes only new files and left it alone.", path));
        } else if (error == ENOENT || error == ENOTDIR) {
            PrintError(Tr("%1: the folder it names does not exist.", path));
        } else {
            PrintError(Tr("cannot make %1: %2.", path, std::strerror(error)));
        }
        return ExitFailed;
    }
    if (::close(fd) != 0) {
        PrintError(Tr("cannot make %1: %2.", path, std::strerror(errno)));
        return ExitFailed;
    }
    return ExitOk;
}
