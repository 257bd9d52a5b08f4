// CGridCtrl: the focus cell and the selection.
#include "framework/Framework.h"

#include "tessaly/pages/grid/GridCtrl.h"

#include <algorithm>
#include <vector>

namespace {

// Returns a copy, so that callers can remove entries from the map while they loop over its cells.
std::vector<tagCellRef> CellsOf(const CMap<tagCellRef, const tagCellRef&, tagCellRef, const tagCellRef&>& map)
{
    std::vector<tagCellRef> cells;
    cells.reserve(static_cast<size_t>(map.GetCount()));
    POSITION pos = map.GetStartPosition();
    while (pos) {
        tagCellRef key;
        tagCellRef value;
        map.GetNextAssoc(pos, key, value);
        cells.push_back(value);
    }
    return cells;
}

}  // namespace

// Returns the cell that had the focus before, or the same cell if nothing changes, in which case
// no notice is sent. Passing (-1, -1) just clears the focus, as only the part for the old cell
// runs.
tagCellRef CGridCtrl::SetFocusCell(int nRow, int nCol)
{
    const tagCellRef cell(nRow, nCol);
    if (cell == m_idCurrentCell)
        return cell;

    const tagCellRef old = m_idCurrentCell;
    // Stored before any notice goes out, so handlers of both notices already find the new cell as
    // the current one.
    m_idCurrentCell = cell;

    if (IsValid(old)) {
        SendMessageToParent(old.row, old.col, GN_FOCUSCHANGING);
        SetItemState(old.row, old.col, GetItemState(old.row, old.col) & ~CELL_FOCUSED);
        RedrawCell(old);
        // Captions are redrawn only where the position changed: going from (2,3) to (5,3) redraws
        // those of rows 2 and 5 but of no column.
        if (old.col != nCol)
            RedrawFixedCellsOfColumn(old.col);
        if (old.row != nRow)
            RedrawFixedCellsOfRow(old.row);
    }

    if (IsValid(cell)) {
        SetItemState(nRow, nCol, GetItemState(nRow, nCol) | CELL_FOCUSED);
        RedrawCell(cell);
        if (old.col != nCol)
            RedrawFixedCellsOfColumn(nCol);
        if (old.row != nRow)
            RedrawFixedCellsOfRow(nRow);
        SendMessageToParent(nRow, nCol, GN_FOCUSCHANGED);
    }
    return old;
}

// Rebuilds the selection in three passes: clear everything, put back the cells saved by a Ctrl
// press, then add the range. The minimum must not exceed the maximum, so callers sort their
// corners first. An invalid range, such as all -1, adds nothing.
void CGridCtrl::SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRedraw)
{
    if (!m_bEnableSelection)
        return;
    // With a device context the cells are drawn at once; without one they are only invalidated and
    // painted later.
    CDC* pDC = (bForceRedraw && ::IsWindow(m_hWnd)) ? GetDC() : nullptr;
    const tagCellRange range(nMinRow, nMinCol, nMaxRow, nMaxCol);
    const BOOL rangeValid = IsValid(range);
    auto redraw = [&](const tagCellRef& cell) {
        if (pDC)
            RedrawCell(cell, pDC);
        else
            InvalidateCellRect(cell);
    };

    for (const tagCellRef& cell : CellsOf(m_SelectedCellMap)) {
        if (!IsValid(cell)) {
            m_SelectedCellMap.RemoveKey(cell);
            continue;
        }
        SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~CELL_SELECTED);
        // Cells that stay in the range are left to the last pass. Going from columns 1-2 to 2-3 of
        // a row, only column 1 is redrawn here.
        if (!rangeValid || !range.Contains(cell.row, cell.col))
            redraw(cell);
    }

    if (!m_bSingleSelection) {
        for (const tagCellRef& cell : CellsOf(m_PrevSelectedCellMap)) {
            if (!IsValid(cell))
                continue;
            SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | CELL_SELECTED);
            redraw(cell);
        }
    }

    if (rangeValid) {
        for (int row = nMinRow; row <= nMaxRow; ++row) {
            for (int col = nMinCol; col <= nMaxCol; ++col) {
                const UINT state = GetItemState(row, col);
                // Cells put back from the saved selection are already marked and redrawn.
                if (state & CELL_SELECTED)
                    continue;
                SetItemState(row, col, state | CELL_SELECTED);
                redraw(tagCellRef(row, col));
            }
        }
    }

    if (pDC)
        ReleaseDC(pDC);
}

void CGridCtrl::SelectAllCells()
{
    if (!m_bEnableSelection)
        return;
    SetSelectedRange(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1);
}

// Only the column of the cell counts, so the drag may run over captions or data. Starting at
// column 5 and reaching column 2 selects columns 2 to 5.
void CGridCtrl::SelectColumns(tagCellRef cell)
{
    if (!m_bEnableSelection || !IsValid(cell) || cell.col < m_nFixedCols)
        return;
    SetSelectedRange(m_nFixedRows, std::min(m_SelectionStartCell.col, cell.col), m_nRows - 1,
                     std::max(m_SelectionStartCell.col, cell.col));
}

void CGridCtrl::SelectRows(tagCellRef cell)
{
    if (!m_bEnableSelection || !IsValid(cell) || cell.row < m_nFixedRows)
        return;
    SetSelectedRange(std::min(m_SelectionStartCell.row, cell.row), m_nFixedCols,
                     std::max(m_SelectionStartCell.row, cell.row), m_nCols - 1);
}

// The start cell and this cell are opposite corners in either order: (5,2) and (3,4) give rows 3
// to 5 and columns 2 to 4.
void CGridCtrl::SelectCells(tagCellRef cell)
{
    if (!m_bEnableSelection || !IsValid(cell) || cell.row < m_nFixedRows || cell.col < m_nFixedCols)
        return;
    SetSelectedRange(std::min(m_SelectionStartCell.row, cell.row), std::min(m_SelectionStartCell.col, cell.col),
                     std::max(m_SelectionStartCell.row, cell.row), std::max(m_SelectionStartCell.col, cell.col));
    SendMessageToParent(m_SelectionStartCell.row, m_SelectionStartCell.col, GN_BEGINEDIT);
}

// The caller must set m_MouseMode first; in the modes not listed here the call does nothing.
void CGridCtrl::OnSelecting(const tagCellRef& cell)
{
    if (!m_bEnableSelection)
        return;
    switch (m_MouseMode) {
    case MOUSE_SELECT_ALL:
        SelectAllCells();
        break;
    case MOUSE_SELECT_COL:
        SelectColumns(cell);
        break;
    case MOUSE_SELECT_ROW:
        SelectRows(cell);
        break;
    case MOUSE_SELECT_CELLS:
        SelectCells(cell);
        break;
    default:
        break;
    }
}

// If selection is disabled the first call returns at once, but the focus is still cleared.
void CGridCtrl::ResetSelectedRange()
{
    SetSelectedRange(-1, -1, -1, -1);
    SetFocusCell(-1, -1);
}

// Gives the smallest rectangle around the selection, which may hold unselected cells: (2,5) and
// (4,1) give rows 2 to 4, columns 1 to 5. The limits start reversed so that the first cell
// replaces them. With nothing selected they stay so, with a maximum of -1, and callers must check
// for that.
tagCellRange CGridCtrl::GetSelectedCellRange() const
{
    tagCellRange range(m_nRows, m_nCols, -1, -1);
    for (const tagCellRef& cell : CellsOf(m_SelectedCellMap)) {
        range.minRow = std::min(range.minRow, cell.row);
        range.minCol = std::min(range.minCol, cell.col);
        range.maxRow = std::max(range.maxRow, cell.row);
        range.maxCol = std::max(range.maxCol, cell.col);
    }
    return range;
}
