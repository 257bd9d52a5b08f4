#include "framework/Framework.h"

#include "tessaly/pages/camera/CameraPanel.h"

#include "tessaly/pages/camera/Page5ChannelDVR.h"
#include "tessaly/shell/ThemeBrushes.h"

BEGIN_MESSAGE_MAP(CCameraPanel, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CCameraPanel::CCameraPanel(UINT templateId, CPage5ChannelDVR* page)
    : CDialog(templateId, nullptr), m_pPage(page), m_nTemplate(templateId)
{
}

CCameraPanel::~CCameraPanel() = default;

BOOL CCameraPanel::CreatePanel(CWnd* parent)
{
    return Create(m_nTemplate, parent);
}

void CCameraPanel::Modified()
{
    if (m_pPage)
        m_pPage->MarkCameraModified();
}

BOOL CCameraPanel::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kDarkBackColor);
    return TRUE;
}

HBRUSH CCameraPanel::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_STATIC && pWnd && UsesEditColours(pWnd)) {
        pDC->SetBkColor(kLightBackColor);
        return LightBrush();
    }
    // Otherwise the panel takes the page's colours.
    return m_pPage ? m_pPage->PanelCtlColor(pDC, pWnd, nCtlColor) : CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
