#pragma once
// What the commands on one record share (show, set, erase, export --record): the record N of a
// data file, numbered from 1 as the list window's rows, and what it holds as lines of text.

#include <cstdint>
#include <optional>
#include <string>

#include "ClientRecord.h"
#include "ClientStore.h"

class TCliArguments;

// Record number (from 1) of file, opened from path; nothing, with the reason printed on
// standard error, when the file holds no such record or it was erased.
std::optional<TClientRecord> RecordOfNumber(TClientFile& file, const std::string& path,
                                            std::int64_t number);

// Opens the command's FILE (its first argument) in file and gives its record N (the second),
// as RecordOfNumber does.
std::optional<TClientRecord> OpenRecordOf(TClientFile& file, const TCliArguments& arguments,
                                          TOpenMode mode);

// One line per field, "Nome: Ana Sousa", its name as in the CSV header and its text as UTF-8.
std::string RecordLines(const TClientRecord& record);

// The client in a few words: "client 12, Ana Sousa, NIF 123456789", in the user's language.
std::string ClientInWords(const TClientRecord& record);

// The end of a correction or an erasure of record number: done printed on standard output when
// it was written; else, on standard error, that another program changed (or erased) the record
// since it was read, and what it holds now. Returns the exit status.
int FinishChange(const TClientFile::TChange& change, std::int64_t number, const std::string& done);
