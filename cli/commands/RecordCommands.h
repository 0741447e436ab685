#pragma once
// What the commands on one record share (show, set, erase, export --record): the record N of a
// data file, numbered from 1 as the list window's rows, and what it holds as lines of text.

#include <cstdint>
#include <optional>
#include <string>

#include "ClientRecord.h"
#include "ClientStore.h"

// Record number (from 1) of file, opened from path; nothing, with the reason printed on
// standard error, when the file holds no such record or it was erased.
std::optional<TClientRecord> RecordOfNumber(TClientFile& file, const std::string& path,
                                            std::int64_t number);

// One line per field, "Nome: Ana Sousa", its name as in the CSV header and its text as UTF-8.
std::string RecordLines(const TClientRecord& record);

// The client in a few words: "client 12, Ana Sousa, NIF 123456789", in the user's language.
std::string ClientInWords(const TClientRecord& record);

// Tells on standard error that a correction or an erasure of record number found it changed
// (or erased) by another program since it was read, and what it holds now; nothing was written.
void TellChangedMeanwhile(std::int64_t number, const TClientRecord& now);
