#pragma once
// What an exchange reader accepts from an input it does not trust: every size, count and depth
// the readers check, next to each other. A reader refuses input beyond them with a reason
// before its memory or time grows with it.

#include <cstddef>
#include <cstdint>

// The largest input file an import reads (a workbook of a million clients is about 60 MB, its
// CSV about 150 MB).
inline constexpr std::int64_t MaxInputBytes = std::int64_t(1) << 30;

// The longest text one cell or field may hold, in characters: what a spreadsheet cell holds.
inline constexpr std::size_t MaxTextCharacters = 32'767;
// The same in bytes of UTF-8 (at most four a character), which a reader may gather before it
// counts the characters.
inline constexpr std::size_t MaxTextBytes = 4 * MaxTextCharacters;

// The fields of one CSV line a reader keeps; more are counted, not kept.
inline constexpr std::size_t MaxFieldsKept = 64;

// The rows a sheet holds (the header and 1,048,575 clients); a sheet row beyond is refused, and
// an export of more clients to a sheet is refused before it writes.
inline constexpr std::int64_t MaxSheetRows = 1'048'576;

// Zip containers (.xlsx, .ods).
// The entries a workbook may list (a workbook has a dozen or two).
inline constexpr std::int64_t MaxZipEntries = 10'000;
// What one entry may unpack to: a base, and a multiple of its own packed size. A workbook's XML
// packs to a tenth or a thirtieth; a zip bomb to a thousandth.
inline constexpr std::uint64_t UnpackedBytesBase = 4ull << 20;
inline constexpr std::uint64_t UnpackedBytesPerPackedByte = 128;

// XML parts.
// The deepest nesting of elements (a cell's text lies six or seven deep).
inline constexpr int MaxXmlDepth = 64;
// The most attributes one start tag may have (an OpenDocument root declares some forty
// namespaces; expat reads attributes in linear time, so more are refused, not slow).
inline constexpr int MaxXmlAttributes = 256;

// The cell formats and number formats a workbook's styles may list (a spreadsheet allows some
// 64,000), and the relationships one part may have.
inline constexpr std::size_t MaxCellFormats = 65'536;
inline constexpr std::size_t MaxRelationships = 10'000;

// The shared strings a workbook may list: a text for each cell a sheet's clients can hold.
inline constexpr std::uint64_t MaxSharedStrings = std::uint64_t(MaxSheetRows) * 8;

// vCards (.vcf).
// The longest property name (with its group) and the longest parameters of one property a
// reader takes: an address book's names have a dozen characters, its parameters a few dozen.
inline constexpr std::size_t MaxVcardNameBytes = 256;
inline constexpr std::size_t MaxVcardParameterBytes = 8 * 1024;
// The names of left-out properties one card's note lists; beyond, they are counted.
inline constexpr std::size_t MaxVcardLeftOutNames = 16;

// The notes an import keeps to show ("line N: Nome cut to ..."); beyond, they are counted.
inline constexpr std::size_t MaxNotesKept = 1'000;
