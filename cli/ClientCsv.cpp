#include "ClientCsv.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdio>
#include <optional>

#include "AnsiText.h"

namespace {

constexpr std::array<std::string_view, ClientFieldCount> ColumnNames = {
    "ClienteNo", "Nome", "Telefone", "Morada", "NIB", "NIF", "Freguesia", "EMail",
};

std::string CodePoint(char32_t c) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "U+%04X", unsigned(c));
    return text.data();
}

// Why text cannot go into a data file: its first character that Windows-1252 cannot hold.
std::string WhyNotAnsi(const QString& text) {
    const QList<uint> characters = text.toUcs4();
    for (const char32_t c : characters) {
        if (!IsAnsiCharacter(c)) {
            std::string why = "the character " + CodePoint(c);
            if (QChar::isPrint(c)) {
                const QByteArray shown = QString::fromUcs4(&c, 1).toUtf8();
                why += " (" + shown.toStdString() + ")";
            }
            return why + " cannot be stored in Windows-1252";
        }
    }
    return "it cannot be stored in Windows-1252";
}

// The record a CSV line makes, or the reason it makes none.
std::optional<std::string> MakeRecord(const CsvRecord& line, TClientRecord& record,
                                      std::vector<std::string>& notes) {
    if (line.fields.size() == 1 && line.fields[0].empty()) {
        return "an empty line; every record needs the " + std::to_string(ClientFieldCount) +
               " fields of the header";
    }
    if (line.fields.size() != ClientFieldCount) {
        return std::to_string(line.fields.size()) +
               (line.fields.size() == 1 ? " field" : " fields") + " where the header has " +
               std::to_string(ClientFieldCount);
    }
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        const std::string& field = line.fields[i];
        const std::string name(ColumnNames[i]);
        if (!IsValidUtf8(field)) {
            return name + " is not valid UTF-8";
        }
        const QString text = QString::fromUtf8(field.data(), qsizetype(field.size()));
        const std::optional<std::string> bytes = ToAnsi(text);
        if (!bytes) {
            return name + ": " + WhyNotAnsi(text);
        }
        record.SetText(static_cast<TClientField>(i), *bytes);
        if (bytes->size() > ClientFieldCapacity[i]) {
            notes.push_back("line " + std::to_string(line.line) + ": " + name + " cut to " +
                            std::to_string(ClientFieldCapacity[i]) + " of its " +
                            std::to_string(bytes->size()) + " characters");
        }
    }
    return std::nullopt;
}

}  // namespace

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

void AppendClientCsvLine(std::string& out, const TClientRecord& record) {
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        const QByteArray utf8 = FromAnsi(record.Text(static_cast<TClientField>(i))).toUtf8();
        AppendCsvField(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
    }
    out.append(CsvLineEnd);
}

TClientCsvImport ParseClientCsv(std::string_view input) {
    TClientCsvImport result;
    CsvReader reader(input);
    CsvRecord line;
    if (!reader.Next(line)) {
        throw CsvError(1, "the header " + ClientCsvHeader() + " is missing");
    }
    const std::vector<std::string> header(ColumnNames.begin(), ColumnNames.end());
    if (line.fields != header) {
        throw CsvError(line.line, "the header is not " + ClientCsvHeader());
    }
    while (reader.Next(line)) {
        TClientRecord record;
        if (const std::optional<std::string> why = MakeRecord(line, record, result.notes)) {
            throw CsvError(line.line, *why);
        }
        result.records.push_back(record);
    }
    return result;
}
