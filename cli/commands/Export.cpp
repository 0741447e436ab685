// export FILE [--output OUT]: every record of FILE, as CSV on standard output or into OUT.

#include <string>
#include <string_view>
#include <vector>

#include "CliText.h"
#include "ClientCsv.h"
#include "ClientRecord.h"
#include "ClientStore.h"
#include "ClientXlsx.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "Csv.h"
#include "OutputFile.h"

namespace {

// Writes the CSV of file to write(bytes), a batch at a time.
template <typename Write>
void WriteCsv(TClientFile& file, Write write) {
    std::string out = ClientCsvHeader();
    out.append(CsvLineEnd);
    ForEachBatch(file, [&](const std::vector<TClientRecord>& batch) {
        for (const TClientRecord& record : batch) {
            AppendClientCsvLine(out, record);
        }
        write(out);
        out.clear();
    });
    write(out);
}

}  // namespace

int RunExport(const TCliArguments& arguments) {
    TClientFile file;
    file.Open(arguments.Positional(0), TOpenMode::ReadOnly);
    const std::optional<std::string> out = arguments.Value("--output");
    if (!out) {
        WriteCsv(file, WriteOut);
        FinishOut();
        return ExitOk;
    }
    const TRecordPosition records = file.RecordCount();
    TOutputFile output(*out);
    if (FormatOf(*out) == TFormat::Xlsx) {
        if (records > XlsxMaxRows - 1) {
            PrintError(Tr("%1 records do not fit in a sheet (at most %2); export them as CSV.",
                          records, XlsxMaxRows - 1));
            return ExitFailed;
        }
        TClientXlsxWriter workbook(output.TemporaryPath());
        ForEachBatch(file, [&](const std::vector<TClientRecord>& batch) {
            for (const TClientRecord& record : batch) {
                workbook.Add(record);
            }
        });
        workbook.Close();
    } else {
        WriteCsv(file, [&output](std::string_view bytes) { output.Write(bytes); });
    }
    output.Commit();
    WriteOut(Tr("records exported: %1\n", records));
    FinishOut();
    return ExitOk;
}
