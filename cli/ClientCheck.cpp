/*
 * Finds mistakes in client records and tells each as a short translated text, without changing the
 * record. TClientChecker::Add is the entry for a run over many records: it looks the client number
 * up, runs CheckClientFields on the record alone, then looks the NIF up, and puts the record's
 * number before what it found. The CheckNif, CheckNib and CheckEMail helpers return an empty
 * string when they find nothing and otherwise stop at their first finding. The checker's maps and
 * counter carry over from record to record, so one checker must see the records in file order.
 */
#include "ClientCheck.h"

#include <algorithm>
#include <iterator>

#include "AnsiText.h"
#include "CliText.h"

namespace {

// Compares plain char values, so the Windows-1252 bytes above 127 fail whether char is signed or
// not.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// True for an empty text as well, so callers test the length beside it.
bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsDigit);
}

// A blank as a person types or pastes one: a space, a tab, a no-break space (0xA0 in
// Windows-1252).
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\xA0';
}

// text without its blanks: what two numbers are compared by.
std::string WithoutBlanks(std::string_view text) {
    // "123 456 789" and "123456789" give the same key. A text of blanks alone gives an empty key,
    // which Add takes as no value.
    std::string kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
                 [](char c) { return !IsBlank(c); });
    return kept;
}

// A field's text as the user reads it (UTF-8).
std::string Shown(std::string_view ansi) {
    return FromAnsi(ansi).toStdString();
}

// What the phone field stores when it was left untouched.
constexpr std::string_view EmptyPhone = "(   )         ";
// With its two brackets a full phone has 2 + 3 + 9 = 14 characters, the length of EmptyPhone too.
constexpr std::size_t PhoneAreaLength = 3;
constexpr std::size_t PhoneNumberLength = 9;

// The area characters that make a phone a Portuguese one: left blank, or the country code.
constexpr std::string_view BlankArea = "   ";
constexpr std::string_view PortugueseArea = "351";
// The first digits the national numbering plan gives a nine-digit number: 2 fixed lines,
// 3 nomadic services, 6 and 7 special and non-geographic numbers, 8 free and shared-cost
// numbers, 9 mobile phones.
constexpr std::string_view PhoneFirstDigits = "236789";

// The length is tested first, which keeps the fixed positions in range: '(' at 0, the area at 1 to
// 3, ')' at 4, the number from 5. Digits and spaces may mix in the area, but the number must be
// digits throughout.
bool IsFullPhone(std::string_view phone) {
    if (phone.size() != 2 + PhoneAreaLength + PhoneNumberLength || phone[0] != '(' ||
        phone[1 + PhoneAreaLength] != ')') {
        return false;
    }
    const std::string_view area = phone.substr(1, PhoneAreaLength);
    const std::string_view number = phone.substr(2 + PhoneAreaLength);
    return std::all_of(area.begin(), area.end(), [](char c) { return IsDigit(c) || c == ' '; }) &&
           AllDigits(number);
}

// Goes from the shape to the leading digits to the check digit. NifKindOf and nif[0] get nine
// digits here, so no later step meets an empty or short text.
std::string CheckNif(std::string_view nif) {
    if (nif.size() != 9 || !AllDigits(nif)) {
        return Tr("NIF %1: not 9 digits", Shown(nif));
    }
    switch (NifKindOf(nif)) {
        // Two digits are shown where the second one decides: 41... is told as 41, but 0... as 0.
        case TNifKind::Invalid:
            // The start is told first: a right check digit cannot mend it.
            return Tr("NIF %1: no NIF starts with %2", Shown(nif),
                      nif.substr(0, nif[0] == '4' || nif[0] == '9' ? 2 : 1));
        case TNifKind::Valid:
            break;
        // An 8 with a right check digit gets its own text. With a wrong one it leaves the switch
        // and is told as a check digit error below.
        case TNifKind::Obsolete:
            if (IsValidNif(nif)) {
                return Tr(
                    "NIF %1: starts with 8, a number of sole traders that is no longer "
                    "given; the client may have a newer one",
                    Shown(nif));
            }
            break;
        case TNifKind::FinalConsumer:
            return Tr(
                "NIF %1: the final consumer's number (for a sale without a NIF), not the "
                "client's own",
                Shown(nif));
    }
    if (!IsValidNif(nif)) {
        return Tr("NIF %1: the check digit is wrong", Shown(nif));
    }
    return {};
}

// Works on a copy without spaces, while the findings show the text as it was stored. Tabs and
// no-break spaces stay in the copy and fail the digit test.
std::string CheckNib(std::string_view nib) {
    std::string digits;
    for (const char c : nib) {
        if (c != ' ') {
            digits.push_back(c);
        }
    }
    // A Portuguese IBAN: "PT50" and the NIB (the NIB's check digits make the IBAN's 50).
    if (digits.size() >= 2 &&
        (digits.compare(0, 2, "PT") == 0 || digits.compare(0, 2, "pt") == 0)) {
        // The length test comes first, so that a bare "PT" or "PT5" is told as a bad start.
        if (digits.size() < 4 || digits.compare(2, 2, "50") != 0) {
            return Tr("NIB %1: a Portuguese IBAN starts with PT50", Shown(nib));
        }
        // Dropping PT50 from a 25-character IBAN leaves the 21 digits that the tests below expect.
        digits.erase(0, 4);
    }
    if (digits.size() != 21 || !AllDigits(digits)) {
        return Tr("NIB %1: not 21 digits", Shown(nib));
    }
    if (!IsValidNibDigits(digits)) {
        return Tr("NIB %1: the check digits are wrong", Shown(nib));
    }
    return {};
}

// The first two tests leave exactly one @, so the name and the domain can be split at it without
// doubt.
std::string CheckEMail(std::string_view mail) {
    const std::size_t at = mail.find('@');
    if (at == std::string_view::npos) {
        return Tr("e-mail %1: no @", Shown(mail));
    }
    if (mail.find('@', at + 1) != std::string_view::npos) {
        return Tr("e-mail %1: more than one @", Shown(mail));
    }
    if (std::any_of(mail.begin(), mail.end(), IsBlank)) {
        return Tr("e-mail %1: holds a blank", Shown(mail));
    }
    const std::string_view domain = mail.substr(at + 1);
    const std::size_t dot = domain.find('.');
    // The order matters: for "ana@" the domain is empty and has no dot, so the condition is
    // already true before domain.back() would read an empty text.
    if (at == 0 || dot == std::string_view::npos || dot == 0 || domain.back() == '.') {
        return Tr("e-mail %1: not a name, an @ and a domain with a dot", Shown(mail));
    }
    return {};
}

}  // namespace

// Looks at the leading digits and proves neither the length nor the check digit. The final
// consumer's number is compared first, since its 99 would otherwise make it Valid.
TNifKind NifKindOf(std::string_view digits) {
    if (digits == FinalConsumerNif) {
        return TNifKind::FinalConsumer;
    }
    // An empty text is taken as '0' and so ends as Invalid without reading digits[0].
    switch (digits.empty() ? '0' : digits[0]) {
        case '1':
        case '2':
        case '3':  // persons
        case '5':  // companies
        case '6':  // public bodies
        case '7':  // estates, funds, non-resident bodies and others (70-79)
            return TNifKind::Valid;
        case '8':  // sole traders, no longer given
            return TNifKind::Obsolete;
        case '4':  // of the 4s, only non-resident persons (45)
            // A lone "4" is Invalid; the size test keeps digits[1] in range.
            return digits.size() > 1 && digits[1] == '5' ? TNifKind::Valid : TNifKind::Invalid;
        case '9':  // condominiums and irregular companies (90, 91), non-residents (98), civil
                   // companies without legal personality (99)
            return digits.size() > 1 && (digits[1] == '0' || digits[1] == '1' || digits[1] == '8' ||
                                         digits[1] == '9')
                       ? TNifKind::Valid
                       : TNifKind::Invalid;
        default:
            return TNifKind::Invalid;
    }
}

bool IsValidNif(std::string_view digits) {
    if (digits.size() != 9 || !AllDigits(digits)) {
        return false;
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        // The weights run from 9 down to 2. For 123456789 the sum is 9 + 16 + 21 + 24 + 25 + 24 +
        // 21 + 16 = 156.
        sum += unsigned(digits[i] - '0') * unsigned(9 - i);
    }
    const unsigned rest = sum % 11;
    // 156 mod 11 is 2, so the check digit is 9 and 123456789 passes. A rest of 0 or 1 would give
    // 11 or 10, which do not fit one digit, hence the 0.
    const unsigned check = rest < 2 ? 0 : 11 - rest;
    return unsigned(digits[8] - '0') == check;
}

bool IsValidNibDigits(std::string_view digits) {
    if (digits.size() != 21 || !AllDigits(digits)) {
        return false;
    }
    unsigned rest = 0;
    for (const char d : digits) {
        // Takes the remainder digit by digit because 21 digits do not fit in 64 bits. The value
        // before the modulo is at most 96 * 10 + 9 = 969.
        rest = (rest * 10 + unsigned(d - '0')) % 97;
    }
    return rest == 1;
}

std::vector<std::string> CheckClientFields(const TClientRecord& record) {
    std::vector<std::string> findings;
    // Lets the checks hand over their result as it is: an empty string means no finding and is
    // dropped.
    const auto add = [&findings](std::string finding) {
        if (!finding.empty()) {
            findings.push_back(std::move(finding));
        }
    };
    const std::string_view phone = record.TextView(TClientField::Telefone);
    // An untouched phone field still holds its brackets and blanks, so it counts as empty here.
    if (!phone.empty() && phone != EmptyPhone) {
        if (!IsFullPhone(phone)) {
            add(Tr("phone %1: not the pattern (ddd)ddddddddd (area digits may be blank)",
                   Shown(phone)));
        } else if (const std::string_view area = phone.substr(1, PhoneAreaLength);
                   (area == BlankArea || area == PortugueseArea) &&
                   PhoneFirstDigits.find(phone[2 + PhoneAreaLength]) == std::string_view::npos) {
            // Reached with a blank or 351 area; numbers with other areas are not held to the
            // Portuguese first digits.
            add(Tr("phone %1: a Portuguese number starts with 2, 3, 6, 7, 8 or 9", Shown(phone)));
        }
    }
    if (const std::string_view nib = record.TextView(TClientField::NIB); !nib.empty()) {
        add(CheckNib(nib));
    }
    // The NIF is checked as stored, so "123 456 789" is told as not 9 digits, although Add
    // compares it without its blanks.
    if (const std::string_view nif = record.TextView(TClientField::NIF); !nif.empty()) {
        add(CheckNif(nif));
    }
    if (const std::string_view mail = record.TextView(TClientField::EMail); !mail.empty()) {
        add(CheckEMail(mail));
    }
    return findings;
}

void TClientChecker::Add(const TClientRecord& record, std::vector<std::string>& findings) {
    const std::int64_t number = ++records_;
    // findings may already hold those of earlier records; start marks where this record's begin.
    const std::size_t start = findings.size();
    const std::string_view clientNo = record.TextView(TClientField::ClienteNo);
    if (std::string key = WithoutBlanks(clientNo); !key.empty()) {
        // try_emplace keeps the entry that is there, so later duplicates point to the first
        // record: if 1, 4 and 7 share a number, both 4 and 7 name record 1.
        const auto [first, added] = numbers_.try_emplace(std::move(key), number);
        if (!added) {
            findings.push_back(
                Tr("client number %1 is also that of record %2", Shown(clientNo), first->second));
        }
    }
    for (std::string& finding : CheckClientFields(record)) {
        findings.push_back(std::move(finding));
    }
    const std::string_view nif = record.TextView(TClientField::NIF);
    if (std::string key = WithoutBlanks(nif); !key.empty()) {
        const auto [first, added] = nifs_.try_emplace(std::move(key), number);
        if (!added) {
            findings.push_back(Tr("NIF %1 is also that of record %2", Shown(nif), first->second));
        }
    }
    // Earlier findings already have their prefix, so the loop begins at start. Without findings
    // the prefix is not even built.
    if (findings.size() > start) {
        const std::string prefix = Tr("record %1: ", number);
        for (std::size_t i = start; i < findings.size(); ++i) {
            findings[i].insert(0, prefix);
        }
    }
}
