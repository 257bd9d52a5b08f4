// CPtzBarDlg: one of the two narrow popup bars at the edges of a
// pan-tilt-zoom video window, zoom ("Z") or focus ("F"). Pressing and
// dragging on it steers that axis; it reports to its viewer with
// WM_PTZ_BAR_MOVE (wParam = bar id x 65536 + command, lParam = position
// 0..127).
#pragma once

#include "framework/Framework.h"

#include "solvik/shared/NetCodes.h"

constexpr unsigned WM_PTZ_BAR_MOVE = kWmUser + 30;

class CPtzBarDlg : public CDialog {
public:
    enum { kZoomBar = 1, kFocusBar = 2 };
    static constexpr UINT_PTR kRepeatTimer = 4137;
    static constexpr UINT kRepeatMs = 200;

    CPtzBarDlg(CWnd* viewer, int barId);
    ~CPtzBarDlg() override;

    // Creates the hidden bar on its template, owned by `owner`.
    BOOL CreateBar(CWnd* owner);
    // 1 shows "Z", 0 "F".
    void SetCaption(int caption) { m_nCaption = caption; }
    int GetCaption() const { return m_nCaption; }
    int GetBarId() const { return m_nBarId; }
    int GetPosition() const { return m_nPosition; }
    bool IsPressed() const { return m_bPressed; }

protected:
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void Report(uint16_t command);
    // Paints the bar with the thumb's top at `top`, which also sets the
    // position the thumb stands for.
    void PaintBar(HDC dc, int top);
    void PaintNow(int top);
    int ClientHeight();

    int m_nCaption = 1;
    CWnd* m_pViewer;
    int m_nBarId;
    int m_nPosition = 0;
    bool m_bPressed = false;
};
