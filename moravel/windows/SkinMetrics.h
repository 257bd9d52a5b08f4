// The arithmetic of the skinned drawing classes, apart from any window:
// DIB row and table sizes, where frame tiles go, how a label shortens its
// text, how much of a progress bar is filled, the slider's colour shades
// and where a click puts its thumb.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Device-independent bitmaps.
namespace DibLayout {

constexpr int kHeaderSize = 40;

// Bytes of one pixel row, padded to a multiple of 4; 0 for a width or
// bit count that is not positive.
size_t RowBytes(int width, int bitCount);
// Colour-table entries: the used-colours count when set, else 2 to the bit
// count for 8 bits per pixel or fewer, else none.
int ColorEntries(int bitCount, uint32_t usedColors);
// Whether the bit count is one a DIB may have (1, 4, 8, 16, 24, 32).
bool IsValidBitCount(int bitCount);
// Bytes the pixel rows of an uncompressed picture take (the height may be
// negative for a top-down picture); 0 when the picture is not drawable:
// zero or negative width, zero height, an unknown bit count, or a size
// that does not fit in 32 bits.
size_t ImageBytes(int width, int height, int bitCount);
// A picture is drawable from a buffer when the buffer holds all its rows.
bool FitsBuffer(int width, int height, int bitCount, size_t available);

}  // namespace DibLayout

// Tiling of the eight-piece skin frames.
namespace FrameTiles {

// The outer frame's edge: tiles at 0, tile, 2 tile, ... while below the
// extent; the last may run past it (a corner covers the end).
std::vector<int> OuterEdge(int extent, int tile);
// The video and panel frames' edge: tiles at start, start + tile, ...
// while a tile ends before `end`, then one more ending exactly at `end`;
// no tile runs past it.
std::vector<int> InnerEdge(int start, int end, int tile);

}  // namespace FrameTiles

// The label's shortening: the text itself when it fits, else the longest
// leading part followed by "..." that fits, else the first character and
// "...". `measure` gives a candidate's width.
std::string FitWithEllipsis(const std::string& text, int maxWidth,
                            const std::function<int(const std::string&)>& measure);

// Progress bars.
namespace ProgressMetrics {

// The fraction of the range the position stands for; 0 for an empty range.
double Fraction(int position, int lower, int upper);
// Width of the filled part: the fraction of the client width, truncated,
// kept within 0..width.
int FilledWidth(int position, int lower, int upper, int width);
// The default text: the fraction as a whole percentage ("%d%%").
std::string PercentText(int position, int lower, int upper);

}  // namespace ProgressMetrics

// Sliders. Colours are COLORREF values: 0x00BBGGRR.
namespace SliderMetrics {

constexpr int kShadeStep = 51;
// Each component raised by the step unless that would reach 256.
uint32_t Lighten(uint32_t color, int step = kShadeStep);
// Each component lowered by the step unless it is below the step.
uint32_t Darken(uint32_t color, int step = kShadeStep);
// A press in this band (client y, inclusive) moves the thumb.
constexpr int kClickTop = 2;
constexpr int kClickBottom = 10;
inline bool InClickBand(int y) { return y >= kClickTop && y <= kClickBottom; }
// The position a click at x stands for on the track from left to right:
// min + ((x - left) / (right - left) x (max - min) + 0.5), truncated.
int PositionFromX(int x, int trackLeft, int trackRight, int minimum, int maximum);
// Where a value lies along an extent: start + length x (value - min) /
// (max - min), truncated; start for an empty range.
int ValueOffset(int start, int length, int value, int minimum, int maximum);

}  // namespace SliderMetrics
