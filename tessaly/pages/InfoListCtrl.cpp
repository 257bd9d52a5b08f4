/*
 * Draws the rows of a report list itself and reacts to clicks by the kind of device in the
 * session. For a recorder, a double click on certain rows switches the property sheet to another
 * page; for other devices, a click on the one editable cell opens an editor over it. The
 * end-of-edit notice then stores the text in the list and passes it to the page. The device is
 * read from the shared g_SessionDevice at each draw and click, so a change shows only after a
 * redraw.
 */
#include "framework/Framework.h"

#include "tessaly/pages/InfoListCtrl.h"

#include "resources/tessaly/TessalyRes.h"
#include "tessaly/pages/Page1CamInfo.h"
#include "tessaly/pages/celledit/ListCellEdit.h"
#include "tessaly/shell/CfgSession.h"

namespace pages {

IMPLEMENT_DYNAMIC(CInfoListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CInfoListCtrl, CListCtrl)
    ON_NOTIFY_REFLECT_EX(LVN_ENDLABELEDITA, OnEndLabelEdit)
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONDOWN()
    ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kRowBack = RGB(205, 216, 244);
constexpr COLORREF kSubjectText = RGB(15, 56, 164);

bool IsRecorder()
{
    return g_SessionDevice.listNo == 4;
}

}  // namespace

CInfoListCtrl::CInfoListCtrl() = default;

CInfoListCtrl::~CInfoListCtrl()
{
    if (IsWindow())
        DestroyWindow();
}

BOOL CInfoListCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
    // The view type is a field of several bits, so it is cleared first: LVS_REPORT (1) set over
    // LVS_LIST (3) would still be 3. LVS_OWNERDRAWFIXED is what brings each row to DrawItem.
    cs.style &= ~(LVS_TYPEMASK | LVS_SHOWSELALWAYS);
    cs.style |= LVS_REPORT | LVS_OWNERDRAWFIXED;
    return CListCtrl::PreCreateWindow(cs);
}

int CInfoListCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CListCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The header window exists only once the base class has created the list.
    if (CHeaderCtrl* header = GetHeaderCtrl())
        m_header.SubclassWindow(header->GetSafeHwnd());
    return 0;
}

void CInfoListCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    const int item = static_cast<int>(lpDrawItemStruct->itemID);
    CRect rcItem(lpDrawItemStruct->rcItem);

    LVITEMA lvi = {};
    lvi.mask = LVIF_IMAGE | LVIF_STATE;
    lvi.iItem = item;
    lvi.stateMask = 0xFFFF;
    GetItem(&lvi);
    const bool focused = ::GetFocus() == m_hWnd;
    // A drop target is highlighted whatever has the focus; a selected row only while the list has
    // it, or when the show-always style is set.
    const bool highlight = (lvi.state & LVIS_DROPHILITED) ||
                           ((lvi.state & LVIS_SELECTED) && (focused || (GetStyle() & LVS_SHOWSELALWAYS)));

    CRect rcBounds, rcLabel, rcIcon;
    GetItemRect(item, &rcBounds, LVIR_BOUNDS);
    GetItemRect(item, &rcLabel, LVIR_LABEL);
    GetItemRect(item, &rcIcon, LVIR_ICON);
    CRect rcAll = rcBounds;
    // 0 fills the label alone, 2 stretches the row to the right edge of the client area, and other
    // values fill the row's bounds.
    if (m_nHighlight == 0)
        rcAll = rcLabel;
    else if (m_nHighlight == 2) {
        CRect client;
        GetClientRect(&client);
        rcAll.right = client.right > rcAll.right ? client.right : rcAll.right;
    }

    COLORREF text;
    if (highlight) {
        dc->FillSolidRect(&rcAll, ::GetSysColor(COLOR_HIGHLIGHT));
        text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        dc->FillSolidRect(&rcAll, kRowBack);
        text = ::GetSysColor(COLOR_WINDOWTEXT);
        if (IsRecorder()) {
            if (item >= kRowCameras)
                text = kSubjectText;
        } else if (item == 5) {
            // Text in the background colour: the row looks empty until it is highlighted.
            text = kRowBack;
        } else if (item >= kRowCameras) {
            text = kSubjectText;
        }
    }
    dc->SetTextColor(text);
    dc->SetBkMode(TRANSPARENT);

    if (CImageList* images = GetImageList(LVSIL_SMALL))
        if (lvi.iImage >= 0)
            images->Draw(dc, lvi.iImage, rcIcon.TopLeft(), highlight ? ILD_BLEND50 : ILD_TRANSPARENT);

    // Margins are counted in spaces so that they follow the font. With a space of 4 pixels, the
    // first column's text starts 2 pixels in, the others' 8, and each ends 8 pixels early.
    const int space = dc->GetTextExtent(" ", 1).cx;
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH;
    // GetColumn fails past the last column, which ends the loop.
    for (int sub = 0; GetColumn(sub, &column); ++sub) {
        CRect cell;
        if (sub == 0) {
            // For column 0 the bounds would be those of the entire row, so the cell is made from
            // the label, which leaves the icon free, and the column's width.
            cell = rcLabel;
            cell.right = rcBounds.left + column.cx;
            cell.left += space / 2;
        } else {
            if (!GetSubItemRect(item, sub, LVIR_BOUNDS, cell))
                continue;
            cell.left += space * 2;
        }
        cell.right -= space * 2;
        // DT_VCENTER works only together with DT_SINGLELINE; DT_NOPREFIX shows an ampersand as it
        // is.
        UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_END_ELLIPSIS;
        switch (column.fmt & LVCFMT_JUSTIFYMASK) {
        case LVCFMT_RIGHT:
            format |= DT_RIGHT;
            break;
        case LVCFMT_CENTER:
            format |= DT_CENTER;
            break;
        default:
            format |= DT_LEFT;
            break;
        }
        const CString value = GetItemText(item, sub);
        dc->DrawText(value, &cell, format);
    }
    if ((lvi.state & LVIS_FOCUSED) && focused && highlight)
        dc->DrawFocusRect(&rcAll);
}

void CInfoListCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (IsRecorder()) {
        LVHITTESTINFO hit = {};
        hit.pt = point;
        const int row = SubItemHitTest(&hit);
        int tab = -1;
        if (row == kRowCameras)
            tab = kCameraTab;
        else if (row == kRowTime)
            tab = kSystemTab;
        else if (row == kRowAddress)
            tab = kConnectivityTab;
        CWnd* page = GetParent();
        if (tab >= 0 && page)
            if (auto* sheet = dynamic_cast<CPropertySheet*>(page->GetParent())) {
                // Switching the page may destroy this list, so the handle is kept in a local and
                // tested before a member is used again.
                const HWND self = m_hWnd;
                sheet->SetActivePage(tab);
                if (!::IsWindow(self))
                    return;
            }
    }
    CListCtrl::OnLButtonDblClk(nFlags, point);
}

void CInfoListCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    LVHITTESTINFO hit = {};
    hit.pt = point;
    const int row = SubItemHitTest(&hit);
    // A click outside the rows is dropped before the base class sees it, so it does not clear the
    // selection.
    if (row < 0)
        return;
    // EditCell stands last because it acts: it runs only for the editable cell, and when it fails
    // the click is handled as an ordinary one.
    if (!IsRecorder() && row == m_nEditRow && hit.iSubItem == m_nEditColumn && EditCell(row, m_nEditColumn))
        return;
    CListCtrl::OnLButtonDown(nFlags, point);
}

bool CInfoListCtrl::EditCell(int row, int column)
{
    // Bringing the row into view may scroll the list, so the cell is measured only afterwards.
    if (!EnsureVisible(row, TRUE))
        return false;
    CRect cell;
    if (!GetSubItemRect(row, column, LVIR_BOUNDS, cell))
        return false;
    CRect client;
    GetClientRect(&client);
    // A cell that starts out of view is scrolled to the left edge. With cell.left 300 and
    // client.right 250, the list scrolls by 300 and the rectangle moves back by the same amount,
    // to start at 0.
    if (cell.left < 0 || cell.left > client.right) {
        Scroll(CSize(cell.left, 0));
        cell.OffsetRect(-cell.left, 0);
    }
    if (cell.right > client.right)
        cell.right = client.right;

    LVCOLUMNA info = {};
    info.mask = LVCF_FMT;
    GetColumn(column, &info);
    // The editor takes the column's alignment, so that the text keeps its place when editing
    // starts.
    DWORD align = ES_LEFT;
    if ((info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
        align = ES_RIGHT;
    else if ((info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
        align = ES_CENTER;
    // The editor deletes itself when its window goes.
    auto* editor = new CListCellEdit(row, column, GetItemText(row, column));
    // (A window that was never made leaves the object behind: a window
    // made and destroyed at once has deleted it already.)
    return editor->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | align, cell, this, kEditorId) != FALSE;
}

BOOL CInfoListCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    *pResult = 0;
    // A null text means the edit was cancelled, so the cell and the page keep the old one.
    if (!info->item.pszText)
        return FALSE;
    // The result of 0 keeps the control from taking the text itself; it is written here, which
    // also works for a sub-item.
    SetItemText(info->item.iItem, info->item.iSubItem, info->item.pszText);
    if (m_pPage)
        m_pPage->OnNameEdited(info->item.pszText);
    // FALSE lets the reflected notice go on to the parent window as well.
    return FALSE;
}

}  // namespace pages
