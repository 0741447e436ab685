#pragma once
// A copy of a data file's bytes taken before a write, and the checks that the write left what
// it must not touch as it was. Records are only ever appended: an append may write over the
// trailing bytes that make no whole record, never over a whole record.
//
//   const TFileSnapshot before = TFileSnapshot::Of(path);
//   file.Append(record);
//   EXPECT_TRUE(PrefixUnchanged(before));
//
// Header only, on POSIX calls and GoogleTest, so every test binary can use it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "ClientRecord.h"

// The bytes of the file at path from byte offset from to its end; ok is false (and error says
// why) when it cannot be read.
struct TFileBytes {
    bool ok = false;
    std::string error;
    std::string bytes;
};

inline TFileBytes ReadFileBytes(const std::string& path, std::int64_t from = 0) {
    TFileBytes result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = "cannot open " + path + ": " + std::strerror(errno);
        return result;
    }
    char buffer[1 << 16];
    off_t at = off_t(from);
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            result.error = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return result;
        }
        if (got == 0) {
            break;
        }
        result.bytes.append(buffer, std::size_t(got));
        at += got;
    }
    ::close(fd);
    result.ok = true;
    return result;
}

class TFileSnapshot {
  public:
    // The file's bytes now, from byte offset from (a large sparse file need not be copied
    // whole; the checks then cover only the bytes from there on). An unreadable file fails the
    // running test.
    static TFileSnapshot Of(const std::string& path, std::int64_t from = 0) {
        TFileSnapshot snapshot;
        snapshot.path_ = path;
        snapshot.from_ = from;
        TFileBytes read = ReadFileBytes(path, from);
        EXPECT_TRUE(read.ok) << read.error;
        snapshot.bytes_ = std::move(read.bytes);
        return snapshot;
    }

    const std::string& Path() const { return path_; }
    std::int64_t From() const { return from_; }
    const std::string& Bytes() const { return bytes_; }
    std::int64_t Length() const { return from_ + std::int64_t(bytes_.size()); }
    // The file's length in whole records: the end of what no append may change.
    std::int64_t WholeRecordsEnd() const {
        return Length() / std::int64_t(ClientRecordSize) * std::int64_t(ClientRecordSize);
    }
    std::int64_t RecordCount() const { return Length() / std::int64_t(ClientRecordSize); }

  private:
    std::string path_;
    std::int64_t from_ = 0;
    std::string bytes_;
};

namespace file_snapshot_detail {

inline std::string Hex(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", unsigned(byte));
    return text;
}

// Compares the first end - From() bytes of the snapshot with the file as it is now.
inline ::testing::AssertionResult CompareUpTo(const TFileSnapshot& before, std::int64_t end,
                                              bool sameLength) {
    const TFileBytes now = ReadFileBytes(before.Path(), before.From());
    if (!now.ok) {
        return ::testing::AssertionFailure() << now.error;
    }
    const std::int64_t lengthNow = before.From() + std::int64_t(now.bytes.size());
    if (sameLength && lengthNow != before.Length()) {
        return ::testing::AssertionFailure()
               << before.Path() << " is " << lengthNow << " bytes long, was " << before.Length();
    }
    if (lengthNow < end) {
        return ::testing::AssertionFailure()
               << before.Path() << " is " << lengthNow << " bytes long, shorter than the " << end
               << " bytes it must keep";
    }
    const std::size_t count = end > before.From() ? std::size_t(end - before.From()) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (now.bytes[i] != before.Bytes()[i]) {
            const std::int64_t offset = before.From() + std::int64_t(i);
            return ::testing::AssertionFailure()
                   << "byte " << offset << " of " << before.Path() << " (record "
                   << offset / std::int64_t(ClientRecordSize) << ", byte "
                   << offset % std::int64_t(ClientRecordSize) << ") changed from "
                   << Hex(static_cast<unsigned char>(before.Bytes()[i])) << " to "
                   << Hex(static_cast<unsigned char>(now.bytes[i]));
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace file_snapshot_detail

// Every whole record the file held at the snapshot is still there, byte for byte (what an
// append, successful or not, must leave). Trailing bytes are not compared: the next append
// writes over them.
inline ::testing::AssertionResult PrefixUnchanged(const TFileSnapshot& before) {
    return file_snapshot_detail::CompareUpTo(before, before.WholeRecordsEnd(), false);
}

// The file is exactly as it was, trailing bytes and length included (what a write that
// changes nothing must leave).
inline ::testing::AssertionResult FileUnchanged(const TFileSnapshot& before) {
    return file_snapshot_detail::CompareUpTo(before, before.Length(), true);
}
