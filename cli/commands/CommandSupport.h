#pragma once
// What the companion's commands share: the exit statuses, the way a failure is printed, the
// standard streams, the input files an import reads, the exchange format a file name asks for,
// and the checks of the option values several commands take.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClientRecord.h"
#include "ClientStore.h"

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;  // and for check: something was found
constexpr int ExitUsage = 2;

// Records read from the file per system call while exporting or checking.
constexpr std::size_t ReadBatch = 4096;

// The largest input file an import reads (a workbook of a million clients is about 60 MB).
constexpr std::int64_t MaxInputBytes = std::int64_t(1) << 30;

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

// All of standard input; throws StreamError.
std::string ReadAllInput();
// The whole regular file at path, at most MaxInputBytes of it; throws StreamError.
std::string ReadInputFile(const std::string& path);

// The exchange format a file name asks for by its suffix.
enum class TFormat { Csv, Xlsx };
std::optional<TFormat> FormatOf(const std::string& path);

// Checks of option values (TCliCheck): a file name that ends in .csv or .xlsx; an encoding,
// windows-1252 or utf-8 (cp1252 and utf8 as aliases, any case), given back in that form.
std::optional<std::string> CheckExchangeFileName(std::string& path);
std::optional<std::string> CheckEncoding(std::string& encoding);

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
