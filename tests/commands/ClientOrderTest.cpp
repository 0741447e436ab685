/*
 * Checks how rows of client names or numbers are sorted, and how a column is read from a client
 * file into the packed form the sorts work on. Expected collation orders come from outside the
 * tested code: the names go through a text file to a Python process that sorts them with ICU, and
 * the positions it prints are compared with the sorted rows. Number orders and small subsets are
 * compared with lists written by hand. The column tests write a client file in the fixture's
 * folder and compare what is read with the records kept in memory.
 */
#include "ClientOrder.h"

#include <QString>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnsiText.h"
#include "ClientDataGenerator.h"
#include "DataFolder.h"
#include "ViewFakes.h"

namespace {

// The result of ToAnsi is dereferenced unchecked, so the text must be one it can convert; a name
// added to Tricky has to meet this too.
std::string W(const char* utf8) {
    return *ToAnsi(QString::fromUtf8(utf8));
}

// Adds the texts in order, so row i is texts[i] and the expected orders can be written as indices
// into the list.
TPackedNames Packed(const std::vector<std::string>& texts) {
    TPackedNames packed;
    for (const std::string& text : texts) {
        packed.Add(text);
    }
    return packed;
}

// Names that Portuguese collation orders otherwise than their bytes: accents, case, blanks,
// hyphens and apostrophes, digits, namesakes, the empty name.
const char* const Tricky[] = {
    "Álvaro Sá", "alvaro sa", "Alvaro Sá", "Ângela",  "Ana",    "ana",       "Ana Maria",
    "Anabela",   "Ana-Rita",  "Ana Rita",  "O'Neill", "Oneill", "d'Almeida", "DAlmeida",
    "Zé",        "Ze",        "Zeca",      "Éva",     "Eva",    "ÓSCAR",     "Oscar",
    "óscar",     "2 Irmãos",  "10 Irmãos", "Ção",     "Cao",    "Çarlos",    "Carlos",
    "",          "Ana",       "ªna",       "Œuvre",   "Oeuvre", "Æsir",      "Straße",
    "Strasse",   "José",      "JOSÉ",      "Jose",    "Joao",   "João",      "Joana",
    "Lúcia",     "Lucia",     "Luísa",     "Luis",    "Luís",   "  Ana",     "Ana.",
    "Müller",    "Muller",    "Ñuno",      "Nuno",    "Ÿvonne", "yvonne",    "…",
    "€uro",      "Euro",      "Íris",      "Iris",    "ùltimo", "Ultimo",    "Ana  Maria",
};

class ClientOrderTest : public ::testing::Test {
  protected:
    // The order Python gives the same names with ICU's Portuguese collator (PyICU), stable as
    // Python's sort is, as positions.
    std::vector<std::uint32_t> PythonOrder(const std::vector<std::string>& names, bool descending) {
        const std::string input = folder.Path("names.txt");
        {
            // The inner block closes the stream, and so flushes it, before Python opens the file;
            // otherwise Python could read only part of the names.
            std::ofstream out(input, std::ios::binary);
            // One name per line: a name must hold no line break, and the empty name becomes an
            // empty line that still counts as a row.
            for (const std::string& name : names) {
                out << FromAnsi(name).toStdString() << '\n';
            }
        }
        // The shell gets the script in single quotes, so the Python code may use only double ones.
        // [:-1] drops the empty piece after the last line break. Python's reverse=True keeps equal
        // names in their given order, so namesakes stay in file order when descending too.
        const std::string command =
            std::string("/usr/bin/python3 -c '") +
            "import icu, sys\n"
            "names = open(sys.argv[1], encoding=\"utf-8\").read().split(\"\\n\")[:-1]\n"
            "collator = icu.Collator.createInstance(icu.Locale(\"pt_PT\"))\n"
            "order = sorted(range(len(names)), key=lambda i: collator.getSortKey(names[i]),\n"
            "               reverse=sys.argv[2] == \"1\")\n"
            "print(\" \".join(map(str, order)))\n' " +
            input + (descending ? " 1" : " 0");
        FILE* pipe = ::popen(command.c_str(), "r");
        // ASSERT_NE would not compile in a function that returns a value, so a null pipe is
        // carried on and ends in an empty order.
        EXPECT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        while (pipe != nullptr) {
            // The positions of some five thousand names exceed one buffer, so it reads until fread
            // returns 0, before pclose waits for Python to exit.
            const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe);
            if (got == 0) {
                break;
            }
            output.append(buffer, got);
        }
        EXPECT_EQ(pipe != nullptr ? ::pclose(pipe) : -1, 0) << "python3-icu is needed";
        std::vector<std::uint32_t> order;
        std::istringstream in(output);
        for (std::uint32_t i = 0; in >> i;) {
            order.push_back(i);
        }
        return order;
    }

    TDataFolder folder;
};

TEST_F(ClientOrderTest, NamesAreInTheOrderOfPythonsPortugueseCollation) {
    std::vector<std::string> names;
    for (const char* name : Tricky) {
        names.push_back(W(name));
    }
    // And a few thousand of the names the benchmarks make, namesakes among them.
    constexpr int Generated = 5000;
    for (int i = 0; i < Generated; ++i) {
        names.push_back(bench::ClientName(i, Generated));
    }
    const TPackedNames packed = Packed(names);
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        const std::vector<std::uint32_t> expected = PythonOrder(names, descending);
        // Stops here when Python gave no full order, before each sort is compared with a useless
        // list.
        ASSERT_EQ(expected.size(), names.size());
        const TSortDirection direction =
            descending ? TSortDirection::Descending : TSortDirection::Ascending;
        // One thread, several, and keys made in small blocks merged afterwards.
        EXPECT_EQ(SortAllRows(packed, TSortKey::Collated, direction, {1}), expected);
        EXPECT_EQ(SortAllRows(packed, TSortKey::Collated, direction, {8}), expected);
        EXPECT_EQ(SortAllRows(packed, TSortKey::Collated, direction, {3, 997}), expected);
    }
}

TEST_F(ClientOrderTest, NumbersByTheirDigitsWithEqualOnesInFileOrderBothWays) {
    const std::vector<std::string> numbers = {
        "10",
        "9",
        "",
        "007",
        "7",
        "abc",
        "1 000",
        "999",
        "PT50 0007 0000 0012",
        "0007 0000 0012",
        "pt50000700000011",
        "100",
    };
    const TPackedNames packed = Packed(numbers);
    // 7 and 007 are one number, as are the NIB with and without PT50; "" and "abc" have none.
    const TRowOrder ascending = {2, 5, 3, 4, 1, 0, 11, 7, 6, 10, 8, 9};
    EXPECT_EQ(SortAllRows(packed, TSortKey::Digits, TSortDirection::Ascending), ascending);
    // Not the ascending list reversed: 3 still comes before 4 (007 and 7) and 2 before 5 (no
    // digits), since ties keep file order.
    const TRowOrder descending = {8, 9, 10, 6, 7, 11, 0, 1, 3, 4, 2, 5};
    EXPECT_EQ(SortAllRows(packed, TSortKey::Digits, TSortDirection::Descending), descending);
    EXPECT_EQ(SortAllRows(packed, TSortKey::Digits, TSortDirection::Ascending, {4, 3}), ascending);
}

TEST_F(ClientOrderTest, SomeRowsOnlyAndFileOrder) {
    const TPackedNames packed = Packed({"c", "b", "a", "b", "d"});
    // Rows 3 and 1 both hold "b" and are passed as 3, 1 but come out as 1, 3: ties go by row
    // number, not by the order passed in. Row 2 was not asked for and stays out.
    EXPECT_EQ(SortRows({4, 0, 3, 1}, packed, TSortKey::Collated, TSortDirection::Ascending),
              (TRowOrder{1, 3, 0, 4}));
    EXPECT_EQ(SortRows({4, 0, 3, 1}, packed, TSortKey::Collated, TSortDirection::Descending),
              (TRowOrder{4, 0, 1, 3}));
    // FileOrder ignores the key: the rows come back by number, though their names then read c, b,
    // b, d.
    EXPECT_EQ(SortRows({4, 0, 3, 1}, packed, TSortKey::Collated, TSortDirection::FileOrder),
              (TRowOrder{0, 1, 3, 4}));
    EXPECT_TRUE(SortAllRows(Packed({}), TSortKey::Digits, TSortDirection::Ascending).empty());
}

TEST_F(ClientOrderTest, TheColumnsSortedByTheirDigitsAreTheNumbersOnes) {
    EXPECT_EQ(SortKeyOf(TClientField::ClienteNo), TSortKey::Digits);
    EXPECT_EQ(SortKeyOf(TClientField::NIB), TSortKey::Digits);
    EXPECT_EQ(SortKeyOf(TClientField::NIF), TSortKey::Digits);
    for (TClientField field : {TClientField::Nome, TClientField::Telefone, TClientField::Morada,
                               TClientField::Freguesia, TClientField::EMail}) {
        EXPECT_EQ(SortKeyOf(field), TSortKey::Collated);
    }
}

TEST_F(ClientOrderTest, AColumnIsReadFromTheFileWithoutMovingItsPosition) {
    std::vector<TClientRecord> records;
    for (int i = 0; i < 600; ++i) {
        records.push_back(MakeRecord(std::to_string(i), "N" + std::to_string(i), EmptyPhone,
                                     "rest" + std::to_string(i)));
    }
    TClientFile file;
    // The four bytes after the last record are no whole record, so the file still counts 600.
    file.Open(folder.Make("clients.dat", records, "torn"), TOpenMode::ReadOnly);
    // Row 7 is neither the start nor the end, so the ReadNext below returns records[7] only if
    // ReadColumn left the position alone.
    file.Seek(7);
    const TPackedNames column = ReadColumn(file, 600, TClientField::Morada);
    ASSERT_EQ(column.Count(), 600);
    EXPECT_EQ(column.Name(599), records[599].Text(TClientField::Morada));
    EXPECT_EQ(file.ReadNext(), records[7]);
    // A file shorter than the count asked for: its records.
    EXPECT_EQ(ReadColumn(file, 1000, TClientField::Nome).Count(), 600);
}

TEST_F(ClientOrderTest, ALargeColumnIsReadInPartsAndJoinedInFileOrder) {
    // Enough records for several threads, and a count that is no whole number of marks.
    constexpr int Count = 50'001;
    std::vector<TClientRecord> records;
    for (int i = 0; i < Count; ++i) {
        records.push_back(MakeRecord(std::to_string(i), "N" + std::to_string(i)));
    }
    TClientFile file;
    file.Open(folder.Make("large.dat", records), TOpenMode::ReadOnly);
    const TPackedNames column = ReadColumn(file, Count, TClientField::ClienteNo);
    ASSERT_EQ(column.Count(), Count);
    // Each row's text is its own number, so a part joined in the wrong place shows at once. Steps
    // of 97 end at row 49955, which is why the last row, 50000, is checked separately.
    for (int i = 0; i < Count; i += 97) {
        ASSERT_EQ(column.Name(i), std::to_string(i));
    }
    EXPECT_EQ(column.Name(Count - 1), std::to_string(Count - 1));
}

}  // namespace
