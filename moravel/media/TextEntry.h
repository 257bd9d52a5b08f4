// An entry of the text list: the text input of one text frame, its bytes
// made into lines.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kMaxTextEntry = 2048;

struct tagTEXTENTRY {
    uint8_t channel;  // 255: none
    double time;      // frame seconds + microseconds * 0.000001, recorder time (UTC)
    int lines;
    char text[kMaxTextEntry + 1];
};

// The entry of a frame's bytes (at most kMaxTextEntry are taken): every
// carriage return, line feed and zero byte ends a line; a last line without
// its end counts, a final line end is dropped.
void MakeTextEntry(tagTEXTENTRY& entry, uint8_t channel, uint32_t seconds, uint32_t microseconds, const uint8_t* data,
                   size_t length);
