// Workbooks nobody on the project wrote, made by Debian's Python byte by byte: hostile ones (deep
// nesting, damaged entries, bombs, absurd tags), ones a spreadsheet shows otherwise than a naive
// reader takes them (rows outside the sheet's data, a second sheet, duplicate entries), and
// values a spreadsheet changed (dates, formulas without their value, numbers that lost digits).
// Each is imported by the real program, refused with its own reason or taken as a spreadsheet
// shows it; a refused one leaves the data file as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliFixture.h"
#include "FileSnapshot.h"

namespace {

// What every case's script starts with: book(...) writes folder/book.xlsx.
const char* const WorkbookMaker = R"(
import sys, zipfile, zlib, struct
folder = sys.argv[1]
NAMES = ["ClienteNo", "Nome", "Telefone", "Morada", "NIB", "NIF", "Freguesia", "EMail"]
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/>'
        '<Relationship Id="rId3" Type="x/styles" Target="styles.xml"/>%s</Relationships>')
WORKBOOK = ('<workbook xmlns="' + MAIN + '" xmlns:r="http://schemas.openxmlformats.org/'
            'officeDocument/2006/relationships"><sheets>%s</sheets></workbook>')
FIRST = '<sheet name="S" sheetId="1" r:id="rId1"/>'
def cell(ref, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)
HEADER = '<row r="1">' + ''.join(cell("ABCDEFGH"[i] + "1", n) for i, n in enumerate(NAMES)) + '</row>'
def sheet(rows, after=""):
    return '<worksheet xmlns="%s"><sheetData>%s%s</sheetData>%s</worksheet>' % (MAIN, HEADER, rows, after)
def book(rows="", after="", shared=None, styles=None, rels="", sheets=FIRST, parts=None,
         method=zipfile.ZIP_DEFLATED, sheet_xml=None):
    files = [("xl/workbook.xml", WORKBOOK % sheets), ("xl/_rels/workbook.xml.rels", RELS % rels),
             ("xl/worksheets/sheet1.xml", sheet_xml if sheet_xml is not None else sheet(rows, after))]
    if shared is not None:
        files.append(("xl/sharedStrings.xml", '<sst xmlns="%s">%s</sst>' % (MAIN, shared)))
    if styles is not None:
        files.append(("xl/styles.xml", '<styleSheet xmlns="%s">%s</styleSheet>' % (MAIN, styles)))
    files += parts or []
    path = folder + "/book.xlsx"
    with zipfile.ZipFile(path, "w", method) as z:
        for name, text in files:
            z.writestr(name, text)
    return path
def patch(path, old, new):
    data = open(path, "rb").read()
    assert data.count(old) == 1, old
    open(path, "wb").write(data.replace(old, new))
)";

struct HostileCase {
    const char* name;
    std::string script;  // Python after WorkbookMaker
    // What standard error says ("{in}" stands for the workbook's path); empty: accepted, and
    // the names (Nome) of the records added are names.
    std::string err;
    std::vector<std::string> names = {};
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileWorkbook : public CliTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileWorkbook, IsRefusedWithItsReasonOrReadAsASpreadsheetShowsIt) {
    const HostileCase& c = GetParam();
    makeDataFile(data(), {{"1", "Ana"}}, "tail");
    const CliRun made = python(std::string(WorkbookMaker) + c.script, {inDir("")});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string in = inDir("book.xlsx");
    const TFileSnapshot before = TFileSnapshot::Of(data());
    const CliRun run = cli({"import", data(), "--input", in});
    if (c.err.empty()) {
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> names;
        for (const Texts& texts : recordsOf(data())) {
            names.push_back(texts[1]);
        }
        names.erase(names.begin());
        EXPECT_EQ(names, c.names);
        return;
    }
    std::string err = c.err;
    for (std::size_t at; (at = err.find("{in}")) != std::string::npos;) {
        err.replace(at, 4, in);
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(FileUnchanged(before));
}

const std::string NotAWorkbook = "malvorin-cli: {in}: not a workbook this program reads: ";
const std::string NothingAdded = "; nothing was added.\n";
const std::string Sheet = "xl/worksheets/sheet1.xml: ";
const std::string TurnedIntoNumber =
    ": the spreadsheet turned the text into a number, which loses digits; format the column as "
    "text and type the values again; nothing was added\n";

INSTANTIATE_TEST_SUITE_P(
    Import, HostileWorkbook,
    ::testing::Values(
        // Crashed the reader that gathered text by recursion (a stack overflow from 2 KB).
        HostileCase{"DeepNesting",
                    "book('<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>' + '<a>' * 200000 + "
                    "'</a>' * 200000 + '</t></is></c></row>')",
                    NotAWorkbook + Sheet + "its elements nest deeper than 64" + NothingAdded},
        // A changed digit under an unchanged checksum.
        HostileCase{
            "ChecksumMismatch",
            "p = book('<row r=\"2\">' + cell('F2', '123456789') + '</row>', "
            "method=zipfile.ZIP_STORED)\n"
            "patch(p, b'123456789', b'123456780')",
            NotAWorkbook + "xl/worksheets/sheet1.xml is damaged (CRC error)" + NothingAdded},
        // The sheet's packed bytes cut short, the headers as they were.
        // The sheet's packed bytes cut short, the sizes in the headers cut to match.
        HostileCase{
            "TruncatedDeflate",
            "p = book(sheet_xml=sheet('<row r=\"2\">' + cell('B2', 'Ana') + '</row>'))\n"
            "z = zipfile.ZipFile(p)\n"
            "info = z.getinfo('xl/worksheets/sheet1.xml')\n"
            "z.close()\n"
            "data = bytearray(open(p, 'rb').read())\n"
            "names, extra = struct.unpack_from('<HH', data, info.header_offset + 26)\n"
            "end = info.header_offset + 30 + names + extra + info.compress_size\n"
            "cut = 6\n"
            "del data[end - cut:end]\n"
            "struct.pack_into('<I', data, info.header_offset + 18, info.compress_size - cut)\n"
            "struct.pack_into('<I', data, data.rfind(b'PK\\x01\\x02') + 20, "
            "info.compress_size - cut)\n"
            "eocd = data.rfind(b'PK\\x05\\x06')\n"
            "struct.pack_into('<I', data, eocd + 16, struct.unpack_from('<I', data, eocd + "
            "16)[0] - cut)\n"
            "open(p, 'wb').write(bytes(data))",
            NotAWorkbook + "xl/worksheets/sheet1.xml is damaged (CRC error)" + NothingAdded},
        // 3 million empty shared strings pack to some 20 KB: refused by their own size, long
        // before they are held.
        HostileCase{"EmptySharedStrings", "book(shared='<si><t/></si>' * 3000000)",
                    NotAWorkbook +
                        "xl/sharedStrings.xml unpacks to far more than a spreadsheet of clients "
                        "does" +
                        NothingAdded},
        HostileCase{
            "HundredThousandAttributes",
            "book('<row r=\"2\" ' + ' '.join('a%d=\"1\"' % i for i in range(100000)) + "
            "'>' + cell('B2', 'Ana') + '</row>')",
            NotAWorkbook + Sheet + "an element has more than 256 attributes" + NothingAdded},
        // Only "_x", four hex digits and "_" is an escape; anything else is the text itself.
        HostileCase{"EscapesOfOtherShapesAreText",
                    "book('<row r=\"2\">' + cell('B2', 'a_x+041_b') + '</row><row r=\"3\">' + "
                    "cell('B3', 'a_x 41 _b') + '</row><row r=\"4\">' + cell('B4', 'a_x0x41_b') + "
                    "'</row><row r=\"5\">' + cell('B5', 'a_x0041_b_x005F_x0041_') + '</row>')",
                    "",
                    {"a_x+041_b", "a_x 41 _b", "a_x0x41_b", "aAb_x0041_"}},
        HostileCase{"EscapedHalfCharacter",
                    "book('<row r=\"2\">' + cell('B2', 'a_xD800_b') + '</row>')",
                    "line 2: cell B2: it holds an escaped half of a character (_xD800_ ... "
                    "_xDFFF_) alone; nothing was added\n"},
        // expat reads a half of a character in UTF-16 with the next unit as one character beyond
        // the basic plane, which the data file cannot hold.
        HostileCase{"HalfCharacterInUtf16",
                    "xml = '<?xml version=\"1.0\" encoding=\"UTF-16\"?>' + sheet('<row r=\"2\">' "
                    "+ cell('B2', 'a\\ud800b') + '</row>')\n"
                    "book(sheet_xml=xml.encode('utf-16-le', 'surrogatepass'))",
                    "line 2: Nome: the character U+10062 cannot be stored in Windows-1252; "
                    "nothing was added\n"},
        // A spreadsheet shows neither: a row in an extension after the data, a row of another
        // namespace.
        HostileCase{"RowsOutsideTheSheetsData",
                    "book('<row r=\"2\">' + cell('B2', 'Ana') + '</row>' + "
                    "'<x:row xmlns:x=\"urn:other\" r=\"3\">' + cell('B3', 'Rui') + '</x:row>', "
                    "after='<extLst><row r=\"4\">' + cell('B4', 'Eva') + '</row></extLst>')",
                    "",
                    {"Ana"}},
        HostileCase{"DuplicateEntryNames",
                    "book('<row r=\"2\">' + cell('B2', 'Ana') + '</row>', parts=[("
                    "'xl/worksheets/sheet1.xml', sheet('<row r=\"2\">' + cell('B2', 'Rui') + "
                    "'</row>'))])",
                    NotAWorkbook + "two of its entries have the same name" + NothingAdded},
        // The first sheet the workbook lists, wherever its part is.
        HostileCase{"SecondSheetIsNotRead",
                    "book('<row r=\"2\">' + cell('B2', 'Rui') + '</row>', "
                    "sheets='<sheet name=\"A\" sheetId=\"2\" r:id=\"rId9\"/>' + FIRST, "
                    "rels='<Relationship Id=\"rId9\" Type=\"x/worksheet\" "
                    "Target=\"worksheets/sheet2.xml\"/>', parts=[('xl/worksheets/sheet2.xml', "
                    "sheet('<row r=\"2\">' + cell('B2', 'Ana') + '</row>'))])",
                    "",
                    {"Ana"}},
        HostileCase{"SharedStringIndexEqualToTheCount",
                    "book('<row r=\"2\"><c r=\"B2\" t=\"s\"><v>2</v></c></row>', "
                    "shared='<si><t>Ana</t></si><si><t>Rui</t></si>')",
                    NotAWorkbook + "cell B2 names a shared string the workbook does not have" +
                        NothingAdded},
        HostileCase{"LastSharedString",
                    "book('<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c></row>', "
                    "shared='<si><t>Ana</t></si><si><r><t>Ru</t></r><r><t>i</t></r>"
                    "<rPh><t>x</t></rPh></si>')",
                    "",
                    {"Rui"}},
        HostileCase{"RowsOutOfOrder",
                    "book('<row r=\"3\">' + cell('B3', 'Ana') + '</row><row r=\"2\">' + "
                    "cell('B2', 'Rui') + '</row>')",
                    NotAWorkbook + "the rows of its sheet are not in order" + NothingAdded},
        HostileCase{"FormulaWithoutItsValue",
                    "book('<row r=\"2\">' + cell('B2', 'Ana') + '<c r=\"F2\"><f>A1</f></c></row>')",
                    "line 2: cell F2 (NIF) holds a formula whose value the file does not keep; "
                    "let the spreadsheet calculate it and save the file again; nothing was "
                    "added\n"},
        // Freguesia "1-2" typed in a spreadsheet becomes 2 January, stored as its serial.
        HostileCase{"DateFormattedNumber",
                    "book('<row r=\"2\"><c r=\"G2\" s=\"1\"><v>46054</v></c></row>', "
                    "styles='<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>')",
                    "line 2: cell G2 (Freguesia) is formatted as a date or a time, so it holds a "
                    "serial number (46054), not what was typed; format the column as text and "
                    "type the values again; nothing was added\n"},
        HostileCase{"CustomTimeFormat",
                    "book('<row r=\"2\"><c r=\"A2\" s=\"1\"><v>0.5</v></c></row>', "
                    "styles='<numFmts><numFmt numFmtId=\"164\" formatCode=\"[$-816]h:mm\"/>"
                    "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot;d&quot;\"/></numFmts>"
                    "<cellXfs><xf numFmtId=\"165\"/><xf numFmtId=\"164\"/></cellXfs>')",
                    "line 2: cell A2 (ClienteNo) is formatted as a date or a time, so it holds a "
                    "serial number (0.5), not what was typed; format the column as text and "
                    "type the values again; nothing was added\n"},
        HostileCase{"NumberFormatWithALetterInQuotesIsNoDate",
                    "book('<row r=\"2\"><c r=\"A2\" s=\"0\"><v>7</v></c>' + cell('B2', 'Ana') + "
                    "'</row>', styles='<numFmts><numFmt numFmtId=\"165\" "
                    "formatCode=\"0&quot; dias&quot;\"/></numFmts><cellXfs><xf "
                    "numFmtId=\"165\"/></cellXfs>')",
                    "",
                    {"Ana"}},
        // 012345678 typed as a number: the leading zero is gone.
        HostileCase{"NifNumberOfEightDigits",
                    "book('<row r=\"2\"><c r=\"F2\"><v>12345678</v></c></row>')",
                    "line 2: NIF is a number cell (12345678)" + TurnedIntoNumber},
        HostileCase{"NumberInTheNameColumn", "book('<row r=\"2\"><c r=\"B2\"><v>42</v></c></row>')",
                    "line 2: Nome is a number cell (42)" + TurnedIntoNumber},
        // Two faults: the one the sheet holds first is told, wherever the reader's pieces end.
        HostileCase{"TheFirstOfTwoFaults",
                    "book('<row r=\"2\"><c r=\"B2\"><v>42</v></c></row>', after='<broken')",
                    "line 2: Nome is a number cell (42)" + TurnedIntoNumber},
        HostileCase{"TrueFalseCell", "book('<row r=\"2\"><c r=\"C2\" t=\"b\"><v>1</v></c></row>')",
                    "line 2: cell C2 (Telefone) holds a true/false value, not a text; nothing was "
                    "added\n"},
        HostileCase{"ErrorCell",
                    "book('<row r=\"2\"><c r=\"C2\" t=\"e\"><v>#DIV/0!</v></c></row>')",
                    "line 2: cell C2 (Telefone) holds the error #DIV/0!, not a text; nothing was "
                    "added\n"},
        // What a wrong code page writes in place of "–": a control character.
        HostileCase{"ControlCharacter",
                    "book('<row r=\"2\">' + cell('B2', 'A_x0013_na') + '</row>')",
                    "line 2: Nome holds the control character U+0013 at character 2, which no "
                    "client's text holds (a file saved in the wrong character set has them in "
                    "place of letters such as € and –); nothing was added\n"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
