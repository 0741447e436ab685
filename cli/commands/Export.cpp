// export FILE [--output OUT] [--separator ;] [--encoding windows-1252] [--record N]: the records
// FILE holds when the export starts, or record N alone, as CSV on standard output or into OUT in
// the format its name asks for, or as the printed list when OUT ends in .pdf.

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "CliText.h"
#include "ClientPrintDocument.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "Exchange.h"
#include "ExchangeFormat.h"
#include "OutputFile.h"
#include "RecordCommands.h"
#include "ShownClients.h"

namespace {

// Standard output as a writer's sink.
class TStandardOutput : public TByteSink {
  public:
    void Write(std::string_view bytes) override { WriteOut(bytes); }
};

// The bytes Qt's PDF writer gives, into a sink; a failure to write them is kept, as Qt's writer
// goes on regardless, and raised once the writer is done.
class TSinkDevice : public QIODevice {
  public:
    explicit TSinkDevice(TByteSink& sink) : sink_(sink) { open(QIODevice::WriteOnly); }

    void RaiseFailure() const {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

  protected:
    qint64 writeData(const char* data, qint64 size) override {
        if (failure_) {
            return -1;
        }
        try {
            sink_.Write(std::string_view(data, std::size_t(size)));
        } catch (...) {
            failure_ = std::current_exception();
            return -1;
        }
        return size;
    }
    qint64 readData(char*, qint64) override { return -1; }

  private:
    TByteSink& sink_;
    std::exception_ptr failure_;
};

// One client's record as the rows of the printed list.
class TOneRow : public TClientRows {
  public:
    explicit TOneRow(const TClientRecord& record) : record_(record) {}
    std::int64_t Count() const override { return 1; }
    void Read(std::int64_t, std::span<TClientRecord> records) const override {
        std::fill(records.begin(), records.end(), record_);
    }

  private:
    TClientRecord record_;
};

// Writes rows of file as the list window prints them into out.
void WritePdf(const TClientFile& file, const TClientRows& rows, TByteSink& out) {
    TSinkDevice device(out);
    WriteClientPdf(rows,
                   QFileInfo(QFile::decodeName(QByteArray::fromStdString(file.Path()))).fileName(),
                   QDate::currentDate(), device);
    device.RaiseFailure();
}

}  // namespace

int RunExport(const TCliArguments& arguments) {
    const std::string& path = arguments.Positional(0);
    const std::optional<std::string> out = arguments.Value("--output");
    const bool pdf = out && IsPdfFileName(*out);
    const TExchangeFormat& format = out && !pdf ? *FormatFor(*out) : StandardStreamFormat();
    if (pdf && (arguments.Value("--encoding") || arguments.Value("--separator"))) {
        throw TUsageError{Tr("--encoding and --separator are for CSV, not for the printed list")};
    }
    const TFormatOptions options = FormatOptionsOf(arguments, format);

    TClientFile file;
    file.Open(path, TOpenMode::ReadOnly);
    // One client's own data (--record N), or every record of the file.
    std::optional<TClientRecord> one;
    if (const std::optional<std::int64_t> number = arguments.Number("--record")) {
        one = RecordOfNumber(file, path, *number);
        if (!one) {
            return ExitFailed;
        }
    }
    // The records the file holds now are the export's, however many another program adds.
    const TRecordPosition records = one ? 1 : file.RecordCount();
    const auto write = [&](TRecordWriter& writer) {
        if (one) {
            writer.Add(*one);
            writer.Close();
        } else {
            ExportRecords(file, records, writer);
        }
    };
    if (!out) {
        TStandardOutput standardOutput;
        const std::unique_ptr<TRecordWriter> writer =
            format.openWriter(standardOutput, options, records);
        write(*writer);
        FinishOut();
        return ExitOk;
    }
    if (format.maxRecords && records > *format.maxRecords) {
        PrintError(Tr("%1 records do not fit in a sheet (at most %2); export them as CSV.", records,
                      *format.maxRecords));
        return ExitFailed;
    }
    TOutputFile output(*out);
    if (pdf && one) {
        WritePdf(file, TOneRow(*one), output);
    } else if (pdf) {
        WritePdf(file, TFileRows(file, records), output);
    } else {
        const std::unique_ptr<TRecordWriter> writer = format.openWriter(output, options, records);
        write(*writer);
    }
    output.Commit();
    WriteOut(Tr("records exported: %1\n", records));
    FinishOut();
    if (const TRecordPosition now = file.RecordCount(); !one && now > records) {
        std::fprintf(stderr, "%s\n",
                     Tr("%1 gained %2 records while they were exported; OUT holds the %3 it "
                        "held at the start",
                        path, now - records, records)
                         .c_str());
    }
    return ExitOk;
}
