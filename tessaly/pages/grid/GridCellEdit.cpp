/*
 * Runs one edit of a grid cell in an edit box that deletes itself at the end. The constructor
 * creates the window, takes the focus and treats the opening key as the first input. Typed
 * characters pass through OnChar, which ends the edit or lets the box grow with the text. Every
 * key that ends the edit goes through EndEdit to the focus change, and OnKillFocus sends the
 * notice once. The object must be made with new.
 */
#include "framework/Framework.h"

#include "tessaly/pages/grid/GridCellEdit.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CGridCellEdit, CEdit)

BEGIN_MESSAGE_MAP(CGridCellEdit, CEdit)
    ON_WM_KILLFOCUS()
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
    ON_WM_SYSCHAR()
END_MESSAGE_MAP()

namespace {

BOOL IsMovingKey(UINT nChar)
{
    switch (nChar) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// Opened by a mouse click, the box keeps the arrow keys for the caret; opened by any other code,
// it lets them leave the cell.
CGridCellEdit::CGridCellEdit(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol,
                             CString sInitText, UINT nFirstChar, BOOL bPassword)
    : m_bPassword(bPassword),
      m_nRow(nRow),
      m_nCol(nCol),
      m_sInitText(sInitText),
      m_bExitOnArrows(nFirstChar != VK_LBUTTON),
      m_Rect(rect)
{
    DWORD style = dwStyle | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    if (m_bPassword)
        style |= ES_PASSWORD;
    if (!Create(style, rect, pParent, nID))
        return;

    SetFont(pParent->GetFont());
    if (m_bPassword)
        SetPasswordChar('*');
    SetWindowText(sInitText);
    SetFocus();

    const int length = GetWindowTextLength();
    switch (nFirstChar) {
    case VK_LBUTTON:
    case VK_RETURN:
        SetSel(length, length);
        return;
    case VK_BACK:
        SetSel(length, length);
        // Sent as a message so that it takes the same path through OnChar as a typed key: "abc"
        // opened with Backspace becomes "ab".
        SendMessage(WM_CHAR, VK_BACK, 0);
        return;
    case VK_TAB:
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        SetSel(0, -1);
        return;
    default:
        SetSel(0, -1);
        // With the whole text selected, the character replaces it: "abc" opened with x becomes
        // "x".
        SendMessage(WM_CHAR, nFirstChar, 0);
        return;
    }
}

void CGridCellEdit::EndEdit(UINT nKey)
{
    // The key is stored before the focus moves, because OnKillFocus runs inside SetFocus and
    // reports it.
    m_nLastChar = nKey;
    if (CWnd* grid = GetParent())
        grid->SetFocus();
}

void CGridCellEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_TAB || nChar == VK_RETURN) {
        EndEdit(nChar);
        return;
    }
    if (nChar == VK_ESCAPE) {
        // The opening text is put back before the focus change sends the notice, so Escape does
        // not report what was typed.
        SetWindowText(m_sInitText);
        EndEdit(nChar);
        return;
    }
    // The edit takes the character first, so that FitText measures the new text.
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    FitText();
}

void CGridCellEdit::FitText()
{
    CWnd* grid = GetParent();
    if (!grid)
        return;
    CString text;
    GetWindowText(text);
    // Two blanks of slack keep the end of the text and the caret in view.
    text += "  ";

    CDC* pDC = GetDC();
    if (!pDC)
        return;
    CFont* font = GetFont();
    CFont* old = font ? pDC->SelectObject(font) : nullptr;
    const CSize size = pDC->GetTextExtent(text);
    if (old)
        pDC->SelectObject(old);
    ReleaseDC(pDC);

    CRect rect;
    GetWindowRect(&rect);
    // MoveWindow expects the parent's client coordinates for a child window, not the screen's.
    grid->ScreenToClient(&rect);
    if (size.cx <= rect.Width())
        return;
    CRect gridClient;
    grid->GetClientRect(&gridClient);
    // A box at 100 with a text 180 wide would reach 280; in a grid 250 wide it stops at 250. A
    // text that fits returns earlier, so deleting characters does not narrow the box.
    rect.right = std::min<LONG>(rect.left + size.cx, gridClient.right);
    MoveWindow(&rect);
}

void CGridCellEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // After a mouse opening these keys leave the cell only together with Ctrl.
    if (IsMovingKey(nChar) && (m_bExitOnArrows || ::GetKeyState(VK_CONTROL) < 0)) {
        EndEdit(nChar);
        return;
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

UINT CGridCellEdit::OnGetDlgCode()
{
    // Keeps a dialog from taking Tab, Enter and Escape, which OnChar needs to end the edit.
    return DLGC_WANTALLKEYS;
}

// Characters typed with Alt are swallowed here, so default handling does not look for a menu or
// beep.
void CGridCellEdit::OnSysChar(UINT, UINT, UINT) {}

void CGridCellEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    if (m_bEnded)
        return;
    // Set before sending, so that losing the focus again while the notice is handled does not
    // repeat it.
    m_bEnded = TRUE;
    SendCellEditEnd(this, m_nRow, m_nCol, m_nLastChar);
}

void CGridCellEdit::PostNcDestroy()
{
    CEdit::PostNcDestroy();
    // The last step of the window's life; no member may be used after it.
    delete this;
}
