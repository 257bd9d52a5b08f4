/*
 * Checks the arithmetic behind the drawing code with plain numbers, without opening a window:
 * bitmap row and buffer sizes, tile positions along a frame, text shortened with dots, progress
 * bars, and slider shades and positions. The tests share no state and can run in any order.
 * Expected values are mostly literals, so a change in rounding or clamping shows as a wrong
 * number. The slider tests hold the same click mapping that the slider window tests use to work
 * out where the thumb must land.
 */
#include "support/Gtest.h"
#include "moravel/windows/SkinMetrics.h"

#include <string>
#include <vector>

namespace {

TEST(DibLayout, RowsArePaddedToFourBytes)
{
    // The width times the bits is rounded up to whole 32-bit units: 33 pixels at 1 bit need 64
    // bits, so 8 bytes, and 5 pixels at 24 bits need 15 bytes, padded to 16. A zero or negative
    // width gives 0 instead of wrapping to a huge size_t.
    struct Case { int width, bits; size_t row; } cases[] = {
        {1, 1, 4}, {33, 1, 8}, {7, 4, 4}, {9, 4, 8}, {3, 8, 4}, {5, 8, 8},
        {1, 16, 4}, {3, 16, 8}, {1, 24, 4}, {5, 24, 16}, {352, 24, 1056}, {3, 32, 12}, {0, 24, 0}, {-1, 8, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DibLayout::RowBytes(c.width, c.bits), c.row) << c.width << "x" << c.bits;
}

TEST(DibLayout, ColourTableEntries)
{
    // A count of 0 stands for the full table of that depth, 2 to the power of the bits. Another
    // count is taken as given, but no higher than that.
    EXPECT_EQ(DibLayout::ColorEntries(1, 0), 2);
    EXPECT_EQ(DibLayout::ColorEntries(4, 0), 16);
    EXPECT_EQ(DibLayout::ColorEntries(8, 0), 256);
    EXPECT_EQ(DibLayout::ColorEntries(8, 17), 17);
    EXPECT_EQ(DibLayout::ColorEntries(4, 300), 16);  // more than the bits can address
    EXPECT_EQ(DibLayout::ColorEntries(24, 0), 0);
    EXPECT_EQ(DibLayout::ColorEntries(32, 0), 0);
}

TEST(DibLayout, PictureMustFitItsBuffer)
{
    // 352 x 240 at 24 bits takes 1056 bytes a row.
    EXPECT_EQ(DibLayout::ImageBytes(352, 240, 24), 1056u * 240);
    EXPECT_EQ(DibLayout::ImageBytes(352, -240, 24), 1056u * 240);  // top-down
    EXPECT_TRUE(DibLayout::FitsBuffer(352, 240, 24, 1056u * 240));
    EXPECT_FALSE(DibLayout::FitsBuffer(352, 240, 24, 1056u * 240 - 1));
    // The buffer holds 240 rows of 1408 bytes, 337920 in all, but 288 rows need 405504.
    EXPECT_FALSE(DibLayout::FitsBuffer(352, 288, 32, 352u * 240 * 4));
    // Not drawable at all, whatever the buffer.
    EXPECT_FALSE(DibLayout::FitsBuffer(0, 240, 24, 1u << 30));
    // A negative height means top-down rows and is measured by its size, but a negative width has
    // no such meaning and is refused.
    EXPECT_FALSE(DibLayout::FitsBuffer(-352, 240, 24, 1u << 30));
    EXPECT_FALSE(DibLayout::FitsBuffer(352, 0, 24, 1u << 30));
    EXPECT_FALSE(DibLayout::FitsBuffer(352, 240, 12, 1u << 30));
    // One row alone is 8589934588 bytes, more than a 32-bit size_t can count. A product that
    // wrapped round could look small enough, so the answer must be false even with the largest
    // buffer size.
    EXPECT_FALSE(DibLayout::FitsBuffer(0x7FFFFFFF, 0x7FFFFFFF, 32, static_cast<size_t>(-1)));
}

TEST(FrameTiles, OuterEdgeMayRunPastTheEnd)
{
    // A 100-pixel-wide outer frame with a 26-pixel top edge.
    EXPECT_EQ(FrameTiles::OuterEdge(100, 26), (std::vector<int>{0, 26, 52, 78}));
    // Tiles start at multiples of 26 below the width. At 104 the fourth tile ends exactly at the
    // edge, while at 105 one more starts at 104 to cover the last pixel.
    EXPECT_EQ(FrameTiles::OuterEdge(104, 26), (std::vector<int>{0, 26, 52, 78}));
    EXPECT_EQ(FrameTiles::OuterEdge(105, 26), (std::vector<int>{0, 26, 52, 78, 104}));
    EXPECT_EQ(FrameTiles::OuterEdge(0, 26), (std::vector<int>{}));
}

TEST(FrameTiles, InnerEdgeEndsExactlyAtTheEnd)
{
    // A video frame from 15 to 100 with 20-pixel tiles.
    EXPECT_EQ(FrameTiles::InnerEdge(15, 100, 20), (std::vector<int>{15, 35, 55, 75, 80}));
    // A span that is a whole number of tiles gets no extra one. In the case above, the tile from
    // 75 ends at 95, so the last is pulled back to 80 and overlaps it by 15 pixels.
    EXPECT_EQ(FrameTiles::InnerEdge(0, 40, 20), (std::vector<int>{0, 20}));
    EXPECT_EQ(FrameTiles::InnerEdge(0, 41, 20), (std::vector<int>{0, 20, 21}));
    EXPECT_EQ(FrameTiles::InnerEdge(10, 20, 20), (std::vector<int>{0}));  // narrower than one tile
    // Starts at 35 because 15 + 20 is the first end that leaves room for a whole tile. From there
    // the first tile must touch the start, the last must touch the end, and none may cross it.
    for (int end = 35; end < 200; end += 7) {
        auto tiles = FrameTiles::InnerEdge(15, end, 20);
        EXPECT_EQ(tiles.front(), 15);
        EXPECT_EQ(tiles.back() + 20, end);
        for (int x : tiles)
            EXPECT_LE(x + 20, end);
    }
}

TEST(FitWithEllipsis, KeepsAsManyLeadingCharactersAsFit)
{
    // Ten pixels a character.
    auto measure = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
    struct Case { const char* text; int width; const char* shown; } cases[] = {
        {"Recorder", 80, "Recorder"},       // fits exactly
        {"Recorder", 79, "Reco..."},       // 7 characters fit: 4 + "..."
        {"Recorder", 100, "Recorder"},
        {"Recorder", 40, "R..."},
        {"Recorder", 10, "R..."},          // nothing fits: first character and "..."
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitWithEllipsis(c.text, c.width, measure), c.shown) << c.text << " in " << c.width;
}

TEST(FitWithEllipsis, MeasuresEachCandidateInTurn)
{
    std::vector<std::string> measured;
    auto measure = [&](const std::string& s) {
        measured.push_back(s);
        return static_cast<int>(s.size()) * 10;
    };
    // Even "a..." measures 40 and does not fit in 35. It is returned because one character and the
    // dots are the least the function gives.
    EXPECT_EQ(FitWithEllipsis("abcd", 35, measure), "a...");
    EXPECT_EQ(measured, (std::vector<std::string>{"abcd", "abcd...", "abc...", "ab...", "a..."}));
}

TEST(ProgressMetrics, FilledWidthAndText)
{
    EXPECT_EQ(ProgressMetrics::FilledWidth(37, 0, 100, 200), 74);
    EXPECT_EQ(ProgressMetrics::FilledWidth(1, 0, 3, 100), 33);  // truncated
    EXPECT_EQ(ProgressMetrics::FilledWidth(0, 0, 100, 200), 0);
    EXPECT_EQ(ProgressMetrics::FilledWidth(100, 0, 100, 200), 200);
    EXPECT_EQ(ProgressMetrics::FilledWidth(150, 0, 100, 200), 200);
    EXPECT_EQ(ProgressMetrics::FilledWidth(-5, 0, 100, 200), 0);
    EXPECT_EQ(ProgressMetrics::FilledWidth(5, 0, 0, 200), 0);  // empty range
    // The lower bound is subtracted first: (60 - 50) * 100 / (70 - 50) is 50.
    EXPECT_EQ(ProgressMetrics::FilledWidth(60, 50, 70, 100), 50);
    EXPECT_EQ(ProgressMetrics::PercentText(37, 0, 100), "37%");
    EXPECT_EQ(ProgressMetrics::PercentText(2, 0, 3), "66%");
    EXPECT_EQ(ProgressMetrics::PercentText(0, 0, 0), "0%");
}

TEST(SliderMetrics, ShadesStepEachComponentIndependently)
{
    const uint32_t face = 0x00E2EDEA;  // RGB(0xEA, 0xED, 0xE2)
    EXPECT_EQ(SliderMetrics::Lighten(face), face);  // every component 205 or more
    EXPECT_EQ(SliderMetrics::Darken(face), 0x00AFBAB7u);  // RGB(0xB7, 0xBA, 0xAF)
    // A second step takes another 0x33 from each component, for example 0xB7 to 0x84. The slider's
    // second dark shade is this value.
    EXPECT_EQ(SliderMetrics::Darken(SliderMetrics::Darken(face)), 0x007C8784u);
    // Red 204 + 51 = 255 is raised; green 205 is not; blue 0 is raised.
    EXPECT_EQ(SliderMetrics::Lighten(0x0000CDCC), 0x0033CDFFu);
    // Red 51 is lowered to 0; green 50 stays.
    EXPECT_EQ(SliderMetrics::Darken(0x00FF3233), 0x00CC3200u);
}

TEST(SliderMetrics, ClickPositions)
{
    // A track from 2 to 97 over 0..128.
    struct Case { int x; int position; } cases[] = {
        {2, 0}, {97, 128}, {0, -2}, {50, 65}, {49, 63},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderMetrics::PositionFromX(c.x, 2, 97, 0, 128), c.position) << c.x;
    // Halves round upwards: the middle of 0..1 is 1.
    EXPECT_EQ(SliderMetrics::PositionFromX(50, 0, 100, 0, 1), 1);
    // An hour in hundredths of a second: the middle is 180000.
    EXPECT_EQ(SliderMetrics::PositionFromX(51, 2, 100, 0, 360000), 180000);
    // A track without width would divide by zero, so the lower end of the range is the answer.
    EXPECT_EQ(SliderMetrics::PositionFromX(5, 5, 5, 7, 9), 7);
    EXPECT_TRUE(SliderMetrics::InClickBand(2));
    EXPECT_TRUE(SliderMetrics::InClickBand(10));
    EXPECT_FALSE(SliderMetrics::InClickBand(1));
    EXPECT_FALSE(SliderMetrics::InClickBand(11));
    EXPECT_FALSE(SliderMetrics::InClickBand(12));
}

TEST(SliderMetrics, ValueOffsetAlongExtent)
{
    // The value's share of the range is scaled to the extent and added to the origin: 10 + 100 *
    // 50 / 100 is 60. With 1 of 3 it is 10 + 33, and an empty range stays at the origin.
    EXPECT_EQ(SliderMetrics::ValueOffset(10, 100, 50, 0, 100), 60);
    EXPECT_EQ(SliderMetrics::ValueOffset(10, 100, 1, 0, 3), 43);
    EXPECT_EQ(SliderMetrics::ValueOffset(10, 100, 0, 0, 0), 10);
}

}  // namespace
