#include "FindText.h"

#include <QChar>
#include <QString>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnsiText.h"

namespace {

// UTF-8 (what the test's source holds) as Windows-1252.
std::string W(const char* utf8) {
    return *ToAnsi(QString::fromUtf8(utf8));
}

// A record with the given texts in the given fields and nothing in the others.
TClientRecord Client(std::initializer_list<std::pair<TClientField, const char*>> fields) {
    TClientRecord record;
    for (const auto& [field, text] : fields) {
        record.SetText(field, W(text));
    }
    return record;
}

const TClientRecord Ana = Client({{TClientField::ClienteNo, "12"},
                                  {TClientField::Nome, "Ana da Conceição Simões"},
                                  {TClientField::Telefone, "(351)912345678"},
                                  {TClientField::Morada, "Rua 25 de Abril, nº 7, 2º Esq"},
                                  {TClientField::NIB, "PT50 0007 0000 0012 3456 7890 5"},
                                  {TClientField::NIF, "123456789"},
                                  {TClientField::Freguesia, "São Vicente"},
                                  {TClientField::EMail, "ana.simoes@sapo.pt"}});
const TClientRecord Rui = Client({{TClientField::Nome, "RUI GONÇALVES"},
                                  {TClientField::Telefone, "(   )213 456 789"},
                                  {TClientField::NIB, "000700000012345678905"},
                                  {TClientField::Freguesia, "Sé"}});
const TClientRecord Empty;  // every byte zero: erased
const TClientRecord NoTexts = [] {
    TClientRecord record;
    record.bytes[5] = 'x';  // a byte that belongs to no text
    return record;
}();

struct TCase {
    const char* text;
    std::vector<const TClientRecord*> found;  // of Ana, Rui, NoTexts, Empty
};

TEST(FindText, TableOfCases) {
    const std::vector<TCase> cases = {
        // case and accents, both ways
        {"conceicao", {&Ana}},
        {"CONCEIÇÃO", {&Ana}},
        {"simoes", {&Ana}},
        {"gonçalves", {&Rui}},
        {"goncalves", {&Rui}},
        {"sao vicente", {&Ana}},
        {"SÉ", {&Rui}},
        {"2o esq", {&Ana}},  // º as o
        {"2ª", {}},          // ª is a, not o
        {"NÚMERO", {}},
        // digits ignoring blanks, brackets, dots, dashes and a country code or PT50
        {"912 345 678", {&Ana}},
        {"912-345-678", {&Ana}},
        {"(351) 912.345.678", {&Ana}},
        {"+351 912 345 678", {&Ana}},
        {"00351912345678", {&Ana}},
        {"351912345678", {&Ana}},
        {"213456789", {&Rui}},
        {"+351 213456789", {&Rui}},
        {"PT50 0007 0000 0012 3456 7890 5", {&Ana, &Rui}},
        {"pt50000700000012345678905", {&Ana, &Rui}},
        {"0007 0000 0012", {&Ana, &Rui}},
        {"123.456.789", {&Ana, &Rui}},  // the NIF; the NIBs hold it too
        {"12", {&Ana, &Rui}},           // the client number, the NIF, the NIB
        {"257", {}},                    // "25 de Abril, nº 7": letters part the runs
        {"25", {&Ana}},
        {"+351", {}},  // no digits after it: the text itself
        {"PT50", {&Ana}},
        // a text never runs from one field into the next
        {"simoes(351", {}},
        {"simões 912", {}},
        {"7890 5000", {}},
        // the empty text finds every record that is not erased
        {"", {&Ana, &Rui, &NoTexts}},
        // a text no client holds
        {"xyzzy", {}},
        {"9999", {}},
    };
    const std::vector<const TClientRecord*> all = {&Ana, &Rui, &NoTexts, &Empty};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TFindText text(W(c.text));
        for (const TClientRecord* record : all) {
            const bool expected =
                std::find(c.found.begin(), c.found.end(), record) != c.found.end();
            EXPECT_EQ(text.Matches(*record), expected) << record->Text(TClientField::Nome);
        }
    }
}

TEST(FindText, OnlyTheTextOfAFieldCounts) {
    // The bytes after a field's length are whatever the writer left there.
    TClientRecord record = Client({{TClientField::Nome, "Ana Silva"}});
    record.bytes[ClientFieldOffset[FieldIndex(TClientField::Nome)]] = 3;
    EXPECT_TRUE(TFindText("ana").Matches(record));
    EXPECT_FALSE(TFindText("silva").Matches(record));
    // A length greater than the field's room reads as the room, never into the next field.
    TClientRecord overlong =
        Client({{TClientField::ClienteNo, "12345678901234567890"}, {TClientField::Nome, "Zeca"}});
    overlong.bytes[0] = 255;
    EXPECT_TRUE(TFindText("12345678901234567890").Matches(overlong));
    EXPECT_FALSE(TFindText("890zeca").Matches(overlong));
    EXPECT_FALSE(TFindText("890").Matches(Client({{TClientField::Nome, "Zeca"}})));
}

TEST(FindText, NothingFindsNoRecordAndATextWithAZeroByteFindsNothing) {
    EXPECT_FALSE(TFindText::MatchingNothing().Matches(Ana));
    EXPECT_FALSE(TFindText::MatchingNothing().Matches(NoTexts));
    EXPECT_FALSE(TFindText(std::string_view("ana\0", 4)).Matches(Ana));
}

TEST(FindText, FindInReportsEachFoundRecordOnceInOrder) {
    std::vector<TClientRecord> records;
    for (int i = 0; i < 300; ++i) {
        records.push_back(i % 3 == 0 ? Ana : i % 3 == 1 ? Rui : Empty);
    }
    TFindWorkspace work;
    for (const char* text : {"a", "12", "", "sé"}) {
        SCOPED_TRACE(text);
        const TFindText find(W(text));
        std::vector<std::size_t> found;
        find.FindIn(records.data(), records.size(), work,
                    [&](std::size_t k) { found.push_back(k); });
        std::vector<std::size_t> expected;
        for (std::size_t k = 0; k < records.size(); ++k) {
            if (find.Matches(records[k])) {
                expected.push_back(k);
            }
        }
        EXPECT_EQ(found, expected);
        EXPECT_FALSE(found.empty());
    }
}

TEST(FindText, NarrowsWhenEveryRecordItFindsTheEarlierTextFoundToo) {
    struct TStep {
        const char* earlier;
        const char* later;
        bool narrows;
    };
    const std::vector<TStep> steps = {
        {"", "a", true},
        {"an", "ana", true},
        {"ana", "an", false},
        {"conceição", "CONCEICAO S", true},
        {"ana", "bana", true},  // holds it, not only starts with it
        {"912", "912 3", true},
        {"912 3", "(912)3", true},
        {"9 1", "91", true},
        {"91", "9a", false},  // 9a is a plain text: "91" needs its digits together
        {"9", "9a", true},
        {"35191234567", "351912345678", false},  // the country code is left out at 12 digits
        {"+351 9", "+351 91", true},
        {"+351 9", "+351 9x", false},
        {"a", "", false},
        {"x", "xyz", true},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(std::string(step.earlier) + " -> " + step.later);
        EXPECT_EQ(TFindText(W(step.later)).Narrows(TFindText(W(step.earlier))), step.narrows);
    }
    EXPECT_TRUE(TFindText::MatchingNothing().Narrows(TFindText("a")));
    EXPECT_FALSE(TFindText("a").Narrows(TFindText::MatchingNothing()));
}

// Unicode's own answer: the character's compatibility decomposition, when that is one letter
// and accents, else the character; then its lower case. A character with no single byte for
// its answer stays itself, and the no-break space is a blank.
unsigned char UnicodeFold(unsigned char byte) {
    const char c = static_cast<char>(byte);
    const QString character = FromAnsi(std::string_view(&c, 1));
    if (character == QChar(QChar::Nbsp)) {
        return ' ';
    }
    QString base = character;
    const QString decomposed = character.normalized(QString::NormalizationForm_KD);
    if (decomposed.size() >= 1 && decomposed[0].isLetter() &&
        std::all_of(decomposed.begin() + 1, decomposed.end(),
                    [](QChar mark) { return mark.category() == QChar::Mark_NonSpacing; })) {
        base = decomposed.left(1);
    }
    const std::optional<std::string> folded = ToAnsi(base.toLower());
    return folded && folded->size() == 1 ? static_cast<unsigned char>((*folded)[0]) : byte;
}

TEST(FindText, FoldTableIsUnicodesLetterWithoutAccentInLowerCase) {
    const auto& table = FindFoldTable();
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(int(table[std::size_t(b)]), int(UnicodeFold(static_cast<unsigned char>(b))));
    }
    // The ones the users of this file ask for by name.
    for (const char* pair : {"çc", "Çc", "ãa", "áa", "àa", "âa", "Ãa", "ºo", "ªa", "õo", "êe"}) {
        const std::string bytes = W(pair);
        EXPECT_EQ(table[static_cast<unsigned char>(bytes[0])], static_cast<unsigned char>(bytes[1]))
            << pair;
    }
}

}  // namespace
