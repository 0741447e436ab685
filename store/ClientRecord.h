#pragma once
// The client record: the one unit of the data file, byte for byte as it lies on disk.
//
// A data file is a headerless run of records; record k occupies bytes
// ClientRecordSize * k ... ClientRecordSize * k + ClientRecordSize - 1. A record is eight short
// text fields laid end to end: a length byte L, then the field's capacity N bytes of which the
// first L are the text and the rest are not significant. Texts are Windows-1252 bytes, stored
// unchanged with no terminating zero.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The fields in record order. The same order maps them onto the registration window's fields
// (EditCod, Edit1 ... Edit7) and onto the list's columns 1 ... 8.
enum class TClientField : int { ClienteNo, Nome, Telefone, Morada, NIB, NIF, Freguesia, EMail };

inline constexpr std::size_t ClientFieldCount = 8;

inline constexpr std::array<std::size_t, ClientFieldCount> ClientFieldCapacity = {
    20,   // ClienteNo
    200,  // Nome
    70,   // Telefone
    100,  // Morada
    70,   // NIB
    70,   // NIF
    100,  // Freguesia
    100,  // EMail
};

// Byte offset of each field's length byte within the record.
inline constexpr std::array<std::size_t, ClientFieldCount> ClientFieldOffset = [] {
    std::array<std::size_t, ClientFieldCount> offsets{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        offsets[i] = at;
        at += 1 + ClientFieldCapacity[i];
    }
    return offsets;
}();

inline constexpr std::size_t ClientRecordSize = 738;

// Texts longer than this are cut to it first; no capacity reaches it, a length byte cannot
// say more.
inline constexpr std::size_t ShortTextMaxLength = 255;

static_assert(ClientFieldOffset[ClientFieldCount - 1] + 1 +
                      ClientFieldCapacity[ClientFieldCount - 1] ==
                  ClientRecordSize,
              "the fields fill the record exactly");
static_assert(ClientFieldOffset[1] == 21 && ClientFieldOffset[2] == 222 &&
                  ClientFieldOffset[3] == 293 && ClientFieldOffset[4] == 394 &&
                  ClientFieldOffset[5] == 465 && ClientFieldOffset[6] == 536 &&
                  ClientFieldOffset[7] == 637,
              "field offsets of the data file format");

constexpr std::size_t FieldIndex(TClientField field) {
    return static_cast<std::size_t>(field);
}

// The in-memory image of one record. A new record is all zero bytes, so the not significant
// bytes of every field are written as zeros.
struct TClientRecord {
    std::array<unsigned char, ClientRecordSize> bytes{};

    // Field into text: the bytes after the length byte. A length byte greater than the field's
    // capacity (a file this program did not write) reads as the capacity, so a reader never
    // reads into the next field.
    std::string Text(TClientField field) const;
    // The same text, read in place: valid while the record is.
    std::string_view TextView(TClientField field) const {
        const std::size_t i = FieldIndex(field);
        const unsigned char* at = bytes.data() + ClientFieldOffset[i];
        const std::size_t length = at[0] < ClientFieldCapacity[i] ? at[0] : ClientFieldCapacity[i];
        return std::string_view(reinterpret_cast<const char*>(at + 1), length);
    }

    // Text into field: the text's first min(length, capacity) bytes and that count in the
    // length byte. Longer texts are cut silently. The rest of the field is zero-filled.
    void SetText(TClientField field, std::string_view text);

    friend bool operator==(const TClientRecord&, const TClientRecord&) = default;
};

// An erased record: every byte zero, so nothing of the client it held stays in the file. It
// keeps its place, so no other record's position moves. Its eight texts read as empty, which is
// also how a program that knows no erasing reads it. (A record of eight empty texts with zero
// filler, which the program never writes, is the same bytes.)
bool IsErased(const TClientRecord& record);
