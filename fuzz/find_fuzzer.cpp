// The find's matcher: any bytes as two texts and a few records, each record checked against a
// slow reference that follows the rules as they are written, one field and one position at a
// time.
//
// Input: a byte n, n bytes of the first text, a byte m, m bytes of the second text, then records
// (the last one zero-padded to its size, at most four).
//
// Checks: TFindText::Matches and the run of records through FindIn give the reference's
// answer; FindIn reports each found record once and in order; when the second text narrows the
// first, every record the second finds the first finds too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ClientRecord.h"
#include "FindText.h"
#include "FuzzCheck.h"

namespace {

constexpr std::size_t MaxRecords = 4;

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsSeparator(unsigned char c) {
    return std::string_view(" ()[].-").find(static_cast<char>(c)) != std::string_view::npos ||
           c == 0xA0;
}

std::string Fold(std::string_view text) {
    std::string folded;
    for (const char c : text) {
        folded += static_cast<char>(FindFoldTable()[static_cast<unsigned char>(c)]);
    }
    return folded;
}

// The reference's reading of a text: a number's digits, or the folded text.
struct TReference {
    bool everything = false;
    bool nothing = false;
    bool number = false;
    std::string key;
};

TReference Read(std::string_view text) {
    TReference r;
    if (text.empty()) {
        r.everything = true;
        return r;
    }
    if (text.find('\0') != std::string_view::npos) {
        r.nothing = true;
        return r;
    }
    const std::string folded = Fold(text);
    r.key = folded;
    std::size_t at = 0;
    while (at < folded.size() && IsSeparator(static_cast<unsigned char>(folded[at]))) {
        ++at;
    }
    bool dropped = false;
    for (const std::string_view prefix : {"+351", "00351", "pt50"}) {
        if (folded.compare(at, prefix.size(), prefix) == 0) {
            at += prefix.size();
            dropped = true;
            break;
        }
    }
    std::string digits;
    for (std::size_t i = at; i < folded.size(); ++i) {
        const auto c = static_cast<unsigned char>(folded[i]);
        if (IsDigit(c)) {
            digits += folded[i];
        } else if (!IsSeparator(c)) {
            return r;
        }
    }
    if (digits.empty()) {
        return r;
    }
    if (!dropped && digits.size() == 12 && digits.compare(0, 3, "351") == 0) {
        digits.erase(0, 3);
    }
    r.number = true;
    r.key = digits;
    return r;
}

// Whether the field holds the key as a number: some run of digits (separators passed over)
// holds it, tried from every position of the field.
bool NumberIn(std::string_view field, const std::string& key) {
    for (std::size_t start = 0; start < field.size(); ++start) {
        std::size_t matched = 0;
        for (std::size_t i = start; i < field.size() && matched < key.size(); ++i) {
            const auto c = static_cast<unsigned char>(field[i]);
            if (IsDigit(c)) {
                if (field[i] != key[matched]) {
                    break;
                }
                ++matched;
            } else if (!IsSeparator(c) || matched == 0) {
                break;
            }
        }
        if (matched == key.size()) {
            return true;
        }
    }
    return false;
}

bool ReferenceMatches(const TReference& r, const TClientRecord& record) {
    const bool erased = std::all_of(record.bytes.begin(), record.bytes.end(),
                                    [](unsigned char b) { return b == 0; });
    if (r.nothing || erased) {
        return false;
    }
    if (r.everything) {
        return true;
    }
    for (std::size_t f = 0; f < ClientFieldCount; ++f) {
        const std::size_t offset = ClientFieldOffset[f];
        const std::size_t length =
            std::min<std::size_t>(record.bytes[offset], ClientFieldCapacity[f]);
        const std::string field(reinterpret_cast<const char*>(record.bytes.data()) + offset + 1,
                                length);
        if (r.number ? NumberIn(field, r.key) : Fold(field).find(r.key) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto take = [&input]() {
        if (input.empty()) {
            return std::string_view();
        }
        const std::size_t n =
            std::min<std::size_t>(static_cast<unsigned char>(input[0]) % 48, input.size() - 1);
        const std::string_view text = input.substr(1, n);
        input.remove_prefix(1 + n);
        return text;
    };
    const std::string_view first = take();
    const std::string_view second = take();
    std::vector<TClientRecord> records;
    while (!input.empty() && records.size() < MaxRecords) {
        TClientRecord record;
        const std::size_t n = std::min(input.size(), ClientRecordSize);
        std::memcpy(record.bytes.data(), input.data(), n);
        input.remove_prefix(n);
        records.push_back(record);
    }
    records.push_back(TClientRecord{});  // and an erased one

    const TFindText a{first};
    const TFindText b{second};
    const TReference ra = Read(first);
    const TReference rb = Read(second);
    TFindWorkspace work;
    for (const auto& [text, reference] : {std::pair(&a, &ra), std::pair(&b, &rb)}) {
        std::vector<std::size_t> found;
        text->FindIn(records.data(), records.size(), work,
                     [&found](std::size_t k) { found.push_back(k); });
        std::vector<std::size_t> expected;
        for (std::size_t k = 0; k < records.size(); ++k) {
            const bool matches = ReferenceMatches(*reference, records[k]);
            FUZZ_CHECK(text->Matches(records[k]) == matches);
            if (matches) {
                expected.push_back(k);
            }
        }
        FUZZ_CHECK(found == expected);
    }
    if (b.Narrows(a)) {
        for (const TClientRecord& record : records) {
            FUZZ_CHECK(!b.Matches(record) || a.Matches(record));
        }
    }
    return 0;
}
