/*
 * Runs one edit of a grid cell with a drop-down list, from creation to self-deletion. The
 * constructor creates, fills, sizes and focuses the window. A key that ends the edit goes through
 * EndEdit, which records it and moves the focus to the grid; OnKillFocus then sends the end
 * notice, as it does when the focus is lost in another way. PostNcDestroy deletes the object, so
 * it must be made with new.
 */
#include "framework/Framework.h"

#include "tessaly/pages/grid/GridCellCombo.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CGridCellCombo, CComboBox)

BEGIN_MESSAGE_MAP(CGridCellCombo, CComboBox)
    ON_WM_KILLFOCUS()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CGridCellCombo::CGridCellCombo(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol,
                               CStringArray& choices, CString sInitText, UINT nFirstChar)
    : m_sInitText(sInitText), m_nRow(nRow), m_nCol(nCol), m_pGrid(pParent)
{
    (void)nFirstChar;
    // Room below the cell for the dropped rows.
    const int cellHeight = rect.Height();
    // A combo box's height includes its dropped list. A cell 20 high with 4 rows and a scroll bar
    // of 17 gets 97 more pixels.
    rect.bottom += ::GetSystemMetrics(SM_CYHSCROLL) + m_nNumLines * cellHeight;
    if (!Create(dwStyle | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_AUTOHSCROLL, rect, pParent, nID))
        return;

    for (int i = 0; i < choices.GetSize(); ++i)
        AddString(choices[i]);

    // As wide as the widest choice, a blank either side and the list's
    // scroll bar.
    CFont* font = pParent->GetFont();
    int widest = 0;
    int blank = 0;
    if (CDC* pDC = GetDC()) {
        CFont* old = font ? pDC->SelectObject(font) : nullptr;
        for (int i = 0; i < choices.GetSize(); ++i)
            widest = std::max<int>(widest, pDC->GetTextExtent(choices[i]).cx);
        blank = pDC->GetTextExtent(" ", 1).cx;
        if (old)
            pDC->SelectObject(old);
        ReleaseDC(pDC);
    }
    // A widest choice of 80, blanks of 4 and a scroll bar of 17 give 105. A narrower cell's box
    // grows to that, while a wider one keeps its width.
    const int width = widest + 2 * blank + ::GetSystemMetrics(SM_CXVSCROLL);
    if (rect.Width() < width)
        rect.right = rect.left + width;

    MoveWindow(&rect);
    SetFont(font);
    // Index -1 means the selection field rather than a list row, which makes the closed box follow
    // the cell's height.
    SetItemHeight(-1, static_cast<UINT>(cellHeight));
    SetDroppedWidth(static_cast<UINT>(width));
    SendMessage(CB_SETHORIZONTALEXTENT, 0, 0);

    if (SelectString(-1, m_sInitText) == CB_ERR) {
        // An empty text begins every choice, but the list does not find it
        // so: the empty choice made for it is selected by itself.
        const int index = FindItem(m_sInitText);
        if (index != CB_ERR)
            SetCurSel(index);
        else
            SetWindowText(m_sInitText);
    }
    // The focus is taken last, with the choices and selection in place, because losing it from
    // here on ends the edit.
    SetFocus();
}

int CGridCellCombo::FindItem(const CString& text) const
{
    for (int i = 0; i < GetCount(); ++i) {
        CString item;
        GetLBText(i, item);
        // The comparison is exact and case-sensitive, unlike SelectString's search by beginning;
        // of equal items the first is found.
        if (item == text)
            return i;
    }
    return CB_ERR;
}

void CGridCellCombo::EndEdit(UINT nKey)
{
    // The key must be stored first: SetFocus runs OnKillFocus before it returns, and that sends
    // m_nLastChar.
    m_nLastChar = nKey;
    if (m_pGrid)
        m_pGrid->SetFocus();
}

void CGridCellCombo::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // Without Ctrl these keys move the selection in the list, as m_bExitOnArrows starts as
        // FALSE. When the edit ends, the key does not reach the list.
        if (m_bExitOnArrows || ::GetKeyState(VK_CONTROL) < 0) {
            EndEdit(nChar);
            return;
        }
        break;
    default:
        break;
    }
    CComboBox::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CGridCellCombo::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar) {
    case VK_TAB:
        EndEdit(VK_TAB);
        return;
    case VK_RETURN:
        // The first release of Enter only clears the flag; the next one ends the edit.
        if (m_bIgnoreNextEnter) {
            m_bIgnoreNextEnter = FALSE;
            return;
        }
        EndEdit(VK_RETURN);
        return;
    case VK_ESCAPE: {
        // A drop-down list has no edit part: the choice of the opening is
        // selected again.
        const int index = FindItem(m_sInitText);
        // The old choice must be back before EndEdit, since the focus change sends the notice.
        if (index != CB_ERR)
            SetCurSel(index);
        else
            SetWindowText(m_sInitText);
        EndEdit(VK_ESCAPE);
        return;
    }
    default:
        CComboBox::OnKeyUp(nChar, nRepCnt, nFlags);
        return;
    }
}

UINT CGridCellCombo::OnGetDlgCode()
{
    // Otherwise a dialog would take Tab, Enter and Escape for itself and the handlers here would
    // not see them.
    return DLGC_WANTALLKEYS;
}

void CGridCellCombo::OnKillFocus(CWnd* pNewWnd)
{
    CComboBox::OnKillFocus(pNewWnd);
    if (pNewWnd && pNewWnd->m_hWnd == m_hWnd)
        return;
    if (m_bEnded)
        return;
    // Set before the notice is sent, so that a further loss of focus during its handling does not
    // send a second one.
    m_bEnded = TRUE;
    SendCellEditEnd(this, m_nRow, m_nCol, m_nLastChar);
}

void CGridCellCombo::PostNcDestroy()
{
    CComboBox::PostNcDestroy();
    // No member may be touched after this; the window is already gone.
    delete this;
}
