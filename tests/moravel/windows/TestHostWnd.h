// A top-level window for the control tests: on top, out of the way of
// other tests' windows, never taking the activation from them; a
// framework window, so the notifications of its children are reflected.
#pragma once

#include "framework/Framework.h"

class CTestHostWnd : public CWnd {
public:
    static constexpr int kX = 960;
    static constexpr int kY = 940;

    BOOL Make(int width, int height, COLORREF background = RGB(0, 0, 0), int x = kX, int y = kY)
    {
        m_background.CreateSolidBrush(background);
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                         static_cast<HBRUSH>(m_background.GetSafeHandle()));
        if (!CreateEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, cls, "drawing test host",
                      WS_POPUP | WS_CLIPCHILDREN, x, y, width, height, nullptr, nullptr))
            return FALSE;
        ShowWindow(SW_SHOWNOACTIVATE);
        UpdateWindow();
        return TRUE;
    }

private:
    CBrush m_background;
};
