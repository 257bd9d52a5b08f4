/*
 * Runs a child dialog that paints itself and reports edits upwards. A derived panel calls
 * Modified, which sends WM_PANEL_MODIFIED to the parent window, so CreatePanel must come first.
 */
#include "framework/Framework.h"

#include "tessaly/pages/SettingsPanel.h"

#include "tessaly/shell/ThemeBrushes.h"

BEGIN_MESSAGE_MAP(CSettingsPanel, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSettingsPanel::CSettingsPanel(UINT templateId) : CDialog(templateId, nullptr), m_nTemplate(templateId) {}

CSettingsPanel::~CSettingsPanel()
{
    // A panel never created, or whose window is already gone, has nothing to destroy.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CSettingsPanel::CreatePanel(CWnd* page)
{
    return Create(m_nTemplate, page);
}

void CSettingsPanel::Modified()
{
    if (HWND page = ::GetParent(m_hWnd))
        ::SendMessageA(page, WM_PANEL_MODIFIED, 0, 0);
}

BOOL CSettingsPanel::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kDarkBackColor);
    return TRUE;
}

// List boxes take the light colours too. Every other control gets the dark brush, without asking
// the base class.
HBRUSH CSettingsPanel::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_LISTBOX ||
        (nCtlColor == CTLCOLOR_STATIC && pWnd && UsesEditColours(pWnd))) {
        pDC->SetBkColor(kLightBackColor);
        return LightBrush();
    }
    // Statics, check boxes and group boxes: light text on the dark ground.
    pDC->SetTextColor(kStaticTextColor);
    pDC->SetBkColor(kDarkBackColor);
    return DarkBrush();
}
