#pragma once
// A folder of data files of a test's own under the system's temporary folder.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClientRecord.h"

// A folder of its own under the system's temporary folder, removed with everything in it.
class TDataFolder {
  public:
    TDataFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "malvorin-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary folder";
        }
        dir_ = pattern;
    }
    ~TDataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TDataFolder(const TDataFolder&) = delete;
    TDataFolder& operator=(const TDataFolder&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Writes the records' bytes, then any trailing bytes, into a new file.
    std::string Make(const std::string& name, const std::vector<TClientRecord>& records,
                     const std::string& trailing = "") const {
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        for (const TClientRecord& record : records) {
            out.write(reinterpret_cast<const char*>(record.bytes.data()), ClientRecordSize);
        }
        out << trailing;
        return Path(name);
    }

    std::string Bytes(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The file's whole records; trailing bytes are left out.
    std::vector<TClientRecord> Records(const std::string& name) const {
        const std::string bytes = Bytes(name);
        std::vector<TClientRecord> records(bytes.size() / ClientRecordSize);
        for (std::size_t k = 0; k < records.size(); ++k) {
            bytes.copy(reinterpret_cast<char*>(records[k].bytes.data()), ClientRecordSize,
                       k * ClientRecordSize);
        }
        return records;
    }

  private:
    std::filesystem::path dir_;
};
