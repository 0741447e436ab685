#pragma once
// A file written under a temporary name beside its final path, then flushed and renamed over
// it in one step: whoever reads the final path sees the old file whole or the new one whole,
// never half of one, also after a failure or a crash. Its system calls go through the store's
// fault layer (TSystemCalls), so tests can fail each of them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ExchangeFormat.h"

// A step that failed; the message names the file and the system's reason.
class OutputFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TOutputFile : public TByteSink {
  public:
    // Makes a new temporary file ".NAME.XXXXXX" in path's folder, with the mode a new file
    // gets (0666 less the umask).
    explicit TOutputFile(const std::string& path);
    // Removes the temporary file unless Commit succeeded.
    ~TOutputFile() override;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Where the bytes go before Commit.
    const std::string& TemporaryPath() const { return temporary_; }
    // Appends bytes to the temporary file.
    void Write(std::string_view bytes) override;
    // Flushes the temporary file to the disk, renames it to the final path (replacing a file
    // there) and flushes the folder.
    void Commit();

  private:
    [[noreturn]] void Fail(const std::string& what, int error) const;

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    bool committed_ = false;
};
