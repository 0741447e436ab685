#pragma once
// What the list window shows of its file: every record, or the clients a find found, in file
// order or in the order of a column, as a row map (TShownRows). Finds and sorts run on threads of
// their own; the window takes what they handed over when they say there is something new, so it
// never waits for them.
//
// A find and a sort combine: the find's clients are shown in the sort's order. A new find text
// cancels the find under way; a text that narrows the last one searches only its clients. A sort
// is of every record, so the find can change under it without sorting again. A record added to
// the file later joins the rows where the find and the sort put it; a record changed in place
// keeps its row until the next find or sort.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "ClientFind.h"
#include "ClientOrder.h"
#include "ClientStore.h"
#include "FindText.h"
#include "ShownRows.h"

class TListQuery {
  public:
    // more is called on a find's or a sort's thread when there is something new to Take; it must
    // not wait for them. threads: a find's and a sort's threads, 0 for the processor's cores.
    explicit TListQuery(std::function<void()> more = {}, unsigned threads = 0);
    // Cancels the find and waits for the sorts under way.
    ~TListQuery();
    TListQuery(const TListQuery&) = delete;
    TListQuery& operator=(const TListQuery&) = delete;

    // The records [0, count) of file are the list, read through file (kept while it is read). The
    // find and the sort asked for before are run again over them.
    void Load(std::shared_ptr<const TClientFile> file, TRecordPosition count);
    // Every record, in file order, no find open, no sort: as a new showing of the list starts.
    void Clear();

    // Shows only the clients that hold text; the rows fill as the find goes on.
    void Find(const TFindText& text);
    // Every record shown again, in the sort's order.
    void EndFind();
    bool Finding() const { return finding_; }
    // The open find has decided every record (or failed).
    bool FindEnded() const;

    // Orders the rows by field; FileOrder gives file order. The rows keep their order until the
    // sort has ended and been taken.
    void Sort(TClientField field, TSortDirection direction);
    // The column and direction asked for last (FileOrder: none).
    TClientField SortField() const { return sortField_; }
    TSortDirection SortDirection() const { return direction_; }
    // A sort asked for has not yet been taken.
    bool Sorting() const;

    // Takes what the find and the sort handed over since the last Take.
    enum class TChange {
        None,      // the rows are as they were
        Appended,  // rows were added at the end, the others are as they were
        Changed,   // the rows are others
    };
    // A failed read of a find or a sort is raised, once, after the rows were taken.
    TChange Take();
    // Waits until the find and the sorts under way have ended, for Take to take all they give.
    void Wait();

    const TShownRows& Rows() const { return rows_; }
    // The records of the list.
    TRecordPosition Count() const { return count_; }

    // The record at position (Count(), the next one) was added to the file: Count() grows, and it
    // is shown where the find and the sort put it; true when it is shown.
    bool Added(TRecordPosition position, const TClientRecord& record);

  private:
    struct TSortJob {
        std::thread thread;
        std::atomic<bool> done = false;
        unsigned generation = 0;
        TRowOrder order;
        std::exception_ptr failure;
    };

    void StartFind(const TFoundClients* earlier);
    void StartSort();
    // The rows from the find's clients and the sort's order.
    void MakeRows();
    // The sort's order takes the record at position, at its place.
    void InsertInOrder(TRecordPosition position, const TClientRecord& record);
    // Where record (added after every record of rows) goes among rows [0, count) in the
    // sort's order.
    std::int64_t SortedPlace(const std::function<TRecordPosition(std::int64_t)>& rowRecord,
                             std::int64_t count, const TClientRecord& record) const;
    void SetFound(std::uint32_t position);
    // Whether the rows are in a sort's order now.
    bool Sorted() const;
    // The find and the rows take the record added at position; true when it is shown.
    bool ShowAdded(TRecordPosition position, const TClientRecord& record);
    // The record at position, empty when it is not whole in the file.
    TClientRecord ReadRecord(TRecordPosition position) const;

    std::function<void()> more_;
    unsigned threads_;
    std::shared_ptr<const TClientFile> file_;
    TRecordPosition count_ = 0;
    TShownRows rows_;

    bool finding_ = false;
    TFindText text_;
    std::unique_ptr<TClientFind> find_;
    std::vector<TFoundPosition> found_;  // in file order
    std::vector<bool> isFound_;          // by record position
    TRecordPosition decided_ = 0;
    std::vector<TRecordPosition> pendingAdded_;  // added while the find ran

    TClientField sortField_ = TClientField::ClienteNo;
    TSortDirection direction_ = TSortDirection::FileOrder;
    unsigned sortGeneration_ = 0;
    bool sortTaken_ = true;
    TRowOrder order_;  // every record in the sort's order; empty in file order
    std::vector<std::unique_ptr<TSortJob>> sorts_;
};

// The direction after a click on the header of column field, while the rows are sorted by
// sortedField in direction: a new column sorts ascending, then descending, then file order.
TSortDirection NextSortDirection(TClientField field, TClientField sortedField,
                                 TSortDirection direction);
