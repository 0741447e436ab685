#pragma once
// The list's rows in the order of a column: a permutation of record positions, 4 bytes each.
//
// Texts are ordered as Portuguese orders them (QCollator for pt_PT: accents and case count only
// where the letters are the same, "Álvaro" beside "Alvaro", both before "Bruno"); ClienteNo, NIF
// and NIB by the number their digits make ("9" before "10", a NIB with "PT50" in front beside
// the same NIB without it). Rows whose texts are equal keep their file order, in either
// direction.

#include <cstdint>
#include <string_view>
#include <vector>

#include "ClientStore.h"
#include "ListLoad.h"

enum class TSortDirection { FileOrder, Ascending, Descending };

// Has the process's allocator (glibc's malloc) merge every freed block at once instead of
// keeping small ones aside for reuse, so that the collation keys of a sort, made and freed on
// many threads, go back to the system when the sort ends. Called once at start-up, before any
// thread starts; the program runs no slower for it.
void GiveFreedMemoryBackAtOnce();

// How a column is compared: by Portuguese collation, or by its digits.
enum class TSortKey { Collated, Digits };
TSortKey SortKeyOf(TClientField field);

using TRowOrder = std::vector<std::uint32_t>;

// How text a compares with text b in the ascending order of key, as SortRows orders them:
// negative when a comes first, 0 when they sort alike, positive when b comes first.
int CompareSortTexts(std::string_view a, std::string_view b, TSortKey key);

// The texts of one field of the records [0, count) of file, in file order (fewer when the file
// is shorter), read a run of records per read without moving the file's position. A failing
// read raises its ClientFileError.
TPackedNames ReadColumn(const TClientFile& file, TRecordPosition count, TClientField field);

// How a sort is run; the defaults serve the program.
struct TSortTuning {
    // Threads at most; 0: the processor's cores, at most 8.
    unsigned threads = 0;
    // Rows whose collation keys are held at once (about 150 bytes each while the sort runs);
    // more rows are sorted in blocks of this many, merged afterwards. 0: two million.
    std::size_t keyedBlockRows = 0;
};

// rows (record positions, each below texts.Count()) in the order of their texts: texts.Name(r)
// is the text of row r. FileOrder gives rows in ascending position.
TRowOrder SortRows(TRowOrder rows, const TPackedNames& texts, TSortKey key,
                   TSortDirection direction, TSortTuning tuning = {});

// Every row [0, texts.Count()) in that order.
TRowOrder SortAllRows(const TPackedNames& texts, TSortKey key, TSortDirection direction,
                      TSortTuning tuning = {});
