// A workbook's sheet read in pieces on several threads gives what one parse of the whole sheet
// gives: the same rows, or the same refusal with the same reason and row. The sheets set traps
// where a piece may be cut (a "<row" inside a comment, a CDATA section, a processing instruction
// or an attribute value; rows of another namespace; a second sheetData; rows that do not follow
// on) and put errors in late pieces; each is read whole and in pieces of every size from one
// byte up, and the pieces must really be taken where nothing in the sheet stops them. The shared
// strings likewise.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SheetWorkbook.h"

namespace {

const std::string& Main = SheetMainNamespace;

std::string Cell(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string Header() {
    const char* const names[] = {"ClienteNo", "Nome", "Telefone",  "Morada",
                                 "NIB",       "NIF",  "Freguesia", "EMail"};
    std::string row = "<row r=\"1\">";
    for (int i = 0; i < 8; ++i) {
        row += Cell(std::string(1, char('A' + i)) + "1", names[i]);
    }
    return row + "</row>\n";
}

// Row n with a client number and a name, its number written unless numbered is false.
std::string Client(int n, const std::string& name, bool numbered = true) {
    const std::string r = std::to_string(n);
    return std::string(numbered ? "<row r=\"" + r + "\">" : "<row>") + Cell("A" + r, r) +
           Cell("B" + r, name) + "</row>\n";
}

std::string Clients(int from, int to) {
    std::string rows;
    for (int n = from; n <= to; ++n) {
        rows += Client(n, "Cliente " + std::to_string(n));
    }
    return rows;
}

std::string Sheet(const std::string& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"" + Main +
           "\"><sheetPr/><dimension ref=\"A1\"/>\n<sheetData>" + Header() + rows +
           "</sheetData></worksheet>";
}

struct SplitCase {
    const char* name;
    std::string workbook;
    // Whether pieces after the first are taken (in pieces of a byte): the sheet stops nothing.
    bool split;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SheetSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SheetSplit, GivesWhatTheWholeSheetGives) {
    const SplitCase& c = GetParam();
    const std::string whole = ReadSheetRows(c.workbook, TSheetSplit{1, 0});
    for (const std::size_t pieceBytes : {std::size_t(1), std::size_t(90), std::size_t(700)}) {
        for (const unsigned workers : {1u, 3u}) {
            std::size_t taken = 0;
            EXPECT_EQ(ReadSheetRows(c.workbook, TSheetSplit{pieceBytes, workers, &taken}), whole)
                << "pieces of " << pieceBytes << " bytes on " << workers << " threads";
            if (c.split && pieceBytes == 1) {
                EXPECT_GT(taken, 2u) << "pieces of a byte on " << workers << " threads";
            }
        }
    }
}

// Rows 2 to 4, the trap (its rows numbered 50 and 51), rows 60 to 62.
std::string Trapped(const std::string& trap) {
    return OneSheetWorkbook(Sheet(Clients(2, 4) + trap + Clients(60, 62)));
}

// Row 3 of a sheet holds a cell ending in "ção", so that a piece may end right after it.
std::string Accented() {
    return OneSheetWorkbook(Sheet(Client(2, "Ana") + Client(3, "Conceição") + Client(4, "€uro")));
}

// A sheet whose rows have no numbers after row 3 (as some writers leave them out).
std::string Unnumbered(const std::string& late) {
    return OneSheetWorkbook(Sheet(Clients(2, 3) + Client(4, "Quatro", false) +
                                  Client(5, "Cinco", false) + late + Client(7, "Sete", false)));
}

INSTANTIATE_TEST_SUITE_P(
    Import, SheetSplit,
    ::testing::Values(
        SplitCase{"PlainRows", OneSheetWorkbook(Sheet(Clients(2, 9))), true},
        SplitCase{"ByteOrderMark", OneSheetWorkbook("\xef\xbb\xbf" + Sheet(Clients(2, 9))), true},
        SplitCase{"RowInAComment",
                  Trapped("<!-- " + Client(50, "in a comment") + " " + Client(51, "x") + "-->"),
                  true},
        SplitCase{"RowInCdata",
                  Trapped("<![CDATA[" + Client(50, "in CDATA") + Client(51, "x") + "]]>"), true},
        SplitCase{"RowInAProcessingInstruction",
                  Trapped("<?note " + Client(50, "in a PI") + Client(51, "x") + "?>"), true},
        // "<" cannot stand in an attribute value: the sheet is no XML, on its own line.
        SplitCase{"RowInAnAttributeValue",
                  Trapped("<row r=\"50\" spans=\"" + Client(51, "in an attribute") + "\"/>\n"),
                  false},
        SplitCase{"RowInsideARow",
                  Trapped("<row r=\"50\">" + Cell("B50", "outer") + Client(51, "inner") +
                          "</row>"),
                  true},
        SplitCase{"RowOfAnotherNamespace",
                  Trapped("<row r=\"50\" xmlns=\"urn:other\">" + Cell("B50", "foreign") +
                          "</row>" + Client(51, "foreign too").insert(4, " xmlns=\"urn:other\"")),
                  true},
        SplitCase{"RowsAfterASecondSheetDataOfAnotherNamespace",
                  OneSheetWorkbook(Sheet(Clients(2, 4) + "</sheetData><sheetData xmlns=\"urn:other\">" +
                                 Clients(5, 8))),
                  false},
        SplitCase{"RowsAfterASecondSheetData",
                  OneSheetWorkbook(Sheet(Clients(2, 4) + "</sheetData><sheetData>" + Clients(5, 8))),
                  false},
        SplitCase{"RowsWithAPrefix",
                  OneSheetWorkbook("<x:worksheet xmlns:x=\"" + Main + "\"><x:sheetData>" +
                           [] {
                               std::string rows = Header() + Clients(2, 6);
                               for (std::size_t at = 0;
                                    (at = rows.find('<', at)) != std::string::npos; ++at) {
                                   if (rows[at + 1] == '/') {
                                       ++at;
                                   }
                                   rows.insert(at + 1, "x:");
                               }
                               return rows;
                           }() + "</x:sheetData></x:worksheet>"),
                  true},
        SplitCase{"NamespaceDeclaredOnARow",
                  Trapped("<y:row r=\"50\" xmlns:y=\"" + Main + "\">" + Cell("B50", "declared") +
                          "</y:row>"),
                  true},
        SplitCase{"AccentsAtTheEndOfAPiece", Accented(), true},
        SplitCase{"RowsOutOfOrderAcrossPieces",
                  OneSheetWorkbook(Sheet(Clients(2, 6) + Client(4, "again") + Clients(7, 8))), false},
        SplitCase{"RowNumbersLeftOut", Unnumbered(Client(6, "Seis", false)), true},
        SplitCase{"ErrorInALateUnnumberedRow",
                  Unnumbered("<row>" + Cell("A6", "6") + Cell("I6", "beyond") + "</row>"), false},
        SplitCase{"HeaderTextsInALateUnnumberedRow",
                  OneSheetWorkbook(Sheet(Clients(2, 5) + [] {
                      std::string row = Header();
                      row.replace(0, 11, "<row>");
                      for (std::size_t at = 0; (at = row.find("1\"", at)) != std::string::npos;) {
                          row.replace(at, 1, "6");
                      }
                      return row;
                  }() + Clients(7, 8))),
                  false},
        SplitCase{"ValueBeyondTheHeaderInALateRow",
                  OneSheetWorkbook(Sheet(Clients(2, 8) + "<row r=\"9\">" + Cell("I9", "beyond") +
                                 "</row>" + Clients(10, 12))),
                  false},
        SplitCase{"SharedStringMissingInALateRow",
                  OneSheetWorkbook(Sheet(Clients(2, 8) + "<row r=\"9\"><c r=\"B9\" t=\"s\"><v>0</v></c>" +
                                 "</row>" + Clients(10, 12))),
                  false},
        SplitCase{"BrokenXmlInALateLine",
                  OneSheetWorkbook(Sheet(Clients(2, 8) + "<row r=\"9\"><c r=\"B9\"></row>\n" +
                                 Clients(10, 12))),
                  false},
        SplitCase{"NestedTooDeepInALateRow",
                  OneSheetWorkbook(Sheet(Clients(2, 8) + "<row r=\"9\">" + [] {
                      std::string deep;
                      for (int i = 0; i < 70; ++i) {
                          deep = "<x>" + deep + "</x>";
                      }
                      return deep;
                  }() + "</row>" + Clients(10, 12))),
                  false},
        SplitCase{"NoHeader", OneSheetWorkbook(Sheet(Clients(2, 6)).erase(
                                  Sheet("").find("<row r=\"1\">"), Header().size())),
                  false},
        SplitCase{"SheetDataLeftOpen",
                  OneSheetWorkbook(Sheet(Clients(2, 6)).substr(0, Sheet(Clients(2, 6)).size() - 24)),
                  false},
        SplitCase{"AfterTheSheet", OneSheetWorkbook(Sheet(Clients(2, 6)) + Client(7, "after")), false},
        SplitCase{"DeclaredInLatin1",
                  OneSheetWorkbook("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet xmlns=\"" +
                           Main + "\"><sheetData>" + Header() + Client(2, "Concei\xe7\xe3o") +
                           Client(3, "\xa4 \xe9") + "</sheetData></worksheet>"),
                  false},
        SplitCase{"Utf16",
                  OneSheetWorkbook([] {
                      const std::string sheet = Sheet(Clients(2, 5)).substr(38);
                      std::string utf16 = "\xff\xfe";
                      for (const char c : sheet) {
                          utf16 += c;
                          utf16 += '\0';
                      }
                      return utf16;
                  }()),
                  false},
        SplitCase{"DamagedEntry",
                  [] {
                      std::string book = OneSheetWorkbook(Sheet(Clients(2, 9)), true);
                      book[book.find("Cliente 8")] = 'K';
                      return book;
                  }(),
                  false}));

// The shared strings: a workbook whose rows 2 ... n + 1 show string 0 ... n - 1 of sst (the XML
// of its string items) in their Nome, read whole and in pieces.
std::string WithStrings(const std::string& items, int count) {
    std::string rows;
    for (int i = 0; i < count; ++i) {
        const std::string r = std::to_string(i + 2);
        rows += "<row r=\"" + r + "\"><c r=\"B" + r + "\" t=\"s\"><v>" + std::to_string(i) +
                "</v></c></row>";
    }
    return OneSheetWorkbook(Sheet(rows), false,
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"" + Main +
                                "\" count=\"9\">" + items + "</sst>");
}

std::string Item(const std::string& text) {
    return "<si><t>" + text + "</t></si>\n";
}

std::string Items(int count) {
    std::string items;
    for (int i = 0; i < count; ++i) {
        items += Item("Texto " + std::to_string(i));
    }
    return items;
}

class SharedStringsSplit : public SheetSplit {};

TEST_P(SharedStringsSplit, GiveWhatTheWholePartGives) {
    const SplitCase& c = GetParam();
    const std::string whole = ReadSheetRows(c.workbook, TSheetSplit{1, 0});
    for (const std::size_t pieceBytes : {std::size_t(1), std::size_t(60)}) {
        for (const unsigned workers : {1u, 3u}) {
            std::size_t taken = 0;
            EXPECT_EQ(ReadSheetRows(c.workbook, TSheetSplit{pieceBytes, workers, nullptr, &taken}),
                      whole)
                << "pieces of " << pieceBytes << " bytes on " << workers << " threads";
            if (c.split && pieceBytes == 1) {
                EXPECT_GE(taken, 2u) << "pieces of a byte on " << workers << " threads";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Import, SharedStringsSplit,
    ::testing::Values(
        SplitCase{"PlainItems", WithStrings(Items(6), 6), true},
        SplitCase{"RunsAndPhoneticRuns",
                  WithStrings(Items(3) +
                                  "<si><r><t>Con</t></r><r><rPr/><t>ceição</t></r><rPh><t>x</t>"
                                  "</rPh></si>" +
                                  Items(3),
                              7),
                  true},
        SplitCase{
            "ItemInAComment",
            WithStrings(Items(3) + "<!-- " + Item("hidden") + Item("hidden") + "-->" + Items(3), 7),
            true},
        SplitCase{
            "ItemInCdata",
            WithStrings(Items(3) + "<![CDATA[" + Item("hidden") + Item("hidden") + "]]>" + Items(3),
                        7),
            true},
        SplitCase{"ItemOfAnotherNamespace",
                  WithStrings(Items(3) + "<si xmlns=\"urn:other\"><t>other</t></si>" + Items(3), 7),
                  true},
        SplitCase{"HalfACharacterInALateItem",
                  WithStrings(Items(4) + Item("a_xD800_b") + Items(2), 7), false},
        SplitCase{"TooLongALateItem",
                  WithStrings(Items(4) + Item(std::string(4 * 32767 + 1, 'x')) + Items(2), 7),
                  false},
        SplitCase{"AnIndexPastTheLastItem", WithStrings(Items(4), 5), true},
        SplitCase{"BrokenXmlInALateItem", WithStrings(Items(4) + "<si><t>x</si>\n" + Items(2), 7),
                  false}));

// A sheet of a few megabytes in pieces of the reader's own size, its names' accented letters
// across the bytes read from the zip at once: the pieces are taken.
TEST(SheetSplitSize, ALargeSheetIsReadInPiecesOfItsOwnSize) {
    std::string rows;
    for (int n = 2; n <= 20000; ++n) {
        rows += Client(n, "Conceição " + std::to_string(n) + " Gonçalves");
    }
    const std::string book = OneSheetWorkbook(Sheet(rows));
    std::size_t taken = 0;
    TSheetSplit split;
    split.workers = 3;
    split.taken = &taken;
    const std::string whole = ReadSheetRows(book, TSheetSplit{1, 0});
    EXPECT_EQ(ReadSheetRows(book, split), whole);
    EXPECT_GT(taken, 3u);
    EXPECT_EQ(whole.substr(whole.size() - 4), "\nend");
}

}  // namespace
