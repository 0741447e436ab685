#include "XlsxFormat.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "AnsiText.h"
#include "CliText.h"
#include "ClientRows.h"
#include "ExchangeLimits.h"
#include "InputFile.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Writing

constexpr char SheetName[] = "Clientes";

// Column widths in characters: enough for a whole NIB, NIF, phone and a usual name or address.
constexpr std::array<double, ClientFieldCount> ColumnWidths = {10, 34, 16, 40, 27, 12, 26, 32};

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether text[at...] reads as the format's escape of one character, "_xHHHH_".
bool IsEscapeAt(std::string_view text, std::size_t at) {
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') {
        return false;
    }
    return IsHexDigit(text[at + 2]) && IsHexDigit(text[at + 3]) && IsHexDigit(text[at + 4]) &&
           IsHexDigit(text[at + 5]);
}

// A UTF-8 text as the writer is given it. libxlsxwriter escapes the control characters XML
// cannot hold as "_xHHHH_", but takes a C string (which ends at a zero byte) and leaves text
// that already reads as such an escape as it is, which a reader would turn into one character:
// a zero byte becomes "_x0000_", and the "_" of such text "_x005F_".
std::string EscapedForWriter(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\0') {
            out += "_x0000_";
        } else if (IsEscapeAt(utf8, i)) {
            out += "_x005F_";
        } else {
            out.push_back(utf8[i]);
        }
    }
    return out;
}

std::string WriterFailure(lxw_error error) {
    return Tr("cannot write the workbook: %1", lxw_strerror(error));
}

// ---------------------------------------------------------------------------------------------
// Reading

// What the zip may unpack to in all: a workbook's XML packs to about a tenth of its size, a zip
// bomb to a thousandth or less.
constexpr std::uint64_t UnpackedBase = 64ull << 20;
constexpr std::uint64_t UnpackedPerInputByte = 100;
constexpr std::uint64_t UnpackedMost = 8ull << 30;

constexpr char RelationshipsNamespace[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

[[noreturn]] void NotAWorkbook(const std::string& why) {
    throw TFormatError(Tr("not a workbook this program reads: %1", why));
}

// The bytes every entry read from the zip may still unpack to.
class TUnpackBudget {
  public:
    explicit TUnpackBudget(std::size_t inputBytes)
        : left_(std::min(UnpackedMost, UnpackedBase + UnpackedPerInputByte * inputBytes)) {}
    // Takes n bytes; false when they are more than are left.
    bool Take(std::uint64_t n) {
        if (n > left_) {
            left_ = 0;
            return false;
        }
        left_ -= n;
        return true;
    }

  private:
    std::uint64_t left_;
};

// One zip entry as a sequential device for QXmlStreamReader, stopping at the budget.
class TZipEntryDevice : public QIODevice {
  public:
    TZipEntryDevice(zip_file_t* file, TUnpackBudget& budget) : file_(file), budget_(budget) {
        open(QIODevice::ReadOnly);
    }
    ~TZipEntryDevice() override {
        close();
        zip_fclose(file_);
    }
    TZipEntryDevice(const TZipEntryDevice&) = delete;
    TZipEntryDevice& operator=(const TZipEntryDevice&) = delete;

    bool isSequential() const override { return true; }
    // Why reading stopped early, when it did.
    const std::string& Failure() const { return failure_; }

  protected:
    qint64 readData(char* data, qint64 max) override {
        if (!failure_.empty()) {
            return -1;
        }
        const zip_int64_t got = zip_fread(file_, data, zip_uint64_t(max));
        if (got < 0) {
            const char* why = zip_error_strerror(zip_file_get_error(file_));
            failure_ = Tr("the zip is damaged (%1)", why);
            return -1;
        }
        if (!budget_.Take(std::uint64_t(got))) {
            failure_ = Tr("it unpacks to far more than a workbook of clients does");
            return -1;
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    zip_file_t* file_;
    TUnpackBudget& budget_;
    std::string failure_;
};

// The zip of a workbook, over bytes held by the caller.
class TZipArchive {
  public:
    TZipArchive(std::string_view bytes, TUnpackBudget& budget) : budget_(budget) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source != nullptr) {
            archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (archive_ == nullptr) {
                zip_source_free(source);
            }
        }
        if (archive_ == nullptr) {
            const std::string why = zip_error_strerror(&error);
            zip_error_fini(&error);
            NotAWorkbook(Tr("it is not a zip (%1)", why));
        }
        zip_error_fini(&error);
    }
    ~TZipArchive() { zip_discard(archive_); }
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    bool Has(const std::string& name) const {
        return zip_name_locate(archive_, name.c_str(), 0) >= 0;
    }

    // The entry called name, to be read; XlsxError when there is none or it cannot be read.
    std::unique_ptr<TZipEntryDevice> Open(const std::string& name) {
        const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
        if (index < 0) {
            NotAWorkbook(Tr("it has no %1", name));
        }
        zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
        if (file == nullptr) {
            NotAWorkbook(Tr("%1 cannot be read (%2)", name, zip_strerror(archive_)));
        }
        return std::make_unique<TZipEntryDevice>(file, budget_);
    }

  private:
    zip_t* archive_ = nullptr;
    TUnpackBudget& budget_;
};

// A reader over one entry that refuses a document type declaration (no workbook has one, and
// entity tricks need one).
class TEntryReader {
  public:
    TEntryReader(TZipArchive& zip, const std::string& name)
        : name_(name), device_(zip.Open(name)), xml_(device_.get()) {}

    QXmlStreamReader& Xml() { return xml_; }

    // Reads to the next start element; false at the end of the document. XlsxError when the
    // XML is broken or the entry cannot be read.
    bool NextElement() {
        for (;;) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement) {
                return true;
            }
            if (token == QXmlStreamReader::DTD) {
                NotAWorkbook(Tr("%1 has a document type declaration", name_));
            }
            if (token == QXmlStreamReader::Invalid) {
                Fail();
            }
            if (token == QXmlStreamReader::EndDocument) {
                return false;
            }
        }
    }

    // Reads to the next start element inside the element called name (the reader inside it);
    // false at its end. XlsxError when the document ends first or is broken.
    bool NextInside(QStringView name) {
        for (;;) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument) {
                Fail();
            }
            if (token == QXmlStreamReader::StartElement) {
                return true;
            }
            if (token == QXmlStreamReader::EndElement && xml_.name() == name) {
                return false;
            }
        }
    }

    // The text of the current element and all elements inside it.
    QString ElementText() {
        const QString text = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
        if (xml_.hasError()) {
            Fail();
        }
        return text;
    }

    [[noreturn]] void Fail() {
        if (!device_->Failure().empty()) {
            NotAWorkbook(device_->Failure());
        }
        NotAWorkbook(Tr("%1 is not well-formed XML (%2)", name_, xml_.errorString().toStdString()));
    }

  private:
    std::string name_;
    std::unique_ptr<TZipEntryDevice> device_;
    QXmlStreamReader xml_;
};

// The folder part of an entry name ("xl/" of "xl/workbook.xml").
std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The entry name a relationship's target names, seen from folder. Only ever looked up in the
// zip, never opened as a path; ".." stops at the zip's root.
std::string ResolveTarget(const std::string& folder, const QString& target) {
    std::string path = target.toStdString();
    path = (!path.empty() && path[0] == '/') ? path.substr(1) : folder + path;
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

// The relationships of entry name (its _rels/NAME.rels): type suffix and id to target.
struct TRelationship {
    QString id;
    QString type;
    std::string target;
};

std::vector<TRelationship> RelationshipsOf(TZipArchive& zip, const std::string& name) {
    const std::string folder = FolderOf(name);
    const std::string rels = folder + "_rels/" + name.substr(folder.size()) + ".rels";
    std::vector<TRelationship> found;
    if (!zip.Has(rels)) {
        return found;
    }
    TEntryReader reader(zip, rels);
    while (reader.NextElement()) {
        if (reader.Xml().name() == u"Relationship") {
            const QXmlStreamAttributes attributes = reader.Xml().attributes();
            found.push_back(
                {attributes.value(QLatin1String("Id")).toString(),
                 attributes.value(QLatin1String("Type")).toString(),
                 ResolveTarget(folder, attributes.value(QLatin1String("Target")).toString())});
        }
    }
    return found;
}

std::optional<std::string> TargetOfType(const std::vector<TRelationship>& relationships,
                                        QStringView typeSuffix) {
    for (const TRelationship& relationship : relationships) {
        if (relationship.type.endsWith(typeSuffix)) {
            return relationship.target;
        }
    }
    return std::nullopt;
}

// A text as the file format escapes characters XML cannot hold: "_x000D_" is U+000D, and
// "_x005F_" a "_" that does not start such an escape.
QString UnescapeText(const QString& text) {
    if (!text.contains(u"_x")) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = true;
            for (qsizetype k = i + 2; k < i + 6; ++k) {
                ok = ok && text[k].unicode() < 0x80 && IsHexDigit(char(text[k].unicode()));
            }
            const ushort code = ok ? text.mid(i + 2, 4).toUShort(&ok, 16) : 0;
            if (ok) {
                out.append(QChar(code));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// The text of a string item (<si> or <is>): its <t>, or the <t> of its runs, without the
// phonetic runs (<rPh>).
QString StringItemText(TEntryReader& reader) {
    QString text;
    QXmlStreamReader& xml = reader.Xml();
    const QString item = xml.name().toString();
    while (reader.NextInside(item)) {
        if (xml.name() == u"t") {
            text += reader.ElementText();
        } else if (xml.name() == u"rPh") {
            xml.skipCurrentElement();
        }
    }
    return UnescapeText(text);
}

std::vector<std::string> SharedStrings(TZipArchive& zip, const std::string& name) {
    std::vector<std::string> strings;
    TEntryReader reader(zip, name);
    while (reader.NextElement()) {
        if (reader.Xml().name() == u"si") {
            strings.push_back(StringItemText(reader).toStdString());
        }
    }
    return strings;
}

// The column index (A is 0) of a cell reference such as "C12", or -1 when it has none.
int ColumnOf(QStringView reference) {
    long column = 0;
    qsizetype letters = 0;
    while (letters < reference.size() && reference[letters] >= u'A' && reference[letters] <= u'Z') {
        column = column * 26 + (reference[letters].unicode() - u'A' + 1);
        if (column > 16384) {
            return -1;
        }
        ++letters;
    }
    return letters == 0 ? -1 : int(column - 1);
}

// The row number of a cell reference ("C12" is 12), or 0 when it has none.
long RowOfReference(QStringView reference) {
    qsizetype at = 0;
    while (at < reference.size() && reference[at] >= u'A' && reference[at] <= u'Z') {
        ++at;
    }
    bool ok = false;
    const long row = reference.mid(at).toLong(&ok);
    return ok ? row : 0;
}

// The value of one cell (the reader at its <c>) with its kind.
TImportCell CellValue(TEntryReader& reader, const std::vector<std::string>& shared, long row,
                      int column) {
    QXmlStreamReader& xml = reader.Xml();
    const QString type = xml.attributes().value(QLatin1String("t")).toString();
    TImportCell cell;
    QString value;
    bool hasValue = false;
    while (reader.NextInside(u"c")) {
        if (xml.name() == u"v") {
            value = reader.ElementText();
            hasValue = true;
        } else if (xml.name() == u"is") {
            value = StringItemText(reader);
            hasValue = true;
        } else {
            xml.skipCurrentElement();  // a formula, or an extension
        }
    }
    if (!hasValue) {
        return cell;
    }
    const auto where = [column, row] {
        return Tr("cell %1%2", ColumnLetters(std::size_t(column)), row);
    };
    if (type == u"s") {
        bool ok = false;
        const qulonglong index = value.trimmed().toULongLong(&ok);
        if (!ok || index >= shared.size()) {
            NotAWorkbook(Tr("%1 names a shared string the workbook does not have", where()));
        }
        cell.text = shared[index];
    } else if (type == u"inlineStr") {
        cell.text = value.toStdString();
    } else if (type == u"str") {
        cell.text = UnescapeText(value).toStdString();
    } else if (type.isEmpty() || type == u"n") {
        cell.text = value.trimmed().toStdString();
        cell.kind = TCellKind::Number;
    } else if (type == u"b") {
        cell.kind = TCellKind::Boolean;
    } else if (type == u"e") {
        cell.text = value.toStdString();
        cell.kind = TCellKind::Error;
    } else {
        cell.text = value.toStdString();
        cell.kind = TCellKind::DateTime;
    }
    return cell;
}

std::string FirstSheetName(TZipArchive& zip, const std::string& workbook) {
    QString firstId;
    {
        TEntryReader reader(zip, workbook);
        while (reader.NextElement()) {
            if (reader.Xml().name() == u"sheet") {
                firstId = reader.Xml()
                              .attributes()
                              .value(QLatin1String(RelationshipsNamespace), QLatin1String("id"))
                              .toString();
                break;
            }
        }
    }
    if (firstId.isEmpty()) {
        NotAWorkbook(Tr("%1 lists no sheet", workbook));
    }
    for (const TRelationship& relationship : RelationshipsOf(zip, workbook)) {
        if (relationship.id == firstId) {
            return relationship.target;
        }
    }
    NotAWorkbook(Tr("the first sheet of %1 has no part", workbook));
}

// Writes a workbook at path, row by row in constant memory (libxlsxwriter keeps the rows in a
// temporary file until Close).
class TClientXlsxWriter {
  public:
    explicit TClientXlsxWriter(const std::string& path);
    ~TClientXlsxWriter();
    TClientXlsxWriter(const TClientXlsxWriter&) = delete;
    TClientXlsxWriter& operator=(const TClientXlsxWriter&) = delete;

    void Add(const TClientRecord& record);
    void Close();

  private:
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* text_ = nullptr;
    std::uint32_t row_ = 0;
};

// ---------------------------------------------------------------------------------------------
// TClientXlsxWriter

TClientXlsxWriter::TClientXlsxWriter(const std::string& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    workbook_ = workbook_new_opt(path.c_str(), &options);
    if (workbook_ == nullptr) {
        throw TFormatError(Tr("cannot write the workbook: no memory or no temporary file"));
    }
    sheet_ = workbook_add_worksheet(workbook_, SheetName);
    // "@" is the text number format: what a user types into these columns later stays text.
    text_ = workbook_add_format(workbook_);
    format_set_num_format(text_, "@");
    lxw_format* header = workbook_add_format(workbook_);
    format_set_num_format(header, "@");
    format_set_bold(header);
    if (sheet_ == nullptr || text_ == nullptr || header == nullptr) {
        workbook_close(workbook_);
        throw TFormatError(Tr("cannot write the workbook: no memory or no temporary file"));
    }
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        worksheet_set_column(sheet_, lxw_col_t(i), lxw_col_t(i), ColumnWidths[i], text_);
    }
    worksheet_freeze_panes(sheet_, 1, 0);
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        const std::string name(ClientColumnName(static_cast<TClientField>(i)));
        const lxw_error error =
            worksheet_write_string(sheet_, 0, lxw_col_t(i), name.c_str(), header);
        if (error != LXW_NO_ERROR) {
            workbook_close(workbook_);
            throw TFormatError(WriterFailure(error));
        }
    }
    row_ = 1;
}

TClientXlsxWriter::~TClientXlsxWriter() {
    if (workbook_ != nullptr) {
        // Lets the workbook go; whatever it wrote at the path is the caller's to remove.
        workbook_close(workbook_);
    }
}

void TClientXlsxWriter::Add(const TClientRecord& record) {
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        const QByteArray utf8 = FromAnsi(record.TextView(static_cast<TClientField>(i))).toUtf8();
        const std::string_view view(utf8.constData(), std::size_t(utf8.size()));
        const bool plain =
            view.find('\0') == std::string_view::npos && view.find("_x") == std::string_view::npos;
        const std::string escaped = plain ? std::string() : EscapedForWriter(view);
        const lxw_error error = worksheet_write_string(
            sheet_, row_, lxw_col_t(i), plain ? utf8.constData() : escaped.c_str(), text_);
        if (error != LXW_NO_ERROR) {
            throw TFormatError(WriterFailure(error));
        }
    }
    ++row_;
}

void TClientXlsxWriter::Close() {
    lxw_workbook* workbook = std::exchange(workbook_, nullptr);
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        throw TFormatError(WriterFailure(error));
    }
}

// ---------------------------------------------------------------------------------------------
// ParseClientXlsx

std::vector<TImportRow> ParseXlsxRows(std::string_view bytes) {
    TUnpackBudget budget(bytes.size());
    TZipArchive zip(bytes, budget);

    std::string workbook =
        TargetOfType(RelationshipsOf(zip, ""), u"/officeDocument").value_or("xl/workbook.xml");
    const std::vector<TRelationship> workbookParts = RelationshipsOf(zip, workbook);
    const std::string sheet = FirstSheetName(zip, workbook);
    std::vector<std::string> shared;
    if (const std::optional<std::string> strings = TargetOfType(workbookParts, u"/sharedStrings")) {
        if (zip.Has(*strings)) {
            shared = SharedStrings(zip, *strings);
        }
    }

    std::vector<TImportRow> result;
    TEntryReader reader(zip, sheet);
    QXmlStreamReader& xml = reader.Xml();
    long row = 0;  // the row being read
    bool headerSeen = false;
    std::array<TImportCell, ClientFieldCount> cells;
    bool rowHasValue = false;
    int nextColumn = 0;

    const auto finishRow = [&]() {
        if (row == 1) {
            for (std::size_t i = 0; i < ClientFieldCount; ++i) {
                if (cells[i].text != ClientColumnName(static_cast<TClientField>(i))) {
                    throw TRowError(1, Tr("the first row is not the header %1", ClientCsvHeader()));
                }
            }
            headerSeen = true;
            return;
        }
        if (rowHasValue) {
            TImportRow imported;
            imported.line = std::size_t(row);
            imported.sheet = true;
            imported.cells = cells;
            result.push_back(std::move(imported));
        }
    };

    bool inData = false;
    while (reader.NextElement()) {
        const QStringView name = xml.name();
        if (name == u"sheetData") {
            inData = true;
            continue;
        }
        if (!inData) {
            continue;
        }
        if (name == u"row") {
            // The attributes are kept while their values are looked at.
            const QXmlStreamAttributes rowAttributes = xml.attributes();
            const QStringView number = rowAttributes.value(QLatin1String("r"));
            long next = row + 1;
            if (!number.isEmpty()) {
                bool ok = false;
                next = number.toLong(&ok);
                if (!ok || next <= row) {
                    NotAWorkbook(Tr("the rows of %1 are not in order", sheet));
                }
            }
            if (next > MaxSheetRows) {
                NotAWorkbook(Tr("%1 has rows beyond the last row a sheet holds", sheet));
            }
            if (next > 1 && row == 0) {
                throw TRowError(1, Tr("the first row is not the header %1", ClientCsvHeader()));
            }
            row = next;
            cells = {};
            rowHasValue = false;
            nextColumn = 0;
            // The cells of the row, up to its end.
            while (reader.NextInside(u"row")) {
                if (xml.name() != u"c") {
                    xml.skipCurrentElement();
                    continue;
                }
                const QXmlStreamAttributes cellAttributes = xml.attributes();
                const QStringView reference = cellAttributes.value(QLatin1String("r"));
                int column = nextColumn;
                if (!reference.isEmpty()) {
                    column = ColumnOf(reference);
                    const long cellRow = RowOfReference(reference);
                    if (column < 0 || (cellRow != 0 && cellRow != row)) {
                        NotAWorkbook(Tr("%1 has a cell reference out of place", sheet));
                    }
                }
                nextColumn = column + 1;
                TImportCell cell = CellValue(reader, shared, row, column);
                if (cell.text.empty() && cell.kind == TCellKind::Text) {
                    continue;
                }
                if (column >= int(ClientFieldCount)) {
                    throw TRowError(std::size_t(row),
                                    ValueBeyondTheHeader(std::size_t(column), std::size_t(row)));
                }
                cells[std::size_t(column)] = std::move(cell);
                rowHasValue = true;
            }
            finishRow();
        }
    }
    if (!headerSeen) {
        throw TRowError(1, Tr("the header %1 is missing", ClientCsvHeader()));
    }
    return result;
}

// A temporary file of the writer's, removed with the object.
class TTemporaryPath {
  public:
    TTemporaryPath() {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                "/malvorin-cli-XXXXXX";
        const int fd = ::mkstemp(path_.data());
        if (fd < 0) {
            throw TFormatError(Tr("cannot write the workbook: no memory or no temporary file"));
        }
        ::close(fd);
    }
    ~TTemporaryPath() { ::unlink(path_.c_str()); }
    TTemporaryPath(const TTemporaryPath&) = delete;
    TTemporaryPath& operator=(const TTemporaryPath&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

class TXlsxRecordWriter : public TRecordWriter {
  public:
    explicit TXlsxRecordWriter(TByteSink& out) : out_(out), workbook_(temporary_.Path()) {}

    void Add(const TClientRecord& record) override { workbook_.Add(record); }

    void Close() override {
        workbook_.Close();
        std::ifstream file(temporary_.Path(), std::ios::binary);
        std::string chunk(1 << 20, '\0');
        while (file.read(chunk.data(), std::streamsize(chunk.size())) || file.gcount() > 0) {
            out_.Write(std::string_view(chunk.data(), std::size_t(file.gcount())));
        }
    }

  private:
    TByteSink& out_;
    TTemporaryPath temporary_;
    TClientXlsxWriter workbook_;
};

class TXlsxRowReader : public TRowReader {
  public:
    explicit TXlsxRowReader(TInputFile& input) {
        std::string bytes(std::size_t(input.Size()), '\0');
        bytes.resize(input.ReadAt(0, bytes.data(), bytes.size()));
        rows_ = ParseXlsxRows(bytes);
    }
    bool Next(TImportRow& row) override {
        if (next_ >= rows_.size()) {
            return false;
        }
        row = rows_[next_++];
        return true;
    }
    void Rewind() override { next_ = 0; }

  private:
    std::vector<TImportRow> rows_;
    std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<TRowReader> OpenXlsxReader(TInputFile& input, const TFormatOptions&) {
    return std::make_unique<TXlsxRowReader>(input);
}

std::unique_ptr<TRecordWriter> OpenXlsxWriter(TByteSink& out, const TFormatOptions&, std::int64_t) {
    return std::make_unique<TXlsxRecordWriter>(out);
}
