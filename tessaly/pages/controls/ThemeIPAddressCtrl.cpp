/*
 * Replaces the painting of an address control with a light fill and three dots, and gives the
 * field edits the same colour when they ask for theirs.
 */
#include "framework/Framework.h"

#include "tessaly/pages/controls/ThemeIPAddressCtrl.h"

IMPLEMENT_DYNAMIC(CThemeIPAddressCtrl, CIPAddressCtrl)

BEGIN_MESSAGE_MAP(CThemeIPAddressCtrl, CIPAddressCtrl)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CThemeIPAddressCtrl::CThemeIPAddressCtrl()
{
    m_lightBrush.CreateSolidBrush(kLightColor);
    m_darkBrush.CreateSolidBrush(kDarkColor);
}

CThemeIPAddressCtrl::~CThemeIPAddressCtrl()
{
    if (IsWindow())
        DestroyWindow();
}

void CThemeIPAddressCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kLightColor);
    dc.SetBkColor(kLightColor);
    // Without a font set on the control, the dots are drawn in the context's default font.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    HGDIOBJ old = font ? dc.SelectObject(font) : nullptr;
    const int width = client.Width();
    // The dots stand at the quarter points: a width of 160 puts them at 40, 80 and 120.
    for (int quarter = 1; quarter <= 3; ++quarter)
        dc.TextOut(width * quarter / 4, 1, ".", 1);
    if (old)
        dc.SelectObject(old);
}

HBRUSH CThemeIPAddressCtrl::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CIPAddressCtrl::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetBkColor(kLightColor);
    return static_cast<HBRUSH>(m_lightBrush.GetSafeHandle());
}
