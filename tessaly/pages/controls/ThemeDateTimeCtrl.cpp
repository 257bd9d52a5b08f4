/*
 * Gives a date and time control a light background and hands its child controls a brush in the
 * button colour.
 */
#include "framework/Framework.h"

#include "tessaly/pages/controls/ThemeDateTimeCtrl.h"

IMPLEMENT_DYNAMIC(CThemeDateTimeCtrl, CDateTimeCtrl)

BEGIN_MESSAGE_MAP(CThemeDateTimeCtrl, CDateTimeCtrl)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CThemeDateTimeCtrl::CThemeDateTimeCtrl()
{
    m_buttonBrush.CreateSolidBrush(kButtonColor);
}

CThemeDateTimeCtrl::~CThemeDateTimeCtrl()
{
    if (IsWindow())
        DestroyWindow();
}

BOOL CThemeDateTimeCtrl::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kLightColor);
    return TRUE;
}

HBRUSH CThemeDateTimeCtrl::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDateTimeCtrl::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetBkColor(kLightColor);
    // The member keeps ownership of the brush; the receiver only borrows the handle, so the brush
    // must live as long as the control.
    return static_cast<HBRUSH>(m_buttonBrush.GetSafeHandle());
}
