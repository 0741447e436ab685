// check FILE: one line per finding in FILE's records, then a summary.

#include <string>
#include <vector>

#include "CliText.h"
#include "ClientCheck.h"
#include "ClientRecord.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"

int RunCheck(const TCliArguments& arguments) {
    TClientFile file;
    file.Open(arguments.Positional(0), TOpenMode::ReadOnly);
    TClientChecker checker;
    std::vector<std::string> findings;
    std::size_t found = 0;
    ForEachBatch(file, [&](const std::vector<TClientRecord>& batch) {
        std::string out;
        for (const TClientRecord& record : batch) {
            checker.Add(record, findings);
            for (const std::string& finding : findings) {
                out += finding + "\n";
            }
            found += findings.size();
            findings.clear();
        }
        WriteOut(out);
    });
    if (const std::int64_t trailing = file.TrailingBytes(); trailing > 0) {
        WriteOut(Tr("after record %1: %2 bytes that make no whole record\n", checker.Records(),
                    trailing));
        ++found;
    }
    const std::int64_t records = checker.Records();
    WriteOut(found == 0   ? Tr("%1 records checked, nothing found\n", records)
             : found == 1 ? Tr("%1 records checked, 1 finding\n", records)
                          : Tr("%1 records checked, %2 findings\n", records, found));
    FinishOut();
    return found == 0 ? ExitOk : ExitFailed;
}
