/*
 * Shows a small text window that fits itself to its text while painting and hides when it has not
 * been painted for a while. OnPaint notes the time in lastTipPaint, and a timer compares it with
 * the clock. The object deletes itself along with its window, so it must be created with new.
 */
#include "framework/Framework.h"

#include "moravel/windows/TipDlg.h"

#include "resources/moravel/MoravelRes.h"

DWORD lastTipPaint = 0;

BEGIN_MESSAGE_MAP(CTipDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CTipDlg::CTipDlg() : CDialog(IDD_RANGE_TIP) {}

CTipDlg::~CTipDlg() = default;

BOOL CTipDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_RANGE_TIP, parent);
}

BOOL CTipDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTimer(kHideTimer, 200, nullptr);
    return TRUE;
}

// The tip owns itself: it goes with its window.
void CTipDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    delete this;
}

BOOL CTipDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CTipDlg::OnPaint()
{
    CPaintDC dc(this);
    CFont font;
    font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "MS Shell Dlg");
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(6, 16, 15));
    // Measures with the font selected above; the width is in the low word, the height in the high
    // word.
    const DWORD measured = ::GetTabbedTextExtentA(dc.m_hDC, text, text.GetLength(), 0, nullptr);
    const CSize extent(LOWORD(measured), HIWORD(measured));
    // A text of 100 by 13 gives a window of 106 by 17. Position, order and activation stay
    // unchanged.
    SetWindowPos(nullptr, 0, 0, extent.cx + 6, extent.cy + 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    dc.Rectangle(0, 0, extent.cx + 5, extent.cy + 3);
    CBrush fill;
    fill.CreateSolidBrush(RGB(240, 240, 208));
    CRect inside(2, 2, 2 + extent.cx, 2 + extent.cy - 1);
    dc.FillRect(&inside, &fill);
    CRect client;
    GetClientRect(&client);
    client.DeflateRect(2, 2);
    dc.DrawText(text, &client, DT_EXPANDTABS);
    // The font must leave the device context before its destructor deletes it.
    dc.SelectObject(oldFont);
    lastTipPaint = ::GetTickCount();
}

void CTipDlg::OnTimer(UINT_PTR id)
{
    if (id != kHideTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // Unsigned subtraction stays right when the tick count wraps to zero.
    if (IsWindowVisible() && static_cast<DWORD>(::GetTickCount() - lastTipPaint) > kHideAfterMs)
        ShowWindow(SW_HIDE);
}
