/*
 * Tests the viewer's arithmetic without a window: points to cells, drags to cell rectangles,
 * positions to camera speeds, and turning a picture. Drag tests go through Toggled, which feeds
 * the result of DragCells to ToggleCells on a clear array and lists what changed. Expected values
 * sit mostly on limits, where rounding, clamping or an index beyond the array would show.
 */
#include "support/Gtest.h"

#include "vistrel/ViewerGeometry.h"

#include <vector>

namespace {

tagCellGeometry Grid(int columns, int rows, int w, int h)
{
    tagCellGeometry g;
    g.columns = columns;
    g.rows = rows;
    g.cellWidth = w;
    g.cellHeight = h;
    return g;
}

std::vector<int> Toggled(const tagCellGeometry& grid, int sx, int sy, int ex, int ey)
{
    // Starting from clear cells, the list holds just the toggled ones; a cell toggled twice would
    // be missing from it.
    bool cells[kMdCells] = {};
    tagDragCells drag;
    EXPECT_TRUE(DragCells(grid, sx, sy, ex, ey, drag));
    ToggleCells(cells, grid, drag);
    std::vector<int> on;
    for (int i = 0; i < kMdCells; ++i)
        if (cells[i])
            on.push_back(i);
    return on;
}

}  // namespace

TEST(ViewerGeometry, CellUnderAPoint)
{
    const tagCellGeometry g = Grid(8, 8, 44, 30);
    EXPECT_EQ(CellIndexAt(g, 0, 0), 0);
    // 45 / 44 = 1 and 31 / 30 = 1, so row 1, column 1: 1 * 8 + 1 = 9.
    EXPECT_EQ(CellIndexAt(g, 45, 31), 9);
    EXPECT_EQ(CellIndexAt(g, 351, 239), 63);
    // Integer division turns -1 / 44 into 0, so a negative point would land in the first cell if
    // the sign were not checked.
    EXPECT_EQ(CellIndexAt(g, -1, 5), -1);
    EXPECT_EQ(CellIndexAt(g, 5, -1), -1);
    // Right of the last column: not the first cell of the next row.
    EXPECT_EQ(CellIndexAt(g, 8 * 44, 0), -1);
    EXPECT_EQ(CellIndexAt(g, 0, 8 * 30), -1);
    // A window still 0 x 0 has no cells.
    EXPECT_EQ(CellIndexAt(Grid(8, 8, 0, 0), 0, 0), -1);
}

TEST(ViewerGeometry, DragsInEveryDirectionCoverTheSameRectangle)
{
    const tagCellGeometry g = Grid(8, 8, 44, 30);
    // Cells (1, 2) and (3, 5): rows 1-3, columns 2-5.
    std::vector<int> expected;
    for (int r = 1; r <= 3; ++r)
        for (int c = 2; c <= 5; ++c)
            expected.push_back(r * 8 + c);
    const int x1 = 2 * 44 + 5, y1 = 1 * 30 + 5, x2 = 5 * 44 + 5, y2 = 3 * 30 + 5;
    EXPECT_EQ(Toggled(g, x1, y1, x2, y2), expected) << "down right";
    EXPECT_EQ(Toggled(g, x2, y2, x1, y1), expected) << "up left";
    EXPECT_EQ(Toggled(g, x2, y1, x1, y2), expected) << "down left";
    EXPECT_EQ(Toggled(g, x1, y2, x2, y1), expected) << "up right";
    EXPECT_EQ(Toggled(g, x1, y1, x1, y1), std::vector<int>{1 * 8 + 2}) << "a click";
}

TEST(ViewerGeometry, OversizeGeometryStaysInTheCellArray)
{
    // 32 x 32 cells of 4 x 4: the drag covers 1024 cells, the array holds 256.
    const tagCellGeometry g = Grid(32, 32, 4, 4);
    const std::vector<int> on = Toggled(g, 0, 0, 127, 127);
    // An assertion, because back() on an empty vector is undefined.
    ASSERT_EQ(on.size(), 256u);
    EXPECT_EQ(on.back(), 255);
    EXPECT_EQ(CellIndexAt(g, 0, 8 * 4), -1);  // row 8, index 256
    // Row 7, column 31 is 7 * 32 + 31 = 255, the last index the array has.
    EXPECT_EQ(CellIndexAt(g, 31 * 4, 7 * 4), 255);
    // Cells outside the grid's rows and columns are never toggled.
    const std::vector<int> small = Toggled(Grid(4, 2, 10, 10), 0, 0, 35, 200);
    // The drag ends at y = 200, far below the two rows, and is held to them: 2 rows of 4 columns.
    EXPECT_EQ(small.size(), 8u);
}

TEST(ViewerGeometry, NoCellsWithoutASize)
{
    tagDragCells drag;
    EXPECT_FALSE(DragCells(Grid(0, 8, 10, 10), 0, 0, 5, 5, drag));
    // A zero cell width has to be refused, since a point cannot be divided by it.
    EXPECT_FALSE(DragCells(Grid(8, 8, 0, 10), 0, 0, 5, 5, drag));
}

TEST(ViewerGeometry, CameraSpeeds)
{
    // The speed is v * 127 / extent, rounded and held to 0..127: 1 of 352 is 0.36 and gives 0, 2
    // of 352 is 0.72 and gives 1.
    struct {
        int v, extent, speed;
    } cases[] = {
        {176, 352, 64},  // 63.5 rounds up
        {120, 240, 64},
        {0, 352, 0},
        {-5, 352, 0},
        {352, 352, 127},
        {400, 352, 127},
        {1, 352, 0},
        {2, 352, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PtzSpeed(c.v, c.extent), c.speed) << c.v << "/" << c.extent;
    EXPECT_EQ(127 - PtzSpeed(120, 240), 63);
}

TEST(ViewerGeometry, BarPositions)
{
    // This is the height the bars get beside a 240-pixel viewer, which leaves 10 pixels above and
    // below.
    const int height = 220;
    EXPECT_EQ(BarPositionAt(-3, height), 0);
    EXPECT_EQ(BarPositionAt(0, height), 0);
    EXPECT_EQ(BarPositionAt(110, height), 64);
    // Up to y = 202 the position follows the point, here 117. From 203 on it counts as the bottom
    // pixel, 219, which gives 126.
    EXPECT_EQ(BarPositionAt(height - 18, height), PtzSpeed(height - 18, height));
    EXPECT_EQ(BarPositionAt(height - 17, height), PtzSpeed(height - 1, height));
    int top = -4;
    EXPECT_EQ(BarThumbPosition(top, height), 0);
    // The top is passed by reference and corrected in place, so the caller can put the thumb where
    // it is allowed to be.
    EXPECT_EQ(top, 0);
    top = height - 10;
    EXPECT_EQ(BarThumbPosition(top, height), 127);
    // The thumb travels from 0 to 202, and its lowest place stands for the full 127.
    EXPECT_EQ(top, height - 18);
    // 101 is half of that travel, 63.5 of 127, expected as 64.
    top = height / 2 - 9;
    EXPECT_EQ(BarThumbPosition(top, height), 64);
}

TEST(ViewerGeometry, TurnsAPictureBy180Degrees)
{
    // 3 x 3 pixels, stride 12; each pixel's bytes are its number.
    const int width = 3, height = 3;
    // Three pixels take 9 bytes, and the remaining 3 of each row are padding marked 0xAA.
    const size_t stride = 12;
    std::vector<uint8_t> picture(stride * height, 0xAA);
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < 3; ++b)
                picture[r * stride + 3 * x + b] = static_cast<uint8_t>(r * width + x);
    // With an odd height the middle row has no partner and must be reversed in itself: 3 4 5
    // becomes 5 4 3.
    Rotate180(picture.data(), width, height, stride);
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(picture[r * stride + 3 * x], 8 - (r * width + x)) << r << "," << x;
        EXPECT_EQ(picture[r * stride + 9], 0xAA);  // padding untouched
    }
    // An even height swaps every row.
    std::vector<uint8_t> two = {1, 1, 1, 0, 2, 2, 2, 0};
    Rotate180(two.data(), 1, 2, 4);
    EXPECT_EQ(two, (std::vector<uint8_t>{2, 2, 2, 0, 1, 1, 1, 0}));
}
