#include "FindText.h"

#include <utility>

namespace {

// Windows-1252 bytes with an accent or a case, and the byte each is compared as. The table of
// tests/commands/FindTextTest.cpp derives the same from Unicode's decompositions.
struct TFold {
    unsigned char from;
    unsigned char to;
};
constexpr TFold Folds[] = {
    {0x8A, 's'}, {0x8C, 0x9C}, {0x8E, 'z'}, {0x9A, 's'},  {0x9E, 'z'},  {0x9F, 'y'}, {0xA0, ' '},
    {0xAA, 'a'}, {0xBA, 'o'},  {0xC0, 'a'}, {0xC1, 'a'},  {0xC2, 'a'},  {0xC3, 'a'}, {0xC4, 'a'},
    {0xC5, 'a'}, {0xC6, 0xE6}, {0xC7, 'c'}, {0xC8, 'e'},  {0xC9, 'e'},  {0xCA, 'e'}, {0xCB, 'e'},
    {0xCC, 'i'}, {0xCD, 'i'},  {0xCE, 'i'}, {0xCF, 'i'},  {0xD0, 0xF0}, {0xD1, 'n'}, {0xD2, 'o'},
    {0xD3, 'o'}, {0xD4, 'o'},  {0xD5, 'o'}, {0xD6, 'o'},  {0xD8, 0xF8}, {0xD9, 'u'}, {0xDA, 'u'},
    {0xDB, 'u'}, {0xDC, 'u'},  {0xDD, 'y'}, {0xDE, 0xFE}, {0xE0, 'a'},  {0xE1, 'a'}, {0xE2, 'a'},
    {0xE3, 'a'}, {0xE4, 'a'},  {0xE5, 'a'}, {0xE7, 'c'},  {0xE8, 'e'},  {0xE9, 'e'}, {0xEA, 'e'},
    {0xEB, 'e'}, {0xEC, 'i'},  {0xED, 'i'}, {0xEE, 'i'},  {0xEF, 'i'},  {0xF1, 'n'}, {0xF2, 'o'},
    {0xF3, 'o'}, {0xF4, 'o'},  {0xF5, 'o'}, {0xF6, 'o'},  {0xF9, 'u'},  {0xFA, 'u'}, {0xFB, 'u'},
    {0xFC, 'u'}, {0xFD, 'y'},  {0xFF, 'y'},
};

constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> fold{};
    for (int b = 0; b < 256; ++b) {
        fold[static_cast<std::size_t>(b)] =
            static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
    }
    for (const TFold& f : Folds) {
        fold[f.from] = f.to;
    }
    return fold;
}

constexpr std::array<unsigned char, 256> FoldTable = MakeFoldTable();

// The byte a field ends with in the prepared text; no key holds it.
constexpr unsigned char FieldEnd = 0;
// What stands between two runs of digits in a field prepared for a number: any byte that is
// not a digit.
constexpr unsigned char RunBreak = 'x';

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// What a number may have between its digits, in a text and in a field.
bool IsNumberSeparator(unsigned char c) {
    return c == ' ' || c == 0xA0 || c == '(' || c == ')' || c == '[' || c == ']' || c == '.' ||
           c == '-';
}

std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        c = static_cast<char>(FoldTable[static_cast<unsigned char>(c)]);
    }
    return folded;
}

// What comes before a number that a field may hold without it.
constexpr std::string_view NumberPrefixes[] = {"+351", "00351", "pt50"};
// A phone number with its country code: "351" and nine digits.
constexpr std::string_view CountryCode = "351";
constexpr std::size_t PhoneWithCountryDigits = 12;

}  // namespace

const std::array<unsigned char, 256>& FindFoldTable() {
    return FoldTable;
}

TFindText::TFindText(std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (text.find('\0') != std::string_view::npos) {
        kind_ = TKind::Nothing;  // no one types it, and it ends every field here
        return;
    }
    folded_ = Folded(text);
    kind_ = TKind::Text;
    key_ = folded_;

    // A number: the prefix left out, then digits and separators only, at least one digit.
    std::string_view rest = folded_;
    while (!rest.empty() && IsNumberSeparator(static_cast<unsigned char>(rest.front()))) {
        rest.remove_prefix(1);
    }
    bool dropped = false;
    for (const std::string_view prefix : NumberPrefixes) {
        if (rest.starts_with(prefix)) {
            rest.remove_prefix(prefix.size());
            dropped = true;
            break;
        }
    }
    std::string digits;
    for (const char c : rest) {
        const auto b = static_cast<unsigned char>(c);
        if (IsDigit(b)) {
            digits += c;
        } else if (!IsNumberSeparator(b)) {
            return;  // a plain text
        }
    }
    if (digits.empty()) {
        return;  // "+351" or "PT50" alone: a plain text
    }
    if (!dropped && digits.size() == PhoneWithCountryDigits && digits.starts_with(CountryCode)) {
        digits.erase(0, CountryCode.size());
        dropped = true;
    }
    kind_ = TKind::Number;
    key_ = std::move(digits);
    prefixDropped_ = dropped;
}

TFindText TFindText::MatchingNothing() {
    TFindText nothing;
    nothing.kind_ = TKind::Nothing;
    return nothing;
}

unsigned char* TFindText::Prepare(const TClientRecord& record, unsigned char* out) const {
    for (std::size_t f = 0; f < ClientFieldCount; ++f) {
        const std::string_view field = record.TextView(static_cast<TClientField>(f));
        const auto* in = reinterpret_cast<const unsigned char*>(field.data());
        const std::size_t n = field.size();
        if (kind_ == TKind::Number) {
            // The field's runs of digits, separators passed over, anything else a break.
            bool broken = true;
            for (std::size_t i = 0; i < n; ++i) {
                const unsigned char c = in[i];
                if (IsDigit(c)) {
                    *out++ = c;
                    broken = false;
                } else if (!broken && !IsNumberSeparator(c)) {
                    *out++ = RunBreak;
                    broken = true;
                }
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = FoldTable[in[i]];
            }
            out += n;
        }
        *out++ = FieldEnd;
    }
    return out;
}

bool TFindText::Matches(const TClientRecord& record) const {
    bool found = false;
    TFindWorkspace work;
    FindIn(&record, 1, work, [&found](std::size_t) { found = true; });
    return found;
}

bool TFindText::Narrows(const TFindText& earlier) const {
    if (earlier.kind_ == TKind::Everything || kind_ == TKind::Nothing) {
        return true;
    }
    if (earlier.kind_ == TKind::Nothing || kind_ == TKind::Everything) {
        return false;
    }
    if (kind_ == earlier.kind_) {
        return key_.find(earlier.key_) != std::string::npos;
    }
    // A text that holds a number's own text (no prefix left out) holds its digits in one run.
    return kind_ == TKind::Text && !earlier.prefixDropped_ &&
           key_.find(earlier.folded_) != std::string::npos;
}
