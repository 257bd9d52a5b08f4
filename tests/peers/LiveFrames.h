// What a recorder sends on a live video connection, apart from the
// simulator's sockets so that the receiving side's tests build the same
// bytes: each picture goes out as one frame record stamped with the moment
// it was taken (seconds and microseconds); the picture's own sub-header
// carries its time in whole seconds and a running picture index.
#pragma once

#include <cstdint>
#include <vector>

// When the simulator's live streams begin (seconds since 1970).
constexpr uint32_t kLiveStart = 1700000000;

struct tagLiveStamp {
    uint32_t seconds;
    uint32_t microseconds;
};

// When picture n of a stream that began at `start` (whole seconds) at
// `fps` pictures a second was taken.
tagLiveStamp LiveStamp(uint32_t start, int n, int fps);

// The picture index a recorder writes into the low 16 bits of the
// sub-header's second word: the count of the stream's pictures, wrapping.
uint16_t LivePictureIndex(int n);

// One frame message holding one video record of `channel`, stamped
// `stamp`, whose data is `payload` (tag, sub-header and picture as the
// recorder made them).
std::vector<uint8_t> LiveVideoMessage(uint8_t channel, const tagLiveStamp& stamp, const std::vector<uint8_t>& payload);
