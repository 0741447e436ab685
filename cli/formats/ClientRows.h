#pragma once
// The rules every exchange format shares between its rows of eight texts and the data file's
// records: the columns and their names, what an import refuses (spreadsheet damage, text that
// is not UTF-8, control characters, characters Windows-1252 cannot hold, texts longer than a
// cell holds) with the same words for every format, the cut of texts to their field's room,
// and the texts a writer gives out.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ClientRecord.h"
#include "ExchangeFormat.h"

// The column names, in field order: ClienteNo, Nome, Telefone, Morada, NIB, NIF, Freguesia,
// EMail.
std::string_view ClientColumnName(TClientField field);

// ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail (without a line end).
std::string ClientCsvHeader();

// Whether texts are the column names in order, exactly.
bool IsClientHeader(const std::vector<std::string>& texts);

// The letters of a sheet's column (0 is A, 8 is I).
std::string ColumnLetters(std::size_t column);

// The message of a value in a sheet's column beyond the header's: "cell I2 holds a value, but
// the header has 8 columns".
std::string ValueBeyondTheHeader(std::size_t column, std::size_t row);

// Notes an import shows on standard error, at most MaxNotesKept of them; the rest are counted.
class TImportNotes {
  public:
    void Add(std::string note);
    // The notes kept, and a last line that counts the rest when there were more.
    std::vector<std::string> Lines() const;

  private:
    std::vector<std::string> kept_;
    std::size_t more_ = 0;
};

// The record of one imported row, or TRowError at the row's line for the first thing refused,
// column by column: a cell of a kind that holds no text (a date or time, true/false, an error,
// a formula without its value); a number cell outside ClienteNo, Telefone and NIF, one that is
// no whole number of at most 15 digits, or a NIF number of fewer than 9 digits (a lost leading
// zero); an untyped text in ClienteNo, Telefone, NIB or NIF that shows a number's damage; bytes
// that are not UTF-8; a control character (U+0000 ... U+001F); a text longer than
// MaxTextCharacters; a character Windows-1252 cannot hold. A text longer than its field's room
// is cut as SetText does, with a note "line N: Nome cut to 200 of its 230 characters".
TClientRecord RecordOfRow(const TImportRow& row, TImportNotes& notes);

// The fields a spreadsheet makes a number of when it guesses types, and loses digits of:
// ClienteNo, Telefone, NIB and NIF.
bool IsNumberLikeField(TClientField field);

// Whether text shows what a spreadsheet does to a column of digits it took for a number: a
// number in scientific notation (7,00000123456789E+017, 7.00000123456789E+17) or with a
// decimal separator (123456789,0).
bool LooksLikeSpreadsheetNumber(std::string_view text);

// Whether bytes are well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The texts of a record for a writer: its eight fields decoded from Windows-1252 to UTF-8.
std::array<std::string, ClientFieldCount> RecordTexts(const TClientRecord& record);
// One field's text into out (replaced), decoded from Windows-1252 to UTF-8.
void FieldText(const TClientRecord& record, TClientField field, std::string& out);
