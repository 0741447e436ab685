// set FILE N FIELD=TEXT...: corrects fields of record N, with the refusals of the list window's
// correction dialog: the client number is the program's, a text longer than its field's room
// or with a character Windows-1252 cannot hold is refused, and so is a phone that is not an
// optional area code in brackets and nine digits.

#include <QList>
#include <QString>
#include <QStringDecoder>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AnsiText.h"
#include "CliText.h"
#include "ClientRows.h"
#include "ClientStore.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "RecordCommands.h"

namespace {

// The phone's parts as the field stores them: "(" + three area positions + ")" + nine digits.
constexpr std::size_t AreaDigits = 3;
constexpr std::size_t NumberDigits = 9;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The stored form of a typed phone: "(351)912345678", "( 21)123456789", "()912345678" or the
// digits alone ("912345678", "351912345678", the last nine the number); spaces between digits
// are let through. Nothing when it is none of these.
std::optional<std::string> StoredPhone(std::string_view typed) {
    std::string area;
    std::string number;
    std::string_view rest = typed;
    const auto digitsOf = [](std::string_view part, std::string& digits) {
        for (const char c : part) {
            if (IsDigit(c)) {
                digits += c;
            } else if (c != ' ') {
                return false;
            }
        }
        return true;
    };
    if (!rest.empty() && rest.front() == '(') {
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos || !digitsOf(rest.substr(1, close - 1), area)) {
            return std::nullopt;
        }
        rest = rest.substr(close + 1);
        if (!digitsOf(rest, number)) {
            return std::nullopt;
        }
    } else {
        std::string digits;
        if (!digitsOf(rest, digits) || digits.size() < NumberDigits) {
            return std::nullopt;
        }
        area = digits.substr(0, digits.size() - NumberDigits);
        number = digits.substr(digits.size() - NumberDigits);
    }
    if (area.size() > AreaDigits || number.size() != NumberDigits) {
        return std::nullopt;
    }
    return "(" + std::string(AreaDigits - area.size(), ' ') + area + ")" + number;
}

std::string CodePoint(char32_t c) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "U+%04X", unsigned(c));
    return text.data();
}

// The Windows-1252 bytes of a field's new text as given (UTF-8), or the reason it is refused.
struct TFieldText {
    std::string ansi;
    std::string refusal;
};
TFieldText FieldText(TClientField field, const std::string& utf8) {
    const std::string name(ClientColumnName(field));
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    if (decoder.hasError()) {
        return {{}, Tr("%1: the text is not UTF-8", name)};
    }
    const std::optional<std::string> ansi = ToAnsi(text);
    if (!ansi) {
        for (const char32_t c : text.toUcs4()) {
            if (!IsAnsiCharacter(c)) {
                return {{},
                        Tr("%1: the character %2 cannot be stored in Windows-1252", name,
                           CodePoint(c))};
            }
        }
        return {{}, Tr("%1: the text cannot be stored in Windows-1252", name)};
    }
    if (field == TClientField::Telefone) {
        const std::optional<std::string> phone = StoredPhone(*ansi);
        if (!phone) {
            return {{},
                    Tr("%1: \"%2\" is no phone number: an area code of up to three digits in "
                       "brackets, which may be left out, and nine digits",
                       name, utf8)};
        }
        return {*phone, {}};
    }
    const std::size_t room = ClientFieldCapacity[FieldIndex(field)];
    if (ansi->size() > room) {
        return {{}, Tr("%1: %2 characters, more than its %3", name, ansi->size(), room)};
    }
    return {*ansi, {}};
}

// The fields the arguments name and their texts, in the order given. Wrong usage (no "=", a
// name that is no field, a field twice, the client number) is raised.
std::vector<std::pair<TClientField, std::string>> Assignments(
    const std::vector<std::string>& given) {
    std::vector<std::pair<TClientField, std::string>> assignments;
    for (const std::string& assignment : given) {
        const std::size_t equals = assignment.find('=');
        if (equals == std::string::npos) {
            throw TUsageError{Tr("\"%1\" is not FIELD=TEXT", assignment)};
        }
        const std::string name = assignment.substr(0, equals);
        std::optional<TClientField> named;
        for (std::size_t i = 0; i < ClientFieldCount; ++i) {
            if (ClientColumnName(static_cast<TClientField>(i)) == name) {
                named = static_cast<TClientField>(i);
            }
        }
        if (!named) {
            throw TUsageError{
                Tr("there is no field \"%1\"; the fields are %2", name, ClientCsvHeader())};
        }
        if (*named == TClientField::ClienteNo) {
            throw TUsageError{
                Tr("ClienteNo is the number the program gave the client, and is "
                   "not corrected")};
        }
        for (const auto& [field, text] : assignments) {
            if (field == *named) {
                throw TUsageError{Tr("%1 is given twice", name)};
            }
        }
        assignments.emplace_back(*named, assignment.substr(equals + 1));
    }
    return assignments;
}

}  // namespace

int RunSet(const TCliArguments& arguments) {
    const std::vector<std::string>& positionals = arguments.Positionals();
    const std::vector<std::pair<TClientField, std::string>> assignments =
        Assignments(std::vector<std::string>(positionals.begin() + 2, positionals.end()));
    // Every text is checked before the file is opened: a refusal changes nothing.
    std::vector<std::pair<TClientField, std::string>> texts;
    bool refused = false;
    for (const auto& [field, utf8] : assignments) {
        TFieldText text = FieldText(field, utf8);
        if (!text.refusal.empty()) {
            PrintError(text.refusal + ".");
            refused = true;
        }
        texts.emplace_back(field, std::move(text.ansi));
    }
    if (refused) {
        PrintError(Tr("nothing was written."));
        return ExitFailed;
    }

    const std::int64_t number = arguments.PositionalNumber(1);
    TClientFile file;
    const std::optional<TClientRecord> record = OpenRecordOf(file, arguments, TOpenMode::ReadWrite);
    if (!record) {
        return ExitFailed;
    }
    TClientRecord corrected = *record;
    for (const auto& [field, text] : texts) {
        corrected.SetText(field, text);
    }
    return FinishChange(file.Replace(number - 1, *record, corrected), number,
                        Tr("record %1 corrected\n", number));
}
