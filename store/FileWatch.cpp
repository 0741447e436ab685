#include "FileWatch.h"

TRecordPosition TFileWatch::Start(const TClientFile& file) {
    last_ = file.Look();
    lastFoundNews_ = false;
    shown_ = last_.length / static_cast<std::int64_t>(ClientRecordSize);
    return shown_;
}

TFileWatch::TCheck TFileWatch::Check(const TClientFile& file) {
    const TClientFile::TLook look = file.Look();
    const TRecordPosition records = look.length / static_cast<std::int64_t>(ClientRecordSize);
    if (look.replaced) {
        return {TNews::Replaced, records};
    }
    // A file cut short keeps its rows (they show empty); records that come back there, or
    // after them, are new only past the rows shown.
    TNews news = TNews::None;
    if (records > shown_) {
        news = TNews::Grew;
        shown_ = records;
    } else if (look != last_) {
        news = TNews::Changed;
    } else if (lastFoundNews_) {
        news = TNews::Recent;
    }
    lastFoundNews_ = news == TNews::Grew || news == TNews::Changed;
    last_ = look;
    return {news, records};
}
