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

// Feeds the file batch by batch to one checker, which lives for the whole run, and prints findings
// as they come. The exit status follows the total, so a single finding is enough for ExitFailed.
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
            // The vector is reused, so it is emptied here; otherwise this record's findings would
            // be printed and counted again with the next one.
            findings.clear();
        }
        WriteOut(out);
    });
    const std::int64_t records = checker.Records();
    if (const std::int64_t trailing = file.TrailingBytes(); trailing > 0) {
        WriteOut(trailing == 1 ? Tr("after record %1: 1 byte that makes no whole record\n", records)
                               : Tr("after record %1: %2 bytes that make no whole record\n",
                                    records, trailing));
        // Leftover bytes count as one finding whatever their number: 3 of them after clean records
        // give "1 finding" and ExitFailed.
        ++found;
    }
    // Each half in the singular for one: "1 record checked, 1 finding".
    const std::string checked =
        records == 1 ? Tr("1 record checked") : Tr("%1 records checked", records);
    const std::string result = found == 0   ? Tr("nothing found")
                               : found == 1 ? Tr("1 finding")
                                            : Tr("%1 findings", found);
    WriteOut(Tr("%1, %2\n", checked, result));
    FinishOut();
    return found == 0 ? ExitOk : ExitFailed;
}
