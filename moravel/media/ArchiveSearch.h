// Searching an archive by time: the frame index (forward and backward play)
// and the log area. Both are binary searches over records read one at a
// time, so a seek costs a few dozen index reads whatever the file's size.
#pragma once

#include <cstdint>
#include <functional>

#include "moravel/media/ArchiveFormat.h"

struct ArchiveIndexAccess {
    int64_t count = 0;
    uint32_t firstVideoTime = 0;
    uint32_t lastVideoTime = 0;
    std::function<bool(int64_t, tagARCHIVEINDEX&)> readEntry;
    // True for a video entry whose payload carries the carried mark.
    std::function<bool(const tagARCHIVEINDEX&)> isCarried;
};

// atOrAfter: the first entry at or after `time` (forward play); otherwise
// the last entry at or before it. Times compare in whole seconds. The
// result may lie just outside the index (-1 or count): callers take that as
// the end of the file. False when the time lies outside the file's video
// times or an entry cannot be read.
bool SearchFrameByTime(const ArchiveIndexAccess& index, uint32_t time, bool atOrAfter, int64_t& result);

struct ArchiveLogAccess {
    int64_t slotCount = 0;   // slots after the leading empty ones
    uint32_t logSize = 0;    // bytes
    uint32_t firstVideoTime = 0;
    uint32_t lastVideoTime = 0;
    // Reads a slot, stepping back over empty slots (updating the index).
    std::function<bool(int64_t&, tagLOGRECORD&)> readRecord;
    // Reads one slot as it is.
    std::function<bool(int64_t, tagLOGRECORD&)> readSlot;
};

// Byte offset into the log area (a multiple of 16) where the records of
// `time` start (upper false) or end (upper true).
bool SearchLogOffset(const ArchiveLogAccess& log, uint32_t time, bool upper, uint64_t& offset);
