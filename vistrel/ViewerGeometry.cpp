/*
 * Pure integer arithmetic for a cell grid, speed and bar positions, and an in-place picture turn,
 * with no state kept between calls. DragCells reduces two pixel points to an ordered cell range,
 * which ToggleCells then inverts, clipped to grid and array. Both bar functions get their value
 * from PtzSpeed after adjusting the position.
 */
#include "vistrel/ViewerGeometry.h"

#include <algorithm>
#include <cstring>

namespace {

bool HasCells(const tagCellGeometry& grid)
{
    return grid.columns > 0 && grid.rows > 0 && grid.cellWidth > 0 && grid.cellHeight > 0;
}

}  // namespace

int CellIndexAt(const tagCellGeometry& grid, int x, int y)
{
    // Negative points must go before the division, which truncates toward zero: -3 / 10 is 0 and
    // would pass as the first cell.
    if (!HasCells(grid) || x < 0 || y < 0)
        return -1;
    const int column = x / grid.cellWidth;
    const int row = y / grid.cellHeight;
    if (column >= grid.columns || row >= grid.rows)
        return -1;
    const long index = static_cast<long>(row) * grid.columns + column;
    return index < kMdCells ? static_cast<int>(index) : -1;
}

bool DragCells(const tagCellGeometry& grid, int startX, int startY, int endX, int endY, tagDragCells& out)
{
    if (!HasCells(grid))
        return false;
    const long columns = grid.columns;
    auto cell = [&](int x, int y) {
        return columns * (std::max(y, 0) / grid.cellHeight) + std::max(x, 0) / grid.cellWidth;
    };
    long s = cell(startX, startY);
    long e = cell(endX, endY);
    if (e < s)
        std::swap(s, e);
    // A drag to the lower left: both ends move to the other's column.
    const long startColumn = s % columns;
    const long endColumn = e % columns;
    // With 8 columns, a drag from cell 5 to cell 17 has columns 5 and 1, so d is 4 and the ends
    // become 1 and 21: rows 0 to 2, columns 1 to 5.
    if (startColumn > endColumn) {
        const long d = startColumn - endColumn;
        s -= d;
        e += d;
    }
    out.firstRow = static_cast<int>(s / columns);
    out.lastRow = static_cast<int>(e / columns);
    out.firstColumn = static_cast<int>(s % columns);
    out.lastColumn = static_cast<int>(e % columns);
    return true;
}

void ToggleCells(bool cells[kMdCells], const tagCellGeometry& grid, const tagDragCells& drag)
{
    for (int r = std::max(drag.firstRow, 0); r <= drag.lastRow && r < grid.rows; ++r)
        for (int c = std::max(drag.firstColumn, 0); c <= drag.lastColumn && c < grid.columns; ++c) {
            const long index = static_cast<long>(r) * grid.columns + c;
            // A 20 x 20 grid outgrows the array: row 12, column 16 is index 256 and is skipped.
            if (index < kMdCells)
                cells[index] = !cells[index];
        }
}

int PtzSpeed(int v, int extent)
{
    if (v < 0 || extent <= 0)
        return 0;
    if (v > extent)
        return 127;
    // Adding half the divisor rounds halves up: 50 of 100 gives 12800 / 200 = 64.
    return static_cast<int>((254L * v + extent) / (2L * extent));
}

int BarPositionAt(int y, int height)
{
    if (height <= 0)
        return 0;
    if (y < 0)
        y = 0;
    if (y > height - kBarThumbHeight)
        y = height - 1;
    return PtzSpeed(y, height);
}

int BarThumbPosition(int& top, int height)
{
    if (top < 0) {
        top = 0;
        return 0;
    }
    if (top + kBarThumbHeight > height) {
        top = height - kBarThumbHeight;
        return 127;
    }
    // The thumb's centre sets the value: top 41 on a height of 100 measures 50 and gives 64.
    return PtzSpeed(top + kBarThumbHeight / 2, height);
}

void Rotate180(uint8_t* picture, int width, int height, size_t stride)
{
    if (!picture || width <= 0 || height <= 0)
        return;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    uint8_t pixel[3];
    for (int i = 0; i < height / 2; ++i)
        std::swap_ranges(picture + i * stride, picture + i * stride + rowBytes,
                         picture + static_cast<size_t>(height - 1 - i) * stride);
    // The middle row of an odd height, untouched by the swap, is still reversed here.
    for (int row = 0; row < height; ++row) {
        uint8_t* p = picture + static_cast<size_t>(row) * stride;
        for (int a = 0, b = width - 1; a < b; ++a, --b) {
            std::memcpy(pixel, p + 3 * a, 3);
            std::memcpy(p + 3 * a, p + 3 * b, 3);
            std::memcpy(p + 3 * b, pixel, 3);
        }
    }
}
