/*
 * Divides one window into a grid of panes with bars between them that the mouse can drag.
 * CreateStatic fixes the grid and must come before CreateView, which puts a window in one cell
 * under an id worked out from its row and column. Callers and drags set ideal sizes; RecalcLayout
 * turns them into current sizes, and PaneRect and BarRect derive from those the geometry for
 * painting, hit tests and tracking. A drag runs from OnLButtonDown through StartTracking and
 * OnMouseMove to StopTracking, which stores the new ideal sizes and lays out again.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_CANCELMODE()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

namespace {

// Also the step between rows in the pane ids, so more columns than this would make ids of two rows
// collide.
constexpr int kMaxPanesEachWay = 16;
// Sixteen panes have at most 15 bars between them. Row bar 1 crossing column bar 2 is
// intersection1 + 17, and 17 / 15 and 17 % 15 give back 1 and 2.
constexpr int kIntersectionsPerRow = 15;

bool SystemBeforeVersion4()
{
    // GetVersion holds the major version in its lowest byte.
    return LOBYTE(LOWORD(::GetVersion())) < 4;
}

}  // namespace

CSplitterWnd::CSplitterWnd()
{
    if (SystemBeforeVersion4()) {
        m_cxSplitter = m_cySplitter = 6;
        m_cxBorder = m_cyBorder = 1;
        m_cxEdge = m_cyEdge = 1;
    } else {
        // A 3-pixel bar between the two 2-pixel edges of its panes.
        m_cxSplitter = m_cySplitter = 7;
        m_cxBorder = m_cyBorder = 2;
        m_cxEdge = m_cyEdge = 2;
    }
}

CSplitterWnd::~CSplitterWnd()
{
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
}

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    if (m_hWnd || !pParentWnd || nRows < 1 || nCols < 1 || nRows > kMaxPanesEachWay || nCols > kMaxPanesEachWay)
        return FALSE;
    // The object can be created again once its window is gone, so arrays of an earlier grid may
    // still be here.
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
    m_nRows = m_nMaxRows = nRows;
    m_nCols = m_nMaxCols = nCols;
    m_pRowInfo = new CRowColInfo[nRows]();
    m_pColInfo = new CRowColInfo[nCols]();
    // The tracker is drawn over the panes: the children are not clipped.
    dwStyle = (dwStyle | WS_CHILD) & ~(WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL);
    LPCSTR className = AfxRegisterWndClass(CS_DBLCLKS);
    // The window starts with no area; the panes get their places when its parent sizes it and
    // OnSize runs.
    return CreateEx(0, className, nullptr, dwStyle, CRect(0, 0, 0, 0), pParentWnd, nID, nullptr);
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext)
{
    if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass)
        return FALSE;
    if (::GetDlgItem(m_hWnd, IdFromRowCol(row, col)))
        return FALSE;  // the pane exists already
    CObject* object = pViewClass->CreateObject();
    auto* pane = object ? DYNAMIC_DOWNCAST(CWnd, object) : nullptr;
    if (!pane) {
        // An object that is not a CWnd has no window to delete it, so it is deleted here; for null
        // this does nothing.
        delete object;
        return FALSE;
    }
    // The sizes belong to the whole column and row, so with several panes in a column the last one
    // created decides its width. They take effect at the next RecalcLayout.
    m_pColInfo[col].nIdealSize = sizeInit.cx;
    m_pRowInfo[row].nIdealSize = sizeInit.cy;
    // No border: the splitter draws the pane's edge. A view that fails
    // deletes itself with its window.
    CRect rect(0, 0, sizeInit.cx, sizeInit.cy);
    if (!pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, static_cast<UINT>(IdFromRowCol(row, col)),
                      pContext))
        return FALSE;
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    cyCur = m_pRowInfo[row].nCurSize;
    cyMin = m_pRowInfo[row].nMinSize;
}

// Changes only what is wanted: the panes stay where they are until RecalcLayout is called.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    m_pRowInfo[row].nIdealSize = cyIdeal;
    m_pRowInfo[row].nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxCur = m_pColInfo[col].nCurSize;
    cxMin = m_pColInfo[col].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    m_pColInfo[col].nIdealSize = cxIdeal;
    m_pColInfo[col].nMinSize = cxMin;
}

int CSplitterWnd::IdFromRowCol(int row, int col) const
{
    // Row 2, column 3 gives AFX_IDW_PANE_FIRST + 35. IsChildPane undoes this sum, so the two must
    // change together.
    return static_cast<int>(AFX_IDW_PANE_FIRST) + row * kMaxPanesEachWay + col;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return nullptr;
    return GetDlgItem(IdFromRowCol(row, col));
}

BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol)
{
    // Only a direct child counts: a control inside a pane is not itself a pane.
    if (!pWnd || !pWnd->m_hWnd || ::GetParent(pWnd->m_hWnd) != m_hWnd)
        return FALSE;
    const int index = ::GetDlgCtrlID(pWnd->m_hWnd) - static_cast<int>(AFX_IDW_PANE_FIRST);
    const int row = index / kMaxPanesEachWay;
    const int col = index % kMaxPanesEachWay;
    // The test for a negative index is needed, since division rounds towards zero: -1 would give
    // row 0 and column -1, and pass the other two tests.
    if (index < 0 || row >= m_nRows || col >= m_nCols)
        return FALSE;
    if (pRow)
        *pRow = row;
    if (pCol)
        *pCol = col;
    return TRUE;
}

void CSplitterWnd::GetInsideRect(CRect& rect) const
{
    GetClientRect(&rect);
    rect.DeflateRect(m_cxBorder, m_cyBorder);
}

// Adds up the current sizes and bars before the pane, so it is right only after a layout. With a
// 2-pixel border, 7-pixel bars and a first column of 100, column 0 spans 2 to 102 and column 1
// begins at 109.
CRect CSplitterWnd::PaneRect(int row, int col) const
{
    CRect inside;
    GetInsideRect(inside);
    int x = inside.left;
    for (int c = 0; c < col; ++c)
        x += m_pColInfo[c].nCurSize + m_cxSplitter;
    int y = inside.top;
    for (int r = 0; r < row; ++r)
        y += m_pRowInfo[r].nCurSize + m_cySplitter;
    return CRect(x, y, x + m_pColInfo[col].nCurSize, y + m_pRowInfo[row].nCurSize);
}

// A bar starts where the pane before it ends and runs the full length of the inside area. Codes
// that are not a single bar, intersections among them, give an empty rectangle.
CRect CSplitterWnd::BarRect(int ht) const
{
    CRect inside;
    GetInsideRect(inside);
    if (ht >= colBar1 && ht < colBar1 + m_nCols - 1) {
        CRect pane = PaneRect(0, ht - colBar1);
        return CRect(pane.right, inside.top, pane.right + m_cxSplitter, inside.bottom);
    }
    if (ht >= rowBar1 && ht < rowBar1 + m_nRows - 1) {
        CRect pane = PaneRect(ht - rowBar1, 0);
        return CRect(inside.left, pane.bottom, inside.right, pane.bottom + m_cySplitter);
    }
    return CRect(0, 0, 0, 0);
}

// Shares out nSize from the first pane to the last, setting nCurSize and leaving the ideal sizes
// alone, so panes squeezed by a small window come back when it grows. With 300 pixels, 7-pixel
// bars and an ideal of 100, the first of two panes gets 100, the bar 7 and the last 193.
void CSplitterWnd::LayoutRowCol(CRowColInfo* pInfoArray, int nMax, int nSize, int nSizeSplitter, int nSizeEdge)
{
    if (nSize < 0)
        nSize = 0;
    for (int i = 0; i < nMax; ++i) {
        CRowColInfo& info = pInfoArray[i];
        if (i == nMax - 1) {
            info.nCurSize = nSize;  // the last takes what remains
            break;
        }
        // Once the space is used up, the remaining panes get no size, whatever their ideal.
        if (nSize == 0) {
            info.nCurSize = 0;
            continue;
        }
        // A pane whose ideal size is below its minimum is hidden.
        const int wanted = info.nIdealSize < info.nMinSize ? 0 : info.nIdealSize;
        info.nCurSize = wanted < nSize ? wanted : nSize;
        nSize -= info.nCurSize;
        if (nSize > nSizeSplitter) {
            nSize -= nSizeSplitter;  // the bar after it
        } else {
            // No room for the bar: the pane takes the rest.
            info.nCurSize += nSize;
            // Leaves room for the bar except for the part that may lie over the border. With 100
            // pixels, a bar of 7, an edge of 2 and an ideal of 98, the pane grows to 100 and is
            // cut to 95; its bar then covers 95 to 102, up to the edge of the client area.
            if (info.nCurSize > nSizeSplitter - nSizeEdge)
                info.nCurSize -= nSizeSplitter - nSizeEdge;
            nSize = 0;
        }
    }
}

void CSplitterWnd::RecalcLayout()
{
    if (!m_hWnd || !m_pRowInfo || !m_pColInfo)
        return;
    CRect inside;
    GetInsideRect(inside);
    // Both directions must be laid out before the loop, because PaneRect reads the current sizes
    // of the columns and the rows.
    LayoutRowCol(m_pColInfo, m_nCols, inside.Width(), m_cxSplitter, m_cxEdge);
    LayoutRowCol(m_pRowInfo, m_nRows, inside.Height(), m_cySplitter, m_cyEdge);
    for (int row = 0; row < m_nRows; ++row) {
        for (int col = 0; col < m_nCols; ++col) {
            HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
            // A cell may have no pane yet; its space is kept.
            if (!pane)
                continue;
            CRect rect = PaneRect(row, col);
            ::SetWindowPos(pane, nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // The bars and edges, not the panes.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
}

int CSplitterWnd::HitTest(CPoint pt) const
{
    int colHit = -1;
    int rowHit = -1;
    for (int col = 0; col + 1 < m_nCols; ++col) {
        if (BarRect(colBar1 + col).PtInRect(pt))
            colHit = col;
    }
    for (int row = 0; row + 1 < m_nRows; ++row) {
        if (BarRect(rowBar1 + row).PtInRect(pt))
            rowHit = row;
    }
    // Where two bars cross, both contain the point, so the intersection has to be tested before
    // either bar alone.
    if (colHit >= 0 && rowHit >= 0)
        return intersection1 + rowHit * kIntersectionsPerRow + colHit;
    if (colHit >= 0)
        return colBar1 + colHit;
    if (rowHit >= 0)
        return rowBar1 + rowHit;
    // The callers compare these codes with >=, so they depend on the order noHit, row bars, column
    // bars, intersections, with no overlap between the ranges.
    return noHit;
}

void CSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect)
{
    if (nType == splitBar) {
        pDC->FillSolidRect(rect, ::GetSysColor(COLOR_3DFACE));
        return;
    }
    // The pane's sunken edge, drawn round it.
    CRect edge = rect;
    edge.InflateRect(m_cxEdge, m_cyEdge);
    RECT drawn = edge;
    ::DrawEdge(pDC->m_hDC, &drawn, m_cxEdge >= 2 ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    // The panes paint themselves; the splitter does not clip them.
    for (int row = 0; row < m_nRows; ++row) {
        for (int col = 0; col < m_nCols; ++col) {
            HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
            // Without this the fill below would paint over the panes. The area of a hidden pane
            // stays in the clip region and is filled.
            if (pane && ::IsWindowVisible(pane))
                dc.ExcludeClipRect(PaneRect(row, col));
        }
    }
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, ::GetSysColor(COLOR_3DFACE));
    for (int col = 0; col + 1 < m_nCols; ++col)
        OnDrawSplitter(&dc, splitBar, BarRect(colBar1 + col));
    for (int row = 0; row + 1 < m_nRows; ++row)
        OnDrawSplitter(&dc, splitBar, BarRect(rowBar1 + row));
    // Drawn after the bars, because each edge reaches out of its pane into the bars beside it and
    // would be covered by them.
    for (int row = 0; row < m_nRows; ++row) {
        for (int col = 0; col < m_nCols; ++col) {
            CRect pane = PaneRect(row, col);
            if (!pane.IsRectEmpty())
                OnDrawSplitter(&dc, splitBorder, pane);
        }
    }
}

BOOL CSplitterWnd::OnEraseBkgnd(CDC*)
{
    return TRUE;  // painted whole in OnPaint
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The message also comes up from the panes, with pWnd naming the pane; those keep their own
    // cursor.
    if (pWnd != this || nHitTest != HTCLIENT)
        return CWnd::OnSetCursor(pWnd, nHitTest, message);
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    // During a drag the shape follows the bar that was grabbed, even when the mouse has run ahead
    // of it or past the limits.
    int ht = m_bTracking ? m_htTrack : HitTest(point);
    LPCSTR shape = IDC_ARROW;
    if (ht >= intersection1)
        shape = IDC_SIZEALL;
    else if (ht >= colBar1)
        shape = IDC_SIZEWE;
    else if (ht >= rowBar1)
        shape = IDC_SIZENS;
    ::SetCursor(::LoadCursorA(nullptr, shape));
    return TRUE;
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point)
{
    if (m_bTracking)
        return;
    int ht = HitTest(point);
    if (ht < rowBar1)
        return;
    StartTracking(ht);
    // From the mouse to the tracker's corner: x on the column bar (also at
    // an intersection), y on the row bar.
    m_ptTrackOffset = CPoint(0, 0);
    // Keeps the bar from jumping to the mouse: a bar at 102 grabbed at 105 gives -3, so a mouse at
    // 150 puts it at 147.
    if (m_htTrack >= colBar1)
        m_ptTrackOffset.x = m_rectTracker.left - point.x;
    if (m_htTrack >= intersection1)
        m_ptTrackOffset.y = m_rectTracker2.top - point.y;
    else if (m_htTrack < colBar1)
        m_ptTrackOffset.y = m_rectTracker.top - point.y;
}

// Works out the grabbed bar or bars and the area they may move in, then takes the mouse and draws
// the trackers. The panes do not move until StopTracking accepts the drag.
void CSplitterWnd::StartTracking(int ht)
{
    if (ht < rowBar1)
        return;
    CRect inside;
    GetInsideRect(inside);
    m_htTrack = ht;
    m_rectLimit = inside;
    m_bTracking2 = FALSE;
    m_rectTracker2.SetRectEmpty();
    int col = -1;
    int row = -1;
    if (ht >= intersection1) {
        row = (ht - intersection1) / kIntersectionsPerRow;
        col = (ht - intersection1) % kIntersectionsPerRow;
    } else if (ht >= colBar1) {
        col = ht - colBar1;
    } else {
        row = ht - rowBar1;
    }
    // A bar moves between the far edges of the two panes it divides. Of
    // the two trackers, m_rectTracker is the column bar's (when there is
    // one) and m_rectTracker2 the row bar's at an intersection.
    if (col >= 0) {
        // For a bar between columns at 2 to 102 and 109 to 302 the limits are 2 and 302, so
        // dragging it never changes the far side of either column.
        m_rectTracker = BarRect(colBar1 + col);
        m_rectLimit.left = PaneRect(0, col).left;
        m_rectLimit.right = PaneRect(0, col + 1).right;
    }
    if (row >= 0) {
        CRect& tracker = col >= 0 ? m_rectTracker2 : m_rectTracker;
        tracker = BarRect(rowBar1 + row);
        m_rectLimit.top = PaneRect(row, 0).top;
        m_rectLimit.bottom = PaneRect(row + 1, 0).bottom;
        m_bTracking2 = col >= 0;
    }
    // Keeps the limits from being inverted, so that OnMouseMove has a range to clamp to.
    if (m_rectLimit.right < m_rectLimit.left)
        m_rectLimit.right = m_rectLimit.left;
    if (m_rectLimit.bottom < m_rectLimit.top)
        m_rectLimit.bottom = m_rectLimit.top;
    SetCapture();
    // The splitter takes the keys while a bar moves (Escape cancels).
    SetFocus();
    // Set only after the capture and the focus have moved, since until then StopTracking returns
    // at once and a message sent by those calls cannot end the drag.
    m_bTracking = TRUE;
    OnInvertTracker(m_rectTracker);
    if (m_bTracking2)
        OnInvertTracker(m_rectTracker2);
}

void CSplitterWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    // Without the capture the move is not part of a drag, even if the flag is still set.
    if (!m_bTracking || GetCapture() != this) {
        CWnd::OnMouseMove(nFlags, point);
        return;
    }
    CPoint corner = point + m_ptTrackOffset;
    const bool moveColumnBar = m_htTrack >= colBar1;  // a column bar or an intersection
    const bool moveRowBar = m_htTrack < colBar1 || m_htTrack >= intersection1;
    if (moveColumnBar) {
        // The limit is for the bar's left side, so its width comes off: with 2 to 302 and a
        // 7-pixel bar, it stops at 295. The lower limit is applied second and wins when there is
        // less room than the bar needs.
        const int limitRight = m_rectLimit.right - m_rectTracker.Width();
        corner.x = corner.x > limitRight ? limitRight : corner.x;
        corner.x = corner.x < m_rectLimit.left ? m_rectLimit.left : corner.x;
        if (corner.x != m_rectTracker.left) {
            // The tracker is inverted at its old place before it moves and once at the new one.
            // Each draw must have its matching second draw on the same rectangle, or a trace stays
            // on the screen.
            OnInvertTracker(m_rectTracker);
            m_rectTracker.OffsetRect(corner.x - m_rectTracker.left, 0);
            OnInvertTracker(m_rectTracker);
        }
    }
    if (moveRowBar) {
        // At an intersection the row bar has the second tracker; alone it uses the first, as
        // StartTracking set them up.
        CRect& tracker = moveColumnBar ? m_rectTracker2 : m_rectTracker;
        const int limitBottom = m_rectLimit.bottom - tracker.Height();
        corner.y = corner.y > limitBottom ? limitBottom : corner.y;
        corner.y = corner.y < m_rectLimit.top ? m_rectLimit.top : corner.y;
        if (corner.y != tracker.top) {
            OnInvertTracker(tracker);
            tracker.OffsetRect(0, corner.y - tracker.top);
            OnInvertTracker(tracker);
        }
    }
}

void CSplitterWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bTracking)
        StopTracking(TRUE);
    else
        CWnd::OnLButtonUp(nFlags, point);
}

void CSplitterWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (m_bTracking && nChar == VK_ESCAPE)
        StopTracking(FALSE);
    else if (m_bTracking && nChar == VK_RETURN)
        StopTracking(TRUE);
    else
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CSplitterWnd::OnCancelMode()
{
    StopTracking(FALSE);
    CWnd::OnCancelMode();
}

void CSplitterWnd::OnCaptureChanged(CWnd* pWnd)
{
    // Another window took the mouse: the drag ends where it was.
    if (pWnd != this)
        StopTracking(FALSE);
    CWnd::OnCaptureChanged(pWnd);
}

// Ends a drag from any of its ways out: button, key, cancelled mode or lost capture. Without a
// drag it does nothing, so the handlers may call it freely.
void CSplitterWnd::StopTracking(BOOL bAccept)
{
    if (!m_bTracking)
        return;
    // The trackers are erased while the panes under them are still in place; after a new layout
    // the second inversion would not meet the same pixels.
    OnInvertTracker(m_rectTracker);
    if (m_bTracking2)
        OnInvertTracker(m_rectTracker2);
    const int ht = m_htTrack;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED: OnCaptureChanged then calls
    // StopTracking(FALSE) again, and that call must find no drag, or it would invert the trackers
    // once more.
    m_bTracking = FALSE;
    m_bTracking2 = FALSE;
    m_htTrack = noHit;
    if (GetCapture() == this)
        ReleaseCapture();
    // The focus goes back to the active pane.
    if (CWnd* pane = GetActivePane())
        pane->SetFocus();
    if (!bAccept)
        return;
    if (ht >= intersection1) {
        // The code is split as in StartTracking: the remainder is the column and the quotient the
        // row.
        TrackColumnSize(m_rectTracker.left, (ht - intersection1) % kIntersectionsPerRow);
        TrackRowSize(m_rectTracker2.top, (ht - intersection1) / kIntersectionsPerRow);
    } else if (ht >= colBar1) {
        TrackColumnSize(m_rectTracker.left, ht - colBar1);
    } else {
        TrackRowSize(m_rectTracker.top, ht - rowBar1);
    }
    RecalcLayout();
}

void CSplitterWnd::TrackColumnSize(int x, int col)
{
    // The bar's left side is the column's right side, so a bar dropped at 147 with the column
    // starting at 2 gives a width of 145.
    const int width = x - PaneRect(0, col).left;
    // A width below the column's minimum is stored as it is; LayoutRowCol then hides the column,
    // unless it is the last.
    m_pColInfo[col].nIdealSize = width > 0 ? width : 0;
}

void CSplitterWnd::TrackRowSize(int y, int row)
{
    const int height = y - PaneRect(row, 0).top;
    m_pRowInfo[row].nIdealSize = height > 0 ? height : 0;
}

void CSplitterWnd::OnInvertTracker(const CRect& rect)
{
    if (rect.IsRectEmpty())
        return;
    // A grey dither over whatever lies under it: drawn twice, it is gone.
    static const WORD kPattern[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, kPattern);
    HBRUSH brush = ::CreatePatternBrush(bits);
    // A cached DC without DCX_CLIPCHILDREN, so that the bar shows over the panes and not just
    // between them.
    HDC dc = ::GetDCEx(m_hWnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    HGDIOBJ old = ::SelectObject(dc, brush);
    ::PatBlt(dc, rect.left, rect.top, rect.Width(), rect.Height(), PATINVERT);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    ::DeleteObject(brush);
    ::DeleteObject(bits);
}

// Asks the frame for its active view first, then tries the window with the focus, which covers
// panes that are not views. pRow and pCol are written only when a pane is found.
CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol)
{
    CFrameWnd* frame = GetParentFrame();
    CWnd* pane = frame ? frame->GetActiveView() : nullptr;
    if (pane && IsChildPane(pane, pRow, pCol))
        return pane;
    pane = GetFocus();
    if (pane && IsChildPane(pane, pRow, pCol))
        return pane;
    return nullptr;
}

// A given pWnd is used in place of row and col. A view is activated through the frame, so that
// commands are routed to it; other panes, or a splitter without a frame, just get the focus.
void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd)
{
    CWnd* pane = pWnd ? pWnd : GetPane(row, col);
    if (!pane)
        return;
    CFrameWnd* frame = GetParentFrame();
    if (frame && pane->IsKindOf(RUNTIME_CLASS(CView)))
        frame->SetActiveView(static_cast<CView*>(pane));
    else
        pane->SetFocus();
}

BOOL CSplitterWnd::CanActivateNext(BOOL)
{
    // The direction does not matter, because ActivateNext wraps round at both ends.
    return m_nRows * m_nCols > 1;
}

// Goes through the panes row by row. In a 2 by 2 grid the pane after (0, 1) is (1, 0), the one
// after (1, 1) is (0, 0), and going back from (0, 0) leads to (1, 1).
void CSplitterWnd::ActivateNext(BOOL bPrev)
{
    int row = 0;
    int col = 0;
    if (!GetActivePane(&row, &col)) {
        SetActivePane(0, 0);
        return;
    }
    if (bPrev) {
        if (--col < 0) {
            col = m_nCols - 1;
            if (--row < 0)
                row = m_nRows - 1;
        }
    } else {
        if (++col >= m_nCols) {
            col = 0;
            if (++row >= m_nRows)
                row = 0;
        }
    }
    SetActivePane(row, col);
}

BOOL CSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The splitter's own handlers come first; the frame sees only what they leave.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    // What the splitter does not take goes on to its frame.
    CFrameWnd* frame = GetParentFrame();
    return frame && frame->SendMessage(WM_COMMAND, wParam, lParam) != 0;
}

BOOL CSplitterWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    CFrameWnd* frame = GetParentFrame();
    if (!frame)
        return FALSE;
    *pResult = frame->SendMessage(WM_NOTIFY, wParam, lParam);
    // Once there is a frame, the notification counts as handled and the frame's answer is the
    // result, even when that is 0.
    return TRUE;
}
