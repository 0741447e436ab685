#pragma once
// Client records as CSV lines, the form malvorin-cli exports and imports: a header line of the
// eight column names, then one line of eight UTF-8 fields per record, in record order. Also the
// one way an import (of CSV or of a workbook) turns a row of eight texts into a record.

#include <string>
#include <string_view>
#include <vector>

#include "ClientRecord.h"
#include "Csv.h"

// The column names, in field order: ClienteNo, Nome, Telefone, Morada, NIB, NIF, Freguesia,
// EMail.
std::string_view ClientColumnName(TClientField field);

// ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail (without a line end).
std::string ClientCsvHeader();

// Appends record as one CSV line: its eight texts decoded from Windows-1252 to UTF-8, quoted
// where they must be, and CsvLineEnd.
void AppendClientCsvLine(std::string& out, const TClientRecord& record);

struct TClientCsvImport {
    std::vector<TClientRecord> records;  // in input order
    // One note per text longer than its field's room, which was cut to it:
    // "line N: Nome cut to 200 of its 230 characters".
    std::vector<std::string> notes;
};

// The code page a CSV input is written in.
enum class TCsvEncoding { Utf8, Windows1252 };

// The records of a whole CSV input: the header line, then one record per line, fields
// separated by ',' or by ';' as the header line is (CsvSeparatorOfHeader). All or nothing:
// the first wrong line (no header or a wrong one, not eight fields, broken quoting, bytes that
// are not UTF-8, a character Windows-1252 cannot hold, spreadsheet damage as
// CheckSpreadsheetDamage finds it) raises CsvError with the line it starts on and the reason.
// Texts longer than their field are cut as SetText does. With Windows1252 every byte is read as
// its Windows-1252 character first.
TClientCsvImport ParseClientCsv(std::string_view input, TCsvEncoding encoding = TCsvEncoding::Utf8);

// Adds the record of one imported row to into: texts are its eight fields as UTF-8, line the
// row's number in its input. The row is refused (CsvError at line) for bytes that are not
// UTF-8, a character Windows-1252 cannot hold, or spreadsheet damage; a text longer than its
// field is cut, with a note.
void AddImportedRow(std::size_t line, const std::vector<std::string>& texts,
                    TClientCsvImport& into);

// The fields a spreadsheet makes a number of when it guesses types, and loses digits of:
// ClienteNo, Telefone, NIB and NIF.
bool IsNumberLikeField(TClientField field);

// Whether text shows what a spreadsheet does to a column of digits it took for a number: a
// number in scientific notation (7,00000123456789E+017, 7.00000123456789E+17) or with a
// decimal separator (123456789,0).
bool LooksLikeSpreadsheetNumber(std::string_view text);

// The reason given for a field a spreadsheet made a number of; shown is the value as the input
// holds it, numberCell whether it came as a number cell of a workbook.
std::string SpreadsheetDamageReason(TClientField field, std::string_view shown, bool numberCell);
