/*
 * Turns a status record into a range with fractional seconds, then stores or copies the range
 * whole under the lock.
 */
#include "brimlet/ArchiveRange.h"

namespace brimlet {

CArchiveRange g_ArchiveRange;

void CArchiveRange::Accept(const tagPBHddStatus& record)
{
    tagArchiveRange range;
    range.record = record;
    // For example, 100 seconds and 250000 microseconds become 100.25.
    range.firstTime = record.firstTime + record.firstTimeUs * 0.000001;
    range.lastTime = record.lastTime + record.lastTimeUs * 0.000001;
    Set(range);
}

void CArchiveRange::Set(const tagArchiveRange& range)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_range = range;
}

tagArchiveRange CArchiveRange::Get() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_range;
}

}  // namespace brimlet
