/*
 * Writes single CSV fields and reads CSV text back record by record, with two checks on raw input
 * beside it: which separator the header uses and whether bytes are valid UTF-8. The reader is one
 * forward scan whose position and line count carry over from one Next to the next. It is strict:
 * misplaced quotes and lone carriage returns raise CsvError with the line the record starts on.
 * Reader and separator check both step over a leading byte order mark, so they can be given the
 * same input.
 */
#include "Csv.h"

#include <algorithm>

#include "CliText.h"

namespace {

// The comma is the separator on the writing side, so a field holding ';' alone goes out unquoted.
bool NeedsQuotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// Writes the field alone; separators and the line end are the caller's. A quote inside is doubled:
// a"b becomes "a""b".
void AppendCsvField(std::string& out, std::string_view field) {
    if (!NeedsQuotes(field)) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (const char c : field) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

CsvReader::CsvReader(std::string_view input, char separator)
    : input_(input), separator_(separator) {
    // Left in place, the mark would become part of the first field and would hide an opening quote
    // right after it.
    if (input_.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
        at_ = ByteOrderMark.size();
    }
}

// False means the input is used up; a line feed at the very end therefore starts no further
// record. An empty line in between does give a record, with one empty field.
bool CsvReader::Next(CsvRecord& record) {
    if (at_ >= input_.size()) {
        return false;
    }
    // Taken before the fields are read, since line feeds inside quotes move line_ on; errors then
    // name the line where the record began.
    record.line = line_;
    record.fields.clear();
    const std::size_t end = input_.size();
    for (;;) {
        const std::size_t number = record.fields.size() + 1;
        std::string field;
        if (at_ < end && input_[at_] == '"') {
            ++at_;
            for (;;) {
                if (at_ >= end) {
                    throw CsvError(record.line, Tr("the quoted field %1 is not closed", number));
                }
                const char c = input_[at_];
                if (c == '"') {
                    // Two quotes in a row stand for one in the text, a single one ends the field:
                    // "a""b" gives a"b.
                    if (at_ + 1 < end && input_[at_ + 1] == '"') {
                        field.push_back('"');
                        at_ += 2;
                        continue;
                    }
                    ++at_;
                    break;
                }
                if (c == '\n') {
                    ++line_;
                }
                field.push_back(c);
                ++at_;
            }
            // After the closing quote there may follow a separator, a line end or the end of the
            // input, nothing else.
            if (at_ < end && input_[at_] != separator_ && input_[at_] != '\r' &&
                input_[at_] != '\n') {
                throw CsvError(record.line, Tr("text after the closing quote of field %1", number));
            }
        } else {
            while (at_ < end && input_[at_] != separator_ && input_[at_] != '\r' &&
                   input_[at_] != '\n') {
                if (input_[at_] == '"') {
                    throw CsvError(record.line,
                                   Tr("a quote in field %1, which is not quoted", number));
                }
                field.push_back(input_[at_]);
                ++at_;
            }
        }
        record.fields.push_back(std::move(field));

        // The last record may lack a line end.
        if (at_ >= end) {
            return true;
        }
        // Goes round again even when the separator was the last byte, so "a," gives two fields,
        // the second empty.
        if (input_[at_] == separator_) {
            ++at_;
            continue;
        }
        if (input_[at_] == '\r') {
            // A carriage return as the very last byte is refused as well.
            if (at_ + 1 >= end || input_[at_ + 1] != '\n') {
                throw CsvError(record.line,
                               Tr("a carriage return without a line feed after field %1", number));
            }
            ++at_;
        }
        ++at_;  // the line feed
        ++line_;
        return true;
    }
}

char CsvSeparatorOfHeader(std::string_view input) {
    if (input.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
        input.remove_prefix(ByteOrderMark.size());
    }
    // Without a line feed, find gives npos and the whole input counts as the header.
    const std::string_view line = input.substr(0, input.find('\n'));
    // A tie, such as a header with neither character, gives the comma.
    return std::count(line.begin(), line.end(), ';') > std::count(line.begin(), line.end(), ',')
               ? ';'
               : ',';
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
        // C0 and C1 are left out because they could only start overlong forms, and leads above F4
        // because they lie past U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 A0 80 is U+0800, the first character that needs three bytes; ED A0 would begin
            // the surrogates at U+D800.
            if (lead == 0xE0) {
                low = 0xA0;
            } else if (lead == 0xED) {
                high = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 90 80 80 is U+10000, the first that needs four bytes, and F4 8F BF BF is
            // U+10FFFF, the last there is.
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        // Must come before the reads below: a sequence cut off by the end of the input is invalid,
        // and its missing bytes must not be touched.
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
