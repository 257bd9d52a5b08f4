/*
 * Runs an edit box through one edit of a list cell. OnCreate shows the initial text and takes the
 * focus, and typing widens the box as needed. Enter and Escape give the focus back to the list,
 * and OnKillFocus, reached that way or by a click elsewhere, sends the one result to the list's
 * parent and destroys the window. Destroying the window also deletes the object.
 */
#include "framework/Framework.h"

#include "tessaly/pages/celledit/ListCellEdit.h"

#include "tessaly/pages/celledit/CellEditHost.h"

IMPLEMENT_DYNAMIC(CListCellEdit, CEdit)

namespace {

// Pixels left beside the text when the editor grows with it.
constexpr int kGrowMargin = 5;

}  // namespace

BEGIN_MESSAGE_MAP(CListCellEdit, CEdit)
    ON_WM_CREATE()
    ON_WM_KILLFOCUS()
    ON_WM_NCDESTROY()
    ON_WM_CHAR()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CListCellEdit::CListCellEdit(int row_, int column_, const CString& initial, int limit_)
    : row(row_), column(column_), initialText(initial), cancelled(0), limit(limit_), ended(0)
{
}

CListCellEdit::~CListCellEdit() = default;

int CListCellEdit::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CEdit::OnCreate(lpCreateStruct) == -1)
        return -1;
    CWnd* list = GetParent();
    if (list)
        SetFont(list->GetFont());
    SetWindowText(initialText);
    SetFocus();
    SetSel(0, -1);
    // The limit applies to typing; an initial text longer than it is shown whole.
    LimitText(limit);
    return 0;
}

BOOL CListCellEdit::PreTranslateMessage(MSG* pMsg)
{
    // These keys belong to the editor: a dialog around the list would take
    // Enter and Escape as its own buttons.
    if (pMsg->message == WM_KEYDOWN &&
        (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_DELETE)) {
        if (ICellEditHost* host = CellEditHostOf(GetParent()))
            host->OnCellEditKey();
        ::TranslateMessage(pMsg);
        ::DispatchMessageA(pMsg);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(pMsg);
}

void CListCellEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CWnd* list = GetParent();
    if (nChar == VK_ESCAPE || nChar == VK_RETURN) {
        if (nChar == VK_ESCAPE)
            cancelled = 1;
        // SetFocus runs OnKillFocus at once, which reads the mark set above and ends in the
        // deletion of this object, so nothing but the return may follow.
        if (list)
            list->SetFocus();
        return;
    }
    CString before;
    GetWindowText(before);
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    GrowToFit(before);
}

void CListCellEdit::GrowToFit(const CString& text)
{
    CWnd* list = GetParent();
    if (!list)
        return;
    CClientDC dc(this);
    // The box uses the list's font, so the text is measured in it; a fresh DC would measure in the
    // system font.
    CFont* font = list->GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    CSize extent = dc.GetTextExtent(text);
    if (old)
        dc.SelectObject(old);

    CRect edit;
    GetWindowRect(&edit);
    list->ScreenToClient(&edit);
    CRect client;
    list->GetClientRect(&client);
    int wanted = extent.cx + kGrowMargin;
    if (edit.Width() >= wanted)
        return;
    // For example, a box from 40 to 100 and a text 80 wide want 85 pixels, so the right edge goes
    // to 125, or to 110 if the list's client area ends there. The box never shrinks.
    int right = edit.left + wanted;
    if (right > client.right)
        right = client.right;
    if (right <= edit.right)
        return;
    SetWindowPos(nullptr, 0, 0, right - edit.left, edit.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CListCellEdit::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    (void)nFlags;
    (void)point;
    SetSel(0, -1);
}

void CListCellEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    // One result only, even when the window loses the focus again while it
    // is being destroyed.
    if (ended)
        return;
    ended = 1;
    CString text;
    GetWindowText(text);
    CWnd* list = GetParent();
    CWnd* listParent = list ? list->GetParent() : nullptr;
    if (list && listParent) {
        NMLVDISPINFOA info = {};
        info.hdr.hwndFrom = list->m_hWnd;
        info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        info.hdr.code = LVN_ENDLABELEDITA;
        info.item.mask = LVIF_TEXT;
        info.item.iItem = row;
        info.item.iSubItem = column;
        // The text is lent for the length of the SendMessage call, so a receiver that keeps it
        // must copy it.
        info.item.pszText = cancelled ? nullptr : text.GetBuffer(0);
        info.item.cchTextMax = cancelled ? 0 : text.GetLength();
        listParent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()),
                                reinterpret_cast<LPARAM>(&info));
        text.ReleaseBuffer();
    }
    DestroyWindow();
}

void CListCellEdit::OnNcDestroy()
{
    CWnd* list = GetParent();
    // The host is found before the base call, which detaches the window and deletes this object by
    // way of PostNcDestroy.
    ICellEditHost* host = CellEditHostOf(list);
    CEdit::OnNcDestroy();
    if (host)
        host->OnCellEditorGone(this);
}

void CListCellEdit::PostNcDestroy()
{
    delete this;
}
