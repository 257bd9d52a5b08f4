#include "moravel/media/ArchiveSearch.h"

bool SearchFrameByTime(const ArchiveIndexAccess& index, uint32_t time, bool atOrAfter, int64_t& result)
{
    if (index.count <= 0 || time < index.firstVideoTime || time > index.lastVideoTime)
        return false;
    tagARCHIVEINDEX e;
    int64_t low = 0;
    int64_t high = index.count - 1;
    int64_t match = -1;
    while (high - low > 1) {
        const int64_t mid = (low + high) / 2;
        if (!index.readEntry(mid, e))
            return false;
        if (e.seconds < time) {
            low = mid;
        } else if (e.seconds > time) {
            high = mid;
        } else {
            match = mid;
            break;
        }
    }
    if (match < 0) {
        int64_t r = atOrAfter ? high : low;
        while (r >= 0) {
            if (!index.readEntry(r, e))
                return false;
            if (!(IsVideoKind(StreamKeyKind(e.streamKey)) && index.isCarried(e)))
                break;
            --r;
        }
        result = r;
        return true;
    }

    // Walk away from the match over the run of entries of this second; the
    // walk stops only at a shown video entry of another second, so audio
    // and text next to the run belong to it.
    const int64_t step = atOrAfter ? -1 : 1;
    int64_t i = match;
    for (;;) {
        const int64_t next = i + step;
        if (next < 0 || next >= index.count)
            break;
        if (!index.readEntry(next, e))
            return false;
        if (IsVideoKind(StreamKeyKind(e.streamKey)) && e.seconds != time && !index.isCarried(e)) {
            result = i;
            return true;
        }
        i = next;
    }
    // Reached the first or last entry: step forward over carried entries.
    while (i < index.count) {
        if (!index.readEntry(i, e))
            return false;
        if (!(IsVideoKind(StreamKeyKind(e.streamKey)) && index.isCarried(e)))
            break;
        ++i;
    }
    result = i;
    return true;
}

bool SearchLogOffset(const ArchiveLogAccess& log, uint32_t time, bool upper, uint64_t& offset)
{
    if (time <= log.firstVideoTime) {
        offset = 0;
        return true;
    }
    if (time >= log.lastVideoTime) {
        offset = log.logSize;
        return true;
    }
    if (log.slotCount <= 0)
        return false;
    if (log.slotCount <= 2) {
        offset = upper ? uint64_t(log.slotCount - 1) * kLogRecordSize : 0;
        return true;
    }
    int64_t low = 0;
    int64_t high = log.slotCount - 1;
    tagLOGRECORD rec;
    while (high - low > 1) {
        const int64_t probe = (low + high) / 2;
        int64_t at = probe;
        if (!log.readRecord(at, rec))
            return false;
        if (rec.seconds < time) {
            // Empty slots between `at` and the probe follow an earlier record.
            low = probe;
        } else if (rec.seconds > time) {
            // The record may lie below the probe after stepping back over
            // empty slots; never let the range stop shrinking.
            high = at > low ? at : probe;
        } else {
            int64_t j = at;
            tagLOGRECORD n;
            if (upper) {
                while (j + 1 < log.slotCount && log.readSlot(j + 1, n) && n.seconds == time)
                    ++j;
            } else {
                while (j > 0 && log.readSlot(j - 1, n) && n.seconds == time)
                    --j;
            }
            offset = uint64_t(j) * kLogRecordSize;
            return true;
        }
    }
    offset = uint64_t(upper ? high : low) * kLogRecordSize;
    return true;
}
