// malvorin-cli: the data file from the command line. Takes clients to and from a spreadsheet
// (CSV or .xlsx workbooks), checks a file's records, tells how many records a file holds, and
// makes new empty data files.
//
// Exit status: 0 done (check: nothing found), 1 failed (nothing was changed by a failed import;
// check: something found), 2 wrong usage.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CliText.h"
#include "ClientCheck.h"
#include "ClientCsv.h"
#include "ClientRecord.h"
#include "ClientStore.h"
#include "ClientXlsx.h"
#include "Csv.h"
#include "Messages.h"
#include "OutputFile.h"

namespace {

constexpr std::string_view Program = "malvorin-cli";

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Records read from the file per system call while exporting or checking.
constexpr std::size_t ReadBatch = 4096;

// The largest input file an import reads (a workbook of a million clients is about 60 MB).
constexpr std::int64_t MaxInputBytes = std::int64_t(1) << 30;

constexpr char UsageText[] =
    "usage: malvorin-cli new|info|check FILE\n"
    "       malvorin-cli export FILE [--output OUT]\n"
    "       malvorin-cli import FILE [--input IN] [--encoding windows-1252]\n"
    "       malvorin-cli --help | --version\n";

constexpr char HelpText[] =
    R"(Works on a Malvorin client data file: a run of 738-byte records of eight texts each,
stored as Windows-1252.

Commands:
  new FILE      Makes FILE as a new, empty data file. Refuses a FILE that already exists
                and never changes one.
  info FILE     Prints the number of records in FILE and the number of bytes at its end that
                make no whole record (the next record added is written over them):
                  records: 2
                  trailing bytes: 24
  export FILE [--output OUT]
                Writes every record of FILE, in file order, to OUT: a workbook when OUT ends
                in .xlsx, CSV when it ends in .csv. OUT is written under a temporary name
                beside it and renamed into place once complete, so an existing OUT is replaced
                whole or not at all, and then "records exported: N" is printed on standard
                output. Without --output, writes CSV to standard output.
  import FILE [--input IN] [--encoding windows-1252]
                Reads the records of IN (a workbook when IN ends in .xlsx, CSV when it ends in
                .csv; standard input as CSV without --input) and adds them to the end of FILE,
                in order. On success prints "records added: N" on standard output.
  check FILE    Reads FILE and prints one line per finding, "record N: ...", N counted from 1
                in file order (the list window's row), then a summary line. Findings: a NIF
                that is not 9 digits or whose check digit is wrong; a NIB that is not 21 digits
                (spaces allowed, also as PT50 and the 21 digits) or whose check digits are
                wrong; an e-mail without one @ and a dot in its domain; a phone that is not
                (ddd)ddddddddd; a client number or a NIF already in an earlier record; bytes at
                the end that make no whole record. Empty fields are no finding. Exit status 0
                when nothing was found, 1 when something was. FILE is never written.

Workbooks (.xlsx): one sheet "Clientes", the header row below, one row per record; every cell
is a text cell, so NIB, NIF and phone keep every digit and leading zero. import reads the first
sheet: text cells, and number cells that hold a whole number of at most 15 digits (taken as
their digits); a row without any value is no record.

CSV (RFC 4180): the first line is the header
    ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail
then one line per record with these eight fields. A field holding a comma, a double quote,
a carriage return or a line feed is put in double quotes, and a double quote inside it is
written twice. export writes UTF-8 without byte order mark and ends every line with CR LF.
import takes "," or ";" between the fields (as the header line has them), lines ending with
CR LF or LF, line breaks inside quoted fields and a UTF-8 byte order mark; the text is UTF-8,
or Windows-1252 with --encoding windows-1252.

Spreadsheet damage: a spreadsheet that takes a column of digits for numbers loses digits (a
NIB becomes 7,00000123456789E+017, 012345678 becomes 12345678). import refuses a ClienteNo,
Telefone, NIB or NIF in scientific notation or with a decimal separator, a NIB number cell and
any number cell that is not a whole number of at most 15 digits, saying that the spreadsheet
turned the text into a number.

import is all or nothing: when any line is wrong (a wrong header, not eight fields, a quote
out of place, bytes that are not UTF-8, a character that Windows-1252 cannot hold, spreadsheet
damage) it prints "line N: " and the reason on standard error, adds nothing and exits with 1.
N is the line a record starts on (the header is line 1), for a workbook the sheet's row. A
text longer than its field's room is cut to it, as the registration window does (ClienteNo 20,
Nome 200, Telefone 70, Morada 100, NIB 70, NIF 70, Freguesia 100, EMail 100 characters); each
cut is noted on standard error. All records are added in one step under the file's lock; if
writing fails, the file is left as it was. An import stopped by force (killed, a power cut)
may leave the first part of its records; the earlier records are never touched.

FILE is a path as the system takes it. A failure prints "malvorin-cli: " and the reason on
standard error. Messages follow the system's language (Portuguese or English); the data
file's own messages ("File not found" ...) are always those of the data file.

Exit status: 0 done, 1 failed (check: something found), 2 wrong usage.
)";

void PrintError(std::string_view text) {
    std::fprintf(stderr, "%.*s: %.*s\n", int(Program.size()), Program.data(), int(text.size()),
                 text.data());
}

int Usage(std::string_view problem) {
    PrintError(problem);
    std::fputs(Tr(UsageText).c_str(), stderr);
    return ExitUsage;
}

// Thrown when a standard stream or a named input fails; the message says which and why.
struct StreamError {
    std::string message;
};

void WriteOut(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        throw StreamError{Tr("cannot write standard output: %1", std::strerror(errno))};
    }
}

void FinishOut() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw StreamError{Tr("cannot write standard output: %1", std::strerror(errno))};
    }
}

std::string ReadAllInput() {
    std::string input;
    std::array<char, 1 << 16> chunk{};
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stdin);
        input.append(chunk.data(), got);
        if (got < chunk.size()) {
            if (std::ferror(stdin)) {
                throw StreamError{Tr("cannot read standard input: %1", std::strerror(errno))};
            }
            return input;
        }
    }
}

// The whole file at path, at most MaxInputBytes of it.
std::string ReadInputFile(const std::string& path) {
    const auto fail = [&path](int error) {
        return StreamError{Tr("cannot read %1: %2", path, std::strerror(error))};
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw fail(errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        throw S_ISREG(info.st_mode) ? fail(error)
                                    : StreamError{Tr("cannot read %1: not a file", path)};
    }
    if (info.st_size > MaxInputBytes) {
        ::close(fd);
        throw StreamError{Tr("cannot read %1: larger than %2 bytes", path, MaxInputBytes)};
    }
    std::string bytes(std::size_t(info.st_size), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw fail(error);
        }
        if (got == 0) {
            break;
        }
        have += std::size_t(got);
    }
    bytes.resize(have);
    ::close(fd);
    return bytes;
}

// The exchange format a file name asks for by its suffix.
enum class TFormat { Csv, Xlsx };

std::optional<TFormat> FormatOf(const std::string& path) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const auto endsWith = [&lower](std::string_view suffix) {
        return lower.size() > suffix.size() &&
               lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".csv")) {
        return TFormat::Csv;
    }
    if (endsWith(".xlsx")) {
        return TFormat::Xlsx;
    }
    return std::nullopt;
}

// What a command was given after its name.
struct TArguments {
    std::vector<std::string> files;
    std::optional<std::string> output;
    std::optional<std::string> input;
    std::optional<std::string> encoding;
};

int New(const std::string& path) {
    // Data files are otherwise only ever opened, never made; this is the one place that makes
    // one, so it calls the system directly. O_EXCL keeps it from touching an existing file,
    // even one a dangling link points at.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST) {
            PrintError(Tr("%1 already exists; new makes only new files and left it alone.", path));
        } else if (error == ENOENT || error == ENOTDIR) {
            PrintError(Tr("%1: the folder it names does not exist.", path));
        } else {
            PrintError(Tr("cannot make %1: %2.", path, std::strerror(error)));
        }
        return ExitFailed;
    }
    if (::close(fd) != 0) {
        PrintError(Tr("cannot make %1: %2.", path, std::strerror(errno)));
        return ExitFailed;
    }
    return ExitOk;
}

int Info(const std::string& path) {
    TClientFile file;
    file.Open(path, TOpenMode::ReadOnly);
    const TRecordPosition records = file.RecordCount();
    const std::int64_t trailing = file.TrailingBytes();
    WriteOut(Tr("records: %1\ntrailing bytes: %2\n", records, trailing));
    FinishOut();
    return ExitOk;
}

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

int Export(const std::string& path, const TArguments& arguments) {
    TClientFile file;
    file.Open(path, TOpenMode::ReadOnly);
    if (!arguments.output) {
        WriteCsv(file, WriteOut);
        FinishOut();
        return ExitOk;
    }
    const std::string& out = *arguments.output;
    const TRecordPosition records = file.RecordCount();
    TOutputFile output(out);
    if (FormatOf(out) == TFormat::Xlsx) {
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

int Import(const std::string& path, const TArguments& arguments) {
    // Open first, so a wrong FILE is told before anything is read from the input.
    TClientFile file;
    file.Open(path);

    const bool xlsx = arguments.input && FormatOf(*arguments.input) == TFormat::Xlsx;
    const std::string input = arguments.input ? ReadInputFile(*arguments.input) : ReadAllInput();
    TClientCsvImport parsed;
    try {
        if (xlsx) {
            parsed = ParseClientXlsx(input);
        } else {
            const bool ansi = arguments.encoding && *arguments.encoding != "utf-8";
            parsed = ParseClientCsv(input, ansi ? TCsvEncoding::Windows1252 : TCsvEncoding::Utf8);
        }
    } catch (const CsvError& error) {
        std::fprintf(stderr, "%s\n",
                     Tr("line %1: %2; nothing was added", error.line, error.what()).c_str());
        return ExitFailed;
    } catch (const XlsxError& error) {
        PrintError(Tr("%1: %2; nothing was added.", *arguments.input, error.what()));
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

int Check(const std::string& path) {
    TClientFile file;
    file.Open(path, TOpenMode::ReadOnly);
    TClientChecker checker;
    std::vector<std::string> findings;
    std::size_t found = 0;
    ForEachBatch(file, [&](const std::vector<TClientRecord>& batch) {
        std::string out;
        for (const TClientRecord& record : batch) {
            checker.Add(record, findings);
            for (const std::string& finding : findings) {
                out += finding + "\n";
            }
            found += findings.size();
            findings.clear();
        }
        WriteOut(out);
    });
    if (const std::int64_t trailing = file.TrailingBytes(); trailing > 0) {
        WriteOut(Tr("after record %1: %2 bytes that make no whole record\n", checker.Records(),
                    trailing));
        ++found;
    }
    const std::int64_t records = checker.Records();
    WriteOut(found == 0   ? Tr("%1 records checked, nothing found\n", records)
             : found == 1 ? Tr("%1 records checked, 1 finding\n", records)
                          : Tr("%1 records checked, %2 findings\n", records, found));
    FinishOut();
    return found == 0 ? ExitOk : ExitFailed;
}

// Reads the arguments after the command; a usage problem, when there is one.
std::optional<std::string> ParseArguments(std::string_view command, int argc, char** argv,
                                          TArguments& arguments) {
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::optional<std::string>* option = nullptr;
        std::string_view name;
        for (const auto& [flag, target] :
             {std::pair{std::string_view("--output"), &arguments.output},
              std::pair{std::string_view("--input"), &arguments.input},
              std::pair{std::string_view("--encoding"), &arguments.encoding}}) {
            if (arg == flag || (arg.size() > flag.size() && arg.substr(0, flag.size()) == flag &&
                                arg[flag.size()] == '=')) {
                option = target;
                name = flag;
            }
        }
        if (option == nullptr) {
            if (arg.size() > 1 && arg[0] == '-') {
                return Tr("unknown option \"%1\"", arg);
            }
            arguments.files.emplace_back(arg);
            continue;
        }
        const bool allowed = (name == "--output" && command == "export") ||
                             (name != "--output" && command == "import");
        if (!allowed) {
            return Tr("%1 takes no %2", command, name);
        }
        if (option->has_value()) {
            return Tr("%1 is given twice", name);
        }
        if (arg.size() > name.size()) {
            *option = std::string(arg.substr(name.size() + 1));
        } else if (i + 1 < argc) {
            *option = std::string(argv[++i]);
        } else {
            return Tr("%1 needs a value", name);
        }
        if (option->value().empty()) {
            return Tr("%1 needs a value", name);
        }
    }
    if (arguments.files.size() != 1) {
        return Tr("%1 takes one FILE", command);
    }
    for (const std::optional<std::string>* named : {&arguments.output, &arguments.input}) {
        if (named->has_value() && !FormatOf(**named)) {
            return Tr("%1 must end in .csv or .xlsx", **named);
        }
    }
    if (arguments.encoding) {
        std::string lower = *arguments.encoding;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (lower == "cp1252") {
            lower = "windows-1252";
        }
        if (lower == "utf8") {
            lower = "utf-8";
        }
        if (lower != "windows-1252" && lower != "utf-8") {
            return Tr("--encoding takes windows-1252 or utf-8, not \"%1\"", *arguments.encoding);
        }
        if (arguments.input && FormatOf(*arguments.input) == TFormat::Xlsx) {
            return Tr("--encoding is for CSV; a workbook says its own");
        }
        arguments.encoding = lower;
    }
    return std::nullopt;
}

int Run(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            WriteOut(Tr(UsageText) + "\n" + Tr(HelpText));
            FinishOut();
            return ExitOk;
        }
        if (arg == "--version") {
            WriteOut(std::string(Program) + " " + MALVORIN_VERSION + "\n");
            FinishOut();
            return ExitOk;
        }
    }
    if (argc < 2) {
        return Usage(Tr("a command is missing"));
    }
    const std::string_view command = argv[1];
    if (command != "new" && command != "info" && command != "export" && command != "import" &&
        command != "check") {
        return Usage(Tr("unknown command \"%1\"", command));
    }
    TArguments arguments;
    if (const std::optional<std::string> problem = ParseArguments(command, argc, argv, arguments)) {
        return Usage(*problem);
    }
    const std::string& path = arguments.files.front();
    if (command == "new") {
        return New(path);
    }
    if (command == "info") {
        return Info(path);
    }
    if (command == "export") {
        return Export(path, arguments);
    }
    if (command == "import") {
        return Import(path, arguments);
    }
    return Check(path);
}

}  // namespace

int main(int argc, char** argv) {
    LoadCliCatalogue();
    try {
        return Run(argc, argv);
    } catch (const ClientFileError& error) {
        PrintError(ErrorBoxText(error.what()));
    } catch (const StreamError& error) {
        PrintError(error.message + ".");
    } catch (const OutputFileError& error) {
        PrintError(std::string(error.what()) + ".");
    } catch (const XlsxError& error) {
        PrintError(std::string(error.what()) + ".");
    } catch (const std::bad_alloc&) {
        PrintError(Tr("not enough memory."));
    }
    return ExitFailed;
}
