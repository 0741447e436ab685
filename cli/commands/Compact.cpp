// compact FILE: removes the erased records, and says how many.

#include "CliText.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"

// Compact does the work and returns the counts printed here; exceptions from it or from Open pass
// to the caller.
int RunCompact(const TCliArguments& arguments) {
    TClientFile file;
    file.Open(arguments.Positional(0));
    const TClientFile::TCompacted compacted = file.Compact();
    WriteOut(
        Tr("erased records removed: %1\nrecords kept: %2\n", compacted.removed, compacted.kept));
    // The line appears only when such bytes existed, so the usual output is two lines.
    if (compacted.tornBytes > 0) {
        WriteOut(Tr("bytes after the last whole record left out: %1\n", compacted.tornBytes));
    }
    FinishOut();
    return ExitOk;
}
