#pragma once
// Following a data file that other desks change while one desk shows it. Network folders tell
// nothing of another machine's writes, so the shown file is looked at again and again (a poll),
// and each look is compared with the one before.

#include "ClientStore.h"

class TFileWatch {
  public:
    // What a look found since the one before.
    enum class TNews {
        None,      // nothing changed
        Grew,      // records were added at the end (others may have changed too)
        Changed,   // records changed where they are (a correction, an erasure), or the file
                   // was cut short: its length or times moved, and it has no new records
        Replaced,  // the path names another file (a compaction, a restored backup)
        // Nothing seen to change, but the look before found a change: a file's times move in
        // steps of the system's clock tick (milliseconds), so a change in the same tick as
        // that one would not show. The records on the screen are worth reading again.
        Recent,
    };
    struct TCheck {
        TNews news = TNews::None;
        TRecordPosition records = 0;  // the file's whole records now
    };

    // The file as it is now is what is shown: returns its whole records.
    TRecordPosition Start(const TClientFile& file);
    // Looks at the file. Grew names the records now; a later look tells of records added
    // after them. Replaced is told again at every look until Start is called on the new file.
    TCheck Check(const TClientFile& file);

    // The records shown: those of Start and every growth since.
    TRecordPosition ShownRecords() const { return shown_; }

  private:
    TClientFile::TLook last_;
    TRecordPosition shown_ = 0;
    bool lastFoundNews_ = false;
};
