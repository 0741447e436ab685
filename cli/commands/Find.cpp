// find FILE TEXT [--output OUT]: the records that hold TEXT in any of their fields, as the list
// window's find finds them, each with its record number first.

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AnsiText.h"
#include "CliText.h"
#include "ClientFind.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "ExchangeFormat.h"
#include "OutputFile.h"

namespace {

// TEXT as the system gave it (its own code page) in the data file's; a character the file
// cannot hold is in no record.
TFindText FindTextOf(const std::string& argument) {
    const std::optional<std::string> ansi = ToAnsi(QString::fromLocal8Bit(argument));
    return ansi ? TFindText(*ansi) : TFindText::MatchingNothing();
}

// Runs the find over file and calls each(number, record) for every record found, in file
// order, while the find goes on. Returns how many it found.
template <typename Each>
std::int64_t EachFound(TClientFile& file, const TFindText& text, Each each) {
    std::mutex mutex;
    std::condition_variable signal;
    bool progressed = false;
    TClientFind find(file, file.RecordCount(), text, nullptr, [&] {
        {
            const std::lock_guard lock(mutex);
            progressed = true;
        }
        signal.notify_one();
    });
    std::vector<TFoundPosition> positions;
    std::vector<TClientRecord> buffer;
    std::int64_t found = 0;
    for (bool ended = false; !ended;) {
        {
            std::unique_lock lock(mutex);
            signal.wait(lock, [&] { return progressed; });
            progressed = false;
        }
        // Whatever was found before the find ended is taken after this.
        ended = find.Ended();
        positions.clear();
        find.TakeFound(positions);
        ReadFoundRecords(file, positions, buffer,
                         [&](TFoundPosition position, const TClientRecord& record) {
                             ++found;
                             each(std::int64_t{position} + 1, record);
                         });
    }
    if (const std::exception_ptr failure = find.Failure()) {
        std::rethrow_exception(failure);
    }
    return found;
}

// Standard output as a writer's sink.
class TStandardOutput : public TByteSink {
  public:
    void Write(std::string_view bytes) override { WriteOut(bytes); }
};

}  // namespace

int RunFind(const TCliArguments& arguments) {
    const std::optional<std::string> out = arguments.Value("--output");
    const TExchangeFormat& format = out ? *FormatFor(*out) : StandardStreamFormat();
    TFormatOptions options = FormatOptionsOf(arguments, format);
    options.recordNumbers = true;

    TClientFile file;
    file.Open(arguments.Positional(0), TOpenMode::ReadOnly);
    const TFindText text = FindTextOf(arguments.Positional(1));
    if (!out) {
        TStandardOutput standardOutput;
        const std::unique_ptr<TRecordWriter> writer = format.openWriter(standardOutput, options, 0);
        const std::int64_t found =
            EachFound(file, text, [&](std::int64_t number, const TClientRecord& record) {
                writer->AddNumbered(number, record);
            });
        writer->Close();
        FinishOut();
        return found > 0 ? ExitOk : ExitFailed;
    }
    TOutputFile output(*out);
    const std::unique_ptr<TRecordWriter> writer = format.openWriter(output, options, 0);
    std::int64_t written = 0;
    const std::int64_t found =
        EachFound(file, text, [&](std::int64_t number, const TClientRecord& record) {
            if (!format.maxRecords || written < *format.maxRecords) {
                writer->AddNumbered(number, record);
                ++written;
            }
        });
    if (format.maxRecords && found > *format.maxRecords) {
        PrintError(Tr("%1 records do not fit in a sheet (at most %2); export them as CSV.", found,
                      *format.maxRecords));
        return ExitFailed;
    }
    writer->Close();
    output.Commit();
    WriteOut(Tr("records found: %1\n", found));
    FinishOut();
    return found > 0 ? ExitOk : ExitFailed;
}
