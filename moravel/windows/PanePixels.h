// Pixel conversions of the video panes' zoom path: between the display's
// 16 (RGB555), 24 and 32 bits per pixel, and cutting a region out of a
// picture 352 pixels wide. Portable: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>

// The panes' shared buffers hold 640,000 bytes each.
constexpr size_t kPaneBufferLimit = 640000;

// Converts w x h pixels from `from` to `to` bits per pixel into `buffer`
// (zeroed first) and returns it; the same depth returns `bits` itself.
// Null when a depth is not 16, 24 or 32 or the pixels do not fit in
// `capacity`.
const uint8_t* ConvertPixels(uint8_t* buffer, size_t capacity, const uint8_t* bits, int w, int h, int from, int to);

// Rows of w pixels from a source 352 pixels wide into dst, one after
// another: `rows` rows from src onwards.
void CopyRegion(uint8_t* dst, const uint8_t* src, int w, int rows, int bitsPerPixel);
