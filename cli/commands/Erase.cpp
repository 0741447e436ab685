// erase FILE N [--yes]: overwrites record N with zero bytes, once the user said yes.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "CliText.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "RecordCommands.h"

namespace {

// Asks on the terminal; true for yes ("y", "yes", or the user's language's word).
bool AskToErase(std::int64_t number, const TClientRecord& record) {
    // The question goes to standard error, which keeps it out of redirected output.
    std::fputs(Tr("Erase record %1 (%2)? Its data cannot be recovered. [y/N] ", number,
                  ClientInWords(record))
                   .c_str(),
               stderr);
    std::fflush(stderr);
    char line[64] = {};
    // End of input or a read error counts as no.
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        return false;
    }
    std::string answer(line);
    // Only the end is trimmed: "Yes \r\n" becomes "Yes", then "yes" below.
    while (!answer.empty() &&
           (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' ')) {
        answer.pop_back();
    }
    for (char& c : answer) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return answer == "y" || answer == "yes" || answer == Tr("y") || answer == Tr("yes");
}

}  // namespace

int RunErase(const TCliArguments& arguments) {
    const bool asked = !arguments.Has("--yes");
    // Tested before the file is opened, so a script without --yes gets a usage error and the file
    // is left alone.
    if (asked && ::isatty(STDIN_FILENO) == 0) {
        throw TUsageError{
            Tr("erase asks before it erases, and standard input is no terminal; "
               "give --yes to erase without asking")};
    }
    const std::int64_t number = arguments.PositionalNumber(1);
    TClientFile file;
    const std::optional<TClientRecord> record = OpenRecordOf(file, arguments, TOpenMode::ReadWrite);
    if (!record) {
        return ExitFailed;
    }
    // The record read above is the one shown in the question and later handed to Erase.
    if (asked && !AskToErase(number, *record)) {
        PrintError(Tr("nothing was erased."));
        return ExitFailed;
    }
    // The user counts records from 1 and Erase from 0, so record 5 is erased as 4; the message
    // keeps the user's number.
    return FinishChange(file.Erase(number - 1, *record), number, Tr("record %1 erased\n", number));
}
