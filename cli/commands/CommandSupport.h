#pragma once
// What the companion's commands share: the exit statuses, the way a failure is printed, the
// standard streams, the exchange options a command was given, and the checks of the option
// values several commands take.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClientRecord.h"
#include "ClientStore.h"
#include "ExchangeFormat.h"

class TCliArguments;

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;  // and for check: something was found
constexpr int ExitUsage = 2;

// Records read from the file per system call while exporting or checking.
constexpr std::size_t ReadBatch = 4096;

// "malvorin-cli: " and text on standard error, as one line.
void PrintError(std::string_view text);

// Thrown when a standard stream or a named input fails; the message says which and why.
struct StreamError {
    std::string message;
};

// Writes bytes to standard output; throws StreamError when it cannot.
void WriteOut(std::string_view bytes);
// Flushes standard output; throws StreamError when what was written did not all get out.
void FinishOut();

// Whether a file name asks for the printed list: it ends in .pdf (in any case). Only export
// writes one; it is no exchange format, nothing reads it back.
bool IsPdfFileName(std::string_view path);

// Checks of option values (TCliCheck): a file name that ends as a format's does (.csv, .xlsx,
// .ods); one that ends so or in .pdf (what export writes); an encoding, windows-1252 or utf-8
// (cp1252 and utf8 as aliases, any case), given back in that form; a CSV separator, "," or ";".
std::optional<std::string> CheckExchangeFileName(std::string& path);
std::optional<std::string> CheckExportFileName(std::string& path);
std::optional<std::string> CheckEncoding(std::string& encoding);
std::optional<std::string> CheckSeparator(std::string& separator);

// The options of the format of file (the file named by --output or --input, or standard
// output or input when nothing): --encoding and --separator. TUsageError when the format takes
// one of them not ("--encoding is for CSV; a workbook says its own").
TFormatOptions FormatOptionsOf(const TCliArguments& arguments, const TExchangeFormat& format);

// Whether the command line args (those after the program's name) ask for a PDF file: the one
// command that draws with Qt Gui, which needs a GUI application object.
bool WritesPdf(const std::vector<std::string>& args);

// Calls each(batch) for the records of file in file order, a batch at a time.
template <typename Each>
void ForEachBatch(TClientFile& file, Each each) {
    file.Seek(0);
    for (;;) {
        const std::vector<TClientRecord> batch = file.ReadNextBatch(ReadBatch);
        if (batch.empty()) {
            return;
        }
        each(batch);
    }
}
