#include "framework/Framework.h"

#include "support/Gtest.h"
#include "moravel/windows/SkinFrames.h"
#include "tests/moravel/windows/DrawingCanvas.h"

namespace {

const COLORREF kBackground = RGB(1, 2, 3);
const COLORREF kTileStart = RGB(0xFF, 0xFF, 0x00);

// Each test skin piece has a colour of its own (see skin/TestSkin.txt).
COLORREF PieceColor(UINT id)
{
    return RGB(0x10 + (id - 200) * 8, 0x60, 0xA0);
}

TEST(SkinFrames, OuterFrameTilesFromTheOriginAndCornersCoverTheEnds)
{
    CDrawingCanvas canvas(100, 60, kBackground);
    DrawOuterFrame(canvas.DC()->GetSafeHdc(), 0, 0, 100, 60);
    // Top edge (26 x 11) tiles at 0, 26, 52, 78; the one at 0 lies under
    // the top-left corner (13 x 14), the one at 78 runs under the
    // top-right corner (12 x 13).
    struct Probe { int x, y; COLORREF color; } probes[] = {
        {26, 0, kTileStart}, {52, 0, kTileStart}, {78, 0, kTileStart},
        {25, 0, PieceColor(218)}, {27, 10, PieceColor(218)}, {87, 5, PieceColor(218)},
        {0, 0, PieceColor(221)}, {12, 13, PieceColor(221)},
        {88, 0, PieceColor(224)}, {99, 12, PieceColor(224)},
        // Bottom edge (26 x 11) at y = 49.
        {26, 49, kTileStart}, {78, 49, kTileStart}, {30, 59, PieceColor(217)},
        // Left edge (5 x 26) at x = 0, tiles at 0, 26 (under the corner at 52).
        {0, 26, kTileStart}, {4, 26, kTileStart}, {2, 30, PieceColor(220)}, {5, 30, kBackground},
        // Right edge (6 x 26) at x = 94.
        {94, 26, kTileStart}, {99, 30, PieceColor(223)}, {93, 30, kBackground},
        // Bottom corners: 16 x 18 at (0, 42), 14 x 16 at (86, 44).
        {0, 42, PieceColor(219)}, {15, 59, PieceColor(219)}, {86, 44, PieceColor(222)}, {99, 59, PieceColor(222)},
        {50, 30, kBackground},
    };
    for (const auto& p : probes)
        EXPECT_EQ(canvas.Pixel(p.x, p.y), p.color) << p.x << "," << p.y;
}

struct InnerCase {
    const char* name;
    void (*draw)(HDC, int, int, int, int);
    UINT top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight;
};

class SkinInnerFrames : public ::testing::TestWithParam<InnerCase> {};

TEST_P(SkinInnerFrames, TilesStayInsideTheRectangle)
{
    const InnerCase& c = GetParam();
    CDrawingCanvas canvas(120, 100, kBackground);
    c.draw(canvas.DC()->GetSafeHdc(), 15, 10, 100, 90);
    // Top edge (20 wide) at 15, 35, 55, 75 and the last at 80; the corners
    // (11 wide) cover 15..25 and 89..99.
    for (int x : {35, 55, 75, 80})
        EXPECT_EQ(canvas.Pixel(x, 10), kTileStart) << "top tile at " << x;
    for (int x : {34, 56, 79})
        EXPECT_EQ(canvas.Pixel(x, 10), PieceColor(c.top)) << x;
    EXPECT_EQ(canvas.Pixel(80, 90 - 17), kTileStart);  // bottom edge, 17 high
    EXPECT_EQ(canvas.Pixel(60, 89), PieceColor(c.bottom));
    // Left edge (20 high) at 10, 30, 50, 70; right edge at x = 89.
    for (int y : {30, 50, 70}) {
        EXPECT_EQ(canvas.Pixel(15, y), kTileStart) << "left tile at " << y;
        EXPECT_EQ(canvas.Pixel(89, y), kTileStart) << "right tile at " << y;
    }
    EXPECT_EQ(canvas.Pixel(20, 40), PieceColor(c.left));
    EXPECT_EQ(canvas.Pixel(95, 40), PieceColor(c.right));
    EXPECT_EQ(canvas.Pixel(15, 10), PieceColor(c.topLeft));
    EXPECT_EQ(canvas.Pixel(99, 10), PieceColor(c.topRight));
    EXPECT_EQ(canvas.Pixel(15, 89), PieceColor(c.bottomLeft));
    EXPECT_EQ(canvas.Pixel(99, 89), PieceColor(c.bottomRight));
    EXPECT_EQ(canvas.Pixel(50, 50), kBackground);
    // Nothing outside the rectangle.
    for (int x = 0; x < 120; ++x) {
        EXPECT_EQ(canvas.Pixel(x, 9), kBackground) << x;
        EXPECT_EQ(canvas.Pixel(x, 90), kBackground) << x;
    }
    for (int y = 0; y < 100; ++y) {
        EXPECT_EQ(canvas.Pixel(14, y), kBackground) << y;
        EXPECT_EQ(canvas.Pixel(100, y), kBackground) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SkinInnerFrames,
    ::testing::Values(InnerCase{"Video", DrawVideoFrame, 210, 209, 212, 215, 213, 216, 211, 214},
                      InnerCase{"Panel", DrawPanelFrame, 202, 201, 204, 207, 205, 208, 203, 206}),
    [](const ::testing::TestParamInfo<InnerCase>& info) { return std::string(info.param.name); });

}  // namespace
