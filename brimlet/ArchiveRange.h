// The archive's recorded range as the playback thread last accepted it:
// the disk-status record (first and last times, zone, daylight saving) and
// the first and last times as seconds with their microseconds. The thread
// sets it when a status arrives; the windows read it. One lock keeps the
// three together, so a reader never sees one range's record with another
// range's times.
#pragma once

#include "solvik/DVrProtocol.h"

#include <mutex>

namespace brimlet {

struct tagArchiveRange {
    tagPBHddStatus record = {};
    double firstTime = 0;  // seconds + microseconds x 0.000001
    double lastTime = 0;
};

class CArchiveRange {
public:
    // A status record accepted: its times become doubles with their
    // microseconds.
    void Accept(const tagPBHddStatus& record);
    void Set(const tagArchiveRange& range);
    tagArchiveRange Get() const;
    tagPBHddStatus Record() const { return Get().record; }
    double FirstTime() const { return Get().firstTime; }
    double LastTime() const { return Get().lastTime; }

private:
    mutable std::mutex m_lock;
    tagArchiveRange m_range;
};

extern CArchiveRange g_ArchiveRange;

}  // namespace brimlet
