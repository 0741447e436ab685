/*
 * Reads zips through libzip and writes them with zlib and records built by hand. When reading,
 * libzip calls back into TSource for its bytes; the constructor checks the archive, Open gives an
 * entry and Read unpacks it a buffer at a time under a budget. When writing, entries go out one
 * after another, each added whole or streamed by Begin, Write and End, whose pieces are packed on
 * other threads and written in order. Finish adds the directory and must be the last call. Output
 * passes through Put, whose running count gives the offsets the directory needs.
 */
#include "Zip.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <thread>

#include "CliText.h"
#include "ExchangeLimits.h"

// ---------------------------------------------------------------------------------------------
// Reading

// libzip reads the input through this source, by position.
struct TZipReader::TSource {
    const TInputFile& input;
    std::int64_t offset = 0;
    zip_error_t error{};
    std::string failure;  // why the input could not be read, when it could not

    explicit TSource(const TInputFile& file) : input(file) { zip_error_init(&error); }
    ~TSource() { zip_error_fini(&error); }
    TSource(const TSource&) = delete;
    TSource& operator=(const TSource&) = delete;

    // libzip is C, so an exception must not pass through it: a failed read is kept as words in
    // failure and reported as -1, and the constructor, Open and Read raise it again as
    // TInputError.
    static zip_int64_t Call(void* state, void* data, zip_uint64_t length,
                            zip_source_cmd_t command) {
        auto& source = *static_cast<TSource*>(state);
        switch (command) {
            case ZIP_SOURCE_OPEN:
                source.offset = 0;
                return 0;
            case ZIP_SOURCE_READ:
                try {
                    const std::size_t got =
                        source.input.ReadAt(source.offset, static_cast<char*>(data), length);
                    source.offset += std::int64_t(got);
                    return zip_int64_t(got);
                } catch (const TInputError& error) {
                    source.failure = error.what();
                    zip_error_set(&source.error, ZIP_ER_READ, 0);
                    return -1;
                }
            case ZIP_SOURCE_CLOSE:
            // Nothing is freed here: TZipReader owns the source and keeps it until the archive has
            // been discarded.
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* stat = static_cast<zip_stat_t*>(data);
                zip_stat_init(stat);
                stat->size = zip_uint64_t(source.input.Size());
                stat->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&source.error, data, length);
            case ZIP_SOURCE_SEEK: {
                const zip_int64_t to = zip_source_seek_compute_offset(
                    zip_uint64_t(source.offset), zip_uint64_t(source.input.Size()), data, length,
                    &source.error);
                if (to < 0) {
                    return -1;
                }
                source.offset = to;
                return 0;
            }
            case ZIP_SOURCE_TELL:
                return source.offset;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                    ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                    ZIP_SOURCE_SUPPORTS, -1);
            default:
                zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }
};

TZipReader::TZipReader(const TInputFile& input, std::string notWhat)
    : source_(std::make_unique<TSource>(input)), notWhat_(std::move(notWhat)) {
    if (input.Size() == 0) {
        Refuse(Tr("it is empty"));
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&TSource::Call, source_.get(), &error);
    if (source != nullptr) {
        // Without libzip's strict consistency checks, which refuse workbooks real writers make
        // (libxlsxwriter's 64-bit entries); two entries of one name are refused below.
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (archive_ == nullptr) {
            // libzip takes the source over only when the open succeeds.
            zip_source_free(source);
        }
    }
    if (archive_ == nullptr) {
        // Copied at once, since zip_error_fini frees the message.
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (!source_->failure.empty()) {
            throw TInputError(source_->failure);
        }
        Refuse(Tr("it is not a zip (%1)", why));
    }
    zip_error_fini(&error);
    // The destructor does not run for a constructor that raises: the archive goes here then.
    try {
        CheckEntries();
    } catch (...) {
        zip_discard(archive_);
        throw;
    }
}

void TZipReader::CheckEntries() const {
    const zip_int64_t entries = zip_get_num_entries(archive_, 0);
    if (entries > MaxZipEntries) {
        Refuse(Tr("it holds %1 entries, more than a workbook has", entries));
    }
    // Two entries of one name: a spreadsheet takes the last, libzip the first.
    std::set<std::string> names;
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (name == nullptr || !names.insert(name).second) {
            Refuse(Tr("two of its entries have the same name"));
        }
    }
}

TZipReader::~TZipReader() {
    if (archive_ != nullptr) {
        zip_discard(archive_);
    }
}

void TZipReader::Refuse(const std::string& why) const {
    throw TFormatError(notWhat_ + why);
}

// Names are compared as raw bytes and with case, as in CheckEntries, so a name found unique there
// means one entry here.
bool TZipReader::Has(const std::string& name) const {
    return zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

std::unique_ptr<TZipReader::TEntry> TZipReader::Open(const std::string& name) const {
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) {
        Refuse(Tr("it has no %1", name));
    }
    zip_stat_t stat;
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_COMP_SIZE) == 0) {
        Refuse(Tr("%1 cannot be read (%2)", name, zip_strerror(archive_)));
    }
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (file == nullptr) {
        if (!source_->failure.empty()) {
            throw TInputError(source_->failure);
        }
        Refuse(Tr("%1 cannot be read (%2)", name, zip_strerror(archive_)));
    }
    // The budget grows with the packed size, which is why an entry whose stat lacks comp_size is
    // refused above. An entry packed to nothing still gets UnpackedBytesBase.
    const std::uint64_t budget = UnpackedBytesBase + UnpackedBytesPerPackedByte * stat.comp_size;
    // The entry refers back to this reader for its words and its source, so it must be destroyed
    // first.
    return std::unique_ptr<TEntry>(new TEntry(*this, name, file, budget));
}

TZipReader::TEntry::TEntry(const TZipReader& zip, std::string name, zip_file* file,
                           std::uint64_t budget)
    : zip_(zip), name_(std::move(name)), file_(file), left_(budget) {}

TZipReader::TEntry::~TEntry() {
    zip_fclose(file_);
}

// Gives 0 at the end of the entry. libzip compares the checksum when the end is reached, so a
// caller must read on to that 0 before it relies on the data.
std::size_t TZipReader::TEntry::Read(char* buffer, std::size_t size) {
    const zip_int64_t got = zip_fread(file_, buffer, size);
    if (got < 0) {
        if (!zip_.source_->failure.empty()) {
            throw TInputError(zip_.source_->failure);
        }
        zip_.Refuse(Tr("%1 is damaged (%2)", name_, zip_error_strerror(zip_file_get_error(file_))));
    }
    // left_ runs over all calls: with 100 bytes left, a read of 60 leaves 40, and another of 60 is
    // refused.
    if (std::uint64_t(got) > left_) {
        zip_.Refuse(Tr("%1 unpacks to far more than a spreadsheet of clients does", name_));
    }
    left_ -= std::uint64_t(got);
    return std::size_t(got);
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

constexpr std::uint64_t Max32 = std::numeric_limits<std::uint32_t>::max();
// The signatures that start each of a zip's records.
constexpr std::uint32_t LocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t DataDescriptorSignature = 0x08074b50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t EndOfDirectorySignature = 0x06054b50;
constexpr std::uint16_t VersionNeeded = 20;  // deflate
// Says that the checksum and sizes follow the data, as they are unknown when a streamed entry's
// header goes out.
constexpr std::uint16_t FlagDataDescriptor = 1 << 3;
constexpr std::uint16_t FlagUtf8Names = 1 << 11;
constexpr std::uint16_t MethodStored = 0;
constexpr std::uint16_t MethodDeflated = 8;
// 1 January 2026, 00:00, in the zip's MS-DOS form: every export carries the same time, so
// the same records give the same bytes.
constexpr std::uint16_t DosTime = 0;
// The year counts from 1980 in the top bits, then come month and day: 46 << 9 is 23552, and 32 and
// 1 make it 23585.
constexpr std::uint16_t DosDate = ((2026 - 1980) << 9) | (1 << 5) | 1;
// The pieces of a streamed entry, each packed on its own thread, and the most threads.
constexpr std::size_t PieceBytes = 1 << 20;
constexpr unsigned MaxPackers = 4;

// Low byte first, as zip wants: 0x04034b50 given to Put32 comes out as 50 4B 03 04. Higher bits
// are dropped silently, so a value must fit its field.
void Put16(std::string& out, std::uint64_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint64_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, (value >> 16) & 0xFFFF);
}

std::uint32_t Crc(std::uint32_t crc, std::string_view bytes) {
    while (!bytes.empty()) {
        // zlib takes a 32-bit length, so longer input goes in steps of 1 GiB, each carrying on
        // from the last checksum.
        const std::size_t n = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = std::uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), uInt(n)));
        bytes.remove_prefix(n);
    }
    return crc;
}

[[noreturn]] void TooLarge() {
    throw TFormatError(Tr("the file would pass the 4 GiB a zip holds"));
}

}  // namespace

TZipWriter::TZipWriter(TByteSink& out, int level) : out_(out), level_(level) {}

TZipWriter::~TZipWriter() {
    // A piece still being packed is waited for by its future.
}

void TZipWriter::Put(std::string_view bytes) {
    out_.Write(bytes);
    written_ += bytes.size();
    // The bytes are in the sink already when this raises, so the output is then incomplete. As
    // long as it does not raise, an offset taken from written_ fits 32 bits.
    if (written_ > Max32) {
        TooLarge();
    }
}

void TZipWriter::LocalHeader(const TEntryInfo& entry) {
    std::string header;
    Put32(header, LocalHeaderSignature);
    Put16(header, VersionNeeded);
    Put16(header, entry.flags);
    Put16(header, entry.method);
    Put16(header, DosTime);
    Put16(header, DosDate);
    Put32(header, entry.crc);
    Put32(header, entry.packed);
    Put32(header, entry.size);
    Put16(header, entry.name.size());
    Put16(header, 0);
    header += entry.name;
    Put(header);
}

// Packs a piece without its neighbours, so several can run at once. Negative window bits leave out
// the zlib header. The sync flush ends a piece on a whole byte without closing the stream, so the
// outputs laid end to end form one deflate stream, which the piece packed with last ends.
TZipWriter::TPacked TZipWriter::Pack(std::string piece, int level, bool last) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    TPacked packed;
    // Room for the whole, with the end of a flushed or finished stream.
    packed.bytes.resize(deflateBound(&stream, uLong(piece.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_in = uInt(piece.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.bytes.data());
    stream.avail_out = uInt(packed.bytes.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool whole = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    packed.bytes.resize(stream.total_out);
    deflateEnd(&stream);
    if (!whole) {
        throw std::bad_alloc();
    }
    packed.crc = Crc(0, piece);
    packed.size = piece.size();
    return packed;
}

void TZipWriter::AddStored(const std::string& name, std::string_view bytes) {
    // The offset is written_ before the header goes out, so it points at the header.
    TEntryInfo entry{name,         MethodStored, FlagUtf8Names, Crc(0, bytes),
                     bytes.size(), bytes.size(), written_};
    LocalHeader(entry);
    Put(bytes);
    entries_.push_back(entry);
}

void TZipWriter::AddDeflated(const std::string& name, std::string_view bytes) {
    // Packed whole on the calling thread, so the checksum and sizes stand in the header and no
    // descriptor follows.
    const TPacked packed = Pack(std::string(bytes), level_, true);
    TEntryInfo entry{name,         MethodDeflated, FlagUtf8Names, packed.crc, packed.bytes.size(),
                     bytes.size(), written_};
    LocalHeader(entry);
    Put(packed.bytes);
    entries_.push_back(entry);
}

// The entry is listed at once because WriteOldest adds its totals to entries_.back(); until End,
// no other entry may be added.
void TZipWriter::Begin(const std::string& name) {
    entries_.push_back({name, MethodDeflated, std::uint16_t(FlagUtf8Names | FlagDataDescriptor), 0,
                        0, 0, written_});
    LocalHeader(entries_.back());
}

void TZipWriter::Submit(bool last) {
    packing_.push_back(
        std::async(std::launch::async, &TZipWriter::Pack, std::move(piece_), level_, last));
    piece_.clear();
    // Enough pieces in flight to keep the threads busy, few enough to keep the memory flat.
    const std::size_t threads = std::clamp(std::thread::hardware_concurrency(), 1u, MaxPackers);
    // With 4 threads, up to 8 pieces stay queued and a ninth makes this wait for the oldest.
    while (packing_.size() > 2 * threads) {
        WriteOldest();
    }
}

void TZipWriter::WriteOldest() {
    // Waits for the piece, and raises here what Pack raised on its thread.
    const TPacked packed = packing_.front().get();
    packing_.pop_front();
    TEntryInfo& entry = entries_.back();
    // Joins two checksums without the bytes, from that of what came before, that of this piece and
    // this piece's length. The first piece joins onto 0, the checksum of nothing, and keeps its
    // own. Pieces of 1048576 and 300 bytes bring size to 1048876.
    entry.crc = std::uint32_t(crc32_combine(entry.crc, packed.crc, z_off_t(packed.size)));
    entry.size += packed.size;
    entry.packed += packed.bytes.size();
    if (entry.size > Max32) {
        TooLarge();
    }
    Put(packed.bytes);
}

void TZipWriter::Write(std::string_view bytes) {
    piece_.append(bytes);
    // A piece is not cut to size: two writes of 700 KiB make one piece of 1400 KiB.
    if (piece_.size() >= PieceBytes) {
        Submit(false);
    }
}

void TZipWriter::End() {
    // Submitted even when piece_ is empty, since the deflate stream needs its final block.
    Submit(true);
    while (!packing_.empty()) {
        WriteOldest();
    }
    const TEntryInfo& entry = entries_.back();
    std::string descriptor;
    Put32(descriptor, DataDescriptorSignature);
    Put32(descriptor, entry.crc);
    Put32(descriptor, entry.packed);
    Put32(descriptor, entry.size);
    Put(descriptor);
}

void TZipWriter::Finish() {
    const std::uint64_t start = written_;
    std::string directory;
    for (const TEntryInfo& entry : entries_) {
        Put32(directory, CentralHeaderSignature);
        Put16(directory, (3 << 8) | VersionNeeded);  // made on Unix
        Put16(directory, VersionNeeded);
        Put16(directory, entry.flags);
        Put16(directory, entry.method);
        Put16(directory, DosTime);
        Put16(directory, DosDate);
        Put32(directory, entry.crc);
        Put32(directory, entry.packed);
        Put32(directory, entry.size);
        Put16(directory, entry.name.size());
        Put16(directory, 0);                             // extra field
        Put16(directory, 0);                             // comment
        Put16(directory, 0);                             // disk
        Put16(directory, 0);                             // internal attributes
        // The mode sits in the upper 16 bits, where readers look when the entry is marked as made
        // on Unix.
        Put32(directory, std::uint64_t(0100644) << 16);  // a plain file, rw-r--r--
        Put32(directory, entry.offset);
        directory += entry.name;
    }
    Put32(directory, EndOfDirectorySignature);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, entries_.size());
    Put16(directory, entries_.size());
    // The size is taken before Put32 appends: the signature and four 16-bit fields are the 12
    // bytes. One entry with a 5-byte name has a header of 46 + 5 = 51 bytes, which is 63 - 12.
    Put32(directory, directory.size() - 12);  // the directory without this record so far
    Put32(directory, start);
    Put16(directory, 0);
    Put(directory);
}
