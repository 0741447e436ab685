// import FILE [--input IN] [--encoding windows-1252]: adds the records of a CSV, a workbook or
// an OpenDocument spreadsheet to the end of FILE, all or nothing, in bounded memory.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "CliText.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "Exchange.h"
#include "ExchangeFormat.h"
#include "InputFile.h"

int RunImport(const TCliArguments& arguments) {
    const std::string& path = arguments.Positional(0);
    const std::optional<std::string> in = arguments.Value("--input");
    const TExchangeFormat& format = in ? *FormatFor(*in) : StandardStreamFormat();
    const TFormatOptions options = FormatOptionsOf(arguments, format);

    // Open first, so a wrong FILE is told before anything is read from the input; one that is
    // itself an exchange file (FILE and IN swapped) is never written.
    TClientFile file;
    file.Open(path);
    if (const std::optional<std::string> why = WhyNoImportInto(file, path)) {
        PrintError(*why + Tr("; nothing was added."));
        return ExitFailed;
    }

    const std::unique_ptr<TInputFile> input =
        in ? TInputFile::Open(*in) : TInputFile::StandardInput();
    TImportNotes notes;
    std::int64_t added = 0;
    try {
        const std::unique_ptr<TRowReader> reader = format.openReader(*input, options);
        added = ImportRecords(*reader, file, notes);
    } catch (const TRowError& error) {
        std::fprintf(stderr, "%s\n",
                     Tr("line %1: %2; nothing was added", error.line, error.what()).c_str());
        return ExitFailed;
    } catch (const TFormatError& error) {
        PrintError(Tr("%1: %2; nothing was added.", input->Name(), error.what()));
        return ExitFailed;
    }
    for (const std::string& note : notes.Lines()) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    WriteOut(Tr("records added: %1\n", added));
    FinishOut();
    return ExitOk;
}
