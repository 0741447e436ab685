// Record decoding: any bytes as one record (cut or zero-padded to its size), every field read,
// shown through the Windows-1252 conversion, and written back.
//
// Checks: a text is never longer than its field's room and is exactly the bytes the length
// byte (clamped to the room) names; the conversion gives one character per byte and back the
// same bytes; writing a text into its field reads back the same text, zero-fills the rest of
// the field and leaves every other field's bytes alone; a long text is cut to the room.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "AnsiText.h"
#include "ClientRecord.h"
#include "FuzzCheck.h"

namespace {

TClientField FieldAt(std::size_t i) {
    return static_cast<TClientField>(i);
}

// The bytes of every field except field.
bool OtherFieldsEqual(const TClientRecord& a, const TClientRecord& b, std::size_t field) {
    const std::size_t start = ClientFieldOffset[field];
    const std::size_t end = start + 1 + ClientFieldCapacity[field];
    return std::equal(a.bytes.begin(), a.bytes.begin() + start, b.bytes.begin()) &&
           std::equal(a.bytes.begin() + end, a.bytes.end(), b.bytes.begin() + end);
}

bool RestOfFieldZero(const TClientRecord& record, std::size_t field, std::size_t length) {
    const auto first = record.bytes.begin() + ClientFieldOffset[field] + 1;
    return std::all_of(first + length, first + ClientFieldCapacity[field],
                       [](unsigned char b) { return b == 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TClientRecord record;
    std::memcpy(record.bytes.data(), data, std::min(size, ClientRecordSize));
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    TClientRecord rebuilt;
    for (std::size_t f = 0; f < ClientFieldCount; ++f) {
        const std::size_t capacity = ClientFieldCapacity[f];
        const std::size_t offset = ClientFieldOffset[f];
        const std::string text = record.Text(FieldAt(f));
        FUZZ_CHECK(text.size() <= capacity);
        FUZZ_CHECK(text.size() == std::min<std::size_t>(record.bytes[offset], capacity));
        FUZZ_CHECK(std::memcmp(text.data(), record.bytes.data() + offset + 1, text.size()) == 0);

        const QString shown = FromAnsi(text);
        FUZZ_CHECK(static_cast<std::size_t>(shown.size()) == text.size());
        const std::optional<std::string> back = ToAnsi(shown);
        FUZZ_CHECK(back.has_value() && *back == text);
        FUZZ_CHECK(AnsiOnly(shown) == shown);

        TClientRecord written = record;
        written.SetText(FieldAt(f), text);
        FUZZ_CHECK(written.Text(FieldAt(f)) == text);
        FUZZ_CHECK(written.bytes[offset] == text.size());
        FUZZ_CHECK(RestOfFieldZero(written, f, text.size()));
        FUZZ_CHECK(OtherFieldsEqual(written, record, f));

        // The whole input as one text: cut to the room, never past the field.
        TClientRecord cut = record;
        cut.SetText(FieldAt(f), input);
        const std::size_t kept = std::min(input.size(), capacity);
        FUZZ_CHECK(cut.Text(FieldAt(f)) == input.substr(0, kept));
        FUZZ_CHECK(RestOfFieldZero(cut, f, kept));
        FUZZ_CHECK(OtherFieldsEqual(cut, record, f));

        rebuilt.SetText(FieldAt(f), text);
    }

    // A record written from the texts reads the same texts, and writing it again from its own
    // texts changes no byte.
    TClientRecord again;
    for (std::size_t f = 0; f < ClientFieldCount; ++f) {
        FUZZ_CHECK(rebuilt.Text(FieldAt(f)) == record.Text(FieldAt(f)));
        again.SetText(FieldAt(f), rebuilt.Text(FieldAt(f)));
    }
    FUZZ_CHECK(again == rebuilt);
    return 0;
}
