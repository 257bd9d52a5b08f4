/*
 * Fills the panel with its one colour and gives static texts a matching background, leaving other
 * controls to the dialog's defaults.
 */
#include "framework/Framework.h"

#include "moravel/windows/PlaybackPanelDlg.h"

BEGIN_MESSAGE_MAP(CPlaybackPanelDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CPlaybackPanelDlg::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kPanelColour);
    return TRUE;
}

HBRUSH CPlaybackPanelDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT type)
{
    if (type == CTLCOLOR_STATIC || type == CTLCOLOR_DLG) {
        // Made once and kept as a member, since Windows still paints with the returned brush after
        // the handler ends.
        if (!m_brush.GetSafeHandle())
            m_brush.CreateSolidBrush(kPanelColour);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        return static_cast<HBRUSH>(m_brush.GetSafeHandle());
    }
    return CDialog::OnCtlColor(dc, wnd, type);
}
