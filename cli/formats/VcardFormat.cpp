#include "VcardFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

#include "AnsiText.h"
#include "CliText.h"
#include "ClientRows.h"
#include "ExchangeLimits.h"
#include "InputFile.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Shared by the writer and the reader

constexpr std::string_view LineEnd = "\r\n";
// What the writer gathers before it hands the bytes on.
constexpr std::size_t WriteChunk = 1 << 20;
constexpr std::string_view UntouchedPhone = "(   )         ";

// The properties of the fields no vCard property holds. X- is the prefix RFC 6350 keeps for
// properties of one program, and the program's name in it keeps them apart from another's
// X-NIF; address books keep X- properties they do not know and show none of them.
constexpr std::string_view ClientNoProperty = "X-MALVORIN-CLIENTENO";
constexpr std::string_view NibProperty = "X-MALVORIN-NIB";
constexpr std::string_view NifProperty = "X-MALVORIN-NIF";
// The record's number in its data file, for a find's cards (never read back into a field).
constexpr std::string_view RecordNumberProperty = "X-MALVORIN-REGISTO";

// The parts of ADR (RFC 6350 6.3.1), in order.
enum AdrPart : std::size_t {
    AdrPostOfficeBox,
    AdrExtended,
    AdrStreet,
    AdrLocality,
    AdrRegion,
    AdrPostalCode,
    AdrCountry,
    AdrParts
};
// The parts of N: family names, given names, additional names, prefixes, suffixes.
enum NPart : std::size_t { NFamily, NGiven, NAdditional, NPrefix, NSuffix, NParts };

std::string CodePoint(char32_t c) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "U+%04X", unsigned(c));
    return text.data();
}

// Whether c is a control character no vCard text holds as it is: what is below a blank, but a
// tab (a line feed is written as \n), and DEL.
bool IsVcardControl(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

// The first control character of utf8 other than a tab and a line feed, if any.
std::optional<unsigned char> ControlIn(std::string_view utf8) {
    for (const char c : utf8) {
        if (c != '\n' && IsVcardControl(static_cast<unsigned char>(c))) {
            return static_cast<unsigned char>(c);
        }
    }
    return std::nullopt;
}

// ASCII only, as the names and parameters of a vCard are, whatever the locale.
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool IsNameCharacter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), UpperAscii);
    return upper;
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// ---------------------------------------------------------------------------------------------
// Writer

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\\':
                out.append("\\\\");
                break;
            case ',':
                out.append("\\,");
                break;
            case ';':
                out.append("\\;");
                break;
            case '\n':
                out.append("\\n");
                break;
            default:
                out.push_back(c);
        }
    }
}

// The length of the unit that starts at line[at] and must not be split by a fold: a UTF-8
// character, or an escape (a backslash and the character after it).
std::size_t UnitAt(std::string_view line, std::size_t at) {
    std::size_t n = 1;
    if (line[at] == '\\' && at + 1 < line.size()) {
        n = 2;
    }
    while (at + n < line.size() && (static_cast<unsigned char>(line[at + n]) & 0xC0) == 0x80) {
        ++n;
    }
    return n;
}

// Appends one content line, folded: at most VcardLineOctets octets a line, each continuation
// line starting with one blank.
void AppendFolded(std::string& out, std::string_view line) {
    std::size_t room = VcardLineOctets;
    std::size_t width = 0;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t unit = UnitAt(line, at);
        if (width + unit > room) {
            out.append(LineEnd);
            out.push_back(' ');
            room = VcardLineOctets - 1;
            width = 0;
        }
        out.append(line.substr(at, unit));
        width += unit;
        at += unit;
    }
    out.append(LineEnd);
}

// name:value, value escaped.
void AppendProperty(std::string& out, std::string_view name, std::string_view value) {
    std::string line(name);
    line.push_back(':');
    AppendEscaped(line, value);
    AppendFolded(out, line);
}

// name:part;part;..., each part escaped.
void AppendStructured(std::string& out, std::string_view name,
                      const std::vector<std::string_view>& parts) {
    std::string line(name);
    line.push_back(':');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            line.push_back(';');
        }
        AppendEscaped(line, parts[i]);
    }
    AppendFolded(out, line);
}

// N from a name: the last word the family name, the words before it the given names (a phone
// sorts by them; the name itself goes in FN whole).
std::vector<std::string_view> NameParts(std::string_view name) {
    std::vector<std::string_view> parts(NParts);
    const std::string_view trimmed = TrimBlanks(name);
    const std::size_t blank = trimmed.find_last_of(" \t");
    if (blank == std::string_view::npos) {
        parts[NGiven] = trimmed;
    } else {
        parts[NFamily] = trimmed.substr(blank + 1);
        parts[NGiven] = TrimBlanks(trimmed.substr(0, blank));
    }
    return parts;
}

// ---------------------------------------------------------------------------------------------
// Reader: bytes into content lines

// One content line's name and parameters, and its value when it was kept.
struct TContentLine {
    std::size_t line = 0;  // where it starts
    std::string name;      // in upper case, without a group ("item1.")
    std::string parameters;
    std::string value;  // raw: folds removed, escapes and encodings as written
};

// Walks the bytes of a source (Peek, Skip, Rewind: a TInputStream) one at a time: content lines
// unfolded, quoted-printable soft line breaks joined, control characters and lone carriage returns
// refused, with the line of each. Nothing of a value is kept unless asked for.
template <typename Source>
class TContentLines {
  public:
    explicit TContentLines(Source& source) : source_(source) { Rewind(); }

    void Rewind() {
        source_.Rewind();
        line_ = 1;
        ended_ = true;
        // A UTF-8 byte order mark; a UTF-16 one would make every other byte a zero.
        if (Peek() == 0xEF) {
            for (const int c : {0xEF, 0xBB, 0xBF}) {
                if (Peek() == c) {
                    source_.Skip();
                }
            }
        } else if (Peek() == 0xFF || Peek() == 0xFE) {
            throw TFormatError(Tr("the vCard is UTF-16; save it as UTF-8"));
        }
    }

    // The name and parameters of the next content line, blank lines skipped; false at the end
    // of the input. Its value is read next, by Value or Skip.
    bool Head(TContentLine& content) {
        content.name.clear();
        content.parameters.clear();
        content.value.clear();
        quotedPrintable_ = false;
        int c;
        do {
            if (Peek() < 0) {
                return false;
            }
            ended_ = false;
            content.line = line_;
            // Blanks at the start of a line that follows no content line are no fold.
            while (Peek() == ' ' || Peek() == '\t') {
                source_.Skip();
            }
            c = Next();
        } while (c < 0);
        std::string name;
        while (c >= 0 && c != ';' && c != ':') {
            if (!IsNameCharacter(c)) {
                throw TRowError(
                    content.line,
                    Tr("not a vCard line: a property name, then a colon and its value"));
            }
            if (name.size() == MaxVcardNameBytes) {
                throw TRowError(content.line,
                                Tr("a property name longer than %1 characters", MaxVcardNameBytes));
            }
            name.push_back(char(c));
            c = Next();
        }
        // A group ("item1.") alone is no name either.
        if (c < 0 || name.empty() || name.back() == '.') {
            throw TRowError(content.line,
                            Tr("not a vCard line: a property name, then a colon and its value"));
        }
        // A group ("item1.EMAIL") ties properties together for one program; the name is after it.
        const std::size_t dot = name.rfind('.');
        content.name = Upper(dot == std::string::npos ? name : name.substr(dot + 1));
        if (c == ';') {
            bool quoted = false;
            for (c = Next(); c >= 0 && (quoted || c != ':'); c = Next()) {
                if (content.parameters.size() == MaxVcardParameterBytes) {
                    throw TRowError(content.line,
                                    Tr("the parameters of %1 are longer than %2 bytes",
                                       content.name, MaxVcardParameterBytes));
                }
                quoted = c == '"' ? !quoted : quoted;
                content.parameters.push_back(char(c));
            }
            if (c < 0) {
                throw TRowError(content.line, Tr("not a vCard line: a property name, then a "
                                                 "colon and its value"));
            }
        }
        return true;
    }

    // Whether the value of the line just started is quoted-printable, whose "=" at the end of a
    // line joins the next one to it.
    void SetQuotedPrintable(bool on) { quotedPrintable_ = on; }

    // Reads the value into content.value.
    void Value(TContentLine& content) {
        for (int c = Next(); c >= 0; c = Next()) {
            if (content.value.size() == MaxTextBytes) {
                throw TRowError(content.line, Tr("the value of %1 is longer than %2 bytes",
                                                 content.name, MaxTextBytes));
            }
            content.value.push_back(char(c));
        }
    }

    // Reads past the value, keeping nothing of it.
    void Skip() {
        while (Next() >= 0) {
        }
    }

  private:
    int Peek() { return source_.Peek(); }

    // Past the line end (CR LF or LF) at the next byte.
    void LineEnd() {
        if (Peek() == '\r') {
            source_.Skip();
            if (Peek() != '\n') {
                throw TRowError(line_, Tr("a carriage return without a line feed"));
            }
        }
        source_.Skip();
        ++line_;
    }

    // The next byte of the current content line, or -1 at its end.
    int Next() {
        if (ended_) {
            return -1;
        }
        for (;;) {
            const int c = Peek();
            if (c < 0) {
                ended_ = true;
                return -1;
            }
            if (c == '\r' || c == '\n') {
                LineEnd();
                // A line that starts with a blank goes on the one before (the blank is no part
                // of it).
                if (Peek() == ' ' || Peek() == '\t') {
                    source_.Skip();
                    continue;
                }
                ended_ = true;
                return -1;
            }
            source_.Skip();
            if (c == '=' && quotedPrintable_ && (Peek() == '\r' || Peek() == '\n')) {
                // A soft line break of quoted-printable: the next line goes on this one as it is.
                LineEnd();
                continue;
            }
            if (IsVcardControl(static_cast<unsigned char>(c))) {
                throw TRowError(line_, Tr("the control character %1, which a vCard holds only as "
                                          "an escape",
                                          CodePoint(char32_t(c))));
            }
            return c;
        }
    }

    Source& source_;
    std::size_t line_ = 1;
    bool ended_ = true;
    bool quotedPrintable_ = false;
};

// ---------------------------------------------------------------------------------------------
// Reader: parameters and values

// The parameters of a content line: NAME=value or, in vCard 2.1, a value alone ("TEL;CELL").
struct TParameters {
    std::string encoding;   // upper case: QUOTED-PRINTABLE, B, BASE64, 8BIT ... or empty
    std::string charset;    // upper case, or empty
    std::string valueType;  // upper case, or empty
};

TParameters ParametersOf(std::string_view text) {
    TParameters result;
    std::size_t at = 0;
    while (at <= text.size()) {
        // One parameter, up to a ';' outside quotes.
        std::size_t end = at;
        bool quoted = false;
        while (end < text.size() && (quoted || text[end] != ';')) {
            quoted = text[end] == '"' ? !quoted : quoted;
            ++end;
        }
        const std::string_view parameter = text.substr(at, end - at);
        const std::size_t equals = parameter.find('=');
        std::string name = Upper(TrimBlanks(parameter.substr(0, equals)));
        std::string value;
        if (equals != std::string_view::npos) {
            std::string_view raw = TrimBlanks(parameter.substr(equals + 1));
            if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
                raw = raw.substr(1, raw.size() - 2);
            }
            value = Upper(raw);
        } else {
            value = name;
            name = value == "QUOTED-PRINTABLE" || value == "BASE64" || value == "8BIT" ||
                           value == "7BIT"
                       ? "ENCODING"
                       : "TYPE";
        }
        if (name == "ENCODING") {
            result.encoding = value;
        } else if (name == "CHARSET") {
            result.charset = value;
        } else if (name == "VALUE") {
            result.valueType = value;
        }
        at = end + 1;
    }
    return result;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Quoted-printable into bytes: "=XX" is the byte XX; an "=" not followed by two hex digits is
// kept as it is.
std::string FromQuotedPrintable(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
            HexDigit(text[i + 2]) >= 0) {
            bytes.push_back(char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// A content line's value as UTF-8 text, escapes still in it: quoted-printable decoded, another
// charset converted. TRowError for what the reader does not read.
std::string Decoded(const TContentLine& content) {
    const TParameters parameters = ParametersOf(content.parameters);
    std::string bytes;
    if (parameters.encoding.empty() || parameters.encoding == "8BIT" ||
        parameters.encoding == "7BIT") {
        bytes = content.value;
    } else if (parameters.encoding == "QUOTED-PRINTABLE") {
        bytes = FromQuotedPrintable(content.value);
        // Quoted-printable writes a line break as CR LF (=0D=0A); a vCard's line break is one.
        std::string joined;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                continue;
            }
            joined.push_back(bytes[i]);
        }
        bytes = std::move(joined);
    } else {
        throw TRowError(content.line, Tr("%1 is encoded as %2, which is not read for a field",
                                         content.name, parameters.encoding));
    }
    if (parameters.charset.empty() || parameters.charset == "UTF-8" ||
        parameters.charset == "US-ASCII") {
        if (!IsValidUtf8(bytes)) {
            throw TRowError(content.line, Tr("%1 is not valid UTF-8 (a vCard is UTF-8 unless "
                                             "a CHARSET says otherwise)",
                                             content.name));
        }
        return bytes;
    }
    if (parameters.charset == "WINDOWS-1252" || parameters.charset == "CP1252" ||
        parameters.charset == "ISO-8859-1" || parameters.charset == "LATIN1") {
        // ISO-8859-1 is read as Windows-1252, as web browsers read it: the two differ only in
        // 0x80-0x9F, control characters of ISO-8859-1 that no text uses.
        return FromAnsi(bytes).toStdString();
    }
    throw TRowError(content.line,
                    Tr("%1 is in CHARSET=%2, which is not read (UTF-8, ISO-8859-1 and "
                       "Windows-1252 are)",
                       content.name, parameters.charset));
}

// A text value without its escapes: \n (or \N) a line feed, \\ \, \; the character; a
// backslash before anything else is kept with it.
std::string Unescaped(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'n' || next == 'N') {
                plain.push_back('\n');
                ++i;
                continue;
            }
            if (next == '\\' || next == ',' || next == ';') {
                plain.push_back(next);
                ++i;
                continue;
            }
        }
        plain.push_back(text[i]);
    }
    return plain;
}

// A structured value's parts (split at each ';' that is no escape), each without its escapes.
std::vector<std::string> PartsOf(std::string_view text, std::size_t count) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ';') {
            parts.push_back(Unescaped(text.substr(start, i - start)));
            start = i + 1;
        } else if (text[i] == '\\') {
            ++i;
        }
    }
    parts.resize(std::max(parts.size(), count));
    return parts;
}

// What the reader does with a property of a card.
enum class TUse { Field, Describes, LeftOut };

// The properties read into a field, each at most once a card.
enum TKept : std::size_t {
    KeptFn,
    KeptN,
    KeptTel,
    KeptAdr,
    KeptEmail,
    KeptClientNo,
    KeptNib,
    KeptNif,
    KeptCount
};

constexpr std::array<std::string_view, KeptCount> KeptNames = {
    "FN", "N", "TEL", "ADR", "EMAIL", ClientNoProperty, NibProperty, NifProperty};

std::optional<std::size_t> KeptIndex(std::string_view name) {
    for (std::size_t i = 0; i < KeptNames.size(); ++i) {
        if (KeptNames[i] == name) {
            return i;
        }
    }
    return std::nullopt;
}

// What a note calls a part of ADR that has no field.
std::string AdrPartName(AdrPart part) {
    switch (part) {
        case AdrPostOfficeBox:
            return Tr("ADR post office box");
        case AdrExtended:
            return Tr("ADR extended address");
        case AdrRegion:
            return Tr("ADR region");
        case AdrPostalCode:
            return Tr("ADR postal code");
        default:
            return Tr("ADR country");
    }
}

bool DescribesTheCard(std::string_view name) {
    return name == "PRODID" || name == "REV" || name == "UID" || name == "KIND" ||
           name == "CLIENTPIDMAP";
}

// The cards of an input, one row each; each row's cells are texts as the card holds them.
class TVcardRowReader : public TRowReader {
  public:
    explicit TVcardRowReader(TInputFile& input) : bytes_(input), lines_(bytes_) {}

    bool Next(TImportRow& row) override {
        TContentLine content;
        if (!lines_.Head(content)) {
            return false;
        }
        if (content.name != "BEGIN" || !IsValue(content, "VCARD")) {
            throw TRowError(content.line, Tr("not a vCard: BEGIN:VCARD expected"));
        }
        Card(content.line, row);
        return true;
    }

  private:
    // Whether content's value (read now) is word, in any case, blanks around it aside.
    bool IsValue(TContentLine& content, std::string_view word) {
        lines_.Value(content);
        return Upper(TrimBlanks(content.value)) == word;
    }

    // The rest of the card whose BEGIN:VCARD is at line begin, up to its END:VCARD.
    void Card(std::size_t begin, TImportRow& row) {
        row.line = begin;
        row.sheet = false;
        row.notes.clear();
        std::array<std::optional<TContentLine>, KeptCount> kept;
        std::array<std::size_t, KeptCount> more{};
        std::vector<std::string> leftOut;  // names, in the order the card has them
        std::size_t leftOutUnnamed = 0;    // beyond MaxVcardLeftOutNames
        std::string version;
        const auto leave = [&](const std::string& name) {
            if (std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end()) {
                return;
            }
            if (leftOut.size() < MaxVcardLeftOutNames) {
                leftOut.push_back(name);
            } else {
                ++leftOutUnnamed;
            }
        };
        for (;;) {
            TContentLine content;
            if (!lines_.Head(content)) {
                throw TRowError(begin, Tr("the card that starts here has no END:VCARD"));
            }
            if (content.name == "END") {
                if (!IsValue(content, "VCARD")) {
                    throw TRowError(content.line, Tr("END:%1 inside a vCard", content.value));
                }
                break;
            }
            if (content.name == "BEGIN") {
                throw TRowError(content.line, Tr("a card inside a card, which is not read"));
            }
            if (content.name == "VERSION") {
                lines_.Value(content);
                version = TrimBlanks(content.value);
                continue;
            }
            lines_.SetQuotedPrintable(ParametersOf(content.parameters).encoding ==
                                      "QUOTED-PRINTABLE");
            if (const std::optional<std::size_t> index = KeptIndex(content.name)) {
                if (kept[*index]) {
                    ++more[*index];
                    if (more[*index] == 1) {
                        leave(content.name);
                    }
                    lines_.Skip();
                    continue;
                }
                lines_.Value(content);
                kept[*index] = std::move(content);
                continue;
            }
            lines_.Skip();
            if (!DescribesTheCard(content.name)) {
                leave(content.name);
            }
        }
        std::string shownVersion;
        if (version == "4.0") {
            shownVersion = "4";
        } else if (version == "3.0") {
            shownVersion = "3";
        } else if (version == "2.1") {
            shownVersion = "2.1";
        } else if (version.empty()) {
            throw TRowError(begin, Tr("the card that starts here has no VERSION"));
        } else {
            throw TRowError(begin, Tr("vCard %1 is not read (4.0, 3.0 and 2.1 are)", version));
        }
        Fields(kept, row);
        // What was left out of the fields' own properties: ADR's other parts.
        if (kept[KeptAdr]) {
            const std::vector<std::string> parts = PartsOf(Decoded(*kept[KeptAdr]), AdrParts);
            for (const AdrPart part :
                 {AdrPostOfficeBox, AdrExtended, AdrRegion, AdrPostalCode, AdrCountry}) {
                if (!TrimBlanks(parts[part]).empty()) {
                    leave(AdrPartName(part));
                }
            }
        }
        if (!leftOut.empty()) {
            std::string names;
            for (const std::string& name : leftOut) {
                names += (names.empty() ? "" : ", ") + name;
                if (const std::optional<std::size_t> index = KeptIndex(name);
                    index && more[*index] > 0) {
                    names += " (+" + std::to_string(more[*index]) + ")";
                }
            }
            if (leftOutUnnamed > 0) {
                names += Tr(" and %1 more", leftOutUnnamed);
            }
            row.notes.push_back(Tr("vCard %1 (line %2): %3 left out", shownVersion, begin, names));
        }
    }

    // The eight texts of a card from its kept properties.
    void Fields(const std::array<std::optional<TContentLine>, KeptCount>& kept, TImportRow& row) {
        std::array<std::string, ClientFieldCount> texts;
        const auto text = [&kept](TKept which) -> std::optional<std::string> {
            if (!kept[which]) {
                return std::nullopt;
            }
            return Unescaped(Decoded(*kept[which]));
        };
        const auto set = [&texts](TClientField field, std::string value) {
            texts[FieldIndex(field)] = std::move(value);
        };
        std::optional<std::string> name = text(KeptFn);
        if ((!name || name->empty()) && kept[KeptN]) {
            const std::vector<std::string> parts = PartsOf(Decoded(*kept[KeptN]), NParts);
            std::string joined;
            for (const NPart part : {NPrefix, NGiven, NAdditional, NFamily, NSuffix}) {
                const std::string_view word = TrimBlanks(parts[part]);
                if (!word.empty()) {
                    joined += (joined.empty() ? "" : " ") + std::string(word);
                }
            }
            name = joined;
        }
        set(TClientField::Nome, name.value_or(""));
        if (kept[KeptTel]) {
            std::string phone = *text(KeptTel);
            // A tel: URI (what vCard 4.0 writes unless VALUE=text) is the number after "tel:".
            if (ParametersOf(kept[KeptTel]->parameters).valueType != "TEXT" &&
                Upper(phone.substr(0, 4)) == "TEL:") {
                phone.erase(0, 4);
            }
            set(TClientField::Telefone, std::move(phone));
        } else {
            set(TClientField::Telefone, std::string(UntouchedPhone));
        }
        if (kept[KeptAdr]) {
            const std::vector<std::string> parts = PartsOf(Decoded(*kept[KeptAdr]), AdrParts);
            set(TClientField::Morada, parts[AdrStreet]);
            set(TClientField::Freguesia, parts[AdrLocality]);
        }
        const std::pair<TKept, TClientField> plain[] = {
            {KeptEmail, TClientField::EMail},
            {KeptClientNo, TClientField::ClienteNo},
            {KeptNib, TClientField::NIB},
            {KeptNif, TClientField::NIF},
        };
        for (const auto& [which, field] : plain) {
            set(field, text(which).value_or(""));
        }
        // A vCard's properties are typed text, which the rules take as it is.
        for (std::size_t i = 0; i < ClientFieldCount; ++i) {
            row.cells[i].text = std::move(texts[i]);
            row.cells[i].kind = TCellKind::Text;
        }
    }

    TInputStream bytes_;
    TContentLines<TInputStream> lines_;
};

class TVcardRecordWriter : public TRecordWriter {
  public:
    explicit TVcardRecordWriter(TByteSink& out) : out_(out) {}

    void Add(const TClientRecord& record) override { AddNumbered(0, record); }

    // The record's number goes in a property of its own, X-MALVORIN-REGISTO, after VERSION.
    void AddNumbered(std::int64_t number, const TClientRecord& record) override {
        AppendClientVcard(buffer_, record, ++records_, number);
        if (buffer_.size() >= WriteChunk) {
            out_.Write(buffer_);
            buffer_.clear();
        }
    }

    void Close() override {
        out_.Write(buffer_);
        buffer_.clear();
    }

  private:
    TByteSink& out_;
    std::string buffer_;
    std::int64_t records_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writer

void AppendClientVcard(std::string& out, const TClientRecord& record, std::int64_t number,
                       std::int64_t recordNumber) {
    std::array<std::string, ClientFieldCount> texts;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        const TClientField field = static_cast<TClientField>(i);
        FieldText(record, field, texts[i]);
        if (const std::optional<unsigned char> control = ControlIn(texts[i])) {
            throw TFormatError(
                Tr("record %1: %2 holds the control character %3, which a vCard cannot hold; "
                   "export such clients as CSV or .xlsx; nothing was written",
                   number, ClientColumnName(field), CodePoint(*control)));
        }
    }
    const auto text = [&texts](TClientField field) -> const std::string& {
        return texts[FieldIndex(field)];
    };
    out.append("BEGIN:VCARD\r\nVERSION:4.0\r\n");
    if (recordNumber > 0) {
        out.append(RecordNumberProperty).append(":").append(std::to_string(recordNumber));
        out.append(LineEnd);
    }
    const std::string& name = text(TClientField::Nome);
    AppendProperty(out, "FN", name);
    if (!TrimBlanks(name).empty()) {
        AppendStructured(out, "N", NameParts(name));
    }
    if (const std::string& phone = text(TClientField::Telefone); phone != UntouchedPhone) {
        // As text: the form's mask is no tel: URI, and a phone dials its digits either way.
        AppendProperty(out, "TEL;VALUE=text", phone);
    }
    const std::string& street = text(TClientField::Morada);
    const std::string& locality = text(TClientField::Freguesia);
    if (!street.empty() || !locality.empty()) {
        AppendStructured(out, "ADR", {"", "", street, locality, "", "", ""});
    }
    const std::pair<TClientField, std::string_view> plain[] = {
        {TClientField::EMail, "EMAIL"},
        {TClientField::ClienteNo, ClientNoProperty},
        {TClientField::NIB, NibProperty},
        {TClientField::NIF, NifProperty},
    };
    for (const auto& [field, property] : plain) {
        if (!text(field).empty()) {
            AppendProperty(out, property, text(field));
        }
    }
    out.append("END:VCARD\r\n");
}

std::unique_ptr<TRowReader> OpenVcardReader(TInputFile& input, const TFormatOptions& /*options*/) {
    return std::make_unique<TVcardRowReader>(input);
}

std::unique_ptr<TRecordWriter> OpenVcardWriter(TByteSink& out, const TFormatOptions& /*options*/,
                                               std::int64_t /*records*/) {
    return std::make_unique<TVcardRecordWriter>(out);
}
