/*
 * Steps through a block one whole record at a time; null data or a short tail simply ends the walk
 * with true.
 */
#include "moravel/media/LogRecord.h"

bool ForEachLogRecord(const uint8_t* data, size_t size, const std::function<void(const tagLOGRECORD&)>& take)
{
    for (size_t at = 0; data && at + kLogRecordSize <= size; at += kLogRecordSize) {
        tagLOGRECORD r;
        // A record that does not decode ends the run without counting as an extra length.
        if (!DecodeLogRecord(data + at, kLogRecordSize, r))
            return true;
        if (r.extraLength != 0)
            return false;
        take(r);
    }
    return true;
}
