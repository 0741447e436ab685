/*
 * Reads clients from the first table of an OpenDocument spreadsheet and writes them to a new one.
 * For reading, TOdsRowReader steps through content.xml on a pump's thread; TContentHandler turns
 * the XML events into rows, each kept once with its repeat count, and Next gives out the copies
 * one by one. For writing, TOdsRecordWriter adds the fixed parts first, then opens content.xml and
 * appends one table row per record between ContentStart and ContentEnd. Both directions share the
 * rules for white space: what AppendParagraph writes as elements, the handler turns back into
 * characters.
 */
#include "OdsFormat.h"

#include <array>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "CliText.h"
#include "ClientRows.h"
#include "ExchangeLimits.h"
#include "SheetRows.h"
#include "Xml.h"
#include "Zip.h"

namespace {

constexpr std::string_view MimeType = "application/vnd.oasis.opendocument.spreadsheet";
// Element and attribute names are compared by these full namespaces, so a document may bind them
// to other prefixes than the usual ones.
constexpr std::string_view OfficeNamespace = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view TableNamespace = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view TextNamespace = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view CalcExtNamespace =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

std::string NotASpreadsheet() {
    return Tr("not an OpenDocument spreadsheet this program reads: ");
}

// The local part of name when it is in space, else empty.
std::string_view LocalIn(std::string_view name, std::string_view space) {
    // The size test asks for at least one character after the bar. An empty result therefore means
    // that the name is not in this namespace, and it matches none of the local names the handler
    // compares it with.
    if (name.size() > space.size() + 1 && name.substr(0, space.size()) == space &&
        name[space.size()] == '|') {
        return name.substr(space.size() + 1);
    }
    return {};
}

// An attribute's name as expat gives it: "namespace|local".
std::string AttributeName(std::string_view space, const char* local) {
    return std::string(space) + "|" + local;
}

// The attributes the reader looks at, named once.
const std::string SpacesCount = AttributeName(TextNamespace, "c");
const std::string RowsRepeated = AttributeName(TableNamespace, "number-rows-repeated");
const std::string ColumnsRepeated = AttributeName(TableNamespace, "number-columns-repeated");
const std::string Formula = AttributeName(TableNamespace, "formula");
const std::string ValueType = AttributeName(OfficeNamespace, "value-type");
const std::string CalcValueType = AttributeName(CalcExtNamespace, "value-type");
const std::string Value = AttributeName(OfficeNamespace, "value");
const std::string DateValue = AttributeName(OfficeNamespace, "date-value");
const std::string TimeValue = AttributeName(OfficeNamespace, "time-value");
const std::string BooleanValue = AttributeName(OfficeNamespace, "boolean-value");
const std::string StringValue = AttributeName(OfficeNamespace, "string-value");

// A repeat count: 1 when not given; TFormatError when not a number from 1 on.
std::uint64_t RepeatOf(const char* value) {
    if (value == nullptr) {
        return 1;
    }
    std::uint64_t count = 0;
    const std::string_view text = value;
    // Nine digits allow at most 999,999,999, so neither the sum below nor the row and column sums
    // made with the count can overflow 64 bits.
    if (text.empty() || text.size() > 9) {
        throw TFormatError(NotASpreadsheet() + Tr("a row or cell repeats an impossible number of "
                                                  "times"));
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            throw TFormatError(NotASpreadsheet() + Tr("a row or cell repeats an impossible "
                                                      "number of times"));
        }
        count = count * 10 + std::uint64_t(c - '0');
    }
    // A count of zero would wrap around where EndRow takes one copy off for the header.
    if (count == 0) {
        throw TFormatError(NotASpreadsheet() +
                           Tr("a row or cell repeats an impossible number of times"));
    }
    return count;
}

// A row with values, and how many times in a row it stands.
struct TRepeatedRow {
    // Its line is that of the first copy; TOdsRowReader::Next adds the distance to the others.
    TImportRow row;
    std::uint64_t count = 1;
};

// The elements of content.xml that hold clients: the rows of the first table of the
// spreadsheet (also inside header rows and row groups), their cells, and the paragraphs of a
// cell's text. Anything else (annotations, shapes, other tables) is passed over.
enum class TOdsElement {
    // No branch of Start accepts this as a parent, so everything inside an element passed over is
    // passed over too.
    Other,
    Document,
    Body,
    Spreadsheet,
    Table,
    RowGroup,
    Row,
    Cell,
    Paragraph,
    Span,
};

// Keeps a stack with the kind of each open element, and lets the parent's kind decide what a new
// element means. Attributes are taken at a cell's start, text is gathered until its end, and the
// row is judged as a whole at its own end. Members about a cell or a row hold only until the next
// one starts.
class TContentHandler : public TXmlHandler {
  public:
    explicit TContentHandler(std::deque<TRepeatedRow>& rows) : rows_(rows) {}

    void Start(std::string_view name, const char** attributes) override {
        const TOdsElement parent = stack_.empty() ? TOdsElement::Other : stack_.back();
        TOdsElement element = TOdsElement::Other;
        const std::string_view office = LocalIn(name, OfficeNamespace);
        const std::string_view table = LocalIn(name, TableNamespace);
        const std::string_view text = LocalIn(name, TextNamespace);
        if (stack_.empty()) {
            if (office != "document-content") {
                throw TFormatError(NotASpreadsheet() + Tr("content.xml holds no document"));
            }
            element = TOdsElement::Document;
        } else if (parent == TOdsElement::Document && office == "body") {
            element = TOdsElement::Body;
        } else if (parent == TOdsElement::Body && office == "spreadsheet") {
            element = TOdsElement::Spreadsheet;
        } else if (parent == TOdsElement::Spreadsheet && table == "table" && !tableSeen_) {
            // Only the first table is read. tableSeen_ stays true after it closes, so later tables
            // become Other and their rows are skipped.
            element = TOdsElement::Table;
            tableSeen_ = true;
        } else if ((parent == TOdsElement::Table || parent == TOdsElement::RowGroup) &&
                   (table == "table-header-rows" || table == "table-row-group" ||
                    table == "table-rows")) {
            // A group may stand inside another group, since RowGroup is also accepted as the
            // parent.
            element = TOdsElement::RowGroup;
        } else if ((parent == TOdsElement::Table || parent == TOdsElement::RowGroup) &&
                   table == "table-row") {
            element = TOdsElement::Row;
            StartRow(attributes);
        } else if (parent == TOdsElement::Row &&
                   (table == "table-cell" || table == "covered-table-cell")) {
            // A covered cell, hidden under a merged one, is counted as well; without it the cells
            // after it would move to the wrong columns.
            element = TOdsElement::Cell;
            StartCell(attributes);
        } else if (parent == TOdsElement::Cell && text == "p") {
            element = TOdsElement::Paragraph;
            // Paragraphs are joined by a line feed: two of them, "A" and "B", give "A", a line
            // feed and "B". The first adds nothing in front.
            if (paragraphs_++ > 0) {
                Add("\n");
            }
            atParagraphStart_ = true;
        } else if ((parent == TOdsElement::Paragraph || parent == TOdsElement::Span) &&
                   text != "note" && text != "ruby-text" && !text.empty()) {
            // Text inside links, spans and similar elements belongs to the cell. Notes, ruby text
            // and elements of other namespaces stay Other, so their text is left out.
            element = TOdsElement::Span;
            if (text == "s") {
                const char* count = XmlAttribute(attributes, SpacesCount.c_str());
                const std::uint64_t spaces = count ? RepeatOf(count) : 1;
                // Tested before the string is built: a count of 999,999,999 would otherwise take
                // about a gigabyte before Add could refuse it.
                if (spaces > MaxTextBytes) {
                    TooLong();
                }
                Add(std::string(spaces, ' '));
            } else if (text == "tab") {
                Add("\t");
            } else if (text == "line-break") {
                Add("\n");
            }
            // Spaces written as elements are not run together with what follows.
            atParagraphStart_ = false;
            lastWasBlank_ = false;
        }
        // Pushed for elements passed over too, because End pops one entry for each element.
        stack_.push_back(element);
    }

    void End(std::string_view) override {
        const TOdsElement element = stack_.back();
        stack_.pop_back();
        if (element == TOdsElement::Cell) {
            EndCell();
        } else if (element == TOdsElement::Row) {
            EndRow();
        } else if (element == TOdsElement::Table) {
            sheet_.Finish();
        } else if (element == TOdsElement::Document && !tableSeen_) {
            throw TRowError(1, Tr("the header %1 is missing", ClientCsvHeader()));
        }
    }

    // Expat may deliver one run of text in several pieces, so the state of the blanks is kept in
    // members between calls. "a " followed by " b" gives "a b": the first blank is added, and the
    // second is dropped because lastWasBlank_ is still true.
    void Text(std::string_view piece) override {
        if (stack_.empty() ||
            (stack_.back() != TOdsElement::Paragraph && stack_.back() != TOdsElement::Span)) {
            return;
        }
        // The format's white space: a run of blanks is one space, none at a paragraph's start.
        if (text_.size() + piece.size() > MaxTextBytes) {
            TooLong();
        }
        for (const char c : piece) {
            const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (blank) {
                if (!atParagraphStart_ && !lastWasBlank_) {
                    text_.push_back(' ');
                }
                lastWasBlank_ = true;
            } else {
                text_.push_back(c);
                lastWasBlank_ = false;
                atParagraphStart_ = false;
            }
        }
    }

  private:
    // The limit is tested in bytes but told in characters: UTF-8 text of more than 131,068 bytes
    // holds more than 32,767 characters, as a character takes at most four bytes.
    [[noreturn]] void TooLong() const {
        throw TRowError(RowNumber(), Tr("cell %1%2 holds more text than a spreadsheet cell holds "
                                        "(%3 characters)",
                                        ColumnLetters(column_), RowNumber(), MaxTextCharacters));
    }

    std::size_t RowNumber() const {
        // Rows past the end of a sheet are all called 1,048,577 in messages.
        return std::size_t(std::min<std::uint64_t>(row_, MaxSheetRows + 1ull));
    }

    void Add(std::string_view piece) {
        if (text_.size() + piece.size() > MaxTextBytes) {
            TooLong();
        }
        text_.append(piece);
    }

    void StartRow(const char** attributes) {
        rowRepeat_ = RepeatOf(XmlAttribute(attributes, RowsRepeated.c_str()));
        row_ = next_;
        column_ = 0;
        hasValue_ = false;
        // EndRow hands on all the fields, including those the row has no cell for, so values of
        // the row before must not stay here.
        cells_ = {};
    }

    void StartCell(const char** attributes) {
        // One pass over the cell's attributes.
        const char* repeat = nullptr;
        const char* type = nullptr;
        const char* calcType = nullptr;
        const char* formula = nullptr;
        const char* number = nullptr;
        const char* date = nullptr;
        const char* time = nullptr;
        const char* boolean = nullptr;
        const char* string = nullptr;
        // Pairs each attribute name with the pointer that receives its value. An attribute the
        // cell does not have leaves its pointer null, and one not listed is ignored.
        const std::pair<const std::string*, const char**> wanted[] = {
            {&ColumnsRepeated, &repeat}, {&ValueType, &type},       {&CalcValueType, &calcType},
            {&Formula, &formula},        {&Value, &number},         {&DateValue, &date},
            {&TimeValue, &time},         {&BooleanValue, &boolean}, {&StringValue, &string},
        };
        for (const char** at = attributes; *at != nullptr; at += 2) {
            for (const auto& [name, into] : wanted) {
                if (*name == *at) {
                    *into = at[1];
                    break;
                }
            }
        }
        cellRepeat_ = RepeatOf(repeat);
        type_ = type ? type : "";
        calcType_ = calcType ? calcType : "";
        hasFormula_ = formula != nullptr;
        value_.reset();
        // Only the attribute that belongs to the cell's type is taken. A float cell with nothing
        // but a date value has no value here, and EndCell falls back to its text.
        const char* value = nullptr;
        if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
            value = number;
        } else if (type_ == "date") {
            value = date;
        } else if (type_ == "time") {
            value = time;
        } else if (type_ == "boolean") {
            value = boolean;
        } else if (type_ == "string") {
            value = string;
        }
        if (value != nullptr) {
            // Copied, because expat's attribute strings last only for the start call, while the
            // value is needed at the cell's end.
            value_ = std::string(value);
        }
        text_.clear();
        paragraphs_ = 0;
        lastWasBlank_ = false;
    }

    void EndCell() {
        TImportCell cell;
        // An error is tested first, so that it wins over whatever value type the cell also has.
        if (calcType_ == "error") {
            cell.kind = TCellKind::Error;
            cell.text = text_;
        } else if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
            cell.kind = TCellKind::Number;
            // The stored value is preferred to the text shown: a float cell with the value 1234.5
            // that shows "1.234,50" gives "1234.5".
            cell.text = value_.value_or(text_);
        } else if (type_ == "date" || type_ == "time") {
            cell.kind = TCellKind::DateTime;
            cell.text = value_.value_or(text_);
        } else if (type_ == "boolean") {
            cell.kind = TCellKind::Boolean;
        } else if (type_.empty() && hasFormula_) {
            // Neither a type nor a stored result stands beside the formula, so the kind is passed
            // on without any text.
            cell.kind = TCellKind::FormulaWithoutValue;
        } else {
            // A string cell, or one without a type that holds text: the text as it is.
            cell.text = value_.value_or(text_);
        }
        // Only an empty text cell counts as no value. An error or a number without text still
        // marks the row as used.
        const bool value = !(cell.kind == TCellKind::Text && cell.text.empty());
        if (value) {
            // Empty cells may run on far to the right, but a value may not. With eight fields, a
            // value at column 6 repeated 3 times ends at 9, which is over 8; the maximum then
            // names column 8, counted from 0, the first one beyond the header. This test also
            // keeps the loop below inside cells_.
            if (column_ + cellRepeat_ > ClientFieldCount) {
                throw TRowError(RowNumber(),
                                ValueBeyondTheHeader(
                                    std::size_t(std::max<std::uint64_t>(column_, ClientFieldCount)),
                                    RowNumber()));
            }
            for (std::uint64_t k = 0; k < cellRepeat_; ++k) {
                cells_[std::size_t(column_ + k)] = cell;
            }
            hasValue_ = true;
        }
        // Capped so that column_ cannot grow without end over a row of many repeated cells. The
        // cap lies well above the number of fields, so a value that follows is still refused.
        column_ = std::min<std::uint64_t>(column_ + cellRepeat_, MaxSheetRows);
    }

    void EndRow() {
        const std::uint64_t first = row_;
        // The cap of 1,048,578 is already past the last row, so any row with values that starts
        // there fails the test below, however far the empty rows before it claimed to reach.
        next_ = std::min<std::uint64_t>(first + rowRepeat_, MaxSheetRows + 2ull);
        if (!hasValue_) {
            return;  // empty rows, however many, are no clients
        }
        // This is the number of the last copy: row 5 repeated 3 times ends at 5 + 3 - 1 = 7. It is
        // tested only for rows with values, as a sheet may end in a long run of empty ones.
        if (first + rowRepeat_ - 1 > std::uint64_t(MaxSheetRows)) {
            throw TFormatError(NotASpreadsheet() +
                               Tr("its sheet has rows beyond the last row a sheet holds"));
        }
        std::uint64_t count = rowRepeat_;
        std::uint64_t number = first;
        TRepeatedRow repeated;
        // The copies hold the same cells, so one call stands for all of them and a row repeated
        // many times takes a single entry. A header at row 1 repeated 3 times leaves count at 2
        // and number at 2; the second call then makes the client for rows 2 and 3.
        if (!Make(number, repeated.row)) {
            // The header: its copies, if it repeats, are rows of clients.
            if (--count == 0) {
                return;
            }
            ++number;
            if (!Make(number, repeated.row)) {
                return;
            }
        }
        repeated.count = count;
        rows_.push_back(std::move(repeated));
    }

    // The row of the cells read as sheet row number: true for a client, false for the header.
    bool Make(std::uint64_t number, TImportRow& row) {
        sheet_.BeginRow(std::size_t(number), NotASpreadsheet());
        for (std::size_t i = 0; i < ClientFieldCount; ++i) {
            // Passes a copy, because EndRow may call Make a second time with the same cells.
            sheet_.AddCell(i, TImportCell(cells_[i]));
        }
        return sheet_.EndRow(row);
    }

    // The reader's made_, which is emptied after each step by the swap in the pump's function.
    std::deque<TRepeatedRow>& rows_;
    std::vector<TOdsElement> stack_;
    TSheetRows sheet_;
    bool tableSeen_ = false;
    std::uint64_t next_ = 1;  // the number of the next row
    std::uint64_t row_ = 0;
    std::uint64_t rowRepeat_ = 1;
    // Counted from 0, as an index into cells_, while row numbers count from 1.
    std::uint64_t column_ = 0;
    std::uint64_t cellRepeat_ = 1;
    bool hasValue_ = false;
    std::array<TImportCell, ClientFieldCount> cells_;
    std::string type_;
    std::string calcType_;
    bool hasFormula_ = false;
    // Unset differs from empty: an attribute that is present but empty still wins over the cell's
    // text.
    std::optional<std::string> value_;
    std::string text_;
    int paragraphs_ = 0;
    bool atParagraphStart_ = false;
    bool lastWasBlank_ = false;
};

// Joins the parser, which runs on the pump's thread, to a caller that asks for one row at a time.
// The constructor refuses a wrong kind of document before the pump is made.
class TOdsRowReader : public TRowReader {
  public:
    explicit TOdsRowReader(TInputFile& input) : zip_(input, NotASpreadsheet()) {
        // A container without this entry is accepted; only one that names another kind is refused.
        if (zip_.Has("mimetype")) {
            const std::unique_ptr<TZipReader::TEntry> entry = zip_.Open("mimetype");
            // Larger than the 46 characters expected, so a longer type is seen as different and
            // not cut to a match. The loop goes on because one Read may give fewer bytes than
            // asked.
            std::array<char, 128> type{};
            std::size_t have = 0;
            while (const std::size_t got = entry->Read(type.data() + have, type.size() - have)) {
                have += got;
                if (have == type.size()) {
                    break;
                }
            }
            if (std::string_view(type.data(), have) != MimeType) {
                zip_.Refuse(Tr("it is an OpenDocument file of another kind"));
            }
        }
        part_ = std::make_unique<TXmlPart>(zip_, "content.xml", handler_);
        // During a step the handler appends to made_. The swap comes before the return, so the
        // rows of the last step are handed over as well, together with the false that ends the
        // run.
        pump_ = std::make_unique<TRowPump<TRepeatedRow>>([this](std::deque<TRepeatedRow>& rows) {
            const bool more = part_->Step();
            rows.swap(made_);
            return more;
        });
    }

    bool Next(TImportRow& row) override {
        if (left_ == 0) {
            if (!pump_->Next(current_)) {
                return false;
            }
            left_ = current_.count;
        }
        row = current_.row;
        row.line += std::size_t(current_.count - left_);
        --left_;
        return true;
    }

  private:
    TZipReader zip_;
    std::deque<TRepeatedRow> made_;  // the rows of the last step, on the pump's thread
    // Holds a reference to made_, and part_ is built on this handler and zip_, so these members
    // must be declared before part_.
    TContentHandler handler_{made_};
    std::unique_ptr<TXmlPart> part_;
    TRepeatedRow current_;
    std::uint64_t left_ = 0;                        // copies of the current row still to give
    std::unique_ptr<TRowPump<TRepeatedRow>> pump_;  // the last member: its thread stops first
};

// ---------------------------------------------------------------------------------------------
// Writing

// Column widths in centimetres: enough for a whole NIB, NIF, phone and a usual name or address.
constexpr std::array<double, ClientFieldCount> ColumnWidths = {2.2, 6.8, 3.3, 8.0,
                                                               5.5, 2.6, 5.3, 6.5};

// Names the parts that TOdsRecordWriter adds; a part added or dropped there must change here too.
// The media type of "/" repeats MimeType.
const char* const Manifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"settings.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>";

// Shared by the root elements of the three XML parts that carry these prefixes. A prefix used in
// any of them must be declared here.
const char* const Namespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
    "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" office:version=\"1.2\"";

std::string Styles() {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles ") +
           Namespaces + "><office:styles/></office:document-styles>";
}

// The header row stays in sight: the view's split below row 1.
std::string Settings() {
    // The entry named "Clientes" must match the table:name in ContentStart, as the view settings
    // find their table by that name.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-settings ") +
           Namespaces +
           "><office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
           "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
           "<config:config-item config:name=\"ViewId\" config:type=\"string\">view1"
           "</config:config-item>"
           "<config:config-item-map-named config:name=\"Tables\">"
           "<config:config-item-map-entry config:name=\"Clientes\">"
           "<config:config-item config:name=\"VerticalSplitMode\" config:type=\"short\">2"
           "</config:config-item>"
           "<config:config-item config:name=\"VerticalSplitPosition\" config:type=\"int\">1"
           "</config:config-item>"
           "<config:config-item config:name=\"ActiveSplitRange\" config:type=\"short\">2"
           "</config:config-item>"
           "<config:config-item config:name=\"PositionBottom\" config:type=\"int\">1"
           "</config:config-item>"
           "</config:config-item-map-entry></config:config-item-map-named>"
           "</config:config-item-map-entry></config:config-item-map-indexed>"
           "</config:config-item-set></office:settings></office:document-settings>";
}

// numbered: the records' numbers in a first column of the default width.
std::string ContentStart(bool numbered) {
    // Leaves the table, spreadsheet, body and document elements open; the rows follow, and
    // ContentEnd closes them in the reverse order.
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                      "<office:document-content " + Namespaces + "><office:automatic-styles>";
    // Defines the styles co1, co2 and so on, which the columns below refer to by the same i + 1.
    // The first gives a width of 2.2 cm.
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        std::array<char, 256> style{};
        std::snprintf(style.data(), style.size(),
                      "<style:style style:name=\"co%zu\" style:family=\"table-column\">"
                      "<style:table-column-properties style:column-width=\"%.1fcm\"/>"
                      "</style:style>",
                      i + 1, ColumnWidths[i]);
        xml += style.data();
    }
    // "@", the text format: what a user types into these columns later stays text.
    xml +=
        "<number:text-style style:name=\"N100\"><number:text-content/></number:text-style>"
        "<style:style style:name=\"ce1\" style:family=\"table-cell\" "
        "style:data-style-name=\"N100\"/>"
        "<style:style style:name=\"ce2\" style:family=\"table-cell\" "
        "style:data-style-name=\"N100\"><style:text-properties fo:font-weight=\"bold\"/>"
        "</style:style></office:automatic-styles>"
        "<office:body><office:spreadsheet><table:table table:name=\"Clientes\">";
    // Comes before the clients' columns, because the record's number is the first cell of each
    // row.
    if (numbered) {
        xml += "<table:table-column table:default-cell-style-name=\"Default\"/>";
    }
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        xml += "<table:table-column table:style-name=\"co" + std::to_string(i + 1) +
               "\" table:default-cell-style-name=\"ce1\"/>";
    }
    return xml;
}

constexpr std::string_view ContentEnd =
    "</table:table></office:spreadsheet></office:body></office:document-content>";

// Appends text as a paragraph's content: XML's characters escaped, spaces the format would
// run together as <text:s/>, tabs and line feeds as their elements. false when text holds a
// control character the format cannot hold.
bool AppendParagraph(std::string& out, std::string_view text) {
    bool spaceBefore = true;  // a space at a paragraph's start is dropped too
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            // Only a single space between other characters is written plainly. "a  b " becomes a,
            // a plain space, an element, b and another element, so both spaces in the middle and
            // the one at the end are read back.
            const bool last = i + 1 == text.size();
            out += spaceBefore || last ? "<text:s/>" : " ";
            spaceBefore = true;
            continue;
        }
        spaceBefore = false;
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '\t') {
            out += "<text:tab/>";
        } else if (c == '\n') {
            out += "<text:line-break/>";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        } else {
            out.push_back(c);
        }
    }
    return true;
}

// The constructor writes everything up to and including the header, so AppendRow adds nothing but
// client rows. ContentEnd is given to the base class as the text that closes the part.
class TOdsRecordWriter : public TZippedSheetWriter {
  public:
    TOdsRecordWriter(TByteSink& out, bool numbered)
        : TZippedSheetWriter(out, ContentEnd, numbered) {
        // OpenDocument wants this entry first and uncompressed, so that the kind of file can be
        // told from its first bytes.
        Zip().AddStored("mimetype", MimeType);
        Zip().AddDeflated("META-INF/manifest.xml", Manifest);
        Zip().AddDeflated("styles.xml", Styles());
        Zip().AddDeflated("settings.xml", Settings());
        Zip().Begin("content.xml");
        Xml() = ContentStart(numbered);
        Xml() += "<table:table-header-rows>";
        // Record 0 stands for the header. It alone names a style, ce2 for bold; client cells take
        // ce1 from their column's default.
        AppendTableRow(Xml(), 0, HeaderTexts(numbered), "ce2", numbered);
        Xml() += "</table:table-header-rows>";
    }

  private:
    void AppendRow(std::string& xml, std::int64_t record, const TRowTexts& texts) override {
        AppendTableRow(xml, record, texts, nullptr, Numbered());
    }

    static void AppendTableRow(std::string& xml, std::int64_t record, const TRowTexts& texts,
                               const char* style, bool numbered) {
        xml += "<table:table-row>";
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string& text = texts[i];
            // An empty text still gets a cell, or the texts after it would move one column to the
            // left.
            if (text.empty()) {
                xml += "<table:table-cell/>";
                continue;
            }
            xml += "<table:table-cell";
            if (style != nullptr) {
                xml += " table:style-name=\"";
                xml += style;
                xml += "\"";
            }
            // The type is string for numbers too, so a phone or tax number such as "00123" keeps
            // its leading zeros.
            xml += " office:value-type=\"string\"><text:p>";
            // With record numbers, the cell at index 0 is the number and the fields are shifted by
            // one: index 3 is field 2, which is why the message takes 1 off.
            if (!AppendParagraph(xml, text)) {
                throw TFormatError(Tr(
                    "record %1: %2 holds a control character, which an OpenDocument "
                    "spreadsheet cannot hold; export it as CSV or as a workbook (.xlsx)",
                    record, ClientColumnName(static_cast<TClientField>(i - (numbered ? 1 : 0)))));
            }
            xml += "</text:p></table:table-cell>";
        }
        xml += "</table:table-row>";
    }
};

}  // namespace

std::unique_ptr<TRowReader> OpenOdsReader(TInputFile& input, const TFormatOptions&) {
    return std::make_unique<TOdsRowReader>(input);
}

std::unique_ptr<TRecordWriter> OpenOdsWriter(TByteSink& out, const TFormatOptions& options,
                                             std::int64_t) {
    return std::make_unique<TOdsRecordWriter>(out, options.recordNumbers);
}
