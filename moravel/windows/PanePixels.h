// Pixel work of the video windows: conversions of the panes' zoom path
// between the display's 16 (RGB555), 24 and 32 bits per pixel, cutting a
// region out of a picture 352 pixels wide, and putting a recorded drawing
// (an icon over its mask) into a picture. Portable: no Windows header.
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

// A drawing of bitwise raster operations (masks, inversions, ORed images)
// recorded as what it makes of a black pixel (`onBlack`) and of a white one
// (`onWhite`), w x h pixels of 32 bits, rows one after another. Puts it
// into `dst` (32 bits a pixel, rows `dstStride` bytes apart, negative for a
// bottom-up picture given at its top row) with its top left corner at
// (x, y); pixels outside dstWidth x dstHeight are left out, as a device
// context clips. Each bit becomes what the drawing makes of its value.
void StampPixels(uint8_t* dst, int dstWidth, int dstHeight, ptrdiff_t dstStride, int x, int y,
                 const uint32_t* onBlack, const uint32_t* onWhite, int w, int h);

// A picture made smaller or larger by taking whole pixels: dst pixel
// (x, y) is source pixel (cols[x]) of source row rows[y], where a row is
// counted in memory order from `src` (rows `srcStride` bytes apart). 32 bits
// a pixel; dst rows `dstStride` bytes apart from the top row.
void CopySampled(uint8_t* dst, ptrdiff_t dstStride, int dstWidth, int dstHeight, const uint8_t* src,
                 ptrdiff_t srcStride, const int* cols, const int* rows);
