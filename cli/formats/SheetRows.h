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

    std::size_t Row() const { return row_; }

  private:
    std::size_t row_ = 0;
    bool headerSeen_ = false;
    bool hasValue_ = false;
    TImportRow current_;
};

// Reads a sheet on a thread of its own while the caller takes its rows, so the parse of the XML
// and the rules that judge the rows run side by side. step is called on the thread until it
// returns false; each call may add rows to the end of the deque it is given. At most a few
// thousand rows wait, so the memory stays flat.
class TRowPump {
  public:
    explicit TRowPump(std::function<bool(std::deque<TImportRow>&)> step);
    // Stops the thread (at its next step) and waits for it.
    ~TRowPump();
    TRowPump(const TRowPump&) = delete;
    TRowPump& operator=(const TRowPump&) = delete;

    // The next row in order, or false after the last; what step raised comes out here, after
    // the rows it had added before.
    bool Next(TImportRow& row);

  private:
    void Run();

    std::function<bool(std::deque<TImportRow>&)> step_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TImportRow> ready_;
    bool finished_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

// The texts of one row to write.
using TRowTexts = std::array<std::string, ClientFieldCount>;

// The column names, as the header row's texts.
TRowTexts HeaderTexts();

// A spreadsheet written into a zip, the sheet's XML its last entry, streamed a record at a
// time. A format's writer writes its other entries and the start of the sheet (Zip(), Xml()),
// and says how one row is written.
class TZippedSheetWriter : public TRecordWriter {
  public:
    void Add(const TClientRecord& record) final;
    void Close() final;

  protected:
    // end is what closes the sheet's XML.
    TZippedSheetWriter(TByteSink& out, std::string_view end);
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
    TRowTexts texts_;
};
