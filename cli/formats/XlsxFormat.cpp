#include "XlsxFormat.h"

#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "CliText.h"
#include "ClientRows.h"
#include "ExchangeLimits.h"
#include "SheetRows.h"
#include "Xml.h"
#include "XmlSplit.h"
#include "Zip.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The format's names

constexpr std::string_view MainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view StrictMainNamespace = "http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr std::string_view RelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view StrictRelationshipsNamespace =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr std::string_view PackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// The local part of name when it is in the workbook's main namespace (transitional or
// strict), else empty.
std::string_view MainName(std::string_view name) {
    for (const std::string_view space : {MainNamespace, StrictMainNamespace}) {
        if (name.size() > space.size() + 1 && name.substr(0, space.size()) == space &&
            name[space.size()] == '|') {
            return name.substr(space.size() + 1);
        }
    }
    return {};
}

// The value of the relationship id attribute r:id.
const char* RelationshipId(const char** attributes) {
    for (const std::string_view space : {RelationshipsNamespace, StrictRelationshipsNamespace}) {
        const std::string name = std::string(space) + "|id";
        if (const char* value = XmlAttribute(attributes, name.c_str())) {
            return value;
        }
    }
    return nullptr;
}

std::string NotAWorkbook() {
    return Tr("not a workbook this program reads: ");
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether text[at...] reads as the format's escape of one UTF-16 unit, "_xHHHH_": four hex
// digits, nothing else.
bool IsEscapeAt(std::string_view text, std::size_t at) {
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') {
        return false;
    }
    return IsHexDigit(text[at + 2]) && IsHexDigit(text[at + 3]) && IsHexDigit(text[at + 4]) &&
           IsHexDigit(text[at + 5]);
}

unsigned EscapedUnit(std::string_view text, std::size_t at) {
    unsigned unit = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
        const char c = text[k];
        unit = unit * 16 + unsigned(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return unit;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// text with the format's escapes of characters XML cannot hold turned into the characters
// ("_x000D_" is U+000D, "_x005F_" a "_"; two escaped halves of a character beyond the basic
// plane are that character), or nothing when an escape is half of a character alone.
std::optional<std::string> Unescaped(const std::string& text) {
    if (text.find("_x") == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsEscapeAt(text, i)) {
            out.push_back(text[i]);
            continue;
        }
        char32_t unit = EscapedUnit(text, i);
        i += 6;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (!IsEscapeAt(text, i + 1)) {
                return std::nullopt;
            }
            const char32_t low = EscapedUnit(text, i + 1);
            if (low < 0xDC00 || low > 0xDFFF) {
                return std::nullopt;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 7;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

std::string HalfCharacter() {
    return Tr("it holds an escaped half of a character (_xD800_ ... _xDFFF_) alone");
}

// A number written as decimal digits only, or nothing.
std::optional<std::uint64_t> Digits(std::string_view text) {
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// ---------------------------------------------------------------------------------------------
// Parts of the package

// The folder part of an entry name ("xl/" of "xl/workbook.xml").
std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The entry name a relationship's target names, seen from folder. Only ever looked up in the
// zip, never opened as a path; ".." stops at the zip's root.
std::string ResolveTarget(const std::string& folder, const std::string& target) {
    const std::string path =
        (!target.empty() && target[0] == '/') ? target.substr(1) : folder + target;
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string resolved;
    for (const std::string& part : parts) {
        resolved += (resolved.empty() ? "" : "/") + part;
    }
    return resolved;
}

struct TRelationship {
    std::string id;
    std::string type;
    std::string target;
};

class TRelationshipsHandler : public TXmlHandler {
  public:
    TRelationshipsHandler(const std::string& folder, std::vector<TRelationship>& found)
        : folder_(folder), found_(found) {}
    void Start(std::string_view name, const char** attributes) override {
        if (name.substr(0, PackageRelationshipsNamespace.size()) != PackageRelationshipsNamespace ||
            name.substr(PackageRelationshipsNamespace.size()) != "|Relationship") {
            return;
        }
        if (found_.size() >= MaxRelationships) {
            throw TFormatError(NotAWorkbook() + Tr("a part has too many relationships"));
        }
        const char* id = XmlAttribute(attributes, "Id");
        const char* type = XmlAttribute(attributes, "Type");
        const char* target = XmlAttribute(attributes, "Target");
        found_.push_back(
            {id ? id : "", type ? type : "", ResolveTarget(folder_, target ? target : "")});
    }
    void End(std::string_view) override {}
    void Text(std::string_view) override {}

  private:
    std::string folder_;
    std::vector<TRelationship>& found_;
};

// The relationships of entry name (its _rels/NAME.rels).
std::vector<TRelationship> RelationshipsOf(const TZipReader& zip, const std::string& name) {
    const std::string folder = FolderOf(name);
    const std::string rels = folder + "_rels/" + name.substr(folder.size()) + ".rels";
    std::vector<TRelationship> found;
    if (zip.Has(rels)) {
        TRelationshipsHandler handler(folder, found);
        TXmlPart(zip, rels, handler).ReadAll();
    }
    return found;
}

std::optional<std::string> TargetOfType(const std::vector<TRelationship>& relationships,
                                        std::string_view typeSuffix) {
    for (const TRelationship& relationship : relationships) {
        const std::string_view type = relationship.type;
        if (type.size() >= typeSuffix.size() &&
            type.substr(type.size() - typeSuffix.size()) == typeSuffix) {
            return relationship.target;
        }
    }
    return std::nullopt;
}

// The relationship id of the workbook's first sheet.
class TWorkbookHandler : public TXmlHandler {
  public:
    void Start(std::string_view name, const char** attributes) override {
        const std::string_view local = MainName(name);
        if (depth_ == 1 && local == "sheets") {
            inSheets_ = true;
        } else if (inSheets_ && depth_ == 2 && local == "sheet" && !firstId) {
            const char* id = RelationshipId(attributes);
            firstId = id ? id : "";
        }
        ++depth_;
    }
    void End(std::string_view) override {
        if (--depth_ == 1) {
            inSheets_ = false;
        }
    }
    void Text(std::string_view) override {}

    std::optional<std::string> firstId;

  private:
    int depth_ = 0;
    bool inSheets_ = false;
};

// Whether a number format code shows a date or a time: a date or time letter (y m d h s) outside
// quotes, escapes and brackets, or an elapsed time ([h] [mm] [ss]).
bool IsDateFormatCode(std::string_view code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) {
                return false;
            }
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is shown as it is, or is padding
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) {
                return false;
            }
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
                return true;
            }
            i = close;
        } else {
            switch (c | 0x20) {
                case 'y':
                case 'm':
                case 'd':
                case 'h':
                case 's':
                    return true;
                default:
                    break;
            }
        }
    }
    return false;
}

// The number formats a spreadsheet shows as dates or times without saying how: the format ids
// 14 ... 22 and 45 ... 47, and the East Asian date formats 27 ... 36 and 50 ... 58.
bool IsBuiltInDateFormat(std::uint64_t id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// Which cell formats (the s of a cell) show a date or a time.
class TStylesHandler : public TXmlHandler {
  public:
    void Start(std::string_view name, const char** attributes) override {
        const std::string_view local = MainName(name);
        if (depth_ == 1) {
            section_ = local;
        } else if (depth_ == 2 && section_ == "numFmts" && local == "numFmt") {
            const char* id = XmlAttribute(attributes, "numFmtId");
            const char* code = XmlAttribute(attributes, "formatCode");
            if (id != nullptr && code != nullptr && formats_.size() < MaxCellFormats) {
                if (const std::optional<std::uint64_t> number = Digits(id)) {
                    formats_[*number] = IsDateFormatCode(code);
                }
            }
        } else if (depth_ == 2 && section_ == "cellXfs" && local == "xf") {
            if (dates.size() >= MaxCellFormats) {
                throw TFormatError(NotAWorkbook() + Tr("its styles list too many cell formats"));
            }
            const char* id = XmlAttribute(attributes, "numFmtId");
            const std::optional<std::uint64_t> number = id ? Digits(id) : std::uint64_t(0);
            bool date = false;
            if (number) {
                const auto custom = formats_.find(*number);
                date = custom != formats_.end() ? custom->second : IsBuiltInDateFormat(*number);
            }
            dates.push_back(date);
        }
        ++depth_;
    }
    void End(std::string_view) override { --depth_; }
    void Text(std::string_view) override {}

    std::vector<bool> dates;

  private:
    int depth_ = 0;
    std::string section_;
    std::map<std::uint64_t, bool> formats_;
};

// The texts of the shared strings, one after the other in one block.
class TSharedStrings {
  public:
    std::size_t Count() const { return ends_.size(); }
    std::string_view At(std::size_t index) const {
        const std::size_t start = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(texts_).substr(start, ends_[index] - start);
    }
    void Add(std::string_view text) {
        texts_.append(text);
        ends_.push_back(texts_.size());
    }
    // Appends the texts of other after these.
    void Append(const TSharedStrings& other) {
        const std::size_t base = texts_.size();
        texts_.append(other.texts_);
        for (const std::size_t end : other.ends_) {
            ends_.push_back(base + end);
        }
    }

  private:
    std::string texts_;
    std::vector<std::size_t> ends_;
};

// The text of string items (<si>, <is>): their <t>, or the <t> of their runs (<r>), without the
// phonetic runs (<rPh>). depth is the element's depth under the item.
class TStringItemText {
  public:
    void Start(std::string_view local, int depth) {
        if (depth == 1) {
            inText_ = local == "t";
            inRun_ = local == "r";
        } else if (depth == 2 && inRun_) {
            inText_ = local == "t";
        } else {
            inText_ = false;
        }
    }
    void End(int depth) {
        if (depth <= 2) {
            inText_ = false;
        }
        if (depth == 1) {
            inRun_ = false;
        }
    }
    // False when the text grows longer than a cell holds.
    bool Text(std::string_view piece, std::string& into) const {
        if (!inText_) {
            return true;
        }
        if (into.size() + piece.size() > MaxTextBytes) {
            return false;
        }
        into.append(piece);
        return true;
    }

  private:
    bool inText_ = false;
    bool inRun_ = false;
};

class TSharedStringsHandler : public TXmlHandler {
  public:
    // The strings read so far.
    TSharedStrings& Strings() { return strings_; }
    void Start(std::string_view name, const char**) override {
        const std::string_view local = MainName(name);
        if (depth_ == 1 && local == "si") {
            inItem_ = true;
            text_.clear();
        } else if (inItem_) {
            item_.Start(local, depth_ - 1);
        }
        ++depth_;
    }
    void End(std::string_view) override {
        --depth_;
        if (inItem_ && depth_ == 1) {
            inItem_ = false;
            if (strings_.Count() >= MaxSharedStrings) {
                throw TFormatError(NotAWorkbook() + Tr("it lists more shared strings than a "
                                                       "sheet of clients holds"));
            }
            const std::optional<std::string> text = Unescaped(text_);
            if (!text) {
                throw TFormatError(NotAWorkbook() + Tr("shared string %1: ", strings_.Count()) +
                                   HalfCharacter());
            }
            strings_.Add(*text);
        } else if (inItem_) {
            item_.End(depth_ - 1);
        }
    }
    void Text(std::string_view piece) override {
        if (inItem_ && !item_.Text(piece, text_)) {
            throw TFormatError(NotAWorkbook() + Tr("shared string %1 is longer than a cell holds",
                                                   strings_.Count()));
        }
    }

  private:
    TSharedStrings strings_;
    int depth_ = 0;
    bool inItem_ = false;
    TStringItemText item_;
    std::string text_;
};

// ---------------------------------------------------------------------------------------------
// The sheet

// The elements of a sheet that hold clients, each only where it belongs: rows inside
// <sheetData> inside the <worksheet>, all in the main namespace. Anything else (extensions,
// elements of other namespaces, rows elsewhere) is passed over with all it holds.
enum class TSheetElement { Other, Worksheet, SheetData, Row, Cell, Value, Formula, Inline };

class TSheetHandler : public TXmlHandler {
  public:
    // continuing: the handler is given a later run of the sheet's rows (after the sheet's start
    // tags), which goes on from the rows before it; its first row must say its number, at least
    // 2, else it raises TNotContinued.
    TSheetHandler(const TSharedStrings& shared, const std::vector<bool>& dates,
                  bool continuing = false)
        : shared_(shared), dates_(dates), continuing_(continuing) {}

    struct TNotContinued {};

    // The rows made so far, taken by the caller.
    std::deque<TImportRow>& Rows() { return rows_; }
    // The number of the first row begun (0 before the first), and of the last.
    std::size_t FirstRow() const { return firstRow_; }
    std::size_t LastRow() const { return sheet_.Row(); }
    bool HeaderSeen() const { return sheet_.HeaderSeen(); }

    void Start(std::string_view name, const char** attributes) override {
        const TSheetElement parent = stack_.empty() ? TSheetElement::Other : stack_.back();
        const std::string_view local = MainName(name);
        TSheetElement element = TSheetElement::Other;
        if (stack_.empty()) {
            if (local != "worksheet") {
                throw TFormatError(NotAWorkbook() + Tr("its first sheet is no worksheet"));
            }
            element = TSheetElement::Worksheet;
        } else if (parent == TSheetElement::Worksheet && local == "sheetData") {
            element = TSheetElement::SheetData;
        } else if (parent == TSheetElement::SheetData && local == "row") {
            element = TSheetElement::Row;
            StartRow(attributes);
        } else if (parent == TSheetElement::Row && local == "c") {
            element = TSheetElement::Cell;
            StartCell(attributes);
        } else if (parent == TSheetElement::Cell && local == "v") {
            element = TSheetElement::Value;
            hasValue_ = true;
        } else if (parent == TSheetElement::Cell && local == "f") {
            element = TSheetElement::Formula;
            hasFormula_ = true;
        } else if (parent == TSheetElement::Cell && local == "is") {
            element = TSheetElement::Inline;
            hasValue_ = true;
            inlineDepth_ = 0;
        } else if (parent == TSheetElement::Inline) {
            item_.Start(local, ++inlineDepth_);
            stack_.push_back(TSheetElement::Inline);
            return;
        }
        stack_.push_back(element);
    }

    void End(std::string_view) override {
        const TSheetElement element = stack_.back();
        stack_.pop_back();
        const bool insideInline = !stack_.empty() && stack_.back() == TSheetElement::Inline &&
                                  element == TSheetElement::Inline;
        if (insideInline) {
            item_.End(inlineDepth_--);
        } else if (element == TSheetElement::Cell) {
            EndCell();
        } else if (element == TSheetElement::Row) {
            TImportRow row;
            if (sheet_.EndRow(row)) {
                rows_.push_back(std::move(row));
            }
        } else if (element == TSheetElement::Worksheet) {
            sheet_.Finish();
        }
    }

    void Text(std::string_view piece) override {
        if (stack_.empty()) {
            return;
        }
        bool fits = true;
        if (stack_.back() == TSheetElement::Value) {
            fits = value_.size() + piece.size() <= MaxTextBytes;
            if (fits) {
                value_.append(piece);
            }
        } else if (stack_.back() == TSheetElement::Inline && inlineDepth_ > 0) {
            fits = item_.Text(piece, value_);
        }
        if (!fits) {
            throw TRowError(sheet_.Row(),
                            Tr("cell %1%2 holds more text than a spreadsheet cell holds (%3 "
                               "characters)",
                               ColumnLetters(column_), sheet_.Row(), MaxTextCharacters));
        }
    }

  private:
    void StartRow(const char** attributes) {
        std::size_t number = sheet_.Row() + 1;
        if (const char* r = XmlAttribute(attributes, "r")) {
            const std::optional<std::uint64_t> given = Digits(Trimmed(r));
            if (!given) {
                throw TFormatError(NotAWorkbook() + Tr("a row of its sheet has no number"));
            }
            number = std::size_t(std::min<std::uint64_t>(*given, std::uint64_t(MaxSheetRows) + 1));
        }
        if (firstRow_ == 0) {
            if (continuing_) {
                if (number < 2) {
                    throw TNotContinued();
                }
                sheet_.Continue(number - 1);
            }
            firstRow_ = number;
        }
        sheet_.BeginRow(number, NotAWorkbook());
        nextColumn_ = 0;
    }

    void StartCell(const char** attributes) {
        std::size_t column = nextColumn_;
        if (const char* r = XmlAttribute(attributes, "r")) {
            const std::string_view reference = r;
            std::size_t letters = 0;
            std::size_t number = 0;
            while (letters < reference.size() && reference[letters] >= 'A' &&
                   reference[letters] <= 'Z' && letters < 3) {
                number = number * 26 + std::size_t(reference[letters] - 'A' + 1);
                ++letters;
            }
            const std::optional<std::uint64_t> row = Digits(reference.substr(letters));
            if (letters == 0 || !row || *row != sheet_.Row() || number - 1 < nextColumn_) {
                throw TFormatError(NotAWorkbook() +
                                   Tr("its sheet has a cell reference out of place"));
            }
            column = number - 1;
        }
        column_ = column;
        nextColumn_ = column + 1;
        const char* type = XmlAttribute(attributes, "t");
        type_ = type ? type : "n";
        const char* style = XmlAttribute(attributes, "s");
        const std::optional<std::uint64_t> index = style ? Digits(style) : std::uint64_t(0);
        date_ = index && *index < dates_.size() && dates_[*index];
        value_.clear();
        hasValue_ = false;
        hasFormula_ = false;
    }

    std::string CellName() const { return Tr("cell %1%2", ColumnLetters(column_), sheet_.Row()); }

    void EndCell() {
        TImportCell cell;
        if (!hasValue_) {
            // A formula without its value says nothing of what the cell shows.
            if (hasFormula_) {
                cell.kind = TCellKind::FormulaWithoutValue;
            }
        } else if (type_ == "s") {
            const std::optional<std::uint64_t> index = Digits(Trimmed(value_));
            if (!index || *index >= shared_.Count()) {
                throw TFormatError(
                    NotAWorkbook() +
                    Tr("%1 names a shared string the workbook does not have", CellName()));
            }
            cell.text = shared_.At(*index);
        } else if (type_ == "inlineStr" || type_ == "str") {
            std::optional<std::string> text = Unescaped(value_);
            if (!text) {
                throw TRowError(sheet_.Row(), CellName() + ": " + HalfCharacter());
            }
            cell.text = std::move(*text);
        } else if (type_ == "n") {
            // An empty value is an empty cell.
            cell.text = Trimmed(value_);
            if (!cell.text.empty()) {
                cell.kind = date_ ? TCellKind::DateTime : TCellKind::Number;
            }
        } else if (type_ == "b") {
            cell.kind = TCellKind::Boolean;
        } else if (type_ == "e") {
            cell.text = value_;
            cell.kind = TCellKind::Error;
        } else if (type_ == "d") {
            cell.text = value_;
            cell.kind = TCellKind::DateTime;
        } else {
            throw TRowError(sheet_.Row(),
                            Tr("%1 holds a value of the unknown type %2", CellName(), type_));
        }
        sheet_.AddCell(column_, std::move(cell));
    }

    const TSharedStrings& shared_;
    const std::vector<bool>& dates_;
    const bool continuing_;
    std::size_t firstRow_ = 0;
    std::deque<TImportRow> rows_;
    std::vector<TSheetElement> stack_;
    TSheetRows sheet_;
    std::size_t nextColumn_ = 0;
    std::size_t column_ = 0;
    std::string type_;
    bool date_ = false;
    bool hasValue_ = false;
    bool hasFormula_ = false;
    std::string value_;
    TStringItemText item_;
    int inlineDepth_ = 0;
};

bool IsSheetData(std::string_view name) {
    return MainName(name) == "sheetData";
}

// The shared strings of part name, in pieces of whole string items where the part allows
// (XmlSplit.h), each piece's strings after those before it; where a piece is not taken, or the
// strings pass the most a workbook may list, the part is read whole again, which says why.
TSharedStrings ReadSharedStrings(const TZipReader& zip, const std::string& name,
                                 const TSheetSplit& split) {
    if (split.workers > 0) {
        try {
            TSharedStrings strings;
            TSplitXmlPart pieces(
                zip, name, TXmlSplit{1, [](std::string_view) { return true; }, "si"},
                split.pieceBytes, split.workers, [](bool) -> std::unique_ptr<TXmlHandler> {
                    return std::make_unique<TSharedStringsHandler>();
                });
            for (;;) {
                std::unique_ptr<TXmlHandler> handler;
                const TSplitXmlPart::TNext next = pieces.Next(handler);
                if (next == TSplitXmlPart::TNext::End) {
                    return strings;
                }
                if (next == TSplitXmlPart::TNext::GiveUp) {
                    break;
                }
                const TSharedStrings& piece =
                    static_cast<TSharedStringsHandler&>(*handler).Strings();
                if (strings.Count() + piece.Count() > MaxSharedStrings) {
                    break;
                }
                strings.Append(piece);
                if (split.sharedTaken != nullptr) {
                    ++*split.sharedTaken;
                }
            }
        } catch (const std::system_error&) {
            // No threads to be had.
        }
    }
    TSharedStringsHandler handler;
    TXmlPart(zip, name, handler).ReadAll();
    return std::move(handler.Strings());
}

// A sheet's rows are read in pieces on several threads (XmlSplit.h) where its XML allows, each
// piece's rows handed on in order; where a piece is not taken, or its rows do not follow on from
// those before it (their numbers, the header), the sheet is read again from its start on one
// thread, the rows already handed on passed over.
class TXlsxRowReader : public TRowReader {
  public:
    TXlsxRowReader(TInputFile& input, const TSheetSplit& split)
        : zip_(input, NotAWorkbook()), split_(split) {
        const std::string workbook =
            TargetOfType(RelationshipsOf(zip_, ""), "/officeDocument").value_or("xl/workbook.xml");
        TWorkbookHandler book;
        TXmlPart(zip_, workbook, book).ReadAll();
        if (!book.firstId) {
            zip_.Refuse(Tr("%1 lists no sheet", workbook));
        }
        const std::vector<TRelationship> parts = RelationshipsOf(zip_, workbook);
        for (const TRelationship& relationship : parts) {
            if (relationship.id == *book.firstId) {
                sheet_ = relationship.target;
            }
        }
        if (sheet_.empty()) {
            zip_.Refuse(Tr("the first sheet of %1 has no part", workbook));
        }
        if (const std::optional<std::string> styles = TargetOfType(parts, "/styles");
            styles && zip_.Has(*styles)) {
            TStylesHandler handler;
            TXmlPart(zip_, *styles, handler).ReadAll();
            dates_ = std::move(handler.dates);
        }
        if (const std::optional<std::string> strings = TargetOfType(parts, "/sharedStrings");
            strings && zip_.Has(*strings)) {
            shared_ = ReadSharedStrings(zip_, *strings, split_);
        }
        if (split_.workers > 0) {
            try {
                pieces_ = std::make_unique<TSplitXmlPart>(
                    zip_, sheet_, TXmlSplit{2, IsSheetData, "row"}, split_.pieceBytes,
                    split_.workers, [this](bool first) -> std::unique_ptr<TXmlHandler> {
                        return std::make_unique<TSheetHandler>(shared_, dates_, !first);
                    });
            } catch (const std::system_error&) {
                // No threads to be had: the sheet is read whole.
            }
        }
        if (!pieces_) {
            ReadWhole();
        }
    }

    bool Next(TImportRow& row) override {
        while (pieces_) {
            if (!pieceRows_.empty()) {
                row = std::move(pieceRows_.front());
                pieceRows_.pop_front();
                ++handedOn_;
                return true;
            }
            std::unique_ptr<TXmlHandler> handler;
            const TSplitXmlPart::TNext next = pieces_->Next(handler);
            if (next == TSplitXmlPart::TNext::End) {
                return false;
            }
            if (next == TSplitXmlPart::TNext::GiveUp || !FollowsOn(handler)) {
                // The split reads the zip: it stops before the whole sheet is read again.
                pieces_.reset();
                ReadWhole();
                break;
            }
            if (split_.taken != nullptr) {
                ++*split_.taken;
            }
        }
        for (; passOver_ > 0; --passOver_) {
            if (!pump_->Next(row)) {
                return false;
            }
        }
        return pump_->Next(row);
    }

  private:
    // Whether the piece handler has read goes on from the pieces before it, as one parse of
    // them all would have; its rows are then the next ones.
    bool FollowsOn(const std::unique_ptr<TXmlHandler>& handler) {
        auto& sheet = static_cast<TSheetHandler&>(*handler);
        if (piecesTaken_ > 0 &&
            (!headerSeen_ || (sheet.FirstRow() != 0 && sheet.FirstRow() <= lastRow_))) {
            return false;
        }
        ++piecesTaken_;
        if (sheet.FirstRow() != 0) {
            lastRow_ = sheet.LastRow();
        }
        headerSeen_ = sheet.HeaderSeen();
        pieceRows_.swap(sheet.Rows());
        return true;
    }

    // The sheet read from its start on a thread of its own, the rows already handed on passed
    // over.
    void ReadWhole() {
        passOver_ = handedOn_;
        pieceRows_.clear();
        handler_ = std::make_unique<TSheetHandler>(shared_, dates_);
        part_ = std::make_unique<TXmlPart>(zip_, sheet_, *handler_);
        // The rows read before a failure go on before it, wherever the step's bytes end.
        pump_ = std::make_unique<TRowPump<TImportRow>>([this](std::deque<TImportRow>& rows) {
            bool more = false;
            try {
                more = part_->Step();
            } catch (...) {
                rows.swap(handler_->Rows());
                throw;
            }
            rows.swap(handler_->Rows());
            return more;
        });
    }

    TZipReader zip_;
    const TSheetSplit split_;
    std::string sheet_;
    std::vector<bool> dates_;
    TSharedStrings shared_;
    // Read in pieces: the rows of the last piece not yet handed on, and what the pieces so far
    // have read.
    std::deque<TImportRow> pieceRows_;
    std::size_t handedOn_ = 0;
    std::size_t piecesTaken_ = 0;
    std::size_t lastRow_ = 0;
    bool headerSeen_ = false;
    std::unique_ptr<TSplitXmlPart> pieces_;
    // Read whole: the rows still to pass over.
    std::size_t passOver_ = 0;
    std::unique_ptr<TSheetHandler> handler_;
    std::unique_ptr<TXmlPart> part_;
    std::unique_ptr<TRowPump<TImportRow>> pump_;  // the last member: its thread stops first
};

// ---------------------------------------------------------------------------------------------
// Writing

constexpr char SheetName[] = "Clientes";

// Column widths in characters: enough for a whole NIB, NIF, phone and a usual name or address.
constexpr std::array<double, ClientFieldCount> ColumnWidths = {10, 34, 16, 40, 27, 12, 26, 32};

// The cell formats of styles.xml: 1 is text ("@", number format 49), 2 text in bold.
constexpr int TextStyle = 1;
constexpr int HeaderStyle = 2;

constexpr std::string_view XmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

const char* const ContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const char* const PackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

const char* const WorkbookRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

const char* const Styles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\" applyFont=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

std::string Workbook() {
    return std::string(XmlDeclaration) +
           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<bookViews><workbookView/></bookViews><sheets><sheet name=\"" +
           SheetName + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// numbered: the records' numbers in a first column of its own width.
std::string SheetStart(bool numbered) {
    std::string xml(XmlDeclaration);
    xml +=
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
        "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
        "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/><cols>";
    const std::size_t first = numbered ? 1 : 0;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        std::array<char, 128> col{};
        std::snprintf(
            col.data(), col.size(),
            "<col min=\"%zu\" max=\"%zu\" width=\"%.2f\" style=\"%d\" customWidth=\"1\"/>",
            first + i + 1, first + i + 1, ColumnWidths[i] + 0.71, TextStyle);
        xml += col.data();
    }
    xml += "</cols><sheetData>";
    return xml;
}

constexpr std::string_view SheetEnd =
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
    "header=\"0.3\" footer=\"0.3\"/></worksheet>";

// Whether a byte of a cell's text must be written otherwise than as itself.
bool IsSpecialByte(char c) {
    return c == '&' || c == '<' || c == '>' || c == '_' || static_cast<unsigned char>(c) < 0x20;
}

// Appends a cell's text as the content of <t>: XML's five characters escaped, and the
// characters XML 1.0 cannot hold or changes (the controls but tab and line feed; a carriage
// return would be read as a line feed) as the format's "_xHHHH_", as is the "_" of text that
// would read as such an escape.
void AppendCellText(std::string& out, std::string_view text) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!IsSpecialByte(c)) {
            continue;
        }
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '_') {
            out += IsEscapeAt(text, i) ? "_x005F_" : "_";
        } else if (c == '\t' || c == '\n') {
            out.push_back(c);
        } else {
            std::array<char, 8> escape{};
            std::snprintf(escape.data(), escape.size(), "_x%04X_", unsigned(c));
            out += escape.data();
        }
    }
    out.append(text.substr(plain));
}

void AppendSheetRow(std::string& out, std::uint64_t row, const TRowTexts& texts, int style) {
    const std::string number = std::to_string(row);
    out += "<row r=\"";
    out += number;
    out += "\">";
    // A cell names its place only after a column left empty: the others follow on.
    bool followsOn = true;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        if (text.empty()) {
            followsOn = false;
            continue;
        }
        if (followsOn) {
            out += "<c";
        } else {
            out += "<c r=\"";
            out.push_back(char('A' + i));
            out += number;
            out += "\"";
            followsOn = true;
        }
        out += style == HeaderStyle ? " s=\"2\" t=\"inlineStr\"><is>"
                                    : " s=\"1\" t=\"inlineStr\"><is>";
        // Blanks at either end are kept only where the text says so.
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
        out += blank(text.front()) || blank(text.back()) ? "<t xml:space=\"preserve\">" : "<t>";
        AppendCellText(out, text);
        out += "</t></is></c>";
    }
    out += "</row>";
}

static_assert(ClientFieldCount + 1 <= 26, "every column, the records' numbers' too, is one letter");

class TXlsxRecordWriter : public TZippedSheetWriter {
  public:
    TXlsxRecordWriter(TByteSink& out, bool numbered) : TZippedSheetWriter(out, SheetEnd, numbered) {
        Zip().AddDeflated("[Content_Types].xml", std::string(XmlDeclaration) + ContentTypes);
        Zip().AddDeflated("_rels/.rels", std::string(XmlDeclaration) + PackageRelationships);
        Zip().AddDeflated("xl/workbook.xml", Workbook());
        Zip().AddDeflated("xl/_rels/workbook.xml.rels",
                          std::string(XmlDeclaration) + WorkbookRelationships);
        Zip().AddDeflated("xl/styles.xml", std::string(XmlDeclaration) + Styles);
        Zip().Begin("xl/worksheets/sheet1.xml");
        Xml() = SheetStart(numbered);
        AppendSheetRow(Xml(), 1, HeaderTexts(numbered), HeaderStyle);
    }

  private:
    void AppendRow(std::string& xml, std::int64_t record, const TRowTexts& texts) override {
        AppendSheetRow(xml, std::uint64_t(record) + 1, texts, TextStyle);
    }
};

}  // namespace

std::unique_ptr<TRowReader> OpenXlsxReader(TInputFile& input, const TFormatOptions&,
                                           const TSheetSplit& split) {
    return std::make_unique<TXlsxRowReader>(input, split);
}

std::unique_ptr<TRowReader> OpenXlsxReader(TInputFile& input, const TFormatOptions& options) {
    return OpenXlsxReader(input, options, TSheetSplit{});
}

std::unique_ptr<TRecordWriter> OpenXlsxWriter(TByteSink& out, const TFormatOptions& options,
                                              std::int64_t) {
    return std::make_unique<TXlsxRecordWriter>(out, options.recordNumbers);
}
