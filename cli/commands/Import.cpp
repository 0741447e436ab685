// import FILE [--input IN] [--encoding windows-1252]: adds the records of a CSV or a workbook
// to the end of FILE, all or nothing.

#include <cstdio>
#include <optional>
#include <string>

#include "CliText.h"
#include "ClientCsv.h"
#include "ClientStore.h"
#include "ClientXlsx.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "Csv.h"

int RunImport(const TCliArguments& arguments) {
    const std::optional<std::string> in = arguments.Value("--input");
    const std::optional<std::string> encoding = arguments.Value("--encoding");
    const bool xlsx = in && FormatOf(*in) == TFormat::Xlsx;
    if (encoding && xlsx) {
        throw TUsageError{Tr("--encoding is for CSV; a workbook says its own")};
    }

    // Open first, so a wrong FILE is told before anything is read from the input.
    TClientFile file;
    file.Open(arguments.Positional(0));

    const std::string input = in ? ReadInputFile(*in) : ReadAllInput();
    TClientCsvImport parsed;
    try {
        if (xlsx) {
            parsed = ParseClientXlsx(input);
        } else {
            const bool ansi = encoding == "windows-1252";
            parsed = ParseClientCsv(input, ansi ? TCsvEncoding::Windows1252 : TCsvEncoding::Utf8);
        }
    } catch (const CsvError& error) {
        std::fprintf(stderr, "%s\n",
                     Tr("line %1: %2; nothing was added", error.line, error.what()).c_str());
        return ExitFailed;
    } catch (const XlsxError& error) {
        PrintError(Tr("%1: %2; nothing was added.", *in, error.what()));
        return ExitFailed;
    }

    file.AppendAll(parsed.records);
    for (const std::string& note : parsed.notes) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    WriteOut(Tr("records added: %1\n", parsed.records.size()));
    FinishOut();
    return ExitOk;
}
