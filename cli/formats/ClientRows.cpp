/*
 * Turns imported rows into client records and records back into UTF-8 texts, under one set of
 * rules and messages for the exchange formats. RecordOfRow takes a row column by column: CellText
 * settles what text the cell gives, then the text is checked, converted to Windows-1252 and
 * stored, with a note when it was cut. The first refusal throws TRowError with the row's line, so
 * no partly filled record is returned. In the other direction RecordTexts calls FieldText for each
 * field. Both directions rely on column i being the field whose value is i.
 */
#include "ClientRows.h"

#include <QList>
#include <QString>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "AnsiText.h"
#include "CliText.h"
#include "ExchangeLimits.h"

namespace {

// The order must be that of TClientField, because the table is indexed both by field and by column
// number. These texts are also the header that ClientCsvHeader writes and IsClientHeader compares
// exactly, so a changed name changes which files are recognised.
constexpr std::array<std::string_view, ClientFieldCount> ColumnNames = {
    "ClienteNo", "Nome", "Telefone", "Morada", "NIB", "NIF", "Freguesia", "EMail",
};

// The digits a NIF has; a NIF number cell with fewer lost its leading zeros.
constexpr std::size_t NifDigits = 9;
// The digits a number cell keeps exactly.
constexpr double LargestExactWhole = 999'999'999'999'999.0;

// At least four hexadecimal digits, more when needed: the euro sign gives U+20AC and a tab U+0009.
// Even eight digits fit in the 16 bytes with the prefix and the closing zero.
std::string CodePoint(char32_t c) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "U+%04X", unsigned(c));
    return text.data();
}

// Why text cannot go into a data file: its first character that Windows-1252 cannot hold.
std::string WhyNotAnsi(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    const QList<uint> characters = text.toUcs4();
    for (const char32_t c : characters) {
        if (!IsAnsiCharacter(c)) {
            const std::string code = CodePoint(c);
            // A character that does not print is named by its code alone, since showing it would
            // leave a gap in the message or disturb it.
            if (QChar::isPrint(c)) {
                const QByteArray shown = QString::fromUcs4(&c, 1).toUtf8();
                return Tr("the character %1 (%2) cannot be stored in Windows-1252", code,
                          shown.toStdString());
            }
            return Tr("the character %1 cannot be stored in Windows-1252", code);
        }
    }
    // Reached only when each character passes on its own although the caller's conversion of the
    // whole text failed.
    return Tr("it cannot be stored in Windows-1252");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the run of digits at text[at...].
std::size_t DigitsAt(std::string_view text, std::size_t at) {
    std::size_t n = 0;
    while (at + n < text.size() && IsDigit(text[at + n])) {
        ++n;
    }
    return n;
}

// Characters of valid UTF-8: the bytes that start one.
std::size_t CharacterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) {
        // Continuation bytes have the form 10xxxxxx and are not counted: the euro sign, E2 82 AC,
        // adds one for E2 and nothing for the other two.
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

// The decimal digits of a number cell's value when it is a whole number of at most 15 digits.
std::optional<std::string> WholeNumberDigits(std::string_view value) {
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole value must be used up by the parse, so "12x" gives nothing. "9.12345678E8" is
    // accepted and becomes 912345678, because the value counts and not its notation. The limit
    // also keeps the cast to long long below in range.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
        !std::isfinite(number) || number != std::trunc(number) ||
        std::fabs(number) > LargestExactWhole) {
        return std::nullopt;
    }
    return std::to_string(static_cast<long long>(number));
}

// The reason given for a field a spreadsheet made a number of; shown is the value as the input
// holds it, numberCell whether it came as a number cell.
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

// "cell F12 (NIF)" in a sheet, "NIF" elsewhere.
std::string CellName(const TImportRow& row, std::size_t column) {
    const std::string name(ColumnNames[column]);
    if (!row.sheet) {
        return name;
    }
    return Tr("cell %1%2 (%3)", ColumnLetters(column), row.line, name);
}

[[noreturn]] void Refuse(const TImportRow& row, const std::string& reason) {
    throw TRowError(row.line, reason);
}

// The text a cell gives its column (a number cell's digits in digits), or TRowError for a cell
// that gives none.
std::string_view CellText(const TImportRow& row, std::size_t column, std::string& digits) {
    // The returned view points either into the row's cell or into digits, so both must stay alive
    // and unchanged while the caller uses it. Refuse does not return, which is why the refusing
    // cases need no break; only Number goes on to the code after the switch.
    const TImportCell& cell = row.cells[column];
    const TClientField field = static_cast<TClientField>(column);
    switch (cell.kind) {
        case TCellKind::Text:
            return cell.text;
        case TCellKind::Untyped:
            // Only untyped text is tested for damage; a cell marked as text is taken as it stands.
            // In a NIF column an untyped "123456789,0" is refused, while "123456789" passes.
            if (IsNumberLikeField(field) && LooksLikeSpreadsheetNumber(cell.text)) {
                Refuse(row, SpreadsheetDamageReason(field, cell.text, false));
            }
            return cell.text;
        case TCellKind::Number:
            break;
        case TCellKind::DateTime:
            Refuse(row,
                   Tr("%1 is formatted as a date or a time, so it holds a serial number (%2), not "
                      "what was typed; format the column as text and type the values again",
                      CellName(row, column), cell.text));
        case TCellKind::Boolean:
            Refuse(row, Tr("%1 holds a true/false value, not a text", CellName(row, column)));
        case TCellKind::Error:
            Refuse(row, Tr("%1 holds the error %2, not a text", CellName(row, column), cell.text));
        case TCellKind::FormulaWithoutValue:
            Refuse(row,
                   Tr("%1 holds a formula whose value the file does not keep; let the spreadsheet "
                      "calculate it and save the file again",
                      CellName(row, column)));
    }
    // A number cell: only a whole number in a column of numbers keeps what was typed.
    if (field != TClientField::ClienteNo && field != TClientField::Telefone &&
        field != TClientField::NIF) {
        // NIB is number-like too but is not in this list, so a number cell there is refused
        // whatever its value.
        Refuse(row, SpreadsheetDamageReason(field, cell.text, true));
    }
    const std::optional<std::string> whole = WholeNumberDigits(cell.text);
    // A NIF cell of 12345678 has 8 digits and is refused rather than padded. ClienteNo and
    // Telefone have no least length here.
    if (!whole || (field == TClientField::NIF && whole->size() < NifDigits)) {
        Refuse(row, SpreadsheetDamageReason(field, cell.text, true));
    }
    digits = *whole;
    return digits;
}

}  // namespace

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
    return line;
}

bool IsClientHeader(const std::vector<std::string>& texts) {
    return texts.size() == ClientFieldCount &&
           std::equal(texts.begin(), texts.end(), ColumnNames.begin(), ColumnNames.end());
}

std::string ColumnLetters(std::size_t column) {
    std::string letters;
    // Letters are found from the last to the first, in a count without a zero digit, hence the 1
    // taken off before each division. Column 25 starts with c = 26 and gives Z; column 26 starts
    // with c = 27, gives A, goes on with c = 1 and gives AA.
    for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    }
    return letters;
}

std::string ValueBeyondTheHeader(std::size_t column, std::size_t row) {
    return Tr("cell %1%2 holds a value, but the header has %3 columns", ColumnLetters(column), row,
              ClientFieldCount);
}

void TImportNotes::Add(std::string note) {
    // Past the limit only the count grows, so an import with very many notes does not use memory
    // for each one.
    if (kept_.size() < MaxNotesKept) {
        kept_.push_back(std::move(note));
    } else {
        ++more_;
    }
}

std::vector<std::string> TImportNotes::Lines() const {
    std::vector<std::string> lines = kept_;
    if (more_ > 0) {
        lines.push_back(Tr("and %1 more notes like these", more_));
    }
    return lines;
}

bool IsNumberLikeField(TClientField field) {
    return field == TClientField::ClienteNo || field == TClientField::Telefone ||
           field == TClientField::NIB || field == TClientField::NIF;
}

bool LooksLikeSpreadsheetNumber(std::string_view text) {
    // [+-] digits [(.|,) digits] [(e|E) [+-] digits], with a fraction or an exponent.
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    // A number must begin with a digit after its optional sign, so an empty text, a lone sign and
    // ",5" are all turned down.
    const std::size_t whole = DigitsAt(text, at);
    if (whole == 0) {
        return false;
    }
    at += whole;
    bool fraction = false;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        // At least one digit must follow the separator: "12." is not taken for a number.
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
        const std::size_t digits = DigitsAt(text, at);
        if (digits == 0) {
            return false;
        }
        exponent = true;
        at += digits;
    }
    // Anything left over makes it ordinary text: "1.234.567" stops at the second point. Digits
    // alone, such as "912345678", also give false, as they show neither a fraction nor an
    // exponent.
    return at == text.size() && (fraction || exponent);
}

bool IsValidUtf8(std::string_view bytes) {
    const std::size_t end = bytes.size();
    std::size_t i = 0;
    while (i < end) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        // The allowed range of the second byte narrows for the leads whose shortest forms or
        // surrogates it would otherwise let through.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Leads C0 and C1 could only begin overlong forms and F5 and above would pass U+10FFFF, so
        // they reach the final else, as do stray continuation bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) {
                low = 0xA0;
            } else if (lead == 0xED) {
                high = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        // The length is checked before the following bytes are read, so a sequence cut off at the
        // end is refused without reading past it.
        if (end - i < length) {
            return false;
        }
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < 0x80 || next > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

TClientRecord RecordOfRow(const TImportRow& row, TImportNotes& notes) {
    TClientRecord record;
    // Declared outside the loop because the text of a number cell is a view into it. Each text is
    // finished with before the next CellText call can overwrite it.
    std::string digits;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        const TClientField field = static_cast<TClientField>(i);
        const std::string_view text = CellText(row, i, digits);
        const std::string name(ColumnNames[i]);
        // This check comes first because the later steps count characters and decode the text,
        // which needs valid UTF-8.
        if (!IsValidUtf8(text)) {
            throw TRowError(row.line, Tr("%1 is not valid UTF-8 (a file saved in Windows-1252 "
                                         "imports with --encoding windows-1252)",
                                         name));
        }
        for (std::size_t at = 0; at < text.size(); ++at) {
            // In valid UTF-8 a byte below 0x20 is always a character of its own, so testing bytes
            // is enough. The position reported counts characters from 1: a tab right after "é" is
            // at character 2, though it is the third byte.
            const auto byte = static_cast<unsigned char>(text[at]);
            if (byte < 0x20) {
                throw TRowError(
                    row.line,
                    Tr("%1 holds the control character %2 at character %3, which no client's "
                       "text holds (a file saved in the wrong character set has them in place "
                       "of letters such as € and –)",
                       name, CodePoint(byte), CharacterCount(text.substr(0, at)) + 1));
            }
        }
        const std::size_t characters = CharacterCount(text);
        if (characters > MaxTextCharacters) {
            throw TRowError(
                row.line, Tr("%1 has %2 characters, more than a spreadsheet cell holds (%3)", name,
                             characters, MaxTextCharacters));
        }
        const std::optional<std::string> bytes = Utf8ToAnsi(text);
        if (!bytes) {
            throw TRowError(row.line, name + ": " + WhyNotAnsi(text));
        }
        record.SetText(field, *bytes);
        // Windows-1252 uses one byte for each character, so the byte count compared with the room
        // is also the character count given in the note.
        if (bytes->size() > ClientFieldCapacity[i]) {
            // What is stored is judged too: cut to its room, a text can read as a number a
            // spreadsheet made, and its own export would then be refused as damage.
            const std::string_view stored = record.TextView(field);
            if (row.cells[i].kind == TCellKind::Untyped && IsNumberLikeField(field) &&
                LooksLikeSpreadsheetNumber(stored)) {
                Refuse(row, Tr("%1 cut to its %2 characters would read %3, which a spreadsheet "
                               "takes for a number; shorten it in the file",
                               name, ClientFieldCapacity[i], stored));
            }
            notes.Add(Tr("line %1: %2 cut to %3 of its %4 characters", row.line, name,
                         ClientFieldCapacity[i], bytes->size()));
        }
    }
    // The notes the row brought with it follow those about cuts, and are added only once every
    // column has been accepted.
    for (const std::string& note : row.notes) {
        notes.Add(note);
    }
    return record;
}

void FieldText(const TClientRecord& record, TClientField field, std::string& out) {
    // The text is appended below, so out is emptied first; a caller can pass the same string for
    // field after field.
    out.clear();
    AppendAnsiAsUtf8(out, record.TextView(field));
}

std::array<std::string, ClientFieldCount> RecordTexts(const TClientRecord& record) {
    std::array<std::string, ClientFieldCount> texts;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        FieldText(record, static_cast<TClientField>(i), texts[i]);
    }
    return texts;
}
