// show FILE N: record N of FILE, one "Field: text" line per field.

#include "CliText.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "RecordCommands.h"

int RunShow(const TCliArguments& arguments) {
    const std::string& path = arguments.Positional(0);
    TClientFile file;
    file.Open(path, TOpenMode::ReadOnly);
    const std::optional<TClientRecord> record =
        RecordOfNumber(file, path, arguments.PositionalNumber(1));
    if (!record) {
        return ExitFailed;
    }
    WriteOut(RecordLines(*record));
    FinishOut();
    return ExitOk;
}
