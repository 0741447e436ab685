// show FILE N: record N of FILE, one "Field: text" line per field.

#include "CliText.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "RecordCommands.h"

int RunShow(const TCliArguments& arguments) {
    TClientFile file;
    const std::optional<TClientRecord> record = OpenRecordOf(file, arguments, TOpenMode::ReadOnly);
    if (!record) {
        return ExitFailed;
    }
    WriteOut(RecordLines(*record));
    FinishOut();
    return ExitOk;
}
