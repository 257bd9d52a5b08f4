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
