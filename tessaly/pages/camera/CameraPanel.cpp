/*
 * Carries edits and colour requests from a camera panel to its page, so that both panels mark the
 * same current camera and share the page's colours.
 */
#include "framework/Framework.h"

#include "tessaly/pages/camera/CameraPanel.h"

#include "tessaly/pages/camera/Page5ChannelDVR.h"
#include "tessaly/shell/ThemeBrushes.h"

BEGIN_MESSAGE_MAP(CCameraPanel, CSettingsPanel)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CCameraPanel::CCameraPanel(UINT templateId, CPage5ChannelDVR* page)
    : CSettingsPanel(templateId), m_pPage(page)
{
}

CCameraPanel::~CCameraPanel() = default;

void CCameraPanel::Modified()
{
    // A panel built without a page drops the notice.
    if (m_pPage)
        m_pPage->MarkCameraModified();
}

HBRUSH CCameraPanel::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // Tested before the page is asked, because the page's answer is final.
    if (nCtlColor == CTLCOLOR_STATIC && pWnd && UsesEditColours(pWnd)) {
        pDC->SetBkColor(kLightBackColor);
        return LightBrush();
    }
    // Otherwise the panel takes the page's colours.
    return m_pPage ? m_pPage->PanelCtlColor(pDC, pWnd, nCtlColor) : CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
