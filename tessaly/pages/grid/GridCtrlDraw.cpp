// CGridCtrl: cell geometry, painting, redrawing single cells, scrolling and
// the wheel.
#include "framework/Framework.h"

#include "tessaly/pages/grid/BufferDC.h"
#include "tessaly/pages/grid/GridCtrl.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Gives 0 without a window or a scroll bar, which the geometry methods read as not scrolled.
int ScrollPosOf(HWND hWnd, int nBar)
{
    if (!hWnd)
        return 0;
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    return ::GetScrollInfo(hWnd, nBar, &info) ? info.nPos : 0;
}

// The column (or row) under one coordinate: within the fixed band the fixed
// ones from 0, beyond it the scrollable ones from the first shown; -1 when
// the coordinate lies before the grid or past the last one.
template <typename SizeOf>
int IndexAt(int pos, int fixedSize, int fixedCount, int firstShown, int count, SizeOf sizeOf)
{
    if (pos < 0)
        return -1;
    const bool inFixed = pos < fixedSize;
    int edge = inFixed ? 0 : fixedSize;
    const int end = inFixed ? fixedCount : count;
    int index = inFixed ? 0 : firstShown;
    // The end edge of each item is compared strictly, so a coordinate on a border belongs to the
    // next item. With a fixed band of 40, first shown 5 and sizes of 50, position 90 passes item
    // 5, which ends at 90, and gives item 6.
    for (; index < end; ++index) {
        edge += sizeOf(index);
        if (edge > pos)
            break;
    }
    // Running off the end leaves index equal to end, which becomes -1.
    return index < end ? index : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Geometry

tagCellRef CGridCtrl::GetTopLeftNonFixedCell() const
{
    const int vertical = ScrollPosOf(m_hWnd, SB_VERT);
    const int horizontal = ScrollPosOf(m_hWnd, SB_HORZ);

    // The scroll position is in pixels, but the view starts on a whole row and column. Sizes are
    // added from the first scrollable one until they reach the position, so a partly passed column
    // counts as passed: with widths of 50, positions 51 to 100 both start two columns in. The last
    // row and column are never passed.
    tagCellRef cell(m_nFixedRows, m_nFixedCols);
    int right = 0;
    while (right < horizontal && cell.col < m_nCols - 1)
        right += GetColumnWidth(cell.col++);
    int bottom = 0;
    while (bottom < vertical && cell.row < m_nRows - 1)
        bottom += GetRowHeight(cell.row++);
    return cell;
}

// Finds the last row and column that are at least partly in the window, and the right and bottom
// ends of the drawn grid, cut to the client area. FillBackground and OnDraw both rely on these
// ends, so they agree on where the grid stops.
void CGridCtrl::GetLastVisible(int& lastRow, int& lastCol, CRect* pVisible) const
{
    CRect client(0, 0, 0, 0);
    if (m_hWnd)
        GetClientRect(&client);
    const tagCellRef topLeft = GetTopLeftNonFixedCell();

    int bottom = GetFixedRowHeight();
    int row = topLeft.row;
    for (; row < m_nRows; ++row) {
        bottom += GetRowHeight(row);
        // Reaching the window's edge ends the search with this row as the last one. If the rows
        // run out first, row equals m_nRows, is brought back to the last row below, and bottom
        // stays at the grid's own end.
        if (bottom >= client.bottom) {
            bottom = client.bottom;
            break;
        }
    }
    lastRow = std::min(row, m_nRows - 1);

    int right = GetFixedColumnWidth();
    int col = topLeft.col;
    for (; col < m_nCols; ++col) {
        right += GetColumnWidth(col);
        if (right >= client.right) {
            right = client.right;
            break;
        }
    }
    lastCol = std::min(col, m_nCols - 1);

    if (pVisible)
        pVisible->SetRect(0, 0, right, bottom);
}

tagCellRange CGridCtrl::GetVisibleNonFixedCellRange(LPRECT pRect) const
{
    const tagCellRef topLeft = GetTopLeftNonFixedCell();
    int lastRow = -1;
    int lastCol = -1;
    CRect visible;
    GetLastVisible(lastRow, lastCol, &visible);
    if (pRect)
        *pRect = visible;
    return tagCellRange(topLeft.row, topLeft.col, lastRow, lastCol);
}

// Fails for a scrollable cell that lies before the first one shown. A cell past the right or
// bottom edge still gets an origin, so success does not mean that it can be seen. The point's x
// may be written before the row test fails, so use the point only after TRUE.
BOOL CGridCtrl::GetCellOrigin(int nRow, int nCol, LPPOINT p) const
{
    if (!IsValid(nRow, nCol) || !p)
        return FALSE;
    tagCellRef topLeft;
    // A cell that is fixed both ways does not depend on scrolling, so the scroll position is not
    // asked for it.
    if (nRow >= m_nFixedRows || nCol >= m_nFixedCols)
        topLeft = GetTopLeftNonFixedCell();

    if (nCol < m_nFixedCols) {
        p->x = 0;
        for (int col = 0; col < nCol; ++col)
            p->x += GetColumnWidth(col);
    } else {
        if (nCol < topLeft.col)
            return FALSE;
        p->x = GetFixedColumnWidth();
        // The sum starts at the first shown column, right after the fixed band, which puts the
        // cell where DrawPass draws it.
        for (int col = topLeft.col; col < nCol; ++col)
            p->x += GetColumnWidth(col);
    }

    if (nRow < m_nFixedRows) {
        p->y = 0;
        for (int row = 0; row < nRow; ++row)
            p->y += GetRowHeight(row);
    } else {
        if (nRow < topLeft.row)
            return FALSE;
        p->y = GetFixedRowHeight();
        for (int row = topLeft.row; row < nRow; ++row)
            p->y += GetRowHeight(row);
    }
    return TRUE;
}

BOOL CGridCtrl::GetCellRect(int nRow, int nCol, LPRECT pRect) const
{
    POINT origin;
    if (!pRect || !GetCellOrigin(nRow, nCol, &origin))
        return FALSE;
    pRect->left = origin.x;
    pRect->top = origin.y;
    // Right and bottom are the last pixels inside the cell: a width of 50 at x 0 gives right 49.
    // Callers that fill or invalidate add 1, because GDI rectangles exclude their right and bottom
    // edges.
    pRect->right = origin.x + GetColumnWidth(nCol) - 1;
    pRect->bottom = origin.y + GetRowHeight(nRow) - 1;
    return TRUE;
}

BOOL CGridCtrl::GetTextRect(int nRow, int nCol, LPRECT pRect) const
{
    if (!GetCellRect(nRow, nCol, pRect))
        return FALSE;
    CSize image;
    // With an image, the text area starts after it and one margin; without one the whole cell is
    // returned.
    if (GetImageSize(GetItemImage(nRow, nCol), &image))
        pRect->left += m_nMargin + image.cx;
    return TRUE;
}

tagCellRef CGridCtrl::GetCellFromPt(CPoint point, BOOL bAllowFixedCellCheck) const
{
    tagCellRef cell;
    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();
    // With fixed cells ruled out, a point in either band returns the cell as constructed, before
    // any search.
    if (!bAllowFixedCellCheck && (point.x < fixedWidth || point.y < fixedHeight))
        return cell;
    const tagCellRef topLeft = GetTopLeftNonFixedCell();

    auto columnWidth = [this](int col) { return GetColumnWidth(col); };
    auto rowHeight = [this](int row) { return GetRowHeight(row); };
    // Column and row are found separately, so a point right of the last column but beside a row
    // gives column -1 with a valid row. Callers have to check the pair.
    cell.col = IndexAt(point.x, fixedWidth, m_nFixedCols, topLeft.col, m_nCols, columnWidth);
    cell.row = IndexAt(point.y, fixedHeight, m_nFixedRows, topLeft.row, m_nRows, rowHeight);
    return cell;
}

BOOL CGridCtrl::IsCellVisible(int nRow, int nCol) const
{
    if (!::IsWindow(m_hWnd) || !IsValid(nRow, nCol))
        return FALSE;
    const tagCellRef topLeft = GetTopLeftNonFixedCell();
    if ((nCol >= m_nFixedCols && nCol < topLeft.col) || (nRow >= m_nFixedRows && nRow < topLeft.row))
        return FALSE;
    POINT origin;
    if (!GetCellOrigin(nRow, nCol, &origin))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    // The cell's top left corner decides: a cell cut by the right or bottom edge counts as
    // visible, and one that starts at the edge or beyond does not.
    return origin.x >= client.left && origin.x < client.right && origin.y >= client.top && origin.y < client.bottom;
}

void CGridCtrl::EnsureVisible(int nRow, int nCol)
{
    if (!IsValid(nRow, nCol) || !::IsWindow(m_hWnd))
        return;
    // The range is read once and the step counts come from it. SendMessage has each step done
    // before the next: for row 12 with 9 as the last visible row, three line steps down are sent.
    const tagCellRange visible = GetVisibleNonFixedCellRange();

    for (int right = nCol - visible.maxCol; right > 0; --right)
        SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    for (int left = visible.minCol - nCol; left > 0; --left)
        SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
    for (int down = nRow - visible.maxRow; down > 0; --down)
        SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    for (int up = visible.minRow - nRow; up > 0; --up)
        SendMessage(WM_VSCROLL, SB_LINEUP, 0);

    // A cell cut at the right or bottom edge goes one step further.
    CRect rect;
    CRect client;
    GetClientRect(&client);
    // The rectangle is read after the steps above, since they moved the cell. The last visible row
    // or column may be cut by the edge, which the counts do not show.
    if (GetCellRect(nRow, nCol, &rect)) {
        if (rect.right > client.right)
            SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
        if (rect.bottom > client.bottom)
            SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    }
}

// ---------------------------------------------------------------------------
// Painting

void CGridCtrl::OnPaint()
{
    // CPaintDC validates the update region; without it Windows would go on sending WM_PAINT. It is
    // therefore built on both paths, buffered or not.
    CPaintDC dc(this);
    if (m_bDoubleBuffer) {
        CBufferDC buffer(&dc);
        OnDraw(&buffer);
    } else {
        OnDraw(&dc);
    }
}

BOOL CGridCtrl::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased, because FillBackground paints all of it and a separate
    // erase would flicker.
    return TRUE;
}

void CGridCtrl::FillBackground(CDC* pDC, const CRect& clip)
{
    CRect visible;
    int lastRow = -1;
    int lastCol = -1;
    GetLastVisible(lastRow, lastCol, &visible);
    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();

    // The fixed columns' band takes the corner too, down to the end of the grid.
    if (clip.left < fixedWidth)
        pDC->FillSolidRect(CRect(clip.left, clip.top, fixedWidth, visible.bottom), m_crFixedBkColour);
    // The upper band starts beside the corner, overlapping the band above by one pixel.
    if (clip.top < fixedHeight)
        pDC->FillSolidRect(CRect(fixedWidth - 1, clip.top, visible.right, fixedHeight), m_crFixedBkColour);

    CRect cells(fixedWidth, fixedHeight, visible.right, visible.bottom);
    CRect inClip;
    // Limits the cell area to what needs painting; with no overlap nothing is filled.
    if (inClip.IntersectRect(&cells, &clip))
        pDC->FillSolidRect(inClip, m_crTextBkColour);

    // The area right of the grid is filled over the clip's full height, so the area below the grid
    // can stop at visible.right.
    if (clip.right > visible.right)
        pDC->FillSolidRect(CRect(visible.right, clip.top, clip.right, clip.bottom), m_crBkColour);
    if (clip.bottom > visible.bottom && clip.left < visible.right)
        pDC->FillSolidRect(CRect(clip.left, visible.bottom, visible.right, clip.bottom), m_crBkColour);
}

// Paints from back to front: backgrounds, then the cells, then the grid lines, which would be
// covered if they came before the cells' own fills. GetClipBox limits the work to what has to be
// repainted.
void CGridCtrl::OnDraw(CDC* pDC)
{
    CRect clip;
    if (pDC->GetClipBox(&clip) == ERROR || clip.IsRectEmpty())
        return;
    FillBackground(pDC, clip);

    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();
    const tagCellRef topLeft = GetTopLeftNonFixedCell();
    int lastRow = -1;
    int lastCol = -1;
    CRect visible;
    GetLastVisible(lastRow, lastCol, &visible);
    // The corner, the fixed columns beside the visible rows, the fixed rows
    // over the visible columns, then the cells.
    DrawPass(pDC, clip, 0, m_nFixedRows - 1, 0, 0, m_nFixedCols - 1, 0, TRUE);
    DrawPass(pDC, clip, topLeft.row, lastRow, fixedHeight, 0, m_nFixedCols - 1, 0, TRUE);
    DrawPass(pDC, clip, 0, m_nFixedRows - 1, 0, topLeft.col, lastCol, fixedWidth, TRUE);
    DrawPass(pDC, clip, topLeft.row, lastRow, fixedHeight, topLeft.col, lastCol, fixedWidth, FALSE);

    // Grid lines between the cells; the fixed cells draw their own borders.
    CPen pen;
    if (!pen.CreatePen(PS_SOLID, 0, m_crGridColour))
        return;
    CPen* oldPen = pDC->SelectObject(&pen);
    if (m_nGridLines == GVL_VERT || m_nGridLines == GVL_BOTH) {
        int x = fixedWidth;
        for (int col = topLeft.col; col <= lastCol; ++col) {
            x += GetColumnWidth(col);
            // The line lies on the last pixel of the cell, not between two cells: a column of
            // width 50 from x 40 has its line at 89, the right that GetCellRect gives. RedrawCell
            // draws its lines at the same place.
            pDC->MoveTo(x - 1, fixedHeight);
            pDC->LineTo(x - 1, visible.bottom);
        }
    }
    if (m_nGridLines == GVL_HORZ || m_nGridLines == GVL_BOTH) {
        int y = fixedHeight;
        for (int row = topLeft.row; row <= lastRow; ++row) {
            y += GetRowHeight(row);
            pDC->MoveTo(fixedWidth, y - 1);
            pDC->LineTo(visible.right, y - 1);
        }
    }
    // The pen must be out of the DC before its destructor runs, since GDI does not delete an
    // object that is selected.
    pDC->SelectObject(oldPen);
}

// Walks a block of cells whose first one starts at left and top, and draws those that touch the
// clip. Rectangles have inclusive right and bottom, as in GetCellRect.
void CGridCtrl::DrawPass(CDC* pDC, const CRect& clip, int firstRow, int lastRow, int top, int firstCol, int lastCol,
                         int left, BOOL bFixed)
{
    CRect rect;
    // One pixel before the start, so that the first row's top comes out as exactly top; each row
    // then begins one pixel after the one above.
    rect.bottom = top - 1;
    for (int row = firstRow; row <= lastRow; ++row) {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        if (rect.top > clip.bottom)
            break;
        // A row above the clip is skipped only after its height has been added, because the rows
        // below build on its bottom. A row past the clip ends the loop, as the later ones lie
        // further down.
        if (rect.bottom < clip.top)
            continue;
        // Starts each row again at the left edge.
        rect.right = left - 1;
        for (int col = firstCol; col <= lastCol; ++col) {
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            if (rect.left > clip.right)
                break;
            if (rect.right < clip.left)
                continue;
            if (bFixed)
                DrawFixedCell(pDC, row, col, rect);
            else
                DrawCell(pDC, row, col, rect);
        }
    }
}

BOOL CGridCtrl::DrawFixedCell(CDC* pDC, int nRow, int nCol, CRect rect, BOOL)
{
    if (!m_bAllowDraw)
        return FALSE;
    const CCellData* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;

    // The font has to outlive its selection: RestoreDC puts the old one back before the destructor
    // runs at the return.
    CFont font;
    // The saved state also brings back colours, background mode and pen, so drawing one cell
    // leaves nothing behind for the next.
    const int saved = pDC->SaveDC();
    if (!pDC->IsPrinting())
        pDC->FillSolidRect(CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1),
                           cell->bkColour == CLR_DEFAULT ? m_crFixedBkColour : cell->bkColour);
    pDC->SetTextColor(cell->fgColour == CLR_DEFAULT ? m_crFixedTextColour : cell->fgColour);

    const tagCellRef focus = m_idCurrentCell;
    // The captions of the current cell's row and column are set apart by weight and border, so
    // they need redrawing when the current cell moves.
    const BOOL onFocusLine = nRow == focus.row || nCol == focus.col;
    LOGFONT lf = cell->font;
    if (onFocusLine)
        lf.lfWeight = FW_SEMIBOLD;
    font.CreateFontIndirect(&lf);
    pDC->SelectObject(&font);

    if (IsValid(focus) && onFocusLine) {
        // Pressed: the caption of the focus row or column.
        rect.right++;
        // DrawEdge excludes the right and bottom edges, so the inclusive rectangle grows by one
        // first. The deflation afterwards leaves the inside of the border.
        rect.bottom++;
        pDC->DrawEdge(rect, BDR_SUNKENINNER, BF_RECT);
        rect.DeflateRect(1, 1);
    } else {
        CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        CPen dark(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW));
        // A raised look: light along the top and left, dark along the right and bottom.
        pDC->SelectObject(&light);
        pDC->MoveTo(rect.right, rect.top);
        pDC->LineTo(rect.left, rect.top);
        pDC->LineTo(rect.left, rect.bottom);
        pDC->SelectObject(&dark);
        pDC->MoveTo(rect.right, rect.top);
        pDC->LineTo(rect.right, rect.bottom);
        pDC->LineTo(rect.left, rect.bottom);
        // Takes the dark pen out of the DC before both pens are destroyed at the end of this
        // block.
        pDC->SelectStockObject(BLACK_PEN);
        rect.DeflateRect(1, 1);
    }

    pDC->SetBkMode(TRANSPARENT);
    rect.DeflateRect(m_nMargin, 0);
    CSize image;
    // The image list is used only when GetImageSize succeeds, and the text then begins after the
    // image and a margin.
    if (GetImageSize(cell->image, &image)) {
        m_pImageList->Draw(pDC, cell->image, rect.TopLeft(), ILD_NORMAL);
        rect.left += m_nMargin + image.cx;
    }
    pDC->DrawText(cell->text, rect, cell->format);
    pDC->RestoreDC(saved);
    return TRUE;
}

// A focused cell keeps its own colours and gets a frame, even when it is also selected; the
// selection colours are for the other selected cells. Printing shows none of these states.
BOOL CGridCtrl::DrawCell(CDC* pDC, int nRow, int nCol, CRect rect, BOOL)
{
    if (!m_bAllowDraw)
        return FALSE;
    const CCellData* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;

    CFont font;
    const int saved = pDC->SaveDC();
    const COLORREF background = cell->bkColour == CLR_DEFAULT ? m_crTextBkColour : cell->bkColour;
    const COLORREF ink = cell->fgColour == CLR_DEFAULT ? m_crTextColour : cell->fgColour;
    pDC->SetBkMode(TRANSPARENT);
    // The fill needs exclusive edges, so it takes one pixel more than rect. It thereby covers the
    // grid line on the cell's right and bottom pixels, which the caller draws again.
    const CRect whole(rect.left, rect.top, rect.right + 1, rect.bottom + 1);

    if ((cell->state & CELL_FOCUSED) && !pDC->IsPrinting()) {
        pDC->FillSolidRect(whole, background);
        pDC->SelectStockObject(BLACK_PEN);
        // The null brush keeps Rectangle from filling the inside, so the frame alone is drawn.
        pDC->SelectStockObject(NULL_BRUSH);
        pDC->Rectangle(rect);
        pDC->SetTextColor(ink);
        // Keeps the image and text off the frame.
        rect.DeflateRect(1, 1);
    } else if ((cell->state & CELL_SELECTED) && !pDC->IsPrinting()) {
        pDC->FillSolidRect(whole, ::GetSysColor(COLOR_HIGHLIGHT));
        pDC->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        pDC->FillSolidRect(whole, background);
        pDC->SetTextColor(ink);
    }

    if ((cell->state & CELL_DROPHILITED) && !pDC->IsPrinting()) {
        pDC->SelectStockObject(BLACK_PEN);
        pDC->SelectStockObject(NULL_BRUSH);
        pDC->Rectangle(rect);
    }

    font.CreateFontIndirect(&cell->font);
    pDC->SelectObject(&font);
    rect.DeflateRect(m_nMargin, 0);

    CSize image;
    if (GetImageSize(cell->image, &image)) {
        CPoint at = rect.TopLeft();
        if (cell->text.IsEmpty()) {
            // A check box: the image alone, in the middle of the cell.
            at.x = rect.left + rect.Width() / 2 - image.cx / 2;
            // Half the cell less half the image: from left 10, a width of 50 and an image of 16
            // give 10 + 25 - 8 = 27.
            at.y = rect.top + rect.Height() / 2 - image.cy / 2;
        }
        m_pImageList->Draw(pDC, cell->image, at, ILD_NORMAL);
        rect.left += m_nMargin + image.cx;
    }
    pDC->DrawText(cell->text, rect, cell->format);
    pDC->RestoreDC(saved);
    return TRUE;
}

// Draws one cell at once, without waiting for WM_PAINT. A caller that redraws several can pass its
// own DC, which is not released here; with null, one is fetched and released.
BOOL CGridCtrl::RedrawCell(int nRow, int nCol, CDC* pDC)
{
    if (!m_bAllowDraw || !IsCellVisible(nRow, nCol))
        return FALSE;
    CRect rect;
    if (!GetCellRect(nRow, nCol, &rect))
        return FALSE;

    BOOL ownDC = FALSE;
    if (!pDC) {
        pDC = GetDC();
        if (!pDC) {
            // Without a DC the cell is left to the next WM_PAINT, and this counts as success.
            InvalidateRect(CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), TRUE);
            return TRUE;
        }
        ownDC = TRUE;
    }

    BOOL drawn;
    if (IsFixed(nRow, nCol)) {
        drawn = DrawFixedCell(pDC, nRow, nCol, rect, TRUE);
    } else {
        drawn = DrawCell(pDC, nRow, nCol, rect, TRUE);
        // DrawCell has just painted over this cell's grid lines, so they are drawn again here.
        // Fixed cells have borders of their own.
        CPen pen;
        if (pen.CreatePen(PS_SOLID, 0, m_crGridColour)) {
            CPen* oldPen = pDC->SelectObject(&pen);
            if (m_nGridLines == GVL_HORZ || m_nGridLines == GVL_BOTH) {
                pDC->MoveTo(rect.left, rect.bottom);
                // LineTo leaves out its end point, hence the 1 added to reach the last pixel.
                pDC->LineTo(rect.right + 1, rect.bottom);
            }
            if (m_nGridLines == GVL_VERT || m_nGridLines == GVL_BOTH) {
                pDC->MoveTo(rect.right, rect.top);
                pDC->LineTo(rect.right, rect.bottom + 1);
            }
            pDC->SelectObject(oldPen);
        }
    }

    if (ownDC)
        ReleaseDC(pDC);
    return drawn;
}

// Shares one DC among the cells of the row. RedrawCell returns FALSE for a column that is out of
// view, so TRUE means that the whole row was visible and drawn.
BOOL CGridCtrl::RedrawRow(int nRow)
{
    CDC* pDC = ::IsWindow(m_hWnd) ? GetDC() : nullptr;
    BOOL all = TRUE;
    for (int col = 0; col < m_nCols; ++col)
        if (!RedrawCell(nRow, col, pDC))
            all = FALSE;
    if (pDC)
        ReleaseDC(pDC);
    return all;
}

BOOL CGridCtrl::InvalidateCellRect(const tagCellRef& cell)
{
    if (!::IsWindow(m_hWnd) || !m_bAllowDraw || !IsCellVisible(cell))
        return FALSE;
    CRect rect;
    if (!GetCellRect(cell.row, cell.col, &rect))
        return FALSE;
    // InvalidateRect excludes the right and bottom edges; without the added pixel the grid lines
    // would not be repainted.
    rect.right++;
    rect.bottom++;
    InvalidateRect(rect, TRUE);
    return TRUE;
}

void CGridCtrl::RedrawFixedCellsOfColumn(int nCol)
{
    for (int row = 0; row < m_nFixedRows; ++row)
        RedrawCell(row, nCol);
}

void CGridCtrl::RedrawFixedCellsOfRow(int nRow)
{
    for (int col = 0; col < m_nFixedCols; ++col)
        RedrawCell(nRow, col);
}

// ---------------------------------------------------------------------------
// Size and colours

void CGridCtrl::OnSize(UINT, int, int)
{
    // ResetScrollBars can show or hide a bar, which changes the client area and sends WM_SIZE
    // again from within this handler. The flag ends that inner call.
    if (m_bInSizeHandler || !::IsWindow(m_hWnd))
        return;
    m_bInSizeHandler = TRUE;
    Default();
    ResetScrollBars();
    m_bInSizeHandler = FALSE;
}

// The colours are compared with the remembered system colours, so those must be renewed last. If
// they were renewed first, a colour still at the old system value would no longer match and would
// stay behind.
void CGridCtrl::OnSysColorChange()
{
    CWnd::OnSysColorChange();
    // Colours still at the system's follow it; a panel's own stay.
    if (m_crTextColour == m_crWindowText)
        m_crTextColour = ::GetSysColor(COLOR_WINDOWTEXT);
    if (m_crFixedTextColour == m_crWindowText)
        m_crFixedTextColour = ::GetSysColor(COLOR_WINDOWTEXT);
    if (m_crTextBkColour == m_crWindowColour)
        m_crTextBkColour = ::GetSysColor(COLOR_WINDOW);
    if (m_crBkColour == m_crShadow)
        m_crBkColour = ::GetSysColor(COLOR_BTNSHADOW);
    if (m_crFixedBkColour == m_cr3DFace)
        m_crFixedBkColour = ::GetSysColor(COLOR_BTNFACE);
    m_crWindowText = ::GetSysColor(COLOR_WINDOWTEXT);
    m_crWindowColour = ::GetSysColor(COLOR_WINDOW);
    m_cr3DFace = ::GetSysColor(COLOR_BTNFACE);
    m_crShadow = ::GetSysColor(COLOR_BTNSHADOW);
}

// ---------------------------------------------------------------------------
// Scrolling

int CGridCtrl::GetScrollPos32(int nBar, BOOL bGetTrackPos)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    // The track position is asked from the scroll bar because the scroll message carries just 16
    // bits, too few for a tall grid's pixel position.
    info.fMask = bGetTrackPos ? SIF_TRACKPOS : SIF_POS;
    if (!::IsWindow(m_hWnd) || !GetScrollInfo(nBar, &info, info.fMask))
        return 0;
    return bGetTrackPos ? info.nTrackPos : info.nPos;
}

BOOL CGridCtrl::SetScrollPos32(int nBar, int nPos, BOOL bRedraw)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = nPos;
    return ::IsWindow(m_hWnd) && SetScrollInfo(nBar, &info, bRedraw);
}

void CGridCtrl::OnVScroll(UINT nSBCode, UINT, CScrollBar*)
{
    ScrollBy(SB_VERT, nSBCode);
}

void CGridCtrl::OnHScroll(UINT nSBCode, UINT, CScrollBar*)
{
    ScrollBy(SB_HORZ, nSBCode);
}

// Handles both directions. The scroll position is in pixels, while the line steps move by the size
// of one row or column, so the view starts on a whole one. The first shown cell is read before the
// position changes, as the steps are measured from it.
void CGridCtrl::ScrollBy(int nBar, UINT nSBCode)
{
    if (::GetFocus() != m_hWnd)
        SetFocus();
    m_TitleTip.Hide();

    const BOOL vertical = nBar == SB_VERT;
    const int position = GetScrollPos32(nBar);
    const int maximum = vertical ? m_nVScrollMax : m_nHScrollMax;
    const tagCellRef topLeft = GetTopLeftNonFixedCell();
    CRect client;
    GetClientRect(&client);
    // The scrolling part of the window.
    CRect area = client;
    if (vertical)
        area.top = GetFixedRowHeight();
    else
        area.left = GetFixedColumnWidth();

    switch (nSBCode) {
    case SB_LINEDOWN:  // also SB_LINERIGHT
        if (position < maximum) {
            // The step is the size of the row or column that leaves the view, so the next one
            // becomes the first.
            const int step = vertical ? GetRowHeight(topLeft.row) : GetColumnWidth(topLeft.col);
            SetScrollPos32(nBar, position + step);
            // Windows limits the position to the bar's range. If it did not move, shifting the
            // picture would put it out of step with the position.
            if (GetScrollPos32(nBar) == position)
                break;
            CRect strip = area;
            if (vertical) {
                ScrollWindow(0, -step, area);
                // ScrollWindow moves the pixels already drawn, so only the strip uncovered at the
                // far end needs painting.
                strip.top = strip.bottom - step;
            } else {
                ScrollWindow(-step, 0, area);
                strip.left = strip.right - step;
            }
            InvalidateRect(strip);
        }
        break;

    case SB_LINEUP:  // also SB_LINELEFT
        if (position > 0 && (vertical ? topLeft.row > m_nFixedRows : topLeft.col > m_nFixedCols)) {
            // Going back, the step is the size of the item before the first shown: with row 8
            // first, row 7 of height 20 takes the position from 100 to 80.
            const int step = vertical ? GetRowHeight(topLeft.row - 1) : GetColumnWidth(topLeft.col - 1);
            SetScrollPos32(nBar, std::max(0, position - step));
            if (vertical) {
                ScrollWindow(0, step, area);
                CRect strip = area;
                strip.bottom = strip.top + step;
                InvalidateRect(strip);
            } else {
                Invalidate();
            }
        }
        break;

    case SB_PAGEDOWN:
        if (position < maximum) {
            // A page is the scrolling part without the fixed band: a height of 300 with 40 fixed
            // moves by 260, cut off at the maximum.
            const int page = vertical ? client.Height() - GetFixedRowHeight() : client.Width() - GetFixedColumnWidth();
            SetScrollPos32(nBar, std::min(maximum, position + page));
            InvalidateRect(area);
        }
        break;

    case SB_PAGEUP:
        if (position > 0) {
            const int page = vertical ? client.Height() - GetFixedRowHeight() : client.Width() - GetFixedColumnWidth();
            // Stops at the start: from 100, a page of 260 gives 0.
            SetScrollPos32(nBar, std::max(0, position - page));
            InvalidateRect(area);
        }
        break;

    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        SetScrollPos32(nBar, GetScrollPos32(nBar, TRUE));
        // The view moves by whole rows or columns, so a drag that stays within one leaves the
        // picture as it is and needs no repaint.
        if (GetTopLeftNonFixedCell() != topLeft)
            InvalidateRect(area);
        break;

    case SB_TOP:
        if (position > 0) {
            SetScrollPos32(nBar, 0);
            Invalidate();
        }
        break;

    case SB_BOTTOM:
        if (position < maximum) {
            SetScrollPos32(nBar, maximum);
            Invalidate();
        }
        break;

    default:
        break;
    }
}

BOOL CGridCtrl::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // -1 stands for a page per notch. Part of a notch is dropped by the division here: a delta of
    // 60 gives 0 pages.
    if (m_nRowsPerWheelNotch == -1) {
        const int pages = zDelta / WHEEL_DELTA;
        for (int i = 0; i < std::abs(pages); ++i)
            PostMessage(WM_VSCROLL, pages > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
    } else {
        // Multiplying first keeps parts of a notch: 3 rows with a delta of 40 give 120 / 120 = 1
        // line. A positive delta scrolls up; -240 gives -6, six lines down. The steps are posted,
        // so they run through OnVScroll after this handler returns.
        const int lines = m_nRowsPerWheelNotch * zDelta / WHEEL_DELTA;
        for (int i = 0; i < lines; ++i)
            PostMessage(WM_VSCROLL, SB_LINEUP, 0);
        for (int i = 0; i < -lines; ++i)
            PostMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    }
    return static_cast<BOOL>(Default());
}
