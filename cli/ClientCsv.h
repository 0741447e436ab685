#pragma once
// Client records as CSV lines, the form malvorin-cli exports and imports: a header line of the
// eight column names, then one line of eight UTF-8 fields per record, in record order.

#include <string>
#include <string_view>
#include <vector>

#include "ClientRecord.h"
#include "Csv.h"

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

// The records of a whole CSV input: the header line, then one record per line. All or
// nothing: the first wrong line (no header or a wrong one, not eight fields, broken quoting,
// bytes that are not UTF-8, a character Windows-1252 cannot hold) raises CsvError with the
// line it starts on and the reason. Texts longer than their field are cut as SetText does.
TClientCsvImport ParseClientCsv(std::string_view input);
