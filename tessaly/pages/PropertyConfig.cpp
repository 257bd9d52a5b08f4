#include "framework/Framework.h"

#include "tessaly/pages/PropertyConfig.h"

#include "resources/tessaly/TessalyRes.h"

IMPLEMENT_DYNAMIC(CPropertyConfig, CPropertySheet)

CPropertyConfig::CPropertyConfig(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage)
{
}

CPropertyConfig::~CPropertyConfig()
{
    // The window first, then the icons, then the tab control's object
    // (a member, gone with the sheet; its window went with the sheet's).
    if (IsWindow())
        DestroyWindow();
    m_imageList.DeleteImageList();
}

BOOL CPropertyConfig::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    CTabCtrl* tab = GetTabControl();
    if (!tab)
        return result;
    tab->SetItemSize(CSize(kTabItemWidth, kTabRowHeight));
    CPropertyPage* page = GetActivePage();
    if (page && page->IsWindow())
        page->MoveWindow(0, PageTop(), kPageWidth, kPageBottom - PageTop());

    if (m_imageList.Create(IDB_TAB_ICONS, kTabIconSize, kTabIconSize, RGB(255, 255, 255))) {
        tab->SetImageList(&m_imageList);
        for (int i = 0; i < tab->GetItemCount(); ++i) {
            TCITEMA item = {};
            item.mask = TCIF_IMAGE;
            item.iImage = i;
            tab->SetItem(i, &item);
        }
    }
    // The view stretches the tab control over the whole sheet, under the
    // pages: it must not paint over them.
    tab->ModifyStyle(0, WS_CLIPSIBLINGS);
    ::SetWindowPos(tab->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_skinTab.SubclassWindow(tab->m_hWnd);
    return result;
}

int CPropertyConfig::PageTop() const
{
    CTabCtrl* tab = GetTabControl();
    return (tab ? tab->GetRowCount() : 1) * kTabRowHeight + 5;
}

void CPropertyConfig::FitActivePage()
{
    CTabCtrl* tab = GetTabControl();
    CPropertyPage* page = GetActivePage();
    if (!tab || !page || !page->IsWindow())
        return;
    tab->SetItemSize(CSize(kTabItemWidth, kTabRowHeight));
    CRect rect;
    page->GetWindowRect(&rect);
    ScreenToClient(&rect);
    const int top = PageTop();
    page->MoveWindow(0, top, kPageWidth, rect.bottom > top ? rect.bottom - top : 0);
}

LRESULT CPropertyConfig::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto* header = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
    const bool tabChange = header && header->code == static_cast<UINT>(TCN_SELCHANGE) && m_skinTab.IsWindow() &&
                           header->hwndFrom == m_skinTab.m_hWnd;
    if (tabChange && m_nPageChange > 0) {
        // The skinned tab control tells its owner of every selection, also
        // of the one the sheet itself makes while it changes pages: that
        // notice only reaches the tab control's own handler. Passed on, it
        // would start the same change again (and read the page again).
        LRESULT result = 0;
        CWnd::OnNotify(wParam, lParam, &result);
        return 0;
    }
    const bool change = tabChange || message == PSM_SETCURSEL || message == PSM_SETCURSELID;
    if (change)
        ++m_nPageChange;
    const LRESULT result = CPropertySheet::WindowProc(message, wParam, lParam);
    if (change)
        --m_nPageChange;
    // The framework puts the page it shows where the tab control's display
    // area begins, a few pixels off the place the first page was given:
    // put back there, a page stays put between visits.
    if (change && m_nPageChange == 0 && IsWindow()) {
        CPropertyPage* page = GetActivePage();
        if (page && page->IsWindow())
            page->MoveWindow(0, PageTop(), kPageWidth, kPageBottom - PageTop());
    }
    return result;
}
