/*
 * Finds one record of a data file for the commands, puts it into words and reports how a change to
 * it ended. OpenRecordOf opens the file and leaves the number to RecordOfNumber, which prints the
 * reason itself whenever it gives nothing, so a caller only has to return its failure status.
 * FinishChange turns the result of a write into messages and that status.
 */
#include "RecordCommands.h"

#include <cstdio>

#include "AnsiText.h"
#include "CliText.h"
#include "ClientRows.h"
#include "CommandLine.h"
#include "CommandSupport.h"

namespace {

std::string Utf8(std::string_view ansi) {
    return FromAnsi(ansi).toStdString();
}

}  // namespace

std::optional<TClientRecord> RecordOfNumber(TClientFile& file, const std::string& path,
                                            std::int64_t number) {
    const TRecordPosition records = file.RecordCount();
    // Numbers start at 1 and positions at 0: of 5 records, number 5 reads position 4 and number 6
    // is refused. The number must be at least 1, as only the upper end is checked here.
    if (number > records) {
        PrintError(Tr("there is no record %1 in %2 (records: %3).", number, path, records));
        return std::nullopt;
    }
    TClientRecord record = file.Read(number - 1);
    if (IsErased(record)) {
        PrintError(Tr("record %1 was erased.", number));
        return std::nullopt;
    }
    return record;
}

std::optional<TClientRecord> OpenRecordOf(TClientFile& file, const TCliArguments& arguments,
                                          TOpenMode mode) {
    const std::string& path = arguments.Positional(0);
    file.Open(path, mode);
    return RecordOfNumber(file, path, arguments.PositionalNumber(1));
}

std::string RecordLines(const TClientRecord& record) {
    std::string lines;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        const auto field = static_cast<TClientField>(i);
        lines += std::string(ClientColumnName(field)) + ": " + Utf8(record.TextView(field)) + "\n";
    }
    return lines;
}

std::string ClientInWords(const TClientRecord& record) {
    const std::string nif = Utf8(record.TextView(TClientField::NIF));
    return Tr("client %1, %2, %3", Utf8(record.TextView(TClientField::ClienteNo)),
              Utf8(record.TextView(TClientField::Nome)),
              nif.empty() ? Tr("no NIF") : Tr("NIF %1", nif));
}

int FinishChange(const TClientFile::TChange& change, std::int64_t number, const std::string& done) {
    if (change.written) {
        WriteOut(done);
        FinishOut();
        return ExitOk;
    }
    if (IsErased(change.now)) {
        PrintError(
            Tr("record %1 was erased by another program meanwhile; nothing was written.", number));
        return ExitFailed;
    }
    PrintError(
        Tr("record %1 was changed by another program meanwhile; nothing was written. It "
           "holds now:",
           number));
    // The current contents follow the message on standard error, so a change that was not written
    // puts nothing on standard output.
    std::fputs(RecordLines(change.now).c_str(), stderr);
    return ExitFailed;
}
