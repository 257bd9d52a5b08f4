// CMiniViewerWnd: the small picture of the selected pane at the right of
// the main window, on which the operator draws the pane's zoom rectangle.
// For now a black window that keeps the four rectangles.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

class CMiniViewerWnd : public CWnd {
public:
    static constexpr int kWidth = 176;
    static constexpr int kHeight = 120;

    CMiniViewerWnd() { ResetRects(); }

    BOOL Create(CWnd* parent, const RECT& rect, UINT id)
    {
        LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                         static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        return CreateEx(0, cls, "Mini Viewer", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, rect, parent, id);
    }
    // Black picture; with resetRects every pane's rectangle is the whole
    // picture again.
    void Blank(bool resetRects)
    {
        if (resetRects)
            ResetRects();
        if (m_hWnd)
            Invalidate(TRUE);
    }
    const RECT& ZoomRect(int pane) const { return m_rects[pane & 3]; }

    uint8_t m_nCurrentPane = 255;
    int m_bFocused = 0;
    RECT m_rects[4];

private:
    void ResetRects()
    {
        for (RECT& r : m_rects)
            r = {0, 0, kWidth, kHeight};
    }
};
