#include "framework/Framework.h"

#include "quillon/LivePanelDlg.h"

namespace {

const COLORREF kPanelColour = RGB(0x4F, 0x75, 0xDE);

HBRUSH PanelBrush()
{
    static HBRUSH brush = ::CreateSolidBrush(kPanelColour);
    return brush;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLivePanelDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CLivePanelDlg::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kPanelColour);
    return TRUE;
}

HBRUSH CLivePanelDlg::OnCtlColor(CDC* dc, CWnd*, UINT)
{
    // White text on the panel colour.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    return PanelBrush();
}
