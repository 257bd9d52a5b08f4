/*
 * Gives the panels one shared look: the background, labels and buttons all take the same colour
 * with white text, while other controls fall back to CDialog. The entry search stands apart and
 * needs no panel object.
 */
#include "framework/Framework.h"

#include "quillon/LivePanelDlg.h"

namespace {

const COLORREF kPanelColour = RGB(0x4F, 0x75, 0xDE);

HBRUSH PanelBrush()
{
    // Created on the first call and shared by all panels. Windows does not free a brush returned
    // for WM_CTLCOLOR, so one brush must serve every request instead of a new one each time.
    static HBRUSH brush = ::CreateSolidBrush(kPanelColour);
    return brush;
}

}  // namespace

int CLivePanelDlg::FindExactEntry(const CComboBox& combo, LPCSTR text)
{
    if (!combo.m_hWnd || !text)
        return CB_ERR;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString entry;
        combo.GetLBText(i, entry);
        if (entry == text)
            return i;
    }
    return CB_ERR;
}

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

HBRUSH CLivePanelDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind)
{
    // White text on the panel colour for the panel and its labels; lists,
    // edits and combo boxes keep their own colours.
    if (kind != CTLCOLOR_STATIC && kind != CTLCOLOR_DLG && kind != CTLCOLOR_BTN)
        return CDialog::OnCtlColor(dc, wnd, kind);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    return PanelBrush();
}
