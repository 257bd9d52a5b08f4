// CGridCtrl: keyboard and mouse, the auto-scroll timer and the title tip.
#include "framework/Framework.h"

#include "tessaly/pages/grid/GridCtrl.h"

#include <algorithm>

namespace {

// GetKeyState sets the high bit of its SHORT result while a key is down, which makes the value
// negative. It gives the state as of the message being handled, so a key released since then still
// counts as held.
BOOL KeyHeld(int key)
{
    return ::GetKeyState(key) < 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Keyboard

void CGridCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Without a valid current cell there is nothing to move from, so the key goes to the base
    // class. Past this check the method works on a copy, next, and commits it through SetFocusCell
    // at the end.
    if (!IsValid(m_idCurrentCell)) {
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }

    const BOOL ctrl = KeyHeld(VK_CONTROL);
    const BOOL shift = KeyHeld(VK_SHIFT);
    if (ctrl) {
        // These commands leave next alone. The letter then reaches the default branch of the
        // second switch, which passes it to the base class and returns. Ctrl with a movement key
        // does nothing here and moves as usual below.
        switch (nChar) {
        case 'A':
            OnEditSelectAll();
            break;
        case 'C':
            OnEditCopy();
            break;
        case 'V':
            OnEditPaste();
            break;
        case 'X':
            OnEditCut();
            break;
        default:
            break;
        }
    }

    tagCellRef next = m_idCurrentCell;
    BOOL wrapped = FALSE;
    switch (nChar) {
    case VK_TAB:
        // Tab walks the non-fixed cells in reading order and wraps at the row ends. With one fixed
        // row, one fixed column and four columns, Shift+Tab in (2,1) goes to (1,3). In (1,1) there
        // is no cell before it, so the base class gets the key and the focus cell stays.
        if (shift) {
            if (next.col > m_nFixedCols) {
                next.col--;
            } else if (next.col == m_nFixedCols && next.row > m_nFixedRows) {
                next.row--;
                next.col = m_nCols - 1;
                wrapped = TRUE;
            } else {
                CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
                return;
            }
        } else {
            // Going forward, Tab in (2,3) of a four-column grid with one fixed column goes to
            // (3,1). The last cell of the last row does not wrap to the top.
            if (next.col < m_nCols - 1) {
                next.col++;
            } else if (next.row < m_nRows - 1) {
                next.row++;
                next.col = m_nFixedCols;
                wrapped = TRUE;
            } else {
                CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
                return;
            }
        }
        break;

    // SendMessage returns only after the scroll has been handled, so the two readings of the top
    // row tell how far the page really moved. If the top goes from 21 to 11, row 25 becomes 15.
    // With no movement the view is already at its limit and the key goes to the first non-fixed
    // row.
    case VK_PRIOR: {
        const int before = GetTopLeftNonFixedCell().row;
        SendMessage(WM_VSCROLL, SB_PAGEUP, 0);
        const int moved = before - GetTopLeftNonFixedCell().row;
        next.row = moved ? std::max(m_nFixedRows, next.row - moved) : m_nFixedRows;
        break;
    }

    case VK_NEXT: {
        const int before = GetTopLeftNonFixedCell().row;
        SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
        const int moved = GetTopLeftNonFixedCell().row - before;
        // The row keeps its place on the page but stops at the last one: with 30 rows and a scroll
        // of 10, row 25 would become 35 and is held at 29.
        next.row = moved ? std::min(m_nRows - 1, next.row + moved) : m_nRows - 1;
        break;
    }

    case VK_END:
        SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
        next.row = m_nRows - 1;
        break;

    case VK_HOME:
        SendMessage(WM_VSCROLL, SB_TOP, 0);
        next.row = m_nFixedRows;
        break;

    case VK_LEFT:
        if (next.col > m_nFixedCols)
            next.col--;
        break;

    case VK_RIGHT:
        if (next.col < m_nCols - 1)
            next.col++;
        break;

    case VK_UP:
        if (next.row > m_nFixedRows)
            next.row--;
        break;

    case VK_DOWN:
        if (next.row < m_nRows - 1)
            next.row++;
        break;

    case VK_DELETE:
        if (IsCellEditable(m_idCurrentCell)) {
            // A copy of the position keeps all the calls on one cell, even if a handler moves the
            // focus cell in between. As next is unchanged, the comparison below normally ends the
            // method.
            const tagCellRef cell = m_idCurrentCell;
            SendMessageToParent(cell.row, cell.col, GN_BEGINEDIT);
            SetItemText(cell.row, cell.col, "");
            SetModified(TRUE, cell.row, cell.col);
            SendMessageToParent(cell.row, cell.col, GN_ENDEDIT);
            RedrawCell(cell);
        }
        break;

    default:
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }

    if (next == m_idCurrentCell)
        return;

    // OnSelecting picks its action from m_MouseMode, so cell selection is switched on just for
    // this call. During a mouse drag the mode is already set and this block is skipped: OnTimer
    // sends key messages then and extends the selection itself. Emptying the previous map keeps
    // cells of an earlier Ctrl press from being selected again.
    if (m_MouseMode == MOUSE_NOTHING) {
        m_PrevSelectedCellMap.RemoveAll();
        m_MouseMode = MOUSE_SELECT_CELLS;
        // With Shift the start cell stays put and the selection grows from it: starting at (2,2),
        // Shift+Down twice selects rows 2 to 4. Tab is left out because Shift only reverses its
        // direction.
        if (!shift || nChar == VK_TAB)
            m_SelectionStartCell = next;
        OnSelecting(next);
        m_MouseMode = MOUSE_NOTHING;
    }
    SetFocusCell(next);

    if (!IsCellVisible(next)) {
        EnsureVisible(next);
        switch (nChar) {
        case VK_RIGHT:
            SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
            break;
        case VK_LEFT:
            SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
            break;
        case VK_DOWN:
            SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
            break;
        case VK_UP:
            SendMessage(WM_VSCROLL, SB_LINEUP, 0);
            break;
        case VK_TAB:
            // Inside a row a Tab needs only a sideways step. After a wrap the column has jumped to
            // the other end, so the view moves one row and then to the far left or far right.
            if (!wrapped) {
                SendMessage(WM_HSCROLL, shift ? SB_LINELEFT : SB_LINERIGHT, 0);
            } else if (!shift) {
                SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
                SendMessage(WM_HSCROLL, SB_LEFT, 0);
            } else {
                SendMessage(WM_VSCROLL, SB_LINEUP, 0);
                SendMessage(WM_HSCROLL, SB_RIGHT, 0);
            }
            break;
        // Page, Home and End keys have already scrolled before their row was chosen.
        default:
            break;
        }
        Invalidate();
    }
}

// Typing opens the editor and hands it the character. Ctrl combinations are kept out so that
// Ctrl+C does not start an edit, and so is Tab when the grid uses it for moving.
void CGridCtrl::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!KeyHeld(VK_CONTROL) && m_MouseMode == MOUSE_NOTHING && (!m_bHandleTabKey || nChar != VK_TAB))
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, nChar);
    CWnd::OnChar(nChar, nRepCnt, nFlags);
}

// A dialog asks this before it uses keys for its own navigation. Tab is claimed only if the grid
// handles it and Ctrl is up, so otherwise it can still move to the next control.
UINT CGridCtrl::OnGetDlgCode()
{
    UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (m_bHandleTabKey && !KeyHeld(VK_CONTROL))
        code |= DLGC_WANTTAB;
    return code;
}

// ---------------------------------------------------------------------------
// Mouse

void CGridCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The cell is stored even when invalid, because the move, release and double-click handlers
    // test it to see whether the press hit a cell.
    m_LeftClickDownPoint = point;
    m_LeftClickDownCell = GetCellFromPt(point);
    if (!IsValid(m_LeftClickDownCell))
        return;

    // This must come before SetFocusCell, since a Shift press extends from the cell that was
    // current until now.
    m_SelectionStartCell = (nFlags & MK_SHIFT) ? m_idCurrentCell : m_LeftClickDownCell;
    SetFocus();

    // A press on the cell that already has the focus selects nothing; the editor opens on release.
    // Capture and timer are not started on this path.
    if (m_LeftClickDownCell == m_idCurrentCell) {
        m_MouseMode = MOUSE_PREPARE_EDIT;
        return;
    }

    // A press on a caption puts the focus into the first cell below or
    // beside it.
    SetFocusCell(-1, -1);
    SetFocusCell(std::max(m_LeftClickDownCell.row, m_nFixedRows), std::max(m_LeftClickDownCell.col, m_nFixedCols));
    SetCapture();

    m_PrevSelectedCellMap.RemoveAll();
    // With Ctrl the present selection is saved, and SetSelectedRange adds it back each time the
    // drag changes the range. Otherwise the map stays empty and the new range replaces the old.
    if (nFlags & MK_CONTROL) {
        POSITION pos = m_SelectedCellMap.GetStartPosition();
        while (pos) {
            tagCellRef key;
            tagCellRef cell;
            m_SelectedCellMap.GetNextAssoc(pos, key, cell);
            m_PrevSelectedCellMap.SetAt(key, cell);
        }
    }

    // Rows are tested first, so the corner, which is fixed both ways, is handled as a row caption
    // and selects everything.
    if (m_LeftClickDownCell.row < m_nFixedRows) {
        OnFixedRowClick(m_LeftClickDownCell);
    } else if (m_LeftClickDownCell.col < m_nFixedCols) {
        OnFixedColumnClick(m_LeftClickDownCell);
    } else {
        m_MouseMode = MOUSE_SELECT_CELLS;
        OnSelecting(m_LeftClickDownCell);
    }

    m_nTimerID = SetTimer(kScrollTimerId, m_nTimerInterval);
    m_LastMousePoint = point;
}

// The mode stays set until the button is released, so dragging on from a column caption adds
// further columns through OnMouseMove.
void CGridCtrl::OnFixedRowClick(tagCellRef& cell)
{
    m_MouseMode = cell.col < m_nFixedCols ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
    OnSelecting(cell);
}

void CGridCtrl::OnFixedColumnClick(tagCellRef& cell)
{
    m_MouseMode = cell.row < m_nFixedRows ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
    OnSelecting(cell);
}

void CGridCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point))
        return;

    // A mode that is still set with the button up means the release was not seen here, so the drag
    // is ended now.
    if (!(nFlags & MK_LBUTTON) || m_MouseMode == MOUSE_NOTHING) {
        if (m_MouseMode != MOUSE_NOTHING) {
            m_MouseMode = MOUSE_NOTHING;
            ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        }
        if (m_bTitleTips && m_TitleTip.m_hWnd) {
            const tagCellRef cell = GetCellFromPt(point);
            CRect textRect;
            CRect cellRect;
            if (GetTextRect(cell.row, cell.col, &textRect) && GetCellRect(cell.row, cell.col, &cellRect))
                m_TitleTip.Show(textRect, GetItemText(cell.row, cell.col), 0, &cellRect,
                                GetItemFont(cell.row, cell.col));
        }
        m_LastMousePoint = point;
        return;
    }

    if (!IsValid(m_LeftClickDownCell)) {
        m_LastMousePoint = point;
        return;
    }

    switch (m_MouseMode) {
    case MOUSE_SELECT_ALL:
    case MOUSE_SELECT_COL:
    case MOUSE_SELECT_ROW:
    case MOUSE_SELECT_CELLS: {
        const tagCellRef cell = GetCellFromPt(point);
        // Moves inside the current cell are skipped, which avoids rebuilding the same selection.
        if (IsValid(cell) && cell != m_idCurrentCell) {
            OnSelecting(cell);
            if (cell.row >= m_nFixedRows && cell.col >= m_nFixedCols)
                SetFocusCell(cell);
        }
        break;
    }
    default:
        break;
    }
    m_LastMousePoint = point;
}

void CGridCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    ::ClipCursor(nullptr);
    // Only a press that took the capture started the timer, so both are ended together.
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        KillTimer(m_nTimerID);
        m_nTimerID = 0;
    }

    if (m_MouseMode == MOUSE_PREPARE_EDIT)
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, VK_LBUTTON);
    m_MouseMode = MOUSE_NOTHING;
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));

    // The edit notice may have let a handler destroy the window. The click is posted, so the
    // receiver handles it after this method has returned.
    if (IsValid(m_LeftClickDownCell) && ::IsWindow(m_hWnd))
        if (CWnd* receiver = GetNoticeReceiver())
            receiver->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED),
                                  reinterpret_cast<LPARAM>(m_hWnd));
}

// Windows sends the second press as a double-click instead of a button-down, so editing has to be
// started here too.
void CGridCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (m_MouseMode == MOUSE_NOTHING && IsValid(m_LeftClickDownCell) &&
        m_LeftClickDownCell.row >= m_nFixedRows && m_LeftClickDownCell.col >= m_nFixedCols)
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, VK_LBUTTON);
    CWnd::OnLButtonDblClk(nFlags, point);
}

void CGridCtrl::OnRButtonDown(UINT, CPoint point)
{
    if (IsValid(GetCellFromPt(point)))
        SetFocus();
}

BOOL CGridCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

// If the capture goes to another window, no release may arrive, and the timer would go on
// scrolling.
void CGridCtrl::OnCaptureChanged(CWnd* pWnd)
{
    if (pWnd && pWnd->m_hWnd == m_hWnd)
        return;
    if (m_nTimerID) {
        KillTimer(m_nTimerID);
        m_nTimerID = 0;
    }
}

BOOL CGridCtrl::GetPointerPosition(CPoint* point) const
{
    if (!::GetCursorPos(point))
        return FALSE;
    ScreenToClient(point);
    return TRUE;
}

// While the button is held, resting on the captions scrolls up or left. The key message moves the
// focus cell, then OnSelecting extends the range to the cell just past the captions: with captions
// 20 high, it looks at y = 21. In the corner both steps run.
void CGridCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kScrollTimerId)
        return;
    CPoint cursor;
    if (!GetPointerPosition(&cursor))
        return;
    CRect client;
    GetClientRect(&client);
    if (cursor.x <= client.left || cursor.x >= client.right || cursor.y <= client.top || cursor.y >= client.bottom)
        return;

    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();
    if (cursor.y < fixedHeight) {
        SendMessage(WM_KEYDOWN, VK_UP, 0);
        const int x = std::min(std::max(cursor.x, client.left), client.right);
        OnSelecting(GetCellFromPt(CPoint(x, fixedHeight + 1)));
    }
    if (cursor.x < fixedWidth) {
        SendMessage(WM_KEYDOWN, VK_LEFT, 0);
        const int y = std::min(std::max(cursor.y, client.top), client.bottom);
        OnSelecting(GetCellFromPt(CPoint(fixedWidth + 1, y)));
    }
}
