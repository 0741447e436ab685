/*
 * Splits CSV bytes into records and fields, and quotes fields for writing. Reading goes through
 * one forward stream: the record loop asks for a field, the field parser stops in front of the
 * separator or line end, and the loop consumes that byte and decides whether the record goes on.
 * The running line count is shared by both, because quoted fields can hold line breaks. The
 * separator has to be chosen before a reader is built, from a look at the header.
 */
#include "Csv.h"

#include <algorithm>
#include <cstring>

#include "CliText.h"
#include "ExchangeLimits.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// How much of the first line the separator's guess looks at.
constexpr std::size_t HeaderLookBytes = 4096;

}  // namespace

// The separator passed in decides what needs quoting: with ';' the text a;b becomes "a;b" while
// a,b stays bare. A quote always forces quoting and is doubled, so a"b becomes "a""b".
void AppendCsvField(std::string& out, std::string_view field, char separator) {
    const char special[] = {separator, '"', '\r', '\n'};
    if (field.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos) {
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

CsvReader::CsvReader(const TInputFile& input, char separator, bool skipByteOrderMark)
    : input_(input), separator_(separator), skipByteOrderMark_(skipByteOrderMark) {
    Start();
}

// Runs after construction and after each rewind, so a second pass numbers lines from 1 and skips
// the mark just as the first did.
void CsvReader::Start() {
    line_ = 1;
    if (skipByteOrderMark_) {
        const std::string_view start = input_.Buffered();
        if (start.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
            input_.Skip(ByteOrderMark.size());
        }
    }
}

void CsvReader::Rewind() {
    input_.Rewind();
    Start();
}

// Leaves the byte that ends the field unread, since Next needs it to tell another field from the
// record's end. Errors name line, where the record began, because line_ may have moved on inside a
// quoted field.
void CsvReader::ReadField(std::size_t line, std::size_t number, std::string& field) {
    field.clear();
    const auto add = [&](std::string_view bytes) {
        // Checked before appending, and against what earlier buffers already gave, so a huge field
        // is refused before it grows in memory.
        if (field.size() + bytes.size() > MaxTextBytes) {
            throw TRowError(line, Tr("field %1 is longer than a spreadsheet cell holds (%2 "
                                     "characters)",
                                     number, MaxTextCharacters));
        }
        field.append(bytes);
    };
    if (input_.Peek() == '"') {
        input_.Skip();
        for (;;) {
            const std::string_view buffered = input_.Buffered();
            if (buffered.empty()) {
                throw TRowError(line, Tr("the quoted field %1 is not closed", number));
            }
            const std::size_t quote = buffered.find('"');
            const std::string_view text = buffered.substr(0, quote);
            line_ += std::size_t(std::count(text.begin(), text.end(), '\n'));
            add(text);
            input_.Skip(text.size());
            if (quote == std::string_view::npos) {
                continue;
            }
            input_.Skip();  // the quote
            // Peeks at the stream rather than at buffered, as the second quote of a pair may be
            // the first byte of the next buffer.
            if (input_.Peek() == '"') {
                add("\"");
                input_.Skip();
                continue;
            }
            break;
        }
        const int next = input_.Peek();
        if (next >= 0 && next != separator_ && next != '\r' && next != '\n') {
            throw TRowError(line, Tr("text after the closing quote of field %1", number));
        }
        return;
    }
    // The quote is among the stops so that it can be refused below; the other three end the field
    // normally.
    const char stops[] = {separator_, '\r', '\n', '"'};
    for (;;) {
        const std::string_view buffered = input_.Buffered();
        // End of input is a valid end here, unlike inside quotes.
        if (buffered.empty()) {
            return;
        }
        const std::size_t stop = buffered.find_first_of(std::string_view(stops, sizeof stops));
        add(buffered.substr(0, stop));
        if (stop == std::string_view::npos) {
            input_.Skip(buffered.size());
            continue;
        }
        input_.Skip(stop);
        if (buffered[stop] == '"') {
            throw TRowError(line, Tr("a quote in field %1, which is not quoted", number));
        }
        return;
    }
}

bool CsvReader::Next(CsvRecord& record) {
    if (input_.Peek() < 0) {
        return false;
    }
    record.line = line_;
    record.fieldCount = 0;
    std::size_t kept = 0;
    std::string skipped;
    for (;;) {
        const std::size_t number = record.fieldCount + 1;
        if (kept == record.fields.size() && kept < MaxFieldsKept) {
            record.fields.emplace_back();
        }
        // Fields beyond MaxFieldsKept all go through one scratch string: they are still parsed and
        // counted, but take no lasting memory.
        std::string& field = kept < MaxFieldsKept ? record.fields[kept] : skipped;
        ReadField(record.line, number, field);
        ++record.fieldCount;
        kept = std::min(record.fieldCount, MaxFieldsKept);

        const int next = input_.Peek();
        if (next < 0) {
            break;
        }
        input_.Skip();
        // A separator promises another field, so an input ending in "a," gives two fields, the
        // second empty.
        if (next == separator_) {
            continue;
        }
        if (next == '\r') {
            if (input_.Peek() != '\n') {
                throw TRowError(record.line,
                                Tr("a carriage return without a line feed after field %1", number));
            }
            input_.Skip();
        }
        ++line_;
        break;
    }
    // Drops strings left from a longer earlier record; until here they were reused to save
    // allocations.
    record.fields.resize(kept);
    return true;
}

char CsvSeparatorOfHeader(const TInputFile& input) {
    std::string start(HeaderLookBytes, '\0');
    start.resize(input.ReadAt(0, start.data(), start.size()));
    std::string_view line = start;
    if (line.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
        line.remove_prefix(ByteOrderMark.size());
    }
    // Without a line feed find gives npos and the whole look is counted. A tie, as in "a;b,c" with
    // one of each, gives ','.
    line = line.substr(0, line.find('\n'));
    return std::count(line.begin(), line.end(), ';') > std::count(line.begin(), line.end(), ',')
               ? ';'
               : ',';
}
