// A cell of the grid by row and column, and a rectangle of cells. (-1, -1)
// names no cell and is what a reference holds until it is set; whether a
// reference or a range names cells of a particular grid is the grid's to
// say (CGridCtrl::IsValid), as it depends on the grid's counts.
#pragma once

struct tagCellRef {
    int row = -1;
    int col = -1;

    tagCellRef() = default;
    tagCellRef(int nRow, int nCol) : row(nRow), col(nCol) {}

    bool operator==(const tagCellRef& other) const { return row == other.row && col == other.col; }
    bool operator!=(const tagCellRef& other) const { return !(*this == other); }
};

// For the grid's sets of cells (CMap keyed by cell).
inline unsigned int HashKey(const tagCellRef& cell)
{
    return static_cast<unsigned int>(cell.row) * 31u + static_cast<unsigned int>(cell.col);
}

struct tagCellRange {
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;

    tagCellRange() = default;
    tagCellRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol)
        : minRow(nMinRow), minCol(nMinCol), maxRow(nMaxRow), maxCol(nMaxCol)
    {
    }

    bool Contains(int row, int col) const { return row >= minRow && row <= maxRow && col >= minCol && col <= maxCol; }
    bool operator==(const tagCellRange& other) const
    {
        return minRow == other.minRow && minCol == other.minCol && maxRow == other.maxRow && maxCol == other.maxCol;
    }
    bool operator!=(const tagCellRange& other) const { return !(*this == other); }
};
