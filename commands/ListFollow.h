#pragma once
// The list window following what other desks do to the shown file: a look at the file about
// once a second (the window's timer calls Poll), and what it found shown through
// ListWindowView. Only what changed is read: the names of new records, the rows on the screen.

#include "ClientStore.h"
#include "FileWatch.h"
#include "ListWindowView.h"

class TListFollow {
  public:
    TListFollow(ListWindowView& list, TClientFile& file) : list_(list), file_(file) {}

    // The load shows the file as it is now: returns its whole records.
    TRecordPosition Start();

    // Looks at the file, and shows what changed since the last look. Returns true when the
    // path names another file now: the list is then to be loaded afresh (and Start called).
    // A failing look or read is raised once; while it goes on failing, the next polls are
    // silent, so the error box does not come back every second.
    bool Poll();

  private:
    bool Show(const TFileWatch::TCheck& check);

    ListWindowView& list_;
    TClientFile& file_;
    TFileWatch watch_;
    TRecordPosition shownRecords_ = 0;
    bool started_ = false;
    bool failing_ = false;
};
