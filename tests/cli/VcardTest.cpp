// Clients to an address book and back as vCards (.vcf): our export read by an independent
// reader (Debian's python3-vobject), cards vobject writes (4.0 and 3.0) imported, other
// programs' cards taken as far as they map with notes of the rest, and broken or hostile cards
// refused or read within bounded memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "ClientRows.h"
#include "Exchange.h"
#include "ExchangeLimits.h"
#include "FileSnapshot.h"
#include "InputFile.h"
#include "VcardFormat.h"

namespace {

// Whether this is the sanitizer build, whose allocator holds more memory for the same work.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The records and notes of a whole vCard input as an import takes them; TRowError or
// TFormatError as the import raises them.
struct TRead {
    std::vector<TClientRecord> records;
    std::vector<std::string> notes;
};

TRead ParseClientVcard(std::string_view bytes) {
    const std::unique_ptr<TInputFile> input = TInputFile::FromBytes(std::string(bytes));
    const std::unique_ptr<TRowReader> reader = OpenVcardReader(*input, {});
    TImportNotes notes;
    TRead read;
    read.records = ReadRecords(*reader, notes);
    read.notes = notes.Lines();
    return read;
}

// What the rules every format shares say of a control character.
std::string ControlCharacter(const std::string& column, const std::string& code, int at) {
    return column + " holds the control character " + code + " at character " + std::to_string(at) +
           ", which no client's text holds (a file saved in the wrong character set has them in "
           "place of letters such as \xE2\x82\xAC and \xE2\x80\x93)";
}

std::string Repeat(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out.append(text);
    }
    return out;
}

std::string Bytes(int from, int to) {
    std::string out;
    for (int b = from; b <= to; ++b) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}

// Clients whose texts a careless vCard writer or reader would change: blanks around and inside
// a name, the phone's mask (untouched, empty, with and without an area), commas, semicolons,
// backslashes and line feeds, texts long enough to fold with two- and three-byte characters and
// escapes at every fold, and every byte but the control characters (which no import takes).
const std::vector<Texts> Clients = {
    {"1", "Jo\xE3o Gon\xE7\x61lves", "(351)912345678", "Rua 25 de Abril, n\xBA 3; 2\xBA Esq.",
     "000700000012345678906", "012345678", "S\xE3o Sebasti\xE3o", "joao@example.pt"},
    {"2", " Maria  da Concei\xE7\xE3o ", "(   )213456789", "C:\\Dados\\Rua\\", "0035 0123 24",
     "501234560", "Santo Ant\xF3nio", ""},
    {"3", "", "(   )         ", "Linha 1  Linha 2 ", "", "", "", "ana@sapo.pt"},
    {"0004", "\xC1gueda", "", "", "", "234567899", "\x80 e \xAA", ""},
    {"5", "a" + Repeat("\xE3", 199), "tel:912345678", Repeat("\x80", 100), Repeat("\\", 70),
     "b" + Repeat("\xE3", 69), Repeat(",", 100), Repeat(";", 100)},
    {"6", "ab" + Repeat("\xE3", 198), " ", "x" + Repeat("\x80", 99), Repeat(",", 70), "", "",
     Repeat("\\n", 50)},
    {"", Bytes(0x20, 0x7E), "", Bytes(0x80, 0xDF), "", "", Bytes(0xE0, 0xFF), ""},
};

class VcardTest : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        makeDataFile(data(), Clients);
    }

    // Exports data() as vCards at out and says whether it wrote every client.
    ::testing::AssertionResult exported(const std::string& out) {
        const CliRun run = cli({"export", data(), "--output", out});
        if (run.status != 0 ||
            run.out != "records exported: " + std::to_string(Clients.size()) + "\n") {
            return ::testing::AssertionFailure() << run.out << run.err;
        }
        return ::testing::AssertionSuccess();
    }

    // Imports in into a new data file at copy.
    CliRun importCopy(const std::string& in, const std::string& copy) {
        std::filesystem::remove(copy);
        EXPECT_EQ(cli({"new", copy}).status, 0);
        return cli({"import", copy, "--input", in});
    }
};

// Reads the CSV export argv[1] (the fields as the file holds them, through Python's csv module)
// and the vCards argv[2] with vobject, and prints every difference between the two: each field
// in the property the mapping names, escapes undone, lines unfolded; and every physical line of
// argv[2] longer than 75 octets, not UTF-8 on its own, or cut inside an escape.
const char* const VobjectReadsOurExport = R"(
import csv, sys, vobject
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))[1:]
raw = open(sys.argv[2], "rb").read()
for number, line in enumerate(raw.split(b"\r\n")[:-1], 1):
    if len(line) > 75:
        print("line", number, "has", len(line), "octets")
    try:
        line.decode("utf-8")
    except UnicodeDecodeError:
        print("line", number, "is cut inside a character")
    if (len(line) - len(line.rstrip(b"\\"))) % 2:
        print("line", number, "is cut inside an escape")
cards = list(vobject.readComponents(raw.decode("utf-8")))
print("cards", len(cards), "rows", len(rows))
def values(card, name):
    return [p.value for p in card.contents.get(name, [])]
for row, card in zip(rows, cards):
    number, name, phone, street, nib, nif, parish, mail = row
    def same(what, got, wanted):
        if got != wanted:
            print(number, what, repr(got), "not", repr(wanted))
    same("VERSION", values(card, "version"), ["4.0"])
    same("FN", values(card, "fn"), [name])
    same("TEL", values(card, "tel"), [] if phone == "(   )         " else [phone])
    same("TEL VALUE", [p.params.get("VALUE") for p in card.contents.get("tel", [])],
         [] if phone == "(   )         " else [["text"]])
    same("ADR", [(a.street, a.city, a.box, a.extended, a.region, a.code, a.country)
                 for a in values(card, "adr")],
         [(street, parish, "", "", "", "", "")] if street or parish else [])
    same("EMAIL", values(card, "email"), [mail] if mail else [])
    same("X-MALVORIN-CLIENTENO", values(card, "x-malvorin-clienteno"), [number] if number else [])
    same("X-MALVORIN-NIB", values(card, "x-malvorin-nib"), [nib] if nib else [])
    same("X-MALVORIN-NIF", values(card, "x-malvorin-nif"), [nif] if nif else [])
    # N: the name split at its last blank, the family name after it.
    trimmed = name.strip(" \t")
    if trimmed:
        blank = max(trimmed.rfind(" "), trimmed.rfind("\t"))
        same("N", [(n.family, n.given) for n in values(card, "n")],
             [(trimmed[blank + 1:], trimmed[:blank].strip(" \t")) if blank >= 0
              else ("", trimmed)])
    else:
        same("N", values(card, "n"), [])
)";

TEST_F(VcardTest, VobjectReadsEveryFieldOfTheExport) {
    const std::string cards = inDir("clientes.vcf");
    ASSERT_TRUE(exported(cards));
    const std::string csv = inDir("clientes.csv");
    ASSERT_EQ(cli({"export", data(), "--output", csv}).status, 0);
    const CliRun read = python(VobjectReadsOurExport, {csv, cards});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "cards 7 rows 7\n");
}

// The export, imported again, is the data file byte for byte; so it is after vobject has read it
// and written it again, as an address book that keeps what it does not know would.
TEST_F(VcardTest, RoundTripKeepsEveryByte) {
    const std::string cards = inDir("clientes.vcf");
    ASSERT_TRUE(exported(cards));
    const std::string copy = inDir("copia.dat");
    const CliRun imported = importCopy(cards, copy);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "") << "our own cards leave nothing out";
    EXPECT_EQ(readFile(copy), readFile(data()));

    const std::string resaved = inDir("vobject.vcf");
    const CliRun written = python(R"(
import sys, vobject
cards = vobject.readComponents(open(sys.argv[1], encoding="utf-8").read())
open(sys.argv[2], "w", encoding="utf-8", newline="").write("".join(c.serialize() for c in cards))
)",
                                  {cards, resaved});
    ASSERT_EQ(written.status, 0) << written.err;
    ASSERT_NE(readFile(resaved), readFile(cards)) << "vobject orders the properties its own way";
    const CliRun again = importCopy(resaved, copy);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(readFile(copy), readFile(data()));
}

// Writes with vobject a vCard 4.0 file argv[1] and a vCard 3.0 file argv[2] of the same cards,
// as another program would: several phones and mails, a whole address, a photo, a birthday.
const char* const VobjectWrites = R"(
import sys, vobject
def cards(version):
    out = ""
    c = vobject.vCard()
    if version:
        c.add("version").value = version
    c.add("fn").value = "Ana Sofia Gon\u00e7alves"
    c.add("n").value = vobject.vcard.Name(family="Gon\u00e7alves", given="Ana Sofia")
    t = c.add("tel"); t.value = "+351 912 345 678"; t.type_param = "CELL"
    c.add("tel").value = "213456789"
    a = c.add("adr")
    a.value = vobject.vcard.Address(street="Rua do Carmo, 5; 2\u00ba", city="Lapa",
                                    code="1200-123", country="Portugal")
    c.add("email").value = "ana@example.pt"
    c.add("email").value = "ana.sofia@example.pt"
    c.add("email").value = "sofia@example.pt"
    p = c.add("photo"); p.value = bytes(range(256)) * 40; p.encoding_param = "b"
    c.add("bday").value = "1980-01-02"
    out += c.serialize()
    c = vobject.vCard()
    if version:
        c.add("version").value = version
    c.add("fn").value = "Rui"
    c.add("note").value = "x" * 500
    out += c.serialize()
    return out
open(sys.argv[1], "w", encoding="utf-8", newline="").write(cards("4.0"))
open(sys.argv[2], "w", encoding="utf-8", newline="").write(cards(None))
)";

TEST_F(CliTest, CardsVobjectWritesImportWithNotesOfWhatWasLeftOut) {
    const std::string four = inDir("quatro.vcf"), three = inDir("tres.vcf");
    const CliRun written = python(VobjectWrites, {four, three});
    ASSERT_EQ(written.status, 0) << written.err;
    ASSERT_NE(readFile(three).find("VERSION:3.0"), std::string::npos);
    const std::vector<Texts> expected = {
        {"", "Ana Sofia Gon\xE7\x61lves", "+351 912 345 678", "Rua do Carmo, 5; 2\xBA", "", "",
         "Lapa", "ana@example.pt"},
        {"", "Rui", "(   )         ", "", "", "", "", ""},
    };
    for (const auto& [file, version] : {std::pair{four, "4"}, std::pair{three, "3"}}) {
        SCOPED_TRACE(file);
        makeDataFile(data(), {});
        const CliRun run = cli({"import", data(), "--input", file});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "records added: 2\n");
        // vobject writes the properties in the order of their names.
        const std::string v = std::string("vCard ") + version;
        EXPECT_EQ(run.err, v +
                               " (line 1): BDAY, EMAIL (+2), PHOTO, TEL (+1), ADR postal code, "
                               "ADR country left out\n" +
                               v + " (line 14): NOTE left out\n");
        EXPECT_EQ(recordsOf(data()), expected);
    }
}

// Cards of other programs, each with what they map to.
struct ForeignCase {
    const char* name;
    std::string cards;
    Texts texts;  // the record made
    std::vector<std::string> notes;
};

void PrintTo(const ForeignCase& c, std::ostream* os) {
    *os << c.name;
}

class ForeignCards : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignCards, TakeWhatMapsAndNameTheRest) {
    const ForeignCase& c = GetParam();
    TRead imported;
    try {
        imported = ParseClientVcard(c.cards);
    } catch (const TRowError& error) {
        FAIL() << "line " << error.line << ": " << error.what();
    }
    ASSERT_EQ(imported.records.size(), 1u);
    EXPECT_EQ(TextsOf(imported.records[0]), c.texts);
    EXPECT_EQ(imported.notes, c.notes);
}

const std::string Mask = "(   )         ";

std::string ManyProperties() {
    std::string lines = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\n";
    for (int i = 0; i < 40; ++i) {
        lines += "X-P" + std::to_string(i % 20) + ":1\r\n";
    }
    return lines + "END:VCARD\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Import, ForeignCards,
    ::testing::Values(
        ForeignCase{
            "Version21QuotedPrintable",
            "BEGIN:VCARD\r\nVERSION:2.1\r\n"
            "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Gon=C3=A7alves;Jo=C3=A3o;;;\r\n"
            "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jo=C3=A3o =\r\nGon=C3=A7alves\r\n"
            "TEL;CELL;PREF:912345678\r\n"
            "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Rua 1=2C Lote 2;Lapa;;;\r\n"
            "END:VCARD\r\n",
            {"", "Jo\xE3o Gon\xE7\x61lves", "912345678", "Rua 1, Lote 2", "", "", "Lapa", ""},
            {}},
        ForeignCase{"SecondPhoneQuotedPrintable",
                    "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ana\r\nTEL:1\r\n"
                    "TEL;ENCODING=QUOTED-PRINTABLE:2=\r\n3\r\nEND:VCARD\r\n",
                    {"", "Ana", "1", "", "", "", "", ""},
                    {"vCard 2.1 (line 1): TEL (+1) left out"}},
        ForeignCase{"Latin1QuotedPrintable",
                    "BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:"
                    "S=E3o =3D 1\nEND:VCARD\n",
                    {"", "S\xE3o = 1", Mask, "", "", "", "", ""},
                    {}},
        ForeignCase{"NameFromNWithoutFn",
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Silva;Ana;Maria;Dra.;\r\nEND:VCARD\r\n",
                    {"", "Dra. Ana Maria Silva", Mask, "", "", "", "", ""},
                    {}},
        ForeignCase{"TelUriAndGroups",
                    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ana\r\n"
                    "TEL;VALUE=uri;TYPE=cell:tel:+351-912-345-678\r\n"
                    "item1.EMAIL;type=INTERNET:ana@x.pt\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n"
                    "PRODID:-//x//y//EN\r\nUID:1234\r\nREV:20260101T000000Z\r\nKIND:individual\r\n"
                    "END:VCARD\r\n",
                    {"", "Ana", "+351-912-345-678", "", "", "", "", "ana@x.pt"},
                    {"vCard 4 (line 1): X-ABLABEL left out"}},
        ForeignCase{"FoldedEverywhereAndLowerCase",
                    "begin:vcard\r\nversion:3.0\r\nf\r\n n:A\r\n\tna\r\n \r\n"
                    "x-malvorin-nif:1234\r\n 56789\r\nend:vcard\r\n",
                    {"", "Ana", Mask, "", "", "123456789", "", ""},
                    {}},
        ForeignCase{"ManyPropertiesNamedOnce",
                    ManyProperties(),
                    {"", "Ana", Mask, "", "", "", "", ""},
                    {"vCard 3 (line 1): X-P0, X-P1, X-P2, X-P3, X-P4, X-P5, X-P6, X-P7, X-P8, "
                     "X-P9, X-P10, X-P11, X-P12, X-P13, X-P14, X-P15 and 8 more left out"}},
        ForeignCase{"UnknownEscapesKept",
                    "\xEF\xBB\xBF"
                    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:a\\:b\\tc\\\\d\r\nEND:VCARD\r\n",
                    {"", "a\\:b\\tc\\d", Mask, "", "", "", "", ""},
                    {}},
        // A spreadsheet's damage is judged from untyped text only: a vCard's text was typed.
        ForeignCase{
            "NumberLikeTextsAreTyped",
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ana\r\nX-MALVORIN-NIB:7,00000123456789E+017\r\n"
            "X-MALVORIN-NIF:12345678,0\r\nEND:VCARD\r\n",
            {"", "Ana", Mask, "", "7,00000123456789E+017", "12345678,0", "", ""},
            {}},
        ForeignCase{"TextTelKeepsTelPrefix",
                    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\r\nTEL;VALUE=TEXT:tel:1\r\nEND:VCARD\r\n",
                    {"", "", "tel:1", "", "", "", "", ""},
                    {}}),
    [](const ::testing::TestParamInfo<ForeignCase>& info) { return info.param.name; });

// Cards refused, each with its line and reason.
struct RefusedCase {
    const char* name;
    std::string cards;
    std::size_t line;
    std::string reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedCards : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCards, AreRefusedWithTheirLine) {
    const RefusedCase& c = GetParam();
    try {
        const TRead imported = ParseClientVcard(c.cards);
        ADD_FAILURE() << "accepted " << imported.records.size() << " records";
    } catch (const TRowError& error) {
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.what(), c.reason);
    } catch (const TFormatError& error) {
        EXPECT_EQ(c.line, 0u) << "no line: the input is no vCard it reads";
        EXPECT_EQ(error.what(), c.reason);
    }
}

const std::string Good = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ana\r\nEND:VCARD\r\n";

INSTANTIATE_TEST_SUITE_P(
    Import, RefusedCards,
    ::testing::Values(
        RefusedCase{"NoEnd", Good + "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Rui\r\n", 5,
                    "the card that starts here has no END:VCARD"},
        RefusedCase{"TextBeforeACard", "ClienteNo,Nome\r\n" + Good, 1,
                    "not a vCard line: a property name, then a colon and its value"},
        RefusedCase{"NoName", Good + "BEGIN:VCARD\r\nVERSION:4.0\r\nitem1.:x\r\n", 7,
                    "not a vCard line: a property name, then a colon and its value"},
        RefusedCase{"OtherObject", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", 1,
                    "not a vCard: BEGIN:VCARD expected"},
        RefusedCase{"CardInACard",
                    "BEGIN:VCARD\r\nVERSION:2.1\r\nAGENT:\r\nBEGIN:VCARD\r\nEND:VCARD\r\n"
                    "END:VCARD\r\n",
                    4, "a card inside a card, which is not read"},
        RefusedCase{"NoVersion", Good + "BEGIN:VCARD\r\nFN:Rui\r\nEND:VCARD\r\n", 5,
                    "the card that starts here has no VERSION"},
        RefusedCase{"OtherVersion", "BEGIN:VCARD\r\nVERSION:5.0\r\nEND:VCARD\r\n", 1,
                    "vCard 5.0 is not read (4.0, 3.0 and 2.1 are)"},
        RefusedCase{"NotWindows1252",
                    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xC5\x81ukasz\r\nEND:VCARD\r\n", 1,
                    "Nome: the character U+0141 (\xC5\x81) cannot be stored in Windows-1252"},
        RefusedCase{"NotUtf8", "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:\xE9@x.pt\r\nEND:VCARD\r\n", 3,
                    "EMAIL is not valid UTF-8 (a vCard is UTF-8 unless a CHARSET says otherwise)"},
        RefusedCase{"ControlCharacterInAnyProperty",
                    Good + "BEGIN:VCARD\r\nVERSION:4.0\r\nNOTE:a\x01z\r\nEND:VCARD\r\n", 7,
                    "the control character U+0001, which a vCard holds only as an escape"},
        RefusedCase{"ZeroByteInAPhoto",
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b:/9j/\r\n " +
                        std::string("\xFF\xD8\x00\x10", 4) + "\r\nEND:VCARD\r\n",
                    4, "the control character U+0000, which a vCard holds only as an escape"},
        RefusedCase{"EncodedControlCharacter",
                    "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:a=0Db\r\n"
                    "END:VCARD\r\n",
                    1, ControlCharacter("Nome", "U+000D", 2)},
        RefusedCase{"LineBreakInAStreet",
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nADR:;;Rua 1\\nLote 2;;;;;\r\nEND:VCARD\r\n", 1,
                    ControlCharacter("Morada", "U+000A", 6)},
        RefusedCase{"LoneCarriageReturn", "BEGIN:VCARD\r\nVERSION:4.0\rFN:Ana\r\nEND:VCARD\r\n", 2,
                    "a carriage return without a line feed"},
        RefusedCase{"OtherCharset",
                    "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=SHIFT_JIS:x\r\nEND:VCARD\r\n", 3,
                    "FN is in CHARSET=SHIFT_JIS, which is not read (UTF-8, ISO-8859-1 and "
                    "Windows-1252 are)"},
        RefusedCase{"Base64Field",
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN;ENCODING=b:QW5h\r\nEND:VCARD\r\n", 3,
                    "FN is encoded as B, which is not read for a field"},
        RefusedCase{"Utf16",
                    std::string("\xFF\xFE"
                                "B\0",
                                4),
                    0, "the vCard is UTF-16; save it as UTF-8"},
        RefusedCase{"EndOfSomethingElse", "BEGIN:VCARD\r\nVERSION:4.0\r\nEND:VCALENDAR\r\n", 3,
                    "END:VCALENDAR inside a vCard"},
        RefusedCase{"HugeValue",
                    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + std::string(MaxTextBytes + 1, 'a') +
                        "\r\nEND:VCARD\r\n",
                    3, "the value of FN is longer than 131068 bytes"},
        RefusedCase{"HugeName", std::string(MaxVcardNameBytes + 1, 'X') + ":1\r\n", 1,
                    "a property name longer than 256 characters"},
        RefusedCase{"HugeParameters",
                    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN;X=" +
                        std::string(MaxVcardParameterBytes, 'a') + ":Ana\r\nEND:VCARD\r\n",
                    3, "the parameters of FN are longer than 8192 bytes"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// The longest text a field may be is read whole, then cut to its field with a note; a line
// folded into a million pieces is read past.
TEST(VcardReader, HugeAndDeeplyFoldedValues) {
    const std::string longest =
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + std::string(MaxTextCharacters, 'a') +
        "\r\nEND:VCARD\r\n";
    const TRead cut = ParseClientVcard(longest);
    ASSERT_EQ(cut.records.size(), 1u);
    EXPECT_EQ(cut.notes,
              (std::vector<std::string>{"line 1: Nome cut to 200 of its 32767 characters"}));

    std::string folded = "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:";
    for (int i = 0; i < 1'000'000; ++i) {
        folded += "x\r\n ";
    }
    folded += "\r\nFN:A\r\n n\r\n a\r\nEND:VCARD\r\n";
    const TRead read = ParseClientVcard(folded);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(TextsOf(read.records[0])[1], "Ana");
    EXPECT_EQ(read.notes, (std::vector<std::string>{"vCard 3 (line 1): NOTE left out"}));
}

// A photo of 64 MB (a hostile card: an address book's photos are a few hundred KB) is read past
// a buffer at a time and never kept: the program holds far less than the photo.
TEST_F(CliTest, HugePhotoIsReadPastInBoundedMemory) {
    constexpr std::size_t PhotoBytes = std::size_t(64) << 20;
    const std::string cards = inDir("foto.vcf");
    {
        // Written a piece at a time: this process's own memory is where the program's peak
        // starts (see cli()), and the sanitizer's allocator keeps what is freed for a while.
        std::ofstream file(cards, std::ios::binary);
        file << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ana\r\nPHOTO:data:image/jpeg;base64,";
        const std::string piece(1 << 20, 'Q');
        for (std::size_t written = 0; written < PhotoBytes; written += piece.size()) {
            file << piece;
        }
        file << "\r\nEND:VCARD\r\n";
        ASSERT_TRUE(file.good());
    }
    makeDataFile(data(), {});
    const CliRun run = cli({"import", data(), "--input", cards});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "vCard 4 (line 1): PHOTO left out\n");
    EXPECT_EQ(recordsOf(data()).size(), 1u);
    EXPECT_LT(run.peakKilobytes, long(PhotoBytes / 1024) / (kSanitized ? 1 : 2))
        << run.peakKilobytes;
}

// One wrong card among good ones: nothing added, the file as it was, the line told.
TEST_F(CliTest, VcardImportIsAllOrNothing) {
    makeDataFile(data(), {{"1", "Ana"}}, "tail");
    const std::string cards = inDir("c.vcf");
    writeFile(cards, Good + Good +
                         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xE2\x82\xAC \xE2\x84\xA2 "
                         "\xE2\x88\x9E\r\nEND:VCARD\r\n");
    const TFileSnapshot before = TFileSnapshot::Of(data());
    const CliRun run = cli({"import", data(), "--input", cards});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "line 9: Nome: the character U+221E (\xE2\x88\x9E) cannot be stored in "
              "Windows-1252; nothing was added\n");
    EXPECT_TRUE(FileUnchanged(before));

    // An empty input is no card at all, and adds none.
    writeFile(cards, "");
    const CliRun empty = cli({"import", data(), "--input", cards});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "records added: 0\n");
}

// A field a vCard cannot hold (a control character other than a tab or a line feed) stops the
// export before anything replaces OUT.
TEST_F(CliTest, VcardExportRefusesAControlCharacter) {
    makeDataFile(data(), {{"1", "Ana"}, {"2", "Rui", "", "Linha 1\r\nLinha 2"}});
    const std::string out = inDir("c.vcf");
    writeFile(out, "an older export");
    const CliRun run = cli({"export", data(), "--output", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "malvorin-cli: record 2: Morada holds the control character U+000D, which a vCard "
              "cannot hold; export such clients as CSV or .xlsx; nothing was written.\n");
    EXPECT_EQ(readFile(out), "an older export");
    for (const auto& entry : std::filesystem::directory_iterator(inDir(""))) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

// A line break and a tab (from an older import) go to an address book as a vCard holds them,
// and vobject reads them back; our own import refuses them, as for every format.
TEST_F(CliTest, LineBreaksAndTabsGoToAddressBooks) {
    makeDataFile(data(), {{"8", "Eva", "\t", "Linha 1\nLinha 2\n"}});
    const std::string cards = inDir("c.vcf");
    ASSERT_EQ(cli({"export", data(), "--output", cards}).status, 0);
    EXPECT_NE(readFile(cards).find("ADR:;;Linha 1\\nLinha 2\\n;;;;\r\n"), std::string::npos);
    const CliRun read = python(R"(
import sys, vobject
card = vobject.readOne(open(sys.argv[1], encoding="utf-8").read())
print(repr(card.adr.value.street), repr(card.tel.value))
)",
                               {cards});
    EXPECT_EQ(read.out, "'Linha 1\\nLinha 2\\n' '\\t'\n") << read.err;
    const CliRun back = cli({"import", data(), "--input", cards});
    EXPECT_EQ(back.status, 1);
    EXPECT_EQ(back.err,
              "line 1: " + ControlCharacter("Telefone", "U+0009", 1) + "; nothing was added\n");
}

// The writer's folding against the octets: every line at most 75, none cut inside a character
// or an escape, wherever the text starts, and unfolding gives the line back.
TEST(VcardWriter, FoldsAtCharacterBoundaries) {
    for (std::size_t lead = 0; lead < 4; ++lead) {
        SCOPED_TRACE(lead);
        TClientRecord record;
        record.SetText(TClientField::Nome, std::string(lead, 'a') + Repeat("\x80\xE3,", 60));
        std::string out;
        AppendClientVcard(out, record, 1);
        std::string unfolded;
        for (std::size_t at = 0; at < out.size();) {
            const std::size_t end = out.find("\r\n", at);
            const std::string_view line(out.data() + at, end - at);
            EXPECT_LE(line.size(), VcardLineOctets) << line;
            EXPECT_TRUE(IsValidUtf8(line)) << line;
            EXPECT_EQ((line.size() - line.find_last_not_of('\\') - 1) % 2, 0u) << line;
            unfolded +=
                line.front() == ' ' ? std::string(line.substr(1)) : "\n" + std::string(line);
            at = end + 2;
        }
        EXPECT_NE(unfolded.find("\nFN:" + std::string(lead, 'a') +
                                Repeat("\xE2\x82\xAC\xC3\xA3\\,", 60) + "\n"),
                  std::string::npos);
    }
}

}  // namespace
