// Writes that hit a really full file system: a 256 KiB tmpfs mounted in a child process's own
// mount namespace and filled up. Where no mount can be made, the child's file size limit stands
// in for the full disk, and the test output says so.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Form1Commands.h"
#include "Messages.h"
#include "ReliabilitySupport.h"

namespace {

using FullDiskTest = DataFileTest;

constexpr std::size_t PageSize = 4096;

bool WriteText(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteWhole(fd, text.data(), text.size());
    return ::close(fd) == 0 && written;
}

// In a child: mounts a small tmpfs on dir, seen by this process only. Returns "" when it is
// mounted, else why it could not be. As root a new mount namespace suffices; otherwise a new
// user namespace makes this process root inside it.
std::string MountSmallTmpfs(const std::string& dir) {
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string asRoot = std::strerror(errno);
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return "unshare: " + asRoot + "; with a user namespace: " + std::strerror(errno);
        }
        if (!WriteText("/proc/self/setgroups", "deny") ||
            !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return std::string("user namespace maps: ") + std::strerror(errno);
        }
    }
    // Mounts made from here on stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("making mounts private: ") + std::strerror(errno);
    }
    if (::mount("malvorin-full", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                "size=256k,mode=0700") != 0) {
        return std::string("mount tmpfs: ") + std::strerror(errno);
    }
    return "";
}

// Writes into a new file until the file system has no byte left. Returns "" or what went wrong.
std::string FillUp(const std::string& filler) {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::string("filler: ") + std::strerror(errno);
    }
    const std::vector<char> chunk(PageSize, 'F');
    for (std::size_t size = PageSize; size > 0; size /= 2) {
        for (;;) {
            const ssize_t put = ::write(fd, chunk.data(), size);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put < 0 && errno == ENOSPC) {
                break;
            }
            if (put <= 0) {
                const std::string why = std::strerror(errno);
                ::close(fd);
                return "filler write: " + why;
            }
        }
    }
    return ::close(fd) == 0 ? "" : std::string("filler close: ") + std::strerror(errno);
}

enum class TOp { Append, AppendAll, AddClient };

struct TFullDiskCase {
    const char* name;
    TOp op;
    int records;           // whole records in the file before
    std::size_t trailing;  // bytes of a torn record behind them
};

// The failing write and, after space is freed, the same write again; the report says what
// happened at each step in words the test compares.
std::string WriteOnFullDisk(const std::string& dir, const TFullDiskCase& c) {
    const std::string mountFailure = MountSmallTmpfs(dir);
    const std::string data = dir + "/clients.dat";
    const std::string filler = dir + "/filler";
    {
        const int fd = ::open(data.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            return std::string("data file: ") + std::strerror(errno);
        }
        ::close(fd);
        TClientFile file;
        file.Open(data);
        for (int k = 0; k < c.records; ++k) {
            file.Append(TaggedRecord(2, k));
        }
        const std::string torn(c.trailing, 'T');
        const int tail = ::open(data.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (tail < 0 || !WriteWhole(tail, torn.data(), torn.size()) || ::close(tail) != 0) {
            return "writing the torn tail failed";
        }
    }
    const std::int64_t length = std::int64_t(c.records) * 738 + std::int64_t(c.trailing);
    std::string how;
    if (mountFailure.empty()) {
        how = "tmpfs";
        if (const std::string failed = FillUp(filler); !failed.empty()) {
            return failed;
        }
    } else {
        // The limit ends the file at the end of its last page, as a full disk would.
        how = "file size limit (" + mountFailure + ")";
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t((length + PageSize - 1) / PageSize * PageSize);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return "setrlimit failed";
        }
    }

    TClientFile file;
    file.Open(data);
    TFakeMainView view;
    TForm1Commands form(view, file);
    form.FormActivate();
    view.dialogAnswer = data;
    form.BitBtn3Click();
    view.Field(TMainField::Edit1) = "Ana";
    int batch = 0;
    const auto write = [&] {
        switch (c.op) {
            case TOp::Append:
                file.Append(TaggedRecord(3, batch++));
                break;
            case TOp::AppendAll:
                file.AppendAll({TaggedRecord(3, batch), TaggedRecord(3, batch + 1),
                                TaggedRecord(3, batch + 2)});
                batch += 3;
                break;
            case TOp::AddClient:
                form.BitBtn7Click();
                break;
        }
    };

    const TFileSnapshot before = TFileSnapshot::Of(data);
    std::string report;
    try {
        write();
        report = "no error";
    } catch (const ClientFileError& error) {
        report = Describe(error) + " (box: " + ErrorBoxText(std::string(error.what())) + ")";
    }
    const ::testing::AssertionResult kept =
        c.trailing == 0 ? FileUnchanged(before) : PrefixUnchanged(before);
    report += kept ? "; records kept" : std::string("; ") + kept.message();
    report += "; length " + std::to_string(TFileSnapshot::Of(data).Length());

    // Free the space, and write again.
    if (mountFailure.empty()) {
        if (::unlink(filler.c_str()) != 0) {
            return report + "; unlink: " + std::strerror(errno);
        }
    } else {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    const TRecordPosition at = file.RecordCount();
    batch = 0;
    write();
    const ::testing::AssertionResult stillKept = PrefixUnchanged(before);
    report += " | then at " + std::to_string(at) + ", " + std::to_string(file.RecordCount()) +
              " records, " + std::to_string(file.TrailingBytes()) + " trailing bytes";
    report += stillKept ? ", earlier kept" : std::string(", ") + stillKept.message();
    const TListed listed = LoadList(file);
    bool asWritten = listed.problem.empty() && TRecordPosition(listed.rows.size()) > at;
    for (TRecordPosition k = at; asWritten && k < TRecordPosition(listed.rows.size()); ++k) {
        const TClientRecord& record = listed.rows[std::size_t(k)];
        asWritten = c.op == TOp::AddClient ? record.Text(TClientField::Nome) == "Ana"
                                           : record == TaggedRecord(3, int(k - at));
    }
    report += ", listed " + std::to_string(listed.rows.size()) +
              (asWritten ? " as written" : " NOT as written " + listed.problem);
    return how + "|" + report;
}

void PrintTo(const TFullDiskCase& c, std::ostream* os) {
    *os << c.name;
}

class FullDiskCases : public FullDiskTest, public ::testing::WithParamInterface<TFullDiskCase> {};

TEST_P(FullDiskCases, WriteFailsWithDiskFullKeepsEveryRecordAndSucceedsOnceSpaceIsFreed) {
    const TFullDiskCase& c = GetParam();
    const std::string mountPoint = inDir("full");
    std::filesystem::create_directory(mountPoint);

    const std::string result = RunInChild([&] { return WriteOnFullDisk(mountPoint, c); });
    const std::size_t bar = result.find('|');
    ASSERT_NE(bar, std::string::npos) << result;
    const std::string how = result.substr(0, bar);
    if (how != "tmpfs") {
        std::cout << "[ note     ] no tmpfs could be mounted; the " << how
                  << " stands in for a full disk" << std::endl;
    }
    ReportFigure("full_disk_made_by", how);

    const int added = c.op == TOp::AppendAll ? 3 : 1;
    const std::int64_t length = std::int64_t(c.records) * 738 + std::int64_t(c.trailing);
    EXPECT_EQ(result.substr(bar + 1),
              "101 Disk full (box: Disk full.); records kept; length " + std::to_string(length) +
                  " | then at " + std::to_string(c.records) + ", " +
                  std::to_string(c.records + added) + " records, 0 trailing bytes, earlier kept" +
                  ", listed " + std::to_string(c.records + added) + " as written");
    if (how == "tmpfs") {
        // The mount lived and died with the child: the folder beneath it stayed empty.
        EXPECT_TRUE(std::filesystem::is_empty(mountPoint));
    }
}

// Five records end 406 bytes short of the first page's end: the next record needs a page the
// full file system no longer has, and its first bytes fit before the write stops.
INSTANTIATE_TEST_SUITE_P(
    Reliability, FullDiskCases,
    ::testing::Values(TFullDiskCase{"AppendNeedingANewPage", TOp::Append, 5, 0},
                      TFullDiskCase{"AppendOverATornTailToThePageEnd", TOp::Append, 5,
                                    PageSize - 5 * 738},
                      TFullDiskCase{"AppendAllOfThree", TOp::AppendAll, 5, 0},
                      TFullDiskCase{"AddClientCommand", TOp::AddClient, 5, 0},
                      TFullDiskCase{"AppendToAnEmptyFile", TOp::Append, 0, 0}),
    [](const ::testing::TestParamInfo<TFullDiskCase>& info) { return info.param.name; });

}  // namespace
