#pragma once
// An import's input, read by position and never written: a regular file, standard input, or
// bytes held in memory (for tests and fuzzers). Standard input that is no regular file (a pipe)
// is first copied into an unlinked temporary file, so a reader can read it twice and seek in
// it. At most MaxInputBytes are taken.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// An input that cannot be read; the message names it and says why.
class TInputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TInputFile {
  public:
    // The regular file at path. TInputError when it cannot be opened or read, is no regular
    // file, or is larger than MaxInputBytes.
    static std::unique_ptr<TInputFile> Open(const std::string& path);
    // Standard input, as a file.
    static std::unique_ptr<TInputFile> StandardInput();
    // Bytes as a file; name is what messages call it.
    static std::unique_ptr<TInputFile> FromBytes(std::string bytes, std::string name = "input");

    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // The path, or what messages call the input ("standard input").
    const std::string& Name() const { return name_; }
    std::int64_t Size() const { return size_; }
    // Reads up to size bytes at offset into buffer; fewer only at the end. TInputError when
    // the system fails.
    std::size_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) const;

  private:
    TInputFile(std::string name, int fd, std::int64_t size, std::string bytes);

    std::string name_;
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::string bytes_;  // the bytes of an input held in memory
};

// Reads an input from its start, a buffer at a time.
class TInputStream {
  public:
    explicit TInputStream(const TInputFile& input);

    // The next byte, or -1 at the end.
    int Peek() {
        if (at_ == size_ && !Fill()) {
            return -1;
        }
        return static_cast<unsigned char>(buffer_[at_]);
    }
    void Skip() { ++at_; }
    // The bytes buffered from the current one on (at least one unless at the end).
    std::string_view Buffered() {
        if (at_ == size_) {
            Fill();
        }
        return std::string_view(buffer_.get() + at_, size_ - at_);
    }
    void Skip(std::size_t n) { at_ += n; }
    // Back to the first byte.
    void Rewind();

  private:
    bool Fill();

    const TInputFile& input_;
    std::unique_ptr<char[]> buffer_;
    std::size_t at_ = 0;
    std::size_t size_ = 0;
    std::int64_t offset_ = 0;  // of the byte after the buffered ones
};
