#include "framework/Framework.h"

#include "tessaly/pages/PropertyConfig.h"

IMPLEMENT_DYNAMIC(CPropertyConfig, CPropertySheet)

CPropertyConfig::CPropertyConfig(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage)
{
}

CPropertyConfig::~CPropertyConfig()
{
    if (IsWindow())
        DestroyWindow();
}

BOOL CPropertyConfig::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    FitActivePage();
    return result;
}

void CPropertyConfig::FitActivePage()
{
    CTabCtrl* tab = GetTabControl();
    CPropertyPage* page = GetActivePage();
    if (!tab || !page || !page->IsWindow())
        return;
    const int rows = tab->GetRowCount();
    tab->SetItemSize(CSize(kTabItemWidth, kTabRowHeight));
    CRect rect;
    page->GetWindowRect(&rect);
    ScreenToClient(&rect);
    const int top = rows * kTabRowHeight + 5;
    page->MoveWindow(0, top, kPageWidth, rect.bottom > top ? rect.bottom - top : 0);
}
