#pragma once
// The text of a find: which clients hold it in any of their eight fields.
//
// A record is found when one of its fields holds the text, compared as follows:
//   - ignoring case and accents: every byte of the field and of the text is compared as the byte
//     FindFoldTable gives it ("Ç", "ç" and "c" alike; "Ã", "á", "à", "ª" and "a"; "º" and "o");
//   - a number text (digits, and only blanks, brackets, dots and dashes between them, maybe
//     behind "+351", "00351" or "PT50") is compared by its digits with the runs of digits in
//     the field, where the same separators are passed over: "912 345 678" finds
//     "(351)912345678", "PT50 0007 0000 ..." finds the NIB written without its "PT50". The
//     country code or "PT50" in front of the text is left out, as is a "351" in front of a
//     twelve-digit text, since a field may hold the number without it;
//   - within one field: a text never runs from one field into the next, and the bytes of a field
//     after its length are not its text.
// The empty text finds every record. An erased record (every byte zero) is never found.
//
// Texts are the file's Windows-1252 bytes. Plain C++: the scans run on threads of their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ClientRecord.h"

// The byte every Windows-1252 byte is compared as: lower case, without its accent. Letters with
// an accent become their letter ("ã" and "Ã" become "a", "Ç" becomes "c", "Ÿ" becomes "y"), "ª"
// and "º" become "a" and "o", the no-break space a blank; other upper-case letters become their
// lower-case letter; every other byte stays itself.
const std::array<unsigned char, 256>& FindFoldTable();

// The workspace of one thread's finds: the record's texts prepared for the comparison. Reused
// from one run of records to the next.
struct TFindWorkspace {
    std::vector<unsigned char> text;
    std::vector<std::uint32_t> starts;
};

class TFindText {
  public:
    // The text as the user typed it, in Windows-1252. A text with a zero byte finds nothing.
    explicit TFindText(std::string_view text = {});
    // A text no record holds: one with a character the file's code page cannot hold.
    static TFindText MatchingNothing();

    bool Empty() const { return kind_ == TKind::Everything; }
    bool IsNumber() const { return kind_ == TKind::Number; }
    // What the fields are compared with: the folded text, or the number's digits.
    const std::string& Key() const { return key_; }

    bool Matches(const TClientRecord& record) const;

    // Every record this text finds, earlier finds too, so a find of this text can search the
    // records earlier found in place of the whole file. True when this text holds the earlier
    // one (ignoring case and accents, and for two numbers their digits), and whenever earlier
    // is empty.
    bool Narrows(const TFindText& earlier) const;

    // Calls found(k) for each record k of records that this text finds, in order.
    template <typename TFound>
    void FindIn(const TClientRecord* records, std::size_t count, TFindWorkspace& work,
                TFound&& found) const;

  private:
    enum class TKind { Everything, Text, Number, Nothing };

    // Appends the record's fields as the comparison sees them, each followed by a byte no key
    // holds (zero), to out; returns the end.
    unsigned char* Prepare(const TClientRecord& record, unsigned char* out) const;

    TKind kind_ = TKind::Everything;
    std::string key_;
    // The folded text as typed, for a number text: a text that holds it finds only records
    // that this number finds, when no prefix was left out.
    std::string folded_;
    bool prefixDropped_ = false;
};

// The room one record can take in TFindWorkspace::text: at most one byte for each byte of a
// field's text, and one after each field, which is where the record holds its length bytes.
inline constexpr std::size_t FindRecordRoom = ClientRecordSize;

template <typename TFound>
void TFindText::FindIn(const TClientRecord* records, std::size_t count, TFindWorkspace& work,
                       TFound&& found) const {
    if (kind_ == TKind::Nothing) {
        return;
    }
    if (kind_ == TKind::Everything) {
        for (std::size_t k = 0; k < count; ++k) {
            if (!IsErased(records[k])) {
                found(k);
            }
        }
        return;
    }
    // Every record's texts one behind the other, then one search over them all.
    work.text.resize(count * FindRecordRoom);
    work.starts.resize(count + 1);
    unsigned char* const text = work.text.data();
    unsigned char* out = text;
    for (std::size_t k = 0; k < count; ++k) {
        work.starts[k] = static_cast<std::uint32_t>(out - text);
        out = Prepare(records[k], out);
    }
    const auto size = static_cast<std::size_t>(out - text);
    work.starts[count] = static_cast<std::uint32_t>(size);
    std::size_t at = 0;
    std::size_t record = 0;
    while (at < size) {
        const void* hit = ::memmem(text + at, size - at, key_.data(), key_.size());
        if (hit == nullptr) {
            return;
        }
        const auto offset =
            static_cast<std::uint32_t>(static_cast<const unsigned char*>(hit) - text);
        while (work.starts[record + 1] <= offset) {
            ++record;
        }
        found(record);
        at = work.starts[record + 1];
        ++record;
    }
}
