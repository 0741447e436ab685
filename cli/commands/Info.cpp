// info FILE: the number of records in FILE and of the bytes after them.

#include "CliText.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"

int RunInfo(const TCliArguments& arguments) {
    TClientFile file;
    file.Open(arguments.Positional(0), TOpenMode::ReadOnly);
    const TRecordPosition records = file.RecordCount();
    const std::int64_t trailing = file.TrailingBytes();
    WriteOut(Tr("records: %1\ntrailing bytes: %2\n", records, trailing));
    FinishOut();
    return ExitOk;
}
