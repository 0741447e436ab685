// The output file of an export, in process, through the store's fault layer: flushed before its
// rename, and the old file whole after any failure, with nothing left beside it. And the export
// of exactly the records a file held at its start.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "CsvFormat.h"
#include "Exchange.h"
#include "OutputFile.h"
#include "PosixFile.h"

namespace {

// Records the calls of output files, and fails the one named.
class TRecordingCalls : public TSystemCalls {
  public:
    struct TFailure {
        std::string call;
        int occurrence = 0;  // 1 for the first call of its name
        int error = EIO;
    };
    std::vector<std::string> calls;
    TFailure failure;

    int OpenCreate(const char* path, int flags, mode_t mode) override {
        return Fails("create") ? -1 : TSystemCalls::OpenCreate(path, flags, mode);
    }
    ssize_t Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) override {
        return Fails("write") ? -1 : TSystemCalls::Pwrite(fd, buffer, size, offset);
    }
    int Fsync(int fd) override { return Fails("fsync") ? -1 : TSystemCalls::Fsync(fd); }
    int Close(int fd) override {
        const int result = TSystemCalls::Close(fd);
        return Fails("close") ? -1 : result;
    }
    int Rename(const char* from, const char* to) override {
        return Fails("rename") ? -1 : TSystemCalls::Rename(from, to);
    }
    int Unlink(const char* path) override {
        return Fails("unlink") ? -1 : TSystemCalls::Unlink(path);
    }

  private:
    bool Fails(const std::string& call) {
        calls.push_back(call);
        int seen = 0;
        for (const std::string& made : calls) {
            seen += made == call ? 1 : 0;
        }
        if (call == failure.call && seen == failure.occurrence) {
            errno = failure.error;
            return true;
        }
        return false;
    }
};

class OutputFileTest : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        previous_ = InstallSystemCalls(&calls_);
    }
    void TearDown() override {
        InstallSystemCalls(previous_);
        CliTest::TearDown();
    }

    // The names in the test's folder.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(inDir(""))) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    TRecordingCalls calls_;

  private:
    TSystemCalls* previous_ = nullptr;
};

TEST_F(OutputFileTest, IsFlushedBeforeItsRename) {
    const std::string out = inDir("out.csv");
    TOutputFile file(out);
    file.Write("first ");
    file.Write("second");
    file.Commit();
    EXPECT_EQ(readFile(out), "first second");
    EXPECT_EQ(calls_.calls, (std::vector<std::string>{"create", "write", "write", "fsync", "close",
                                                      "rename", "fsync", "close"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"out.csv"}));
}

// Whatever step fails once the output has been started, the old file is there whole and the
// temporary one is gone.
TEST_F(OutputFileTest, AFailureAfterItStartedKeepsTheOldFile) {
    const std::string out = inDir("out.csv");
    for (const TRecordingCalls::TFailure& failure :
         {TRecordingCalls::TFailure{"write", 2, ENOSPC}, TRecordingCalls::TFailure{"fsync", 1, EIO},
          TRecordingCalls::TFailure{"close", 1, EIO},
          TRecordingCalls::TFailure{"rename", 1, EXDEV}}) {
        SCOPED_TRACE(failure.call);
        writeFile(out, "the old export");
        calls_.calls.clear();
        calls_.failure = failure;
        EXPECT_THROW(
            {
                TOutputFile file(out);
                file.Write("new ");
                file.Write("bytes");
                file.Commit();
            },
            OutputFileError);
        EXPECT_EQ(readFile(out), "the old export");
        EXPECT_EQ(names(), (std::vector<std::string>{"out.csv"}));
    }
}

// An export writes the records the file held when it started, however many are added after.
TEST_F(OutputFileTest, ExportWritesExactlyTheRecordsCountedAtItsStart) {
    makeDataFile(data(), {{"1", "Ana"}, {"2", "Rui"}, {"3", "Eva"}});
    TClientFile file;
    file.Open(data(), TOpenMode::ReadOnly);
    TStringSink out;
    const std::unique_ptr<TRecordWriter> writer = OpenCsvWriter(out, {}, 2);
    EXPECT_EQ(ExportRecords(file, 2, *writer), 2);
    EXPECT_EQ(out.Bytes(), Header + "\r\n1,Ana,,,,,,\r\n2,Rui,,,,,,\r\n");

    // A file that lost records meanwhile is not exported as if whole.
    TStringSink shorter;
    const std::unique_ptr<TRecordWriter> second = OpenCsvWriter(shorter, {}, 4);
    EXPECT_THROW(ExportRecords(file, 4, *second), TFormatError);
}

}  // namespace
