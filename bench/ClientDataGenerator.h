#pragma once
// Made-up but realistic Portuguese clients for the benchmarks, and the data files made of them.
//
// Every record depends only on its index and the file's size (a fixed seed, one small random
// generator per record), so a file of N records is the same on every run and every machine,
// and the first N - 1 records of every file are the same. Texts are Windows-1252 bytes.
//
// Three names are placed on purpose, for the name look-up:
//   - record 1 is "Maria da Conceição ...": EarlyMatchSearch finds it (or an earlier namesake);
//   - the last record is "Maria Úrsula ...", the only name LastMatchSearch finds;
//   - no name at all starts with NoMatchSearch.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "ClientRecord.h"

namespace bench {

// UTF-8 text of Latin-1 characters only (the accented letters, "º", "ª") as Windows-1252
// bytes. Anything else stops the program: the generator's own lists hold no such text.
std::string Ansi(std::string_view utf8);

// The look-up cases, in UTF-8 (what the user sees): the box holds Preset, the user types Key.
struct TSearchCase {
    std::string_view preset;
    std::string_view key;  // one character
};
inline constexpr TSearchCase NoMatchSearch{"maria ", "q"};
inline constexpr TSearchCase LastMatchSearch{"maria ", "\u00fa"};            // ú
inline constexpr TSearchCase EarlyMatchSearch{"maria da concei", "\u00e7"};  // ç

// The record at index (0-based; its client number is index + 1) of a file of count records.
TClientRecord MakeClient(std::int64_t index, std::int64_t count);
// Its Nome field alone.
std::string ClientName(std::int64_t index, std::int64_t count);

// Data files in a temporary folder of their own, made on first use and removed when the
// object is destroyed (or the program is stopped by SIGINT or SIGTERM).
class TDataFiles {
  public:
    static TDataFiles& Instance();

    // The file of count records (count may be 0), made once with large AppendAll chunks and
    // read once so that it starts in the page cache.
    const std::string& Clients(std::int64_t count);
    // A copy of Clients(count) for benchmarks that write to it; made once, and flushed to the
    // disk before it is handed out.
    const std::string& WritableCopy(std::int64_t count);
    // A new empty file in the folder.
    std::string NewEmptyFile(const std::string& name);
    // The folder, or a folder in memory-backed storage (/dev/shm) when there is one.
    const std::filesystem::path& Folder() const { return folder_; }
    const std::filesystem::path& MemoryFolder();

    static std::int64_t FileBytes(const std::string& path);

    TDataFiles(const TDataFiles&) = delete;
    TDataFiles& operator=(const TDataFiles&) = delete;

  private:
    TDataFiles();
    ~TDataFiles();
    std::filesystem::path MakeFolder(const std::filesystem::path& in);

    std::filesystem::path folder_;
    std::filesystem::path memoryFolder_;
    std::map<std::int64_t, std::string> clients_;
    std::map<std::int64_t, std::string> copies_;
};

}  // namespace bench
