/*
 * Checks the conversions between Unicode text and windows-1252 bytes from both sides: each of the
 * 256 bytes must survive a round trip, while a character outside the set makes ToAnsi refuse the
 * whole text and AnsiOnly drop just that character. Tables of literal pairs pin single mappings by
 * value, so an error that cancels out in a round trip still shows. Two sweeps then compare the
 * functions with Qt's encoder and the UTF-8 conversions with the QString ones.
 */
#include <gtest/gtest.h>

#include <QStringEncoder>
#include <string>

#include "AnsiText.h"

namespace {

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

std::string Hex(const std::string& bytes) {
    std::string out;
    // Taken as unsigned: where char is signed, 0xBA would be negative and the shift would index
    // before the table. Here it gives 11 and 10, hence "BA ".
    for (const unsigned char b : bytes) {
        static const char digits[] = "0123456789ABCDEF";
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

TEST(AnsiText, EveryByteRoundTripsAloneAndInOneText) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string one(1, static_cast<char>(b));
        const QString text = FromAnsi(one);
        // Stops here on a wrong length, because the next lines index text[0].
        ASSERT_EQ(text.size(), 1);
        EXPECT_FALSE(text[0].isSurrogate());
        EXPECT_TRUE(IsAnsiCharacter(text[0].unicode()));
        EXPECT_EQ(ToAnsi(text), one);
        EXPECT_EQ(AnsiOnly(text), text);
        all += one;
    }
    // The joined bytes begin with zero, so a conversion that stopped at a terminator would give no
    // characters instead of 256.
    const QString text = FromAnsi(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(ToAnsi(text), all);
}

TEST(AnsiText, EmptyTexts) {
    EXPECT_TRUE(FromAnsi("").isEmpty());
    // The result must hold an empty string; an empty optional would mean a refused text.
    EXPECT_EQ(ToAnsi(QString()), std::string());
    EXPECT_TRUE(AnsiOnly(QString()).isEmpty());
}

// The name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores. Both texts end at their first zero byte, so a row cannot hold one.
struct KnownCharacter {
    const char* name;
    const char* utf8;
    const char* bytes;
};

// GoogleTest finds this by argument lookup; without it a failure would print the struct's raw
// bytes.
void PrintTo(const KnownCharacter& c, std::ostream* os) {
    *os << c.name;
}

class AnsiKnown : public ::testing::TestWithParam<KnownCharacter> {};

TEST_P(AnsiKnown, MapsBothWays) {
    const KnownCharacter& c = GetParam();
    const QString text = Utf8(c.utf8);
    const std::string bytes = c.bytes;
    EXPECT_EQ(FromAnsi(bytes), text);
    const std::optional<std::string> encoded = ToAnsi(text);
    // Must hold before the dereference below, which is undefined on an empty optional.
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(Hex(*encoded), Hex(bytes));
}

// The five bytes to which windows-1252 gives no character map to the control of the same number:
// 0x81 is U+0081, "\xC2\x81" in UTF-8. In the last name "\x61" spells the letter a, since a plain
// a after "\xE7" would be read as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    Windows1252, AnsiKnown,
    ::testing::Values(KnownCharacter{"Ordinal", "º", "\xBA"}, KnownCharacter{"Euro", "€", "\x80"},
                      KnownCharacter{"ATilde", "ã", "\xE3"},
                      KnownCharacter{"CCedilla", "ç", "\xE7"},
                      KnownCharacter{"EAcute", "é", "\xE9"}, KnownCharacter{"OTilde", "õ", "\xF5"},
                      KnownCharacter{"CapitalAAcute", "Á", "\xC1"},
                      KnownCharacter{"CapitalYDiaeresis", "Ÿ", "\x9F"},
                      KnownCharacter{"LeftDoubleQuote", "“", "\x93"},
                      KnownCharacter{"Undefined81", "\xC2\x81", "\x81"},
                      KnownCharacter{"Undefined8D", "\xC2\x8D", "\x8D"},
                      KnownCharacter{"Undefined8F", "\xC2\x8F", "\x8F"},
                      KnownCharacter{"Undefined90", "\xC2\x90", "\x90"},
                      KnownCharacter{"Undefined9D", "\xC2\x9D", "\x9D"},
                      KnownCharacter{"ClientNumberCaption", "Cliente Nº :", "Cliente N\xBA :"},
                      KnownCharacter{"Names", "João Conceição Gonçalves",
                                     "Jo\xE3o Concei\xE7\xE3o Gon\xE7\x61lves"},
                      KnownCharacter{"Address", "Rua 25 de Abril, nº 3",
                                     "Rua 25 de Abril, n\xBA 3"}),
    [](const ::testing::TestParamInfo<KnownCharacter>& info) { return info.param.name; });

struct ForeignCharacter {
    const char* name;
    QString text;        // the character on its own (one or two UTF-16 units)
    char32_t codePoint;  // 0 for a lone surrogate, which is no character
};

void PrintTo(const ForeignCharacter& c, std::ostream* os) {
    *os << c.name;
}

class AnsiForeign : public ::testing::TestWithParam<ForeignCharacter> {};

TEST_P(AnsiForeign, IsRefusedAndDropped) {
    const ForeignCharacter& c = GetParam();
    EXPECT_EQ(ToAnsi(c.text), std::nullopt);
    // Inside a text the whole text is refused: no 0x1A and no partial result.
    EXPECT_EQ(ToAnsi(Utf8("Jo") + c.text + Utf8("ão")), std::nullopt);
    // Both units of the emoji's surrogate pair have to go, and the neighbours on either side have
    // to stay.
    EXPECT_EQ(AnsiOnly(Utf8("Jo") + c.text + Utf8("ão")), Utf8("João"));
    EXPECT_EQ(AnsiOnly(c.text + c.text), QString());
    // Zero cannot be passed on for a lone surrogate: U+0000 is itself a held character, so the
    // check would fail.
    if (c.codePoint != 0) {
        EXPECT_FALSE(IsAnsiCharacter(c.codePoint));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows1252, AnsiForeign,
    ::testing::Values(
        ForeignCharacter{"AMacron", Utf8("ā"), U'\u0101'},
        // The C1 control at the euro's byte position and the older euro-currency sign.
        ForeignCharacter{"C1Control80", QString(QChar(char16_t(0x80))), U'\u0080'},
        ForeignCharacter{"EuroCurrencySign", Utf8("₠"), U'\u20A0'},
        ForeignCharacter{"FullwidthA", Utf8("Ａ"), U'\uFF21'},
        ForeignCharacter{"Cjk", Utf8("中"), U'\u4E2D'},
        ForeignCharacter{"EmojiSurrogatePair", Utf8("😀"), U'\U0001F600'},
        ForeignCharacter{"LoneHighSurrogate", QString(QChar(char16_t(0xD83D))), 0},
        ForeignCharacter{"LoneLowSurrogate", QString(QChar(char16_t(0xDE00))), 0}),
    [](const ::testing::TestParamInfo<ForeignCharacter>& info) { return info.param.name; });

// Cut to 16 bits, four of these values would pass as held characters: 0x100E9 as é, 0x10041 as A,
// 0x120AC as the euro sign U+20AC and 0x110000 as U+0000. 0x10FFFF is the last valid code point,
// and 0x110000 lies just past it.
TEST(AnsiText, CodePointsPastTheBmpNeverAliasALatinLetter) {
    for (const char32_t c : {char32_t(0x100E9), char32_t(0x10041), char32_t(0x120AC),
                             char32_t(0x10FFFF), char32_t(0x110000)}) {
        SCOPED_TRACE(unsigned(c));
        EXPECT_FALSE(IsAnsiCharacter(c));
    }
}

// The tables agree with Qt's own converter for every character of the BMP: the same 256
// characters are held, each by the same byte, and nothing else.
TEST(AnsiText, AgreesWithQtConverterOverTheWholeBmp) {
    int held = 0;
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) {
            EXPECT_FALSE(IsAnsiCharacter(u));
            continue;
        }
        const QChar c{char16_t(u)};
        // A new encoder for each character, so that an error met on one does not count against the
        // next.
        QStringEncoder encoder("windows-1252");
        const QByteArray expected = encoder.encode(QStringView(&c, 1));
        const bool qtHolds = !encoder.hasError();
        ASSERT_EQ(IsAnsiCharacter(u), qtHolds) << "U+" << std::hex << unsigned(u);
        const std::optional<std::string> ours = ToAnsi(QString(c));
        ASSERT_EQ(ours.has_value(), qtHolds) << "U+" << std::hex << unsigned(u);
        if (qtHolds) {
            ++held;
            EXPECT_EQ(*ours, expected.toStdString()) << "U+" << std::hex << unsigned(u);
        }
    }
    // Agreement alone would also hold if both sides refused everything; the count rules that out.
    EXPECT_EQ(held, 256);
}

// The UTF-8 conversions give what the QString ones give, for every character of the BMP and
// past it, alone and inside a text, and every byte comes back from its UTF-8.
TEST(AnsiText, Utf8ConversionsAgreeWithTheQStringOnes) {
    // Steps by one through the BMP, then by 0x1001, which samples the higher planes with changing
    // low bits: 0x10000, 0x11001, 0x12002. Zero is left to the byte loop below.
    for (char32_t u = 1; u <= 0x10FFFF; u += (u < 0x10000 ? 1 : 0x1001)) {
        if (u >= 0xD800 && u <= 0xDFFF) {
            continue;
        }
        const QString text = QString::fromUcs4(&u, 1);
        // The neighbours a and b show whether a sequence of several bytes is read at its exact
        // length.
        const QByteArray utf8 = (QString("a") + text + QString("b")).toUtf8();
        const std::optional<std::string> expected = ToAnsi(QString("a") + text + QString("b"));
        ASSERT_EQ(Utf8ToAnsi(std::string_view(utf8.constData(), std::size_t(utf8.size()))),
                  expected)
            << "U+" << std::hex << unsigned(u);
    }
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    // Starts with a letter to show that the conversion appends and keeps what was there; substr(1)
    // skips it on the way back.
    std::string utf8 = "x";
    AppendAnsiAsUtf8(utf8, all);
    EXPECT_EQ(utf8, "x" + FromAnsi(all).toStdString());
    EXPECT_EQ(Utf8ToAnsi(std::string_view(utf8).substr(1)), all);
}

}  // namespace
