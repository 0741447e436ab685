/*
 * Describes the commands of a command-line tool for client data files in one table and composes
 * the full help text from that same table. Each entry binds a command's name, positionals and
 * options to its help and to the function that runs it, so one entry is all a command needs here.
 * The table is built at the first request and then handed out as a read-only view. Texts are only
 * marked for translation where they are written; the two long ones around the command descriptions
 * are translated each time the help is composed.
 */
#include "CliCommands.h"

#include <vector>

#include "CliText.h"
#include "CommandSupport.h"
#include "Commands.h"

namespace {

// Shared by the entries that work on a data file; verify and help name their own positional
// instead. Only the name is given, so how often it occurs and what kind of value it is stay at the
// defaults of TCliPositional. This constant, Separator and Number are read when the table is first
// built, so that first request belongs after the start-up of the program's globals, as from main,
// and not in another global's initialiser.
const TCliPositional File{TrNoop("FILE")};
// The CSV's separator, for the commands that write records.
const TCliOption Separator{.name = "--separator",
                           .valueName = ";",
                           .value = TCliValue::Text,
                           .help = TrNoop("Separates a CSV's fields with ; (as a spreadsheet set "
                                          "up for Portugal reads them) instead of ,."),
                           .check = CheckSeparator};
// TCliCount::One is written out because the value kind comes after it and a positional initialiser
// cannot skip a member. It marks the argument as a number for show, set and erase, whose help
// counts records from 1: in "show clients.dat 3" the 3 is the third record in the file, with
// erased ones counted too, since they keep their place.
const TCliPositional Number{TrNoop("N"), TCliCount::One, TCliValue::Number};

// Keeps the table in a function instead of a global, so it is built by the first call, whichever
// function makes it, and exists before anything reads it. The language guarantees that this
// happens once, even if two threads make the first call together. The vector is const, so its
// entries are never moved or added to afterwards.
const std::vector<TCliCommand>& Table() {
    // Designated initialisers must follow the order in which the members are declared, and one
    // left out takes its default: new has no options, and --yes has no value name or kind.
    // Positionals are listed in the order they are typed, with an optional or repeated one last,
    // as in "set clients.dat 3 Nome=Ana NIF=123456789", where the last two both belong to
    // FIELD=TEXT. Value names such as OUT are marked for translation, while ";" and "windows-1252"
    // are not, being literal values to type. Export checks --output with its own function, as its
    // help also offers .pdf.
    static const std::vector<TCliCommand> table = {
        {.name = "new",
         .positionals = {File},
         .help = TrNoop("Makes FILE as a new, empty data file. Refuses a FILE that already exists "
                        "and never changes one."),
         .run = RunNew},
        {.name = "info",
         .positionals = {File},
         .help = TrNoop("Prints the number of records in FILE and the number of bytes at its end "
                        "that make no whole record (the next record added is written over "
                        "them):\n  records: 2\n  trailing bytes: 24"),
         .run = RunInfo},
        {.name = "export",
         .positionals = {File},
         .options = {{.name = "--output",
                      .valueName = TrNoop("OUT"),
                      .value = TCliValue::Text,
                      .help = TrNoop("Writes to OUT instead: a workbook when OUT ends in .xlsx, "
                                     "an OpenDocument spreadsheet when it ends in .ods, CSV when "
                                     "it ends in .csv, vCards when it ends in .vcf, the printed "
                                     "list when it ends in .pdf (A4 in landscape, as the list "
                                     "window prints it). OUT is written under a temporary name "
                                     "beside it and renamed into place once complete, so an "
                                     "existing OUT is replaced whole or not at all, and then "
                                     "\"records exported: N\" is printed on standard output."),
                      .check = CheckExportFileName},
                     Separator,
                     {.name = "--encoding",
                      .valueName = "windows-1252",
                      .value = TCliValue::Text,
                      .help = TrNoop("Writes a CSV in Windows-1252 (cp1252) instead of UTF-8 "
                                     "(utf-8, utf8); not for a workbook or a vCard."),
                      .check = CheckEncoding},
                     {.name = "--record",
                      .valueName = TrNoop("N"),
                      .value = TCliValue::Number,
                      .help = TrNoop("Writes record N alone (counted from 1, as show counts): one "
                                     "client's own data, for a request to see it or to take it "
                                     "elsewhere. An erased record is refused.")}},
         .help = TrNoop("Writes the records FILE holds when the export starts, in file order, as "
                        "CSV to standard output; records another program adds meanwhile are not "
                        "written, and a note says so. An erased record is a row of eight empty "
                        "fields."),
         .run = RunExport},
        {.name = "import",
         .positionals = {File},
         .options = {{.name = "--input",
                      .valueName = TrNoop("IN"),
                      .value = TCliValue::Text,
                      .help = TrNoop("Reads IN instead: a workbook when IN ends in .xlsx, an "
                                     "OpenDocument spreadsheet when it ends in .ods, CSV when it "
                                     "ends in .csv, vCards when it ends in .vcf."),
                      .check = CheckExchangeFileName},
                     {.name = "--encoding",
                      .valueName = "windows-1252",
                      .value = TCliValue::Text,
                      .help = TrNoop("Reads the CSV as Windows-1252 (cp1252) instead of UTF-8 "
                                     "(utf-8, utf8); not for a workbook or a vCard."),
                      .check = CheckEncoding}},
         .help =
             TrNoop("Reads the records of a CSV on standard input and adds them to the end of "
                    "FILE, in order. On success prints \"records added: N\" on standard "
                    "output. A FILE that is itself a workbook, a spreadsheet, a CSV, vCards or any "
                    "zip "
                    "is refused before anything is written (FILE and IN given the wrong way "
                    "round)."),
         .run = RunImport},
        {.name = "check",
         .positionals = {File},
         .help = TrNoop("Reads FILE and prints one line per finding, \"record N: ...\", N counted "
                        "from 1 in file order (the list window's row), then a summary line. "
                        "Findings: a NIF that is not 9 digits, whose first digits no NIF has (0, 4 "
                        "other than 45, 92 to 97) or whose check digit is wrong, one that starts "
                        "with 8 (sole traders' numbers, no longer given) and the final consumer's "
                        "999999990; a NIB that is not 21 digits (spaces allowed, also as PT50 and "
                        "the 21 digits) or whose check digits are wrong; an e-mail without one @ "
                        "and a dot in its domain, or with a blank; a phone that is not "
                        "(ddd)ddddddddd, or a Portuguese one (area blank or 351) whose nine digits "
                        "do not start with 2, 3, 6, 7, 8 or 9; a client number or a NIF already "
                        "in an earlier record (blanks left out: \"123 456 789\" is 123456789); "
                        "bytes at the end that make no whole record. Empty fields are no "
                        "finding. Exit status 0 when nothing was "
                        "found, 1 when something was. FILE is never written."),
         .run = RunCheck},
        {.name = "backup",
         .positionals = {File, {TrNoop("DIR"), TCliCount::Optional}},
         .options = {{.name = "--keep",
                      .valueName = TrNoop("N"),
                      .value = TCliValue::Number,
                      .help = TrNoop("Then removes the oldest backups of FILE in DIR beyond the "
                                     "newest N, each with its SHA-256 file, and prints \"removed: "
                                     "PATH\" for each.")}},
         .help = TrNoop("Copies FILE into DIR (by default the folder of the program's daily "
                        "backups, ~/.local/share/malvorin/copias) as NAME-YYYY-MM-DD-HHMMSS with "
                        "FILE's suffix, and writes its SHA-256 beside it in the form sha256sum "
                        "reads (the copy's name and .sha256). The copy is read under the file's "
                        "lock, so it holds no half of an add; adds wait for the copy's read. The "
                        "copy and its SHA-256 file are flushed to the disk with their folder "
                        "before \"backup: PATH\" is printed. To restore a backup, copy it beside "
                        "the data file under another name and rename it over the data file "
                        "(cp, then mv): a program that has the data file open notices at its "
                        "next add, correction or list, and works on the restored file."),
         .run = RunBackup},
        {.name = "verify",
         .positionals = {{TrNoop("BACKUP")}},
         .help = TrNoop("Checks BACKUP against the SHA-256 written beside it and prints "
                        "\"BACKUP: intact (records: N)\"; exit status 0 when it is intact, 1 when "
                        "it is damaged or has no SHA-256 beside it."),
         .run = RunVerify},
        {.name = "find",
         .positionals = {File, {TrNoop("TEXT")}},
         .options = {{.name = "--output",
                      .valueName = TrNoop("OUT"),
                      .value = TCliValue::Text,
                      .help = TrNoop("Writes to OUT instead: a workbook when OUT ends in .xlsx, "
                                     "an OpenDocument spreadsheet when it ends in .ods, CSV when "
                                     "it ends in .csv, replaced whole or not at all as by export, "
                                     "and then \"records found: N\" is printed on standard "
                                     "output."),
                      .check = CheckExchangeFileName},
                     Separator},
         .help = TrNoop("Prints the records of FILE that hold TEXT in any of their fields, as CSV "
                        "in file order, each with its record number (counted from 1, the list "
                        "window's row) in a first column Registo. Case and accents do not count "
                        "(c finds ç, a finds ã and á, o finds º); a TEXT of "
                        "digits is compared by its digits, passing over blanks, brackets, dots "
                        "and dashes, and without a +351, 00351 or PT50 in front (912 345 678 "
                        "finds (351)912345678). TEXT is found within one field, never across two; "
                        "erased records (every byte zero) are never found; an empty TEXT finds "
                        "every other record. Exit status 0 when something was found, 1 when "
                        "nothing was (or the find failed). FILE is never written."),
         .run = RunFind},
        {.name = "show",
         .positionals = {File, Number},
         .help = TrNoop("Prints record N of FILE, counted from 1 in file order (the list "
                        "window's row), one line per field with its name as in the CSV header:\n"
                        "  Nome: Ana Sousa\nAn erased record is refused."),
         .run = RunShow},
        {.name = "set",
         .positionals = {File, Number, {TrNoop("FIELD=TEXT"), TCliCount::Many}},
         .help = TrNoop("Corrects record N of FILE: each FIELD, named as in the CSV header, gets "
                        "TEXT (UTF-8). What the list window's correction refuses is refused, and "
                        "nothing is written: ClienteNo (the number the program gave), a text "
                        "longer than its field's room, a character Windows-1252 cannot hold, a "
                        "Telefone that is not an area code of up to three digits in brackets "
                        "(which may be left out) and nine digits. The record is written in place, "
                        "whole or not at all, and only while it still holds what it held when "
                        "set read it: when another program changed or erased it meanwhile, "
                        "nothing is written, what it holds now is printed on standard error, and "
                        "the exit status is 1. On success prints \"record N corrected\"."),
         .run = RunSet},
        {.name = "erase",
         .positionals = {File, Number},
         .options = {{.name = "--yes", .help = TrNoop("Erases without asking.")}},
         .help = TrNoop("Erases record N of FILE: its 738 bytes are overwritten with zero bytes, "
                        "so nothing of the client stays in the file. The record keeps its place, "
                        "so the numbers of the records after it do not change (compact removes "
                        "it). Asks on the terminal first, naming the client; without a terminal "
                        "it needs --yes. As set, it erases only a record that still holds what it "
                        "held when it was read. On success prints \"record N erased\"."),
         .run = RunErase},
        {.name = "compact",
         .positionals = {File},
         .help = TrNoop("Removes the erased records of FILE: the others are written in order to "
                        "a new file beside it, which is flushed and renamed onto FILE, under the "
                        "file's lock; the bytes after the last whole record are left out. The "
                        "records after an erased one then have lower numbers; a program that has "
                        "FILE open finds the new file at its next change or list. Prints:\n"
                        "  erased records removed: 2\n  records kept: 120"),
         .run = RunCompact},
        {.name = "help",
         .positionals = {{TrNoop("COMMAND"), TCliCount::Optional}},
         .help = TrNoop("Prints this help, or with COMMAND the part about that command."),
         .run = RunHelp},
    };
    // A reference to the one static table, not a copy, so an entry has the same address in each
    // call and a pointer to it can be kept until the program ends.
    return table;
}

// The 738 here also stands in the help of erase, and it is tied to the field sizes listed in
// Formats: 20 + 200 + 70 + 100 + 70 + 70 + 100 + 100 make 730 characters, eight fewer than the
// record has bytes. A change to a field's room therefore touches all three texts. The raw string
// opens directly before the first word, because a line break after the bracket would be printed as
// an empty line.
const char* const Intro =
    TrNoop(R"(Works on a Malvorin client data file: a run of 738-byte records of eight texts each,
stored as Windows-1252.
)");

// A raw string without a delimiter ends at the first closing bracket directly followed by a double
// quote, so the text must not contain that pair; the reverse order, as after "left out", is
// harmless. Lines start at the margin because their indentation is printed. The whole block goes
// to Tr as one text, so a changed word changes what is looked up. The NIB example shows why number
// cells are refused there: 7,00000123456789E+020 keeps 15 significant digits of a 21-digit number,
// and the last six cannot be recovered.
const char* const Formats = TrNoop(
    R"(Workbooks (.xlsx) and OpenDocument spreadsheets (.ods): one sheet "Clientes", the header row
below, one row per record; every cell is a text cell in a column formatted as text, so NIB,
NIF and phone keep every digit and leading zero. import reads the first sheet: text cells as
they are, and number cells that hold a whole number of at most 15 digits in ClienteNo,
Telefone and NIF (a NIF of 9 digits) as their digits; a row without any value is no record.

CSV (RFC 4180): the first line is the header
    ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail
then one line per record with these eight fields. A field holding the separator, a double
quote, a carriage return or a line feed is put in double quotes, and a double quote inside it
is written twice. export writes UTF-8 without byte order mark and ends every line with CR LF.
import takes "," or ";" between the fields (as the header line has them), lines ending with
CR LF or LF, one empty line at the very end and a UTF-8 byte order mark; the text is UTF-8, or
Windows-1252 with --encoding windows-1252. A file saved as UTF-16 is refused with how to save
it instead.

vCards (.vcf): export writes vCard 4.0, one card per record: FN (and N, for sorting) from
Nome, TEL from Telefone as its text (none for the form's untouched phone), ADR with Morada as
the street and Freguesia as the locality, EMAIL, and X-MALVORIN-CLIENTENO, X-MALVORIN-NIB and
X-MALVORIN-NIF for the fields no vCard property holds. A record with a control character other
than a tab or a line feed is refused. import reads vCard 4.0, 3.0 and 2.1 (quoted-printable in
UTF-8, ISO-8859-1 or Windows-1252): FN (or N), the first TEL, ADR and EMAIL, and the
X-MALVORIN- properties, each as it was typed; a card without TEL gets the untouched phone.
What else a card holds is named on standard error ("vCard 3 (line 12): PHOTO, BDAY, TEL (+1)
left out").

Spreadsheet damage: a spreadsheet that takes a column of digits for numbers loses digits (a
NIB becomes 7,00000123456789E+020, 012345678 becomes 12345678). import refuses, saying what
the spreadsheet did: in a CSV, a ClienteNo, Telefone, NIB or NIF in scientific notation or with
a decimal separator; in a sheet, a number cell in Nome, Morada, NIB, Freguesia or EMail, one
that is not a whole number of at most 15 digits, a NIF number of fewer than 9 digits, a cell
formatted as a date or a time, a true/false or error value, and a formula whose value the
file does not keep.

import is all or nothing: when any line is wrong (a wrong header, not eight fields, a quote
out of place, bytes that are not UTF-8, a control character, a character that Windows-1252
cannot hold, a text longer than a spreadsheet cell's 32,767 characters, spreadsheet damage) it
prints "line N: " and the reason on standard error, adds nothing and exits with 1. N is the
line a record starts on (the header is line 1), for a sheet the sheet's row, for a vCard the
line of its BEGIN:VCARD. A text longer than its field's room is cut to it, as the registration
window does (ClienteNo 20, Nome 200, Telefone 70, Morada 100, NIB 70, NIF 70, Freguesia 100,
EMail 100 characters); each cut is noted on standard error. Every record is checked first and
kept in a temporary file, then they are added under the file's lock in batches, in memory that
does not grow with the input; if writing fails, the file is left as it was, its bytes after
the last whole record too. An import stopped by force (killed, a power cut) is undone by the
next open of FILE, by the program or the companion: the file gets back the length and the
bytes it had before.

Corrections, erasures, imports and compactions keep what undoes them in FILE-journal beside
FILE until they are complete; whatever opens FILE next and finds it undoes the change left
unfinished, so every record is wholly as before or wholly as after.

FILE is a path as the system takes it. A failure prints "malvorin-cli: " and the reason on
standard error; a failure of the data file names it, then gives the data file's own message
("FILE: File not found."), which is the same in every language. Other messages follow the
system's language (Portuguese or English).

Exit status: 0 done, 1 failed (check: something found; find: nothing found), 2 wrong usage.
)");

}  // namespace

// Gives callers a view that they can walk but not change. The span owns nothing; it stays valid
// after the call because the table behind it is static. The entries come in the order in which
// Table lists them, and a command added there shows up here without further work.
std::span<const TCliCommand> CliCommands() {
    // The vector converts to the span implicitly, which stores just its address and length.
    // Returning a view of a local, non-static vector this way would leave it dangling.
    return Table();
}

// Composes a new string on each call and keeps none, so the two long texts appear in the language
// that Tr uses at that moment. A caller that selects a language has to do so before asking for the
// help. The order goes from short to long: the usage of the commands, what the tool works on, each
// command in detail, then the file formats.
std::string CliHelp() {
    // The sum is evaluated from the left and starts with the string from TableUsage, which makes
    // each further plus a string concatenation; a sum starting with a bare literal would not be
    // sure to compile. Intro already ends with a line break, so the one added after it gives an
    // empty line before the descriptions. Formats brings its own final line break, so nothing
    // follows it.
    return TableUsage(CliCommands()) + "\n" + Tr(Intro) + "\n" + DescribeCommands(CliCommands()) +
           "\n" + Tr(Formats);
}
