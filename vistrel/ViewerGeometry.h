// The video window's arithmetic, apart from any window: where the cells of
// the motion grid lie and which a drag covers, the camera speeds a point on
// the picture stands for, the side bars' positions, and turning a picture
// by 180 degrees.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMdCells = 256;  // the viewer's cell array, row by row

// The cell size in pixels: with custom geometry the stored size, else an
// eighth of the client size each way.
struct tagCellGeometry {
    int columns = 8;
    int rows = 8;
    int cellWidth = 0;
    int cellHeight = 0;
};

// The cell index of a point, or -1 when the point lies outside the grid:
// left of or above it, right of its last column, below its last row, or
// beyond the cell array.
int CellIndexAt(const tagCellGeometry& grid, int x, int y);

// The rectangle of cells a drag from (startX, startY) to (endX, endY) covers,
// in cells: rows firstRow..lastRow, columns firstColumn..lastColumn. A drag in
// any direction covers the rectangle its two end cells span.
struct tagDragCells {
    int firstRow = 0;
    int lastRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;
};
// False when the geometry has no cells (zero sizes or counts).
bool DragCells(const tagCellGeometry& grid, int startX, int startY, int endX, int endY, tagDragCells& out);

// Inverts every covered cell that lies inside the grid and the cell array.
void ToggleCells(bool cells[kMdCells], const tagCellGeometry& grid, const tagDragCells& drag);

// A camera speed 0..127 from a point: 0 before the start, 127 beyond the
// extent, else 127 * v / extent rounded, halves up.
int PtzSpeed(int v, int extent);

// The side bars: the position 0..127 a point at y stands for on a bar of
// this height (a point within a thumb's height of the bottom counts as the
// bottom), and where the painted thumb lies.
constexpr int kBarThumbHeight = 18;
int BarPositionAt(int y, int height);
// Limits a thumb top to the bar and gives the position it shows.
int BarThumbPosition(int& top, int height);

// Turns a bottom-up 24-bit picture by 180 degrees in place: rows swapped
// top for bottom, then the pixels of every row reversed.
void Rotate180(uint8_t* picture, int width, int height, size_t stride);
