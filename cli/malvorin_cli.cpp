// malvorin-cli: the data file from the command line. Takes clients to and from CSV, tells how
// many records a file holds, and makes new empty data files.
//
// Exit status: 0 done, 1 failed (nothing was changed by a failed import), 2 wrong usage.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "ClientCsv.h"
#include "ClientRecord.h"
#include "ClientStore.h"
#include "Csv.h"
#include "Messages.h"

namespace {

constexpr std::string_view Program = "malvorin-cli";

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Records read from the file per system call while exporting.
constexpr std::size_t ExportBatch = 4096;

constexpr std::string_view HelpText = R"(usage: malvorin-cli COMMAND FILE
       malvorin-cli --help

Works on a Malvorin client data file: a run of 738-byte records of eight texts each,
stored as Windows-1252.

Commands:
  new FILE      Makes FILE as a new, empty data file. Refuses a FILE that already exists
                and never changes one.
  info FILE     Prints the number of records in FILE and the number of bytes at its end that
                make no whole record (the next record added is written over them):
                  records: 2
                  trailing bytes: 24
  export FILE   Writes every record of FILE, in file order, to standard output as CSV.
  import FILE   Reads CSV from standard input and adds one record per line to the end of FILE,
                in order. On success prints "records added: N" on standard output.

CSV (RFC 4180), UTF-8 without byte order mark:
  The first line is the header
    ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail
  then one line per record with these eight fields. A field holding a comma, a double quote,
  a carriage return or a line feed is put in double quotes, and a double quote inside it is
  written twice. export ends every line with CR LF. import takes lines ending with CR LF or LF,
  a last line with or without a line end, line breaks inside quoted fields, and a UTF-8 byte
  order mark at the start.

import is all or nothing: when any line is wrong (a wrong header, not eight fields, a quote
out of place, bytes that are not UTF-8, a character that Windows-1252 cannot hold) it prints
"line N: " and the reason on standard error, adds nothing and exits with 1. N is the line a
record starts on; the header is line 1. A text longer than its field's room is cut to it, as
the registration window does (ClienteNo 20, Nome 200, Telefone 70, Morada 100, NIB 70, NIF 70,
Freguesia 100, EMail 100 characters); each cut is noted on standard error. All records are
added in one step under the file's lock; if writing fails, the file is left as it was. An
import stopped by force (killed, a power cut) may leave the first part of its records; the
earlier records are never touched.

FILE is a path as the system takes it. A failure prints "malvorin-cli: " and the reason on
standard error.

Exit status: 0 done, 1 failed, 2 wrong usage.
)";

void PrintError(std::string_view text) {
    std::fprintf(stderr, "%.*s: %.*s\n", int(Program.size()), Program.data(), int(text.size()),
                 text.data());
}

int Usage(std::string_view problem) {
    PrintError(problem);
    std::fputs(
        "usage: malvorin-cli new|info|export|import FILE\n"
        "       malvorin-cli --help\n",
        stderr);
    return ExitUsage;
}

// Thrown when a standard stream fails; the message says which and why.
struct StreamError {
    std::string message;
};

void WriteOut(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        throw StreamError{std::string("cannot write standard output: ") + std::strerror(errno)};
    }
}

void FinishOut() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw StreamError{std::string("cannot write standard output: ") + std::strerror(errno)};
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
                throw StreamError{std::string("cannot read standard input: ") +
                                  std::strerror(errno)};
            }
            return input;
        }
    }
}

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
            PrintError(path + " already exists; new makes only new files and left it alone.");
        } else if (error == ENOENT || error == ENOTDIR) {
            PrintError(path + ": the folder it names does not exist.");
        } else {
            PrintError("cannot make " + path + ": " + std::strerror(error) + ".");
        }
        return ExitFailed;
    }
    if (::close(fd) != 0) {
        PrintError("cannot make " + path + ": " + std::strerror(errno) + ".");
        return ExitFailed;
    }
    return ExitOk;
}

int Info(const std::string& path) {
    TClientFile file;
    file.Open(path, TOpenMode::ReadOnly);
    const TRecordPosition records = file.RecordCount();
    const std::int64_t trailing = file.TrailingBytes();
    WriteOut("records: " + std::to_string(records) +
             "\ntrailing bytes: " + std::to_string(trailing) + "\n");
    FinishOut();
    return ExitOk;
}

int Export(const std::string& path) {
    TClientFile file;
    file.Open(path, TOpenMode::ReadOnly);
    file.Seek(0);
    std::string out = ClientCsvHeader();
    out.append(CsvLineEnd);
    for (;;) {
        const std::vector<TClientRecord> batch = file.ReadNextBatch(ExportBatch);
        if (batch.empty()) {
            break;
        }
        for (const TClientRecord& record : batch) {
            AppendClientCsvLine(out, record);
        }
        WriteOut(out);
        out.clear();
    }
    WriteOut(out);
    FinishOut();
    return ExitOk;
}

int Import(const std::string& path) {
    // Open first, so a wrong FILE is told before anything is read from the input.
    TClientFile file;
    file.Open(path);

    const std::string input = ReadAllInput();
    TClientCsvImport parsed;
    try {
        parsed = ParseClientCsv(input);
    } catch (const CsvError& error) {
        std::fprintf(stderr, "line %zu: %s; nothing was added\n", error.line, error.what());
        return ExitFailed;
    }

    file.AppendAll(parsed.records);
    for (const std::string& note : parsed.notes) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    WriteOut("records added: " + std::to_string(parsed.records.size()) + "\n");
    FinishOut();
    return ExitOk;
}

int Run(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            WriteOut(HelpText);
            FinishOut();
            return ExitOk;
        }
    }
    if (argc < 2) {
        return Usage("a command is missing");
    }
    const std::string_view command = argv[1];
    int (*action)(const std::string&) = nullptr;
    if (command == "new") {
        action = New;
    } else if (command == "info") {
        action = Info;
    } else if (command == "export") {
        action = Export;
    } else if (command == "import") {
        action = Import;
    } else {
        return Usage("unknown command \"" + std::string(command) + "\"");
    }
    if (argc != 3) {
        return Usage(std::string(command) + " takes one FILE");
    }
    return action(argv[2]);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const ClientFileError& error) {
        PrintError(ErrorBoxText(error.what()));
    } catch (const StreamError& error) {
        PrintError(error.message + ".");
    } catch (const std::bad_alloc&) {
        PrintError("not enough memory.");
    }
    return ExitFailed;
}
