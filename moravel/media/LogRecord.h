// The records of a recorder's log block: runs of 16-byte records
// (tagLOGRECORD, the archive's layout). A record with an extra length ends
// the block's run (what follows it is not read).
#pragma once

#include "moravel/media/ArchiveFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Gives take every whole record of a block of size bytes, in order, up to
// one with an extra length; false when such a record ended the run.
bool ForEachLogRecord(const uint8_t* data, size_t size, const std::function<void(const tagLOGRECORD&)>& take);
