// The "Mini Viewer" of the playback main window (child window 1049): a
// 176 x 120 thumbnail of the selected pane's picture with that pane's zoom
// rectangle on it. The operator drags, resizes or draws the rectangle with
// the mouse, or moves and scales it with the keyboard; after each change
// the owner is told, and the pane shows only that part of its picture.
//
// The panes give it pictures on the frame thread while the mouse and the
// keys work on the user-interface thread: all drawing happens under one
// lock.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

class IMiniViewerOwner {
public:
    virtual ~IMiniViewerOwner() = default;
    // Whether the main window has a network thread (the mouse does nothing
    // without one).
    virtual bool HasNetThread() = 0;
    // A rectangle of the pane changed.
    virtual void UpdatePaneZoom(int pane) = 0;
};

constexpr UINT kMiniViewerId = 1049;

class CMiniViewerWnd : public CWnd {
public:
    static constexpr int kWidth = 176;
    static constexpr int kHeight = 120;

    explicit CMiniViewerWnd(IMiniViewerOwner* owner = nullptr);
    ~CMiniViewerWnd() override;

    // A bordered child window of parent with that id.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    using CWnd::Create;
    void SetOwner(IMiniViewerOwner* owner) { m_pOwner = owner; }
    const RECT& ZoomRect(int pane) const { return m_rects[pane & 3]; }

    BOOL ShowPicture(int channel, const void* bits, const BITMAPINFOHEADER* header);
    void Blank(bool resetRectangles);

    enum Zone { kInside = 0, kCentre = 1, kTopLeft = 2, kTopRight = 3, kBottomLeft = 4, kBottomRight = 5, kOutside = 6 };
    static int HitTest(POINT p, const RECT& r);

    HDC m_hThumbDC = nullptr;
    HBITMAP m_hThumbBitmap = nullptr;
    HDC m_hComposedDC = nullptr;
    HBITMAP m_hComposedBitmap = nullptr;
    int m_nDragging = 0;
    int m_bFocused = 0;
    POINT m_ptLast = {};
    POINT m_ptPress = {};
    RECT m_rcDrag;
    int m_nZone = kInside;
    int m_nMoved = 0;
    uint8_t m_nCurrentPane = 255;
    RECT m_rects[4];

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg UINT OnGetDlgCode();

    DECLARE_MESSAGE_MAP()

private:
    RECT& Current();
    bool HasCurrent() const { return m_nCurrentPane < 4; }
    void Redraw();
    void DrawZoomRect(HDC hdc, RECT r);
    void MoveDrag(POINT p);
    void ResizeDrag(POINT p);
    void UpdatePaneZoom();
    void CopyToWindow();

    IMiniViewerOwner* m_pOwner;
    CRITICAL_SECTION m_csDraw;
};
