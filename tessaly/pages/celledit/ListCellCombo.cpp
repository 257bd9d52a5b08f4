/*
 * Runs a combo box through one edit of a list cell. Creation fills it with the copied choices and
 * takes the focus; Enter, Escape and closing the drop-down do no more than hand the focus to the
 * list, so the result is sent from one place, OnKillFocus. That notifies the list's parent and
 * posts WM_CLOSE, and the destruction that follows tells the host, if the list is one, and frees
 * the object.
 */
#include "framework/Framework.h"

#include "tessaly/pages/celledit/ListCellCombo.h"

#include "tessaly/pages/celledit/CellEditHost.h"

IMPLEMENT_DYNAMIC(CListCellCombo, CComboBox)

BEGIN_MESSAGE_MAP(CListCellCombo, CComboBox)
    ON_WM_CREATE()
    ON_WM_KILLFOCUS()
    ON_WM_NCDESTROY()
    ON_WM_CHAR()
    ON_WM_SIZE()
    ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
END_MESSAGE_MAP()

CListCellCombo::CListCellCombo(int row_, int column_, CStringList* list) : row(row_), column(column_), cancelled(0), ended(0)
{
    if (!list)
        return;
    for (POSITION pos = list->GetHeadPosition(); pos;)
        choices.AddTail(list->GetNext(pos));
}

CListCellCombo::~CListCellCombo() = default;

int CListCellCombo::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CComboBox::OnCreate(lpCreateStruct) == -1)
        return -1;
    CWnd* list = GetParent();
    if (list)
        SetFont(list->GetFont());
    for (POSITION pos = choices.GetHeadPosition(); pos;)
        AddString(choices.GetNext(pos));
    SetFocus();
    return 0;
}

BOOL CListCellCombo::PreTranslateMessage(MSG* pMsg)
{
    // Enter and Escape are dispatched here and not passed on, so a dialog around the list does not
    // act on them; TranslateMessage yields the character that OnChar waits for.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        ::TranslateMessage(pMsg);
        ::DispatchMessageA(pMsg);
        return TRUE;
    }
    return CComboBox::PreTranslateMessage(pMsg);
}

void CListCellCombo::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_ESCAPE || nChar == VK_RETURN) {
        // The mark must be set before the focus moves, because SetFocus runs OnKillFocus before it
        // returns and that reads it.
        if (nChar == VK_ESCAPE)
            cancelled = 1;
        if (CWnd* list = GetParent())
            list->SetFocus();
        return;
    }
    CComboBox::OnChar(nChar, nRepCnt, nFlags);
}

void CListCellCombo::OnCloseUp()
{
    if (CWnd* list = GetParent())
        list->SetFocus();
}

void CListCellCombo::OnSize(UINT nType, int cx, int cy)
{
    CComboBox::OnSize(nType, cx, cy);
}

void CListCellCombo::OnKillFocus(CWnd* pNewWnd)
{
    int selected = GetCurSel();
    CComboBox::OnKillFocus(pNewWnd);
    // The list of a drop-down list takes the focus for a moment while it is
    // open; the editor ends only when the focus leaves both.
    if (pNewWnd && (pNewWnd->m_hWnd == m_hWnd || ::IsChild(m_hWnd, pNewWnd->m_hWnd)))
        return;
    if (ended)
        return;
    // Set before the notice goes out, so a parent that moves the focus while handling it cannot
    // cause a second report.
    ended = 1;
    CString text;
    if (selected != CB_ERR)
        GetLBText(selected, text);
    CWnd* list = GetParent();
    CWnd* listParent = list ? list->GetParent() : nullptr;
    if (selected != CB_ERR && list && listParent) {
        NMLVDISPINFOA info = {};
        info.hdr.hwndFrom = list->m_hWnd;
        info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        info.hdr.code = LVN_ENDLABELEDITA;
        info.item.mask = LVIF_TEXT | LVIF_PARAM;
        info.item.iItem = row;
        info.item.iSubItem = column;
        info.item.pszText = cancelled ? nullptr : text.GetBuffer(0);
        info.item.cchTextMax = cancelled ? 0 : text.GetLength();
        info.item.lParam = static_cast<LPARAM>(GetItemData(selected));
        listParent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()),
                                reinterpret_cast<LPARAM>(&info));
        text.ReleaseBuffer();
    }
    // Posted, so the window is destroyed after this focus message has been handled.
    PostMessage(WM_CLOSE);
}

void CListCellCombo::OnNcDestroy()
{
    // Looked up first: the base call detaches the window and, through PostNcDestroy, deletes this
    // object, so no member may be used afterwards.
    ICellEditHost* host = CellEditHostOf(GetParent());
    CComboBox::OnNcDestroy();
    if (host)
        host->OnCellEditorGone(this);
}

void CListCellCombo::PostNcDestroy()
{
    delete this;
}
