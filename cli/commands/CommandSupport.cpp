/*
 * Option checks, format options and stream output for the commands. The checks return nothing for
 * a value they accept and a message for one they refuse, and CheckEncoding also rewrites its value
 * into the form FormatOptionsOf compares with. Output goes through stdio's buffer, so a command
 * ends with FinishOut to learn of failures that WriteOut could not see yet.
 */
#include "CommandSupport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CliText.h"
#include "CommandLine.h"

namespace {

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

void PrintError(std::string_view text) {
    // A string_view need not end in NUL, so the lengths are passed as precisions.
    std::fprintf(stderr, "%.*s: %.*s\n", int(CliProgram.size()), CliProgram.data(),
                 int(text.size()), text.data());
}

void WriteOut(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        throw StreamError{Tr("cannot write standard output: %1", std::strerror(errno))};
    }
}

void FinishOut() {
    // ferror also reports a write that failed earlier, even if this flush has nothing left to do.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw StreamError{Tr("cannot write standard output: %1", std::strerror(errno))};
    }
}

std::optional<std::string> CheckExchangeFileName(std::string& path) {
    if (FormatFor(path) == nullptr) {
        return Tr("%1 must end in %2", path, KnownSuffixes());
    }
    return std::nullopt;
}

bool IsPdfFileName(std::string_view path) {
    constexpr std::string_view Suffix = ".pdf";
    // The size test keeps substr's start in range and refuses a bare ".pdf"; "List.PDF" passes.
    return path.size() > Suffix.size() &&
           Lower(std::string(path.substr(path.size() - Suffix.size()))) == Suffix;
}

std::optional<std::string> CheckExportFileName(std::string& path) {
    if (FormatFor(path) == nullptr && !IsPdfFileName(path)) {
        return Tr("%1 must end in %2, or .pdf for the printed list", path, KnownSuffixes());
    }
    return std::nullopt;
}

bool WritesPdf(const std::vector<std::string>& args) {
    // Works on the raw arguments, so any one ending in .pdf counts, wherever it stands.
    return !args.empty() && args.front() == "export" &&
           std::any_of(args.begin(), args.end(), IsPdfFileName);
}

std::optional<std::string> CheckSeparator(std::string& separator) {
    if (separator != "," && separator != ";") {
        return Tr("--separator takes , or ;, not \"%1\"", separator);
    }
    return std::nullopt;
}

TFormatOptions FormatOptionsOf(const TCliArguments& arguments, const TExchangeFormat& format) {
    TFormatOptions options;
    if (const std::optional<std::string> encoding = arguments.Value("--encoding")) {
        if (!format.takesEncoding) {
            throw TUsageError{format.suffix == ".vcf"
                                  ? Tr("--encoding is for CSV; a vCard is UTF-8 or says its own")
                                  : Tr("--encoding is for CSV; a workbook says its own")};
        }
        // An exact comparison, relying on CheckEncoding's form: "CP1252" has become "windows-1252"
        // there. For utf-8 the default in options stays.
        if (*encoding == "windows-1252") {
            options.encoding = TTextEncoding::Windows1252;
        }
    }
    if (const std::optional<std::string> separator = arguments.Value("--separator")) {
        if (!format.takesSeparator) {
            throw TUsageError{Tr("--separator is for CSV")};
        }
        // front() needs a value that is not empty; CheckSeparator lets only "," and ";" through.
        options.separator = separator->front();
    }
    return options;
}

std::optional<std::string> CheckEncoding(std::string& encoding) {
    std::string lower = Lower(encoding);
    if (lower == "cp1252") {
        lower = "windows-1252";
    }
    if (lower == "utf8") {
        lower = "utf-8";
    }
    if (lower != "windows-1252" && lower != "utf-8") {
        return Tr("--encoding takes windows-1252 or utf-8, not \"%1\"", encoding);
    }
    // Written back only once accepted, so the message above quotes what the user typed.
    encoding = lower;
    return std::nullopt;
}
