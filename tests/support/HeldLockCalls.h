#pragma once
// A system-call layer on which another desk holds the data file's lock for a while, as an SMB
// server that enforces byte-range locks shows it: the chosen call (pread, pwrite or flock)
// fails with the chosen error until the lock is let go. Its clock is its own: a pause moves it
// on at once, so a lock held for seconds takes no real time.

#include <sys/file.h>

#include <cerrno>
#include <cstdint>

#include "PosixFile.h"

class THeldLockCalls : public TSystemCalls {
  public:
    enum class TRefused { Pread, Pwrite, Flock };

    THeldLockCalls(TRefused refused, int error, std::int64_t heldNanoseconds)
        : refused_(refused), error_(error), heldUntil_(heldNanoseconds) {}

    ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) override {
        if (Refuses(TRefused::Pread)) {
            return -1;
        }
        bytesRead += size;
        return TSystemCalls::Pread(fd, buffer, size, offset);
    }
    ssize_t Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) override {
        if (Refuses(TRefused::Pwrite)) {
            return -1;
        }
        return TSystemCalls::Pwrite(fd, buffer, size, offset);
    }
    int Flock(int fd, int operation) override {
        // Only taking a lock meets the other desk's; letting one go never does.
        if ((operation & LOCK_UN) == 0 && Refuses(TRefused::Flock)) {
            return -1;
        }
        return TSystemCalls::Flock(fd, operation);
    }
    std::int64_t SteadyNanoseconds() override { return now; }
    void Pause(std::int64_t nanoseconds) override {
        now += nanoseconds;
        ++pauses;
    }

    std::int64_t now = 0;  // the layer's clock
    int pauses = 0;
    int refusals = 0;
    std::size_t bytesRead = 0;

  private:
    bool Refuses(TRefused call) {
        if (call != refused_ || now >= heldUntil_) {
            return false;
        }
        ++refusals;
        errno = error_;
        return true;
    }

    TRefused refused_;
    int error_;
    std::int64_t heldUntil_;
};
