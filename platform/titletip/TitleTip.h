// CTitleTip: the small top-most window in which a grid (or a list) shows the
// whole text of a cell that its column cuts. The grid offers every cell the
// pointer moves over; the tip shows only a text that does not fit, exactly
// over the cell's own text and in the cell's font, and stays until the
// pointer leaves the hover rectangle. It never takes the focus: a mouse
// press on it goes on to the window beneath at the same point, and a key
// goes on to the grid, the tip hiding first.
//
// The tip lives as long as the grid's window: it watches that window and
// goes with it, so it never outlives it on the screen.
#pragma once

#include "framework/Framework.h"

class CTitleTip : public CWnd {
    DECLARE_DYNAMIC(CTitleTip)
public:
    // The grid's window class; other controls use the same tip under a
    // class name of their own.
    static constexpr const char* kClassName = "ZTitleTip";
    // Longest text the tip shows; a longer one is cut there.
    static constexpr int kMaxTextLength = 1024;
    // Blank room after the text, inside the border.
    static constexpr int kTextPadding = 3;

    explicit CTitleTip(LPCSTR lpszClassName = kClassName);
    ~CTitleTip() override;

    // Creates the hidden pop-up for this grid. FALSE when the grid has no
    // window or the tip exists already.
    BOOL Create(CWnd* pParentWnd);

    // Shows lpszTitleText (up to its zero, at most kMaxTextLength
    // characters) over rectTitle when it does not fit there. The text
    // starts xoffset pixels right of the rectangle's left edge. Rectangles
    // are in the grid's client coordinates; no hover rectangle means the
    // title rectangle; no font means the grid's. A text that fits hides the
    // tip.
    void Show(CRect rectTitle, LPCSTR lpszTitleText, int xoffset = 0, LPRECT lpHoverRect = nullptr,
              const LOGFONT* lpLogFont = nullptr);
    void Hide();

    BOOL IsShown() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }
    const CString& GetText() const { return m_text; }
    HWND GetGridHwnd() const { return m_hGrid; }

    BOOL DestroyWindow() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    DECLARE_MESSAGE_MAP()

    // Hides, then hands a mouse press at this window's client point on to
    // the window now beneath it, at the same screen point.
    void PassPressOn(UINT message, WPARAM wParam, LPARAM lParam);
    void SelectFont(const LOGFONT* lpLogFont);
    void StopWatchingGrid();
    static LRESULT CALLBACK GridWatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data);

    CString m_className;
    HWND m_hGrid = nullptr;
    BOOL m_watching = FALSE;
    CString m_text;
    int m_xoffset = 0;
    CRect m_hoverRect;  // screen coordinates
    CRect m_titleRect;  // screen coordinates, as last shown
    CFont m_font;
    LOGFONT m_logFont = {};
    BOOL m_hasFont = FALSE;
};
