#include "ClientBackup.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "ClientStore.h"
#include "PosixFile.h"

using namespace posix_file;

namespace {

// Bytes moved per read and write of a copy.
constexpr std::size_t CopyChunk = std::size_t{1} << 20;

// "-YYYY-MM-DD-HHMMSS" between a backup's stem and its suffix.
constexpr std::size_t StampLength = 18;

// The largest SHA-256 file read: one line of digest and name.
constexpr std::size_t MaxDigestFileBytes = 4096;

// A data file's name as its stem and its suffix: "clientes.txt" is "clientes" and ".txt"; a
// name without a dot after its first character has no suffix.
std::pair<std::string, std::string> SplitName(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) {
        return {name, std::string()};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

std::string BaseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        hex += Digits[bytes[i] >> 4];
        hex += Digits[bytes[i] & 0x0F];
    }
    return hex;
}

// A failure on the backup's own files: its folder, the copy, the SHA-256 file. Their calls go
// through the store's fault layer as the data file's do.
int CopyFailureCode(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return IoFileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return IoAccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return IoDiskFull;
        case EMFILE:
        case ENFILE:
            return IoTooManyOpenFiles;
        default:
            return SystemFailure(error);
    }
}

[[noreturn]] void RaiseCopyFailure(int error) {
    Raise(CopyFailureCode(error));
}

// Calls call until it is not interrupted; returns what it returned last.
template <typename Call>
auto Uninterrupted(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

// Six letters or digits, different at every call.
std::string RandomSuffix() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::lock_guard lock(mutex);
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        suffix.push_back(Letters[random() % (sizeof Letters - 1)]);
    }
    return suffix;
}

// Names tried for a new file before giving up.
constexpr int NameTries = 100;

void SyncFolder(const std::string& folder) {
    TSystemCalls& sys = CurrentSystemCalls();
    const int fd =
        Uninterrupted([&] { return sys.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        RaiseCopyFailure(errno);
    }
    const int result = Uninterrupted([&] { return sys.Fsync(fd); });
    const int error = errno;
    sys.Close(fd);
    // A folder that cannot be flushed (some file systems refuse it) loses nothing written so
    // far; only a real failure of the disk is told.
    if (result != 0 && error != EINVAL && error != ENOTSUP) {
        RaiseCopyFailure(error);
    }
}

// A new file ".NAME.XXXXXX" in folder, readable and writable by its owner only; removed again
// unless it was renamed into place.
class TNewFile {
  public:
    TNewFile(const std::string& folder, const std::string& name) {
        TSystemCalls& sys = CurrentSystemCalls();
        for (int attempt = 0; attempt < NameTries; ++attempt) {
            temporary_ = folder + "/." + name + "." + RandomSuffix();
            fd_ = Uninterrupted([&] {
                return sys.OpenCreate(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                                      S_IRUSR | S_IWUSR);
            });
            if (fd_ >= 0 || errno != EEXIST) {
                break;
            }
        }
        if (fd_ < 0) {
            RaiseCopyFailure(errno);
        }
    }
    ~TNewFile() {
        TSystemCalls& sys = CurrentSystemCalls();
        if (fd_ >= 0) {
            sys.Close(fd_);
        }
        if (!renamed_) {
            sys.Unlink(temporary_.c_str());
        }
    }
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    int Descriptor() const { return fd_; }

    void WriteAt(const unsigned char* bytes, std::size_t size, off_t offset) {
        TSystemCalls& sys = CurrentSystemCalls();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t put = sys.Pwrite(fd_, bytes + done, size - done, offset + off_t(done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put < 0) {
                RaiseCopyFailure(errno);
            }
            if (put == 0) {
                Raise(IoDiskFull);
            }
            done += std::size_t(put);
        }
    }

    // Flushes the file's data (and its length) to the disk.
    void Sync() {
        TSystemCalls& sys = CurrentSystemCalls();
        if (Uninterrupted([&] { return sys.Fdatasync(fd_); }) != 0) {
            RaiseCopyFailure(errno);
        }
    }

    // Flushes the file and closes it; a close after the flush loses nothing.
    void Finish() {
        Sync();
        CurrentSystemCalls().Close(fd_);
        fd_ = -1;
    }

    void RenameTo(const std::string& path) {
        TSystemCalls& sys = CurrentSystemCalls();
        if (Uninterrupted([&] { return sys.Rename(temporary_.c_str(), path.c_str()); }) != 0) {
            RaiseCopyFailure(errno);
        }
        renamed_ = true;
        final_ = path;
    }

    // Removes the file from where it was renamed to (a backup that failed after the rename).
    void RemoveRenamed() {
        if (renamed_) {
            CurrentSystemCalls().Unlink(final_.c_str());
        }
    }

  private:
    std::string temporary_;
    std::string final_;
    int fd_ = -1;
    bool renamed_ = false;
};

// Works out the SHA-256 of a copy on a thread of its own, reading back from the copy what its
// writer has written so far, so the writer never waits for the digest (nor holds the data
// file's lock while it is worked out). Its reads of the copy go to the system directly: the
// fault layer's test doubles count the calls of one thread.
class TDigestFollower {
  public:
    explicit TDigestFollower(int fd) : fd_(fd) {
        sha256_init(&context_);
        thread_ = std::thread([this] { Run(); });
    }
    ~TDigestFollower() { Stop(); }
    TDigestFollower(const TDigestFollower&) = delete;
    TDigestFollower& operator=(const TDigestFollower&) = delete;

    // The copy now holds written bytes.
    void Written(std::int64_t written) {
        {
            const std::lock_guard lock(mutex_);
            written_ = written;
        }
        changed_.notify_one();
    }

    // Waits for the digest of the first written bytes, as lower-case hex. A failure to read the
    // copy back is raised.
    std::string Finish() {
        {
            const std::lock_guard lock(mutex_);
            complete_ = true;
        }
        changed_.notify_one();
        thread_.join();
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
        sha256_digest(&context_, digest.size(), digest.data());
        return Hex(digest.data(), digest.size());
    }

  private:
    void Stop() {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                complete_ = true;
                stopped_ = true;
            }
            changed_.notify_one();
            thread_.join();
        }
    }

    void Run() {
        const auto buffer = std::make_unique<unsigned char[]>(CopyChunk);
        std::int64_t hashed = 0;
        try {
            for (;;) {
                std::int64_t available;
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] { return written_ > hashed || complete_; });
                    if (stopped_ || (complete_ && written_ == hashed)) {
                        return;
                    }
                    available = written_;
                }
                while (hashed < available) {
                    const std::size_t size =
                        std::size_t(std::min<std::int64_t>(available - hashed, CopyChunk));
                    const ssize_t got = ::pread(fd_, buffer.get(), size, off_t(hashed));
                    if (got < 0 && errno == EINTR) {
                        continue;
                    }
                    if (got <= 0) {
                        RaiseCopyFailure(got < 0 ? errno : EIO);
                    }
                    sha256_update(&context_, std::size_t(got), buffer.get());
                    hashed += got;
                }
            }
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    int fd_;
    sha256_ctx context_{};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t written_ = 0;  // under mutex_
    bool complete_ = false;     // under mutex_: no more bytes will come
    bool stopped_ = false;      // under mutex_: the digest is no longer wanted
    std::exception_ptr failure_;
};

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// The data file's descriptor, closed when the backup ends.
class TDataFileHandle {
  public:
    explicit TDataFileHandle(const std::string& path) : fd_(OpenRegularFile(path, false)) {}
    ~TDataFileHandle() { CloseFlushed(fd_); }
    TDataFileHandle(const TDataFileHandle&) = delete;
    TDataFileHandle& operator=(const TDataFileHandle&) = delete;
    int Descriptor() const { return fd_; }

  private:
    int fd_;
};

// Whether name is BackupName(stem + suffix, some moment), and the moment's "YYYY-MM-DD" then.
std::optional<std::string> BackupDay(const std::string& name, const std::string& stem,
                                     const std::string& suffix) {
    if (name.size() != stem.size() + StampLength + suffix.size() ||
        name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    // "-YYYY-MM-DD-HHMMSS": a dash where the pattern has one, digits elsewhere.
    static constexpr char Pattern[] = "-dddd-dd-dd-dddddd";
    static_assert(sizeof(Pattern) - 1 == StampLength);
    const std::string stamp = name.substr(stem.size(), StampLength);
    for (std::size_t i = 0; i < StampLength; ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (Pattern[i] == 'd' ? !digit : stamp[i] != '-') {
            return std::nullopt;
        }
    }
    return stamp.substr(1, 10);
}

std::string DayOf(const std::tm& when) {
    char day[40];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday);
    return day;
}

// The SHA-256 file's digest for a file named name: "<64 hex digits>  <name>" (or " *<name>",
// as sha256sum writes it in binary mode), lower-cased; nothing when it holds none.
std::optional<std::string> DigestFor(const std::string& text, const std::string& name) {
    constexpr std::size_t HexLength = 2 * SHA256_DIGEST_SIZE;
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.size() < HexLength + 2 || line[HexLength] != ' ' ||
        (line[HexLength + 1] != ' ' && line[HexLength + 1] != '*') ||
        line.substr(HexLength + 2) != name) {
        return std::nullopt;
    }
    std::string digest = line.substr(0, HexLength);
    for (char& c : digest) {
        if (c >= 'A' && c <= 'F') {
            c = char(c - 'A' + 'a');
        }
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return std::nullopt;
        }
    }
    return digest;
}

// The first bytes of the file at path, up to MaxDigestFileBytes; nothing when there is no such
// file.
std::optional<std::string> ReadSmallFile(const std::string& path) {
    TSystemCalls& sys = CurrentSystemCalls();
    const int fd =
        Uninterrupted([&] { return sys.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        RaiseCopyFailure(errno);
    }
    std::string text(MaxDigestFileBytes, '\0');
    const ssize_t got = Uninterrupted([&] { return sys.Pread(fd, text.data(), text.size(), 0); });
    const int error = errno;
    sys.Close(fd);
    if (got < 0) {
        RaiseCopyFailure(error);
    }
    text.resize(std::size_t(got));
    return text;
}

}  // namespace

std::string BackupName(const std::string& dataFileName, const std::tm& when) {
    const auto [stem, suffix] = SplitName(dataFileName);
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", when.tm_hour % 100, when.tm_min % 100,
                  when.tm_sec % 100);
    return stem + "-" + DayOf(when) + "-" + time + suffix;
}

std::optional<TBackupCopy> BackupClientFile(const std::string& dataPath, const std::string& folder,
                                            const std::tm& when, const std::atomic<bool>* cancel) {
    const TDataFileHandle data(dataPath);
    const std::string name = BackupName(BaseName(dataPath), when);
    TBackupCopy made;
    made.path = folder + "/" + name;
    made.digestPath = made.path + BackupDigestSuffix;

    TNewFile copy(folder, name);
    {
        TDigestFollower digest(copy.Descriptor());
        const auto buffer = std::make_unique<unsigned char[]>(CopyChunk);
        {
            const TSharedLock lock(data.Descriptor());
            const auto locked = std::chrono::steady_clock::now();
            // Under the lock the file takes no add: its length is the copy's.
            const off_t length = FileLength(data.Descriptor());
            while (made.bytes < length) {
                if (Cancelled(cancel)) {
                    return std::nullopt;
                }
                const std::size_t want =
                    std::size_t(std::min<std::int64_t>(length - made.bytes, CopyChunk));
                const std::size_t got = ReadAt(data.Descriptor(), buffer.get(), want, made.bytes);
                // Shorter only when a program that takes no lock has cut the file meanwhile.
                if (got == 0) {
                    break;
                }
                copy.WriteAt(buffer.get(), got, made.bytes);
                made.bytes += std::int64_t(got);
                digest.Written(made.bytes);
            }
            made.lockHeld = std::chrono::steady_clock::now() - locked;
        }
        if (Cancelled(cancel)) {
            return std::nullopt;
        }
        // The disk takes the copy while the digest catches up with it.
        copy.Sync();
        made.sha256 = digest.Finish();
    }
    copy.Finish();

    TNewFile digestFile(folder, name + BackupDigestSuffix);
    const std::string line = made.sha256 + "  " + name + "\n";
    digestFile.WriteAt(reinterpret_cast<const unsigned char*>(line.data()), line.size(), 0);
    digestFile.Finish();
    // The copy first: a crash between the two leaves a copy without its digest, never a digest
    // that names no copy. A backup whose names cannot be made to last is none: what was renamed
    // goes again.
    try {
        copy.RenameTo(made.path);
        digestFile.RenameTo(made.digestPath);
        SyncFolder(folder);
    } catch (...) {
        digestFile.RemoveRenamed();
        copy.RemoveRenamed();
        throw;
    }
    return made;
}

std::vector<std::string> BackupsOf(const std::string& folder, const std::string& dataFileName) {
    const auto [stem, suffix] = SplitName(dataFileName);
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (BackupDay(name, stem, suffix) && entry->is_regular_file(error)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) {
        paths.push_back(folder + "/" + name);
    }
    return paths;
}

bool HasBackupOfDay(const std::string& folder, const std::string& dataFileName,
                    const std::tm& when) {
    const auto [stem, suffix] = SplitName(dataFileName);
    const std::string day = DayOf(when);
    for (const std::string& path : BackupsOf(folder, dataFileName)) {
        if (BackupDay(BaseName(path), stem, suffix) == day) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> RemoveOldBackups(const std::string& folder,
                                          const std::string& dataFileName, std::size_t keep) {
    std::vector<std::string> backups = BackupsOf(folder, dataFileName);
    if (backups.size() <= keep) {
        return {};
    }
    backups.resize(backups.size() - keep);
    for (const std::string& path : backups) {
        for (const std::string& file : {path, path + BackupDigestSuffix}) {
            if (CurrentSystemCalls().Unlink(file.c_str()) != 0 && errno != ENOENT) {
                RaiseCopyFailure(errno);
            }
        }
    }
    return backups;
}

TBackupCheck VerifyBackup(const std::string& path) {
    TBackupCheck check;
    {
        const TDataFileHandle backup(path);
        sha256_ctx context{};
        sha256_init(&context);
        const auto buffer = std::make_unique<unsigned char[]>(CopyChunk);
        for (;;) {
            const std::size_t got =
                ReadAt(backup.Descriptor(), buffer.get(), CopyChunk, off_t(check.bytes));
            if (got == 0) {
                break;
            }
            sha256_update(&context, got, buffer.get());
            check.bytes += std::int64_t(got);
        }
        std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
        sha256_digest(&context, digest.size(), digest.data());
        check.actual = Hex(digest.data(), digest.size());
    }
    const std::optional<std::string> text = ReadSmallFile(path + BackupDigestSuffix);
    if (!text) {
        check.state = TBackupState::NoDigest;
        return check;
    }
    const std::optional<std::string> expected = DigestFor(*text, BaseName(path));
    if (!expected) {
        check.state = TBackupState::BadDigest;
        return check;
    }
    check.expected = *expected;
    check.state = check.expected == check.actual ? TBackupState::Intact : TBackupState::Damaged;
    return check;
}
