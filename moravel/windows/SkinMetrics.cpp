/*
 * Pure arithmetic behind the skinned drawing, with no window or device context involved, so
 * callers pass in sizes, ranges and a text-measuring function. Degenerate input such as an empty
 * range, a zero tile or an undrawable picture yields a plain fallback value instead of a division
 * by zero or an endless loop. ImageBytes builds on RowBytes and FitsBuffer on ImageBytes, while
 * FilledWidth and PercentText both start from Fraction.
 */
#include "moravel/windows/SkinMetrics.h"

#include <cmath>
#include <cstdlib>

namespace DibLayout {

size_t RowBytes(int width, int bitCount)
{
    if (width <= 0 || bitCount <= 0)
        return 0;
    uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount);
    // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes.
    return static_cast<size_t>((bits + 31) / 32 * 4);
}

int ColorEntries(int bitCount, uint32_t usedColors)
{
    if (bitCount > 8 || bitCount <= 0)
        return usedColors <= 256 ? static_cast<int>(usedColors) : 0;
    int full = 1 << bitCount;
    if (usedColors == 0 || usedColors > static_cast<uint32_t>(full))
        return full;
    return static_cast<int>(usedColors);
}

bool IsValidBitCount(int bitCount)
{
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

size_t ImageBytes(int width, int height, int bitCount)
{
    if (width <= 0 || height == 0 || !IsValidBitCount(bitCount))
        return 0;
    // Widened before the sign is dropped, because the lowest int has no positive counterpart in
    // int.
    uint64_t rows = static_cast<uint64_t>(std::llabs(static_cast<long long>(height)));
    uint64_t total = static_cast<uint64_t>(RowBytes(width, bitCount)) * rows;
    if (total > 0xFFFFFFFFull)
        return 0;
    return static_cast<size_t>(total);
}

bool FitsBuffer(int width, int height, int bitCount, size_t available)
{
    size_t needed = ImageBytes(width, height, bitCount);
    // Zero marks an undrawable picture, so it must not pass as one that fits in any buffer.
    return needed > 0 && needed <= available;
}

}  // namespace DibLayout

namespace FrameTiles {

std::vector<int> OuterEdge(int extent, int tile)
{
    std::vector<int> at;
    if (tile <= 0)
        return at;
    for (int x = 0; x < extent; x += tile)
        at.push_back(x);
    return at;
}

std::vector<int> InnerEdge(int start, int end, int tile)
{
    std::vector<int> at;
    if (tile <= 0)
        return at;
    // The strict comparison leaves a tile that would end exactly at the end to the push below, so
    // it is not placed twice. From 0 to 100 with tile 30 gives 0, 30, 60 and then 70, overlapping
    // the third tile; from 0 to 90 gives 0, 30, 60.
    for (int x = start; x + tile < end; x += tile)
        at.push_back(x);
    at.push_back(end - tile);
    return at;
}

}  // namespace FrameTiles

std::string FitWithEllipsis(const std::string& text, int maxWidth,
                            const std::function<int(const std::string&)>& measure)
{
    if (text.empty() || measure(text) <= maxWidth)
        return text;
    std::string candidate;
    // Stops at one character, which also keeps the unsigned counter from wrapping; if nothing
    // fits, candidate still holds that last try.
    for (size_t keep = text.size(); keep >= 1; --keep) {
        candidate = text.substr(0, keep) + "...";
        if (measure(candidate) <= maxWidth)
            return candidate;
    }
    return candidate;
}

namespace ProgressMetrics {

double Fraction(int position, int lower, int upper)
{
    if (upper == lower)
        return 0.0;
    // Converted before subtracting, so a range wider than int cannot overflow. The result is not
    // clamped: a position outside the range gives less than 0 or more than 1.
    return (static_cast<double>(position) - lower) / (static_cast<double>(upper) - lower);
}

int FilledWidth(int position, int lower, int upper, int width)
{
    double filled = Fraction(position, lower, upper) * width;
    if (!(filled > 0.0))
        return 0;
    if (filled >= width)
        return width;
    return static_cast<int>(filled);
}

std::string PercentText(int position, int lower, int upper)
{
    // Since Fraction is unclamped, position 15 in 0 to 10 reads 150%, while FilledWidth stops at
    // the full width.
    return std::to_string(static_cast<int>(Fraction(position, lower, upper) * 100.0)) + "%";
}

}  // namespace ProgressMetrics

namespace SliderMetrics {

namespace {

uint32_t Component(uint32_t color, int shift) { return (color >> shift) & 0xFF; }

}  // namespace

uint32_t Lighten(uint32_t color, int step)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t c = Component(color, shift);
        // A component that would overflow stays as it is instead of saturating: 183 becomes 234,
        // but 234 stays 234.
        if (c + static_cast<uint32_t>(step) < 256)
            c += static_cast<uint32_t>(step);
        result |= c << shift;
    }
    return result;
}

uint32_t Darken(uint32_t color, int step)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t c = Component(color, shift);
        if (c >= static_cast<uint32_t>(step))
            c -= static_cast<uint32_t>(step);
        result |= c << shift;
    }
    return result;
}

int PositionFromX(int x, int trackLeft, int trackRight, int minimum, int maximum)
{
    if (trackRight <= trackLeft)
        return minimum;
    double along = (static_cast<double>(x) - trackLeft) / (static_cast<double>(trackRight) - trackLeft);
    // The added 0.5 turns truncation into rounding for values from zero up: on a track from 2 to
    // 102 with range 0 to 10, x = 56 gives 5.9 and so 5, x = 57 gives 6.
    double value = along * (static_cast<double>(maximum) - minimum) + 0.5 + minimum;
    return static_cast<int>(std::trunc(value));
}

int ValueOffset(int start, int length, int value, int minimum, int maximum)
{
    if (maximum == minimum)
        return start;
    return start + static_cast<int>(static_cast<double>(length) * (static_cast<double>(value) - minimum) /
                                    (static_cast<double>(maximum) - minimum));
}

}  // namespace SliderMetrics
