#include "framework/Framework.h"

#include "tessaly/pages/SettingsPage.h"

#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/ThemeBrushes.h"

IMPLEMENT_DYNAMIC(CSettingsPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CSettingsPage, CPropertyPage)
    ON_BN_CLICKED(IDC_PAGE_OK, OnPageOk)
    ON_BN_CLICKED(IDC_PAGE_CANCEL, OnPageCancel)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CSettingsPage::CSettingsPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate) {}

CSettingsPage::~CSettingsPage() = default;

BOOL CSettingsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    struct {
        CSkinButton& button;
        UINT id;
        int left;
    } buttons[] = {{m_okBtn, IDC_PAGE_OK, 305}, {m_applyBtn, IDC_PAGE_APPLY, 380}, {m_cancelBtn, IDC_PAGE_CANCEL, 455}};
    for (auto& b : buttons) {
        HWND window = ::GetDlgItem(m_hWnd, static_cast<int>(b.id));
        if (window && b.button.SubclassWindow(window))
            b.button.MoveWindow(b.left, kButtonTop, kButtonWidth, kButtonHeight);
    }
    if (m_okBtn.IsWindow())
        m_okBtn.ShowWindow(SW_HIDE);
    return TRUE;
}

void CSettingsPage::OnPageOk()
{
    // The view deletes this page: nothing of it is touched afterwards.
    if (m_pConfigView)
        m_pConfigView->OnOkBtn();
}

void CSettingsPage::OnPageCancel()
{
    if (m_pConfigView)
        m_pConfigView->OnCancelBtn();
}

BOOL CSettingsPage::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kDarkBackColor);
    return TRUE;
}
