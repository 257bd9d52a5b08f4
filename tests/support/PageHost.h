// A plain top-level window at (20, 20), 600 x 600, that holds a settings
// sheet (or any child) in page tests.
#pragma once

#include "framework/Framework.h"

class CPageHost : public CWnd {
public:
    CPageHost()
    {
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                         reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
        CreateEx(0, cls, "Pages", WS_POPUP | WS_VISIBLE, 20, 20, 600, 600, nullptr, nullptr, nullptr);
    }
    ~CPageHost() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
};
