#pragma once
// The zip container of workbooks (.xlsx) and OpenDocument spreadsheets (.ods), both ways.
// Reading goes through libzip over an input read by position, the input taken as untrusted:
// at most MaxZipEntries entries, no two of the same name, each entry read to its end (so its
// checksum and length are checked) and refused when it unpacks to more than its own packed
// size allows. Writing streams the entries into a byte sink with zlib, so an export never holds
// a sheet in memory nor writes it anywhere but its output.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ExchangeFormat.h"
#include "InputFile.h"

struct zip;
struct zip_file;

// Zip containers are refused with a TFormatError whose message starts with notWhat ("not a
// workbook this program reads: ").
class TZipReader {
  public:
    TZipReader(const TInputFile& input, std::string notWhat);
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    bool Has(const std::string& name) const;

    // Reads the entry called name from its start: Read gives the next bytes, none at its end.
    class TEntry {
      public:
        ~TEntry();
        TEntry(const TEntry&) = delete;
        TEntry& operator=(const TEntry&) = delete;
        const std::string& Name() const { return name_; }
        // Up to size bytes into buffer; 0 at the end, once the entry's checksum and length
        // have been checked. TFormatError for a damaged entry or one that unpacks to too much.
        std::size_t Read(char* buffer, std::size_t size);

      private:
        friend class TZipReader;
        TEntry(const TZipReader& zip, std::string name, zip_file* file, std::uint64_t budget);

        const TZipReader& zip_;
        std::string name_;
        zip_file* file_;
        std::uint64_t left_;  // the bytes it may still unpack to
    };
    // The entry called name; TFormatError when there is none or it cannot be opened.
    std::unique_ptr<TEntry> Open(const std::string& name) const;

    [[noreturn]] void Refuse(const std::string& why) const;

  private:
    struct TSource;
    // Refuses too many entries, and two of one name.
    void CheckEntries() const;

    std::unique_ptr<TSource> source_;
    zip* archive_ = nullptr;
    std::string notWhat_;
};

// A zip written front to back into a sink. Entries are deflated (or stored, as an
// OpenDocument's first entry must be); a streamed entry's sizes follow its data. A streamed
// entry is packed a megabyte at a time on threads of its own, each piece a deflate stream
// ending on a byte (a sync flush), which one after the other make the entry's one stream.
// TFormatError when an entry or the whole passes what a zip without its 64-bit extension holds
// (4 GiB), which no sheet of clients reaches.
class TZipWriter {
  public:
    // level: zlib's compression level for the entries.
    TZipWriter(TByteSink& out, int level);
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // A whole entry: stored as it is, or deflated.
    void AddStored(const std::string& name, std::string_view bytes);
    void AddDeflated(const std::string& name, std::string_view bytes);
    // A streamed, deflated entry: Begin, Write as often as needed, End.
    void Begin(const std::string& name);
    void Write(std::string_view bytes);
    void End();
    // The central directory; the zip is complete once it returns.
    void Finish();

  private:
    struct TEntryInfo {
        std::string name;
        std::uint16_t method = 0;
        std::uint16_t flags = 0;
        std::uint32_t crc = 0;
        std::uint64_t packed = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
    };
    struct TPacked {
        std::string bytes;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
    };
    static TPacked Pack(std::string piece, int level, bool last);
    void Put(std::string_view bytes);
    void LocalHeader(const TEntryInfo& entry);
    // Packs the piece gathered so far on a thread; the last one ends the stream.
    void Submit(bool last);
    // Writes the oldest packed piece out, once it is ready.
    void WriteOldest();

    TByteSink& out_;
    int level_;
    std::uint64_t written_ = 0;
    std::vector<TEntryInfo> entries_;
    std::string piece_;                         // the streamed entry's bytes not yet packed
    std::deque<std::future<TPacked>> packing_;  // its pieces being packed, in order
};
