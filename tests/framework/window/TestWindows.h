// Small helpers shared by the window tests.
#pragma once

#include "framework/Framework.h"

// A visible top-level window of the framework's own class, for a test's
// controls to live in.
inline BOOL CreateTestFrame(CWnd& wnd, int width = 320, int height = 240)
{
    return wnd.CreateEx(0, nullptr, "framework test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, width, height,
                        nullptr, nullptr);
}
