// verify BACKUP: the backup against the SHA-256 written beside it.

#include <string>

#include "CliText.h"
#include "ClientBackup.h"
#include "ClientRecord.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"

// Checks a backup through VerifyBackup and turns the state it returns into one message and an exit
// status. Only an intact backup writes to standard output and returns ExitOk; the other states
// print their reason as an error and leave the switch for the shared ExitFailed at the end. The
// digest path built here serves the messages alone.
int RunVerify(const TCliArguments& arguments) {
    const std::string& path = arguments.Positional(0);
    const std::string digest = path + BackupDigestSuffix;
    const TBackupCheck check = VerifyBackup(path);
    switch (check.state) {
        case TBackupState::Intact: {
            // The size splits into whole records and a rest: three records and 5 more bytes give
            // records 3 and trailing 5.
            const std::int64_t records = check.bytes / std::int64_t(ClientRecordSize);
            const std::int64_t trailing = check.bytes % std::int64_t(ClientRecordSize);
            WriteOut(trailing == 0 ? Tr("%1: intact (records: %2)\n", path, records)
                                   : Tr("%1: intact (records: %2, trailing bytes: %3)\n", path,
                                        records, trailing));
            FinishOut();
            return ExitOk;
        }
        case TBackupState::Damaged:
            PrintError(Tr("%1: damaged: its SHA-256 is %2, not %3 as written in %4", path,
                          check.actual, check.expected, digest));
            break;
        case TBackupState::NoDigest:
            PrintError(Tr("%1: there is no SHA-256 beside it (%2)", path, digest));
            break;
        case TBackupState::BadDigest:
            PrintError(Tr("%1: %2 holds no SHA-256 of it", path, digest));
            break;
    }
    return ExitFailed;
}
