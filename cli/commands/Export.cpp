// export FILE [--output OUT] [--separator ;] [--encoding windows-1252]: the records FILE holds
// when the export starts, as CSV on standard output or into OUT in the format its name asks for.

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
#include "OutputFile.h"

namespace {

// Standard output as a writer's sink.
class TStandardOutput : public TByteSink {
  public:
    void Write(std::string_view bytes) override { WriteOut(bytes); }
};

}  // namespace

int RunExport(const TCliArguments& arguments) {
    const std::string& path = arguments.Positional(0);
    const std::optional<std::string> out = arguments.Value("--output");
    const TExchangeFormat& format = out ? *FormatFor(*out) : StandardStreamFormat();
    const TFormatOptions options = FormatOptionsOf(arguments, format);

    TClientFile file;
    file.Open(path, TOpenMode::ReadOnly);
    // The records the file holds now are the export's, however many another program adds.
    const TRecordPosition records = file.RecordCount();
    if (!out) {
        TStandardOutput standardOutput;
        const std::unique_ptr<TRecordWriter> writer =
            format.openWriter(standardOutput, options, records);
        ExportRecords(file, records, *writer);
        FinishOut();
        return ExitOk;
    }
    if (format.maxRecords && records > *format.maxRecords) {
        PrintError(Tr("%1 records do not fit in a sheet (at most %2); export them as CSV.", records,
                      *format.maxRecords));
        return ExitFailed;
    }
    TOutputFile output(*out);
    const std::unique_ptr<TRecordWriter> writer = format.openWriter(output, options, records);
    ExportRecords(file, records, *writer);
    output.Commit();
    WriteOut(Tr("records exported: %1\n", records));
    FinishOut();
    if (const TRecordPosition now = file.RecordCount(); now > records) {
        std::fprintf(stderr, "%s\n",
                     Tr("%1 gained %2 records while they were exported; OUT holds the %3 it "
                        "held at the start",
                        path, now - records, records)
                         .c_str());
    }
    return ExitOk;
}
