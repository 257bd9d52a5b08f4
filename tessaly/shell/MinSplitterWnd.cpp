/*
 * Enforces pane minimums at three points: when sizes are dealt out, while a bar is dragged and
 * when the splitter itself is resized. LayoutRowCol serves rows and columns alike and moves room
 * between panes. The two message handlers prevent impossible sizes beforehand by correcting the
 * mouse point before the base sees it and the proposed window size after. All of them work from
 * the nMinSize values in the row and column info.
 */
#include "framework/Framework.h"

#include "tessaly/shell/MinSplitterWnd.h"

IMPLEMENT_DYNAMIC(CMinSplitterWnd, CSplitterWnd)

BEGIN_MESSAGE_MAP(CMinSplitterWnd, CSplitterWnd)
    ON_WM_MOUSEMOVE()
    ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

namespace {

// The splitter's numbering of bar intersections (intersection1 + row * 15 + col).
constexpr int kIntersectionsPerRow = 15;

}  // namespace

CMinSplitterWnd::CMinSplitterWnd() = default;

CMinSplitterWnd::~CMinSplitterWnd() = default;

// With size 790, a bar of 7, a left pane of ideal 250 and minimum 220 and a right minimum of 550,
// the left takes 250 and 533 remain. The right lacks 17, which the left gives up: 233 + 7 + 550 =
// 790.
void CMinSplitterWnd::LayoutRowCol(CRowColInfo* info, int count, int size, int bar, int edge)
{
    if (size < 0)
        size = 0;
    int remain = size;
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        // Every pane but the last starts at its ideal size, at least its
        // minimum; the last takes what remains.
        const int start = last ? remain : (info[i].nIdealSize < info[i].nMinSize ? info[i].nMinSize : info[i].nIdealSize);
        if (remain == 0 || (i > 0 && remain < info[i].nMinSize)) {
            info[i].nCurSize = remain;
            // What it lacks comes from the panes before it, the nearest
            // last, each down to its own minimum.
            int missing = info[i].nMinSize - remain;
            for (int j = i - 1; j >= 0 && missing > 0; --j) {
                const int spare = info[j].nCurSize - info[j].nMinSize;
                if (spare <= 0)
                    continue;
                const int give = spare < missing ? spare : missing;
                info[j].nCurSize -= give;
                // The ideal shrinks as well, so the next layout starts from the reduced size.
                info[j].nIdealSize -= give;
                info[i].nCurSize += give;
                missing -= give;
            }
            remain = 0;
        } else {
            info[i].nCurSize = start <= remain ? start : remain;
            remain -= info[i].nCurSize;
        }
        if (last)
            break;
        if (remain > bar) {
            remain -= bar;
        } else {
            // No room is left beyond the bar: this pane absorbs the rest, and a remain of 0 sends
            // the next pane into the borrowing branch above.
            info[i].nCurSize += remain;
            if (info[i].nCurSize > bar - edge)
                info[i].nCurSize -= bar - edge;
            remain = 0;
        }
    }
    // When the minimums do not fit, the sizes add up to more than was given: in the example above,
    // a size of 700 still yields 220 and 550.
    for (int i = 0; i < count; ++i)
        if (info[i].nCurSize < info[i].nMinSize)
            info[i].nCurSize = info[i].nMinSize;
}

// Bars lie between panes, so the first pane adds none. With borders of 2 and a bar of 7, minimums
// of 220 and 550 give 4 + 770 + 7 = 781.
CSize CMinSplitterWnd::MinimumSize() const
{
    CSize size(2 * m_cxBorder, 2 * m_cyBorder);
    for (int col = 0; col < m_nCols; ++col)
        size.cx += m_pColInfo[col].nMinSize + (col > 0 ? m_cxSplitter : 0);
    for (int row = 0; row < m_nRows; ++row)
        size.cy += m_pRowInfo[row].nMinSize + (row > 0 ? m_cySplitter : 0);
    return size;
}

void CMinSplitterWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bTracking && GetCapture() == this && m_pColInfo && m_pRowInfo) {
        CRect client;
        GetClientRect(&client);
        // The offset turns the mouse point into the bar's corner; it is taken off again before the
        // base call.
        CPoint corner = point + m_ptTrackOffset;
        const bool columnBar = m_htTrack >= colBar1;
        const bool rowBar = m_htTrack < colBar1 || m_htTrack >= intersection1;
        int col = -1;
        int row = -1;
        if (m_htTrack >= intersection1) {
            // intersection1 + 16 is row 1, column 1. An intersection moves both bars, so both
            // limits below apply.
            row = (m_htTrack - intersection1) / kIntersectionsPerRow;
            col = (m_htTrack - intersection1) % kIntersectionsPerRow;
        } else if (m_htTrack >= colBar1) {
            col = m_htTrack - colBar1;
        } else {
            row = m_htTrack - rowBar1;
        }
        // The bar's left edge lies where the pane before it ends: the panes
        // on either side keep at least their minimums.
        if (columnBar && col >= 0) {
            // Panes before the bar keep their current sizes, those after it may be squeezed to
            // their minimums. With a client width of 800, borders of 2, a bar of 7 and minimums of
            // 220 and 550, the bar may stand from 222 to 241.
            int low = m_cxBorder;
            for (int c = 0; c < col; ++c)
                low += m_pColInfo[c].nCurSize + m_cxSplitter;
            low += m_pColInfo[col].nMinSize;
            int high = client.right - m_cxBorder;
            for (int c = m_nCols - 1; c > col; --c)
                high -= m_pColInfo[c].nMinSize + m_cxSplitter;
            if (corner.x > high)
                corner.x = high;
            // Tested last, so the lower limit wins if the two cross.
            if (corner.x < low)
                corner.x = low;
        }
        if (rowBar && row >= 0) {
            int low = m_cyBorder;
            for (int r = 0; r < row; ++r)
                low += m_pRowInfo[r].nCurSize + m_cySplitter;
            low += m_pRowInfo[row].nMinSize;
            int high = client.bottom - m_cyBorder;
            for (int r = m_nRows - 1; r > row; --r)
                high -= m_pRowInfo[r].nMinSize + m_cySplitter;
            if (corner.y > high)
                corner.y = high;
            if (corner.y < low)
                corner.y = low;
        }
        point = CPoint(corner.x - m_ptTrackOffset.x, corner.y - m_ptTrackOffset.y);
    }
    CSplitterWnd::OnMouseMove(nFlags, point);
}

void CMinSplitterWnd::OnWindowPosChanging(WINDOWPOS* pos)
{
    CSplitterWnd::OnWindowPosChanging(pos);
    // Before the panes' info exists there are no minimums to keep, and a pure move needs no
    // correction.
    if (!m_pColInfo || !m_pRowInfo || (pos->flags & SWP_NOSIZE))
        return;
    const CSize minimum = MinimumSize();
    CRect now;
    GetWindowRect(&now);
    // pos holds parent coordinates, so the current rectangle is converted before the edges are
    // compared.
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&now);
    // With a minimum of 781, x = 100 and cx = 700, a moving left edge is put back to x = 19, and
    // the right edge stays at 800.
    if (pos->cx < minimum.cx) {
        // When the left edge is what moves, the right edge stays.
        if (!(pos->flags & SWP_NOMOVE) && pos->x != now.left)
            pos->x -= minimum.cx - pos->cx;
        pos->cx = minimum.cx;
    }
    if (pos->cy < minimum.cy) {
        if (!(pos->flags & SWP_NOMOVE) && pos->y != now.top)
            pos->y -= minimum.cy - pos->cy;
        pos->cy = minimum.cy;
    }
}
