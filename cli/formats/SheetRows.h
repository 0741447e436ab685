#pragma once
// What the spreadsheet formats (.xlsx, .ods) share between their cells and the rows of clients:
// the first row is the header, rows come in order and no further than a sheet holds, a row
// without any value is no client, a value right of the header's columns is refused; the read
// of a sheet beside the rules that judge its rows; the write of a sheet's XML into a zip.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ExchangeFormat.h"
#include "Zip.h"

class TSheetRows {
  public:
    // Starts sheet row number (1 is the first); TFormatError (with notWhat's words) when it is
    // not after the last one or beyond a sheet's last row, TRowError at 1 when the first row
    // given is not row 1.
    void BeginRow(std::size_t number, const std::string& notWhat);
    // Gives the current row's cell in column (0 is A); an empty text cell is no value. A value
    // beyond the header's columns: TRowError.
    void AddCell(std::size_t column, TImportCell&& cell);
    // Ends the current row: true when it is a client, which row then holds; the header row is
    // checked (TRowError at 1).
    bool EndRow(TImportRow& row);
    // After the last row: TRowError at 1 when there was no header.
    void Finish() const;
    void Reset() { *this = TSheetRows(); }
    // Goes on from the end of row before of a sheet whose header was seen, for a run of its
    // rows read apart from the rows before them.
    void Continue(std::size_t before) {
        row_ = before;
        headerSeen_ = true;
    }

    std::size_t Row() const { return row_; }
    bool HeaderSeen() const { return headerSeen_; }

  private:
    std::size_t row_ = 0;
    bool headerSeen_ = false;
    bool hasValue_ = false;
    TImportRow current_;
};

// Reads a sheet on a thread of its own while the caller takes its rows, so the parse of the XML
// and the rules that judge the rows run side by side. step is called on the thread until it
// returns false; each call may add rows to the end of the deque it is given. At most a few
// thousand rows wait, so the memory stays flat. TRow is what a format's reader makes of a row
// (a TImportRow, or one with a repeat count).
template <typename TRow>
class TRowPump {
  public:
    explicit TRowPump(std::function<bool(std::deque<TRow>&)> step)
        : step_(std::move(step)), thread_(&TRowPump::Run, this) {}
    // Stops the thread (at its next step) and waits for it.
    ~TRowPump() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    TRowPump(const TRowPump&) = delete;
    TRowPump& operator=(const TRowPump&) = delete;

    // The next row in order, or false after the last; what step raised comes out here, after
    // the rows it had added before.
    bool Next(TRow& row) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
        if (ready_.empty()) {
            if (failure_) {
                std::rethrow_exception(std::exchange(failure_, nullptr));
            }
            return false;
        }
        row = std::move(ready_.front());
        ready_.pop_front();
        if (ready_.size() + 1 == WaitingRows) {
            changed_.notify_all();
        }
        return true;
    }

  private:
    // The rows that may wait between the thread and the caller.
    static constexpr std::size_t WaitingRows = 4096;

    void Run() {
        std::deque<TRow> made;
        for (;;) {
            bool more = false;
            std::exception_ptr failure;
            try {
                more = step_(made);
            } catch (...) {
                failure = std::current_exception();
            }
            std::unique_lock<std::mutex> lock(mutex_);
            for (TRow& row : made) {
                ready_.push_back(std::move(row));
            }
            made.clear();
            if (!more || failure) {
                finished_ = true;
                failure_ = failure;
                changed_.notify_all();
                return;
            }
            changed_.notify_all();
            changed_.wait(lock, [this] { return ready_.size() < WaitingRows || stopping_; });
            if (stopping_) {
                return;
            }
        }
    }

    std::function<bool(std::deque<TRow>&)> step_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TRow> ready_;
    bool finished_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;  // the last member: it starts once the others are made
};

// The texts of one row to write: the eight fields' texts, after the record's number when the
// sheet has the column for it.
using TRowTexts = std::vector<std::string>;

// The column names, as the header row's texts; numbered: RecordNumberColumn first.
TRowTexts HeaderTexts(bool numbered);

// A spreadsheet written into a zip, the sheet's XML its last entry, streamed a record at a
// time. A format's writer writes its other entries and the start of the sheet (Zip(), Xml()),
// and says how one row is written.
class TZippedSheetWriter : public TRecordWriter {
  public:
    void Add(const TClientRecord& record) final;
    void AddNumbered(std::int64_t number, const TClientRecord& record) final;
    void Close() final;

  protected:
    // end is what closes the sheet's XML; numbered: the sheet has the column of the records'
    // numbers first.
    TZippedSheetWriter(TByteSink& out, std::string_view end, bool numbered);
    bool Numbered() const { return numbered_; }
    TZipWriter& Zip() { return zip_; }
    // The sheet's XML not yet handed to the zip.
    std::string& Xml() { return xml_; }
    // Appends the XML of the row of record number record (1 is the first) to xml.
    virtual void AppendRow(std::string& xml, std::int64_t record, const TRowTexts& texts) = 0;

  private:
    TZipWriter zip_;
    std::string xml_;
    std::string_view end_;
    std::int64_t records_ = 0;
    bool numbered_;
    TRowTexts texts_;
};
