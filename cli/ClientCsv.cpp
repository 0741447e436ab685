/*
 * Turns client records into CSV lines and CSV text back into records, with Windows-1252 in the
 * record and UTF-8 in the CSV. Writing is ClientCsvHeader followed by AppendClientCsvLine for each
 * record. Reading is ParseClientCsv, which demands the same header, tests the number of fields in
 * a row and gives the row to AddImportedRow. The first row that cannot be taken throws a CsvError
 * with its line, so the caller gets either the whole import or none; a text that is merely too
 * long leaves a note instead.
 */
#include "ClientCsv.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdio>
#include <optional>

#include "AnsiText.h"
#include "CliText.h"

namespace {

// Indexed by the value of TClientField, so the order must follow that enum. The names are written
// as the header and compared on import: renaming or moving one makes files with the old header
// fail.
constexpr std::array<std::string_view, ClientFieldCount> ColumnNames = {
    "ClienteNo", "Nome", "Telefone", "Morada", "NIB", "NIF", "Freguesia", "EMail",
};

// Pads to at least four hexadecimal digits: 0x3A9 gives U+03A9 and 0x1F600 gives U+1F600.
std::string CodePoint(char32_t c) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "U+%04X", unsigned(c));
    return text.data();
}

// Why text cannot go into a data file: its first character that Windows-1252 cannot hold.
std::string WhyNotAnsi(const QString& text) {
    // Whole code points, not UTF-16 units, so a character outside the basic plane is named once
    // and not as two surrogates.
    const QList<uint> characters = text.toUcs4();
    for (const char32_t c : characters) {
        if (!IsAnsiCharacter(c)) {
            const std::string code = CodePoint(c);
            // A character that does not print, such as U+200B, would leave empty brackets in the
            // message, so it is told by its code alone.
            if (QChar::isPrint(c)) {
                const QByteArray shown = QString::fromUcs4(&c, 1).toUtf8();
                return Tr("the character %1 (%2) cannot be stored in Windows-1252", code,
                          shown.toStdString());
            }
            return Tr("the character %1 cannot be stored in Windows-1252", code);
        }
    }
    return Tr("it cannot be stored in Windows-1252");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the run of digits at text[at...].
std::size_t DigitsAt(std::string_view text, std::size_t at) {
    // Stays 0 when at is the end of the text, so callers may ask just past a sign or a separator.
    std::size_t n = 0;
    while (at + n < text.size() && IsDigit(text[at + n])) {
        ++n;
    }
    return n;
}

}  // namespace

// The view points to a string literal and stays valid for the whole run.
std::string_view ClientColumnName(TClientField field) {
    return ColumnNames[FieldIndex(field)];
}

std::string ClientCsvHeader() {
    std::string line;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        if (i > 0) {
            line.push_back(',');
        }
        line.append(ColumnNames[i]);
    }
    // Has no line end, because the import errors quote the header inside a sentence.
    return line;
}

void AppendClientCsvLine(std::string& out, const TClientRecord& record) {
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        // Kept in a variable because the view on the next line points into its bytes.
        const QByteArray utf8 = FromAnsi(record.Text(static_cast<TClientField>(i))).toUtf8();
        AppendCsvField(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
    }
    out.append(CsvLineEnd);
}

// These fields hold digits that are text, where a decimal or an exponent betrays a spreadsheet. In
// the others a text such as "1,5" may be meant and is let through.
bool IsNumberLikeField(TClientField field) {
    return field == TClientField::ClienteNo || field == TClientField::Telefone ||
           field == TClientField::NIB || field == TClientField::NIF;
}

// "1,23457E+20" is true: whole part 1, fraction 23457, exponent 20. "123456789" and "+351" are
// false, since plain digits cannot be told from a good value.
bool LooksLikeSpreadsheetNumber(std::string_view text) {
    // [+-] digits [(.|,) digits] [(e|E) [+-] digits], with a fraction or an exponent.
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    const std::size_t whole = DigitsAt(text, at);
    if (whole == 0) {
        return false;
    }
    at += whole;
    bool fraction = false;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        // A separator needs digits behind it, so "12." is taken as ordinary text.
        const std::size_t digits = DigitsAt(text, at + 1);
        if (digits == 0) {
            return false;
        }
        fraction = true;
        at += 1 + digits;
    }
    bool exponent = false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        // The same holds for the exponent: "12E" and "12E+" are no numbers.
        const std::size_t digits = DigitsAt(text, at);
        if (digits == 0) {
            return false;
        }
        exponent = true;
        at += digits;
    }
    // Characters left over, as in "1.5 A", make it ordinary text.
    return at == text.size() && (fraction || exponent);
}

std::string SpreadsheetDamageReason(TClientField field, std::string_view shown, bool numberCell) {
    const std::string name(ClientColumnName(field));
    const std::string value(shown);
    if (numberCell) {
        return Tr(
            "%1 is a number cell (%2): the spreadsheet turned the text into a number, "
            "which loses digits; format the column as text and type the values again",
            name, value);
    }
    return Tr(
        "%1 holds %2: the spreadsheet turned the text into a number, which loses digits; "
        "format the column as text and type the values again",
        name, value);
}

// texts must have ClientFieldCount entries; ParseClientCsv has counted them before the call. The
// tests run on the text as read, before anything is converted.
void AddImportedRow(std::size_t line, const std::vector<std::string>& texts,
                    TClientCsvImport& into) {
    TClientRecord record;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        const TClientField field = static_cast<TClientField>(i);
        const std::string& text = texts[i];
        const std::string name(ColumnNames[i]);
        // Must come before fromUtf8, which would put replacement characters in place of bad bytes
        // and hide the cause.
        if (!IsValidUtf8(text)) {
            throw CsvError(line, Tr("%1 is not valid UTF-8 (a file saved in Windows-1252 "
                                    "imports with --encoding windows-1252)",
                                    name));
        }
        if (IsNumberLikeField(field) && LooksLikeSpreadsheetNumber(text)) {
            throw CsvError(line, SpreadsheetDamageReason(field, text, false));
        }
        const QString unicode = QString::fromUtf8(text.data(), qsizetype(text.size()));
        const std::optional<std::string> bytes = ToAnsi(unicode);
        if (!bytes) {
            throw CsvError(line, name + ": " + WhyNotAnsi(unicode));
        }
        record.SetText(field, *bytes);
        // Windows-1252 has one byte for each character, so the byte count is also the character
        // count in the note. A text of exactly the capacity gets no note.
        if (bytes->size() > ClientFieldCapacity[i]) {
            into.notes.push_back(Tr("line %1: %2 cut to %3 of its %4 characters", line, name,
                                    ClientFieldCapacity[i], bytes->size()));
        }
    }
    // Reached when all fields have passed, so no half-filled record gets into the list.
    into.records.push_back(record);
}

TClientCsvImport ParseClientCsv(std::string_view input, TCsvEncoding encoding) {
    // input becomes a view of this string for Windows-1252, so it has to live until the last row
    // is read.
    std::string decoded;
    if (encoding == TCsvEncoding::Windows1252) {
        decoded = FromAnsi(input).toStdString();
        input = decoded;
    }
    TClientCsvImport result;
    CsvReader reader(input, CsvSeparatorOfHeader(input));
    CsvRecord line;
    if (!reader.Next(line)) {
        throw CsvError(1, Tr("the header %1 is missing", ClientCsvHeader()));
    }
    const std::vector<std::string> header(ColumnNames.begin(), ColumnNames.end());
    // Names, order, case and number of columns must all match, because the fields are then taken
    // by position.
    if (line.fields != header) {
        throw CsvError(line.line, Tr("the header is not %1", ClientCsvHeader()));
    }
    while (reader.Next(line)) {
        // An empty line is read as one empty field. It is tested before the count, which would
        // otherwise call it a row with 1 field.
        if (line.fields.size() == 1 && line.fields[0].empty()) {
            throw CsvError(line.line,
                           Tr("an empty line; every record needs the %1 fields of the header",
                              ClientFieldCount));
        }
        if (line.fields.size() != ClientFieldCount) {
            // One field has its own text so that singular and plural can be translated apart.
            throw CsvError(line.line, line.fields.size() == 1
                                          ? Tr("1 field where the header has %1", ClientFieldCount)
                                          : Tr("%1 fields where the header has %2",
                                               line.fields.size(), ClientFieldCount));
        }
        AddImportedRow(line.line, line.fields, result);
    }
    return result;
}
