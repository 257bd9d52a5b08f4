/*
 * Converts, cuts, stamps and resamples raw pixel arrays by plain byte copies, with no state
 * between calls. ConvertPixels checks its depths and the room in its buffer and StampPixels clips
 * to the picture, while CopyRegion and CopySampled trust the caller's sizes and indexes.
 */
#include "moravel/windows/PanePixels.h"

#include <cstring>

namespace {

constexpr int kSourceWidth = 352;

void ReadPixel(const uint8_t* p, int bits, uint8_t& r, uint8_t& g, uint8_t& b)
{
    if (bits == 16) {
        const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        // Five bits are shifted up without filling the low three, so full white, 31, becomes 248
        // and not 255.
        r = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
        g = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
        b = static_cast<uint8_t>((v & 0x1F) << 3);
    } else {
        b = p[0];
        g = p[1];
        r = p[2];
    }
}

void WritePixel(uint8_t* p, int bits, uint8_t r, uint8_t g, uint8_t b)
{
    if (bits == 16) {
        const uint16_t v = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        p[0] = static_cast<uint8_t>(v & 0xFF);
        p[1] = static_cast<uint8_t>(v >> 8);
    } else {
        p[0] = b;
        p[1] = g;
        p[2] = r;
        if (bits == 32)
            p[3] = 0;
    }
}

bool KnownDepth(int bits)
{
    return bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

const uint8_t* ConvertPixels(uint8_t* buffer, size_t capacity, const uint8_t* bits, int w, int h, int from, int to)
{
    if (!bits || w <= 0 || h <= 0 || !KnownDepth(from) || !KnownDepth(to))
        return nullptr;
    // The result is then the caller's own memory, not a copy, and neither buffer nor capacity is
    // looked at.
    if (from == to)
        return bits;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (!buffer || count * (to / 8) > capacity)
        return nullptr;
    // Clears the output before any pixel is read, so buffer must not overlap bits.
    std::memset(buffer, 0, count * (to / 8));
    const int inStep = from / 8;
    const int outStep = to / 8;
    for (size_t i = 0; i < count; ++i) {
        uint8_t r, g, b;
        ReadPixel(bits + i * inStep, from, r, g, b);
        WritePixel(buffer + i * outStep, to, r, g, b);
    }
    return buffer;
}

// Here src is the region's first pixel, not the picture's. At w = 100 and 24 bits, 300 bytes are
// copied per row and the source advances 1056.
void CopyRegion(uint8_t* dst, const uint8_t* src, int w, int rows, int bitsPerPixel)
{
    const size_t bytes = static_cast<size_t>(w) * (bitsPerPixel / 8);
    const size_t stride = static_cast<size_t>(kSourceWidth) * (bitsPerPixel / 8);
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + y * bytes, src + y * stride, bytes);
}

void StampPixels(uint8_t* dst, int dstWidth, int dstHeight, ptrdiff_t dstStride, int x, int y,
                 const uint32_t* onBlack, const uint32_t* onWhite, int w, int h)
{
    if (!dst || !onBlack || !onWhite || w <= 0 || h <= 0)
        return;
    // Clips in the drawing's own coordinates: x = -5 starts at column 5, and x = 340 with w = 32
    // in a width of 352 ends at column 12. A drawing wholly outside leaves an empty loop.
    const int left = x < 0 ? -x : 0;
    const int right = x + w > dstWidth ? dstWidth - x : w;
    const int top = y < 0 ? -y : 0;
    const int bottom = y + h > dstHeight ? dstHeight - y : h;
    for (int row = top; row < bottom; ++row) {
        uint8_t* line = dst + (y + row) * dstStride;
        const uint32_t* black = onBlack + static_cast<ptrdiff_t>(row) * w;
        const uint32_t* white = onWhite + static_cast<ptrdiff_t>(row) * w;
        for (int col = left; col < right; ++col) {
            // Copied through memcpy because dst is a byte pointer that need not be aligned for
            // 32-bit access.
            uint32_t d;
            std::memcpy(&d, line + (x + col) * 4, 4);
            // A bit that stays, turns on, turns off or flips: black gives
            // what a 0 becomes, white what a 1 becomes.
            d = black[col] ^ (d & (black[col] ^ white[col]));
            std::memcpy(line + (x + col) * 4, &d, 4);
        }
    }
}

// Entries of cols and rows are not checked and must lie inside the source; the two pictures must
// not overlap.
void CopySampled(uint8_t* dst, ptrdiff_t dstStride, int dstWidth, int dstHeight, const uint8_t* src,
                 ptrdiff_t srcStride, const int* cols, const int* rows)
{
    for (int y = 0; y < dstHeight; ++y) {
        const uint8_t* line = src + rows[y] * srcStride;
        uint8_t* out = dst + y * dstStride;
        int x = 0;
        while (x < dstWidth) {
            // Columns taken one after another go as one copy.
            int run = 1;
            // Columns 4, 5, 6, 8 go as a copy of three pixels and one of one; a repeated column,
            // as in enlarging, ends the run.
            while (x + run < dstWidth && cols[x + run] == cols[x] + run)
                ++run;
            std::memcpy(out + x * 4, line + cols[x] * 4, static_cast<size_t>(run) * 4);
            x += run;
        }
    }
}
