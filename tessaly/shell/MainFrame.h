// CMainFrame: the configuration program's one top-level window, 800 by
// 634 in the middle of the screen, never smaller. It paints its own
// caption with the program icon, the title and four caption buttons
// (close, maximise/restore, minimise, about), holds the device-family pane
// and the configuration view in a CMinSplitterWnd, and takes the other
// programs' WM_COPYDATA notices.
#pragma once

#include "framework/Framework.h"

#include "tessaly/shell/MinSplitterWnd.h"

class CCamSelPane;
class CConfigView;

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 634;
    // Caption buttons, tested in this order; kNoButton for none.
    enum { kCloseButton = 1, kMaximizeButton = 2, kMinimizeButton = 3, kAboutButton = 4, kNoButton = 5 };

    CMainFrame();
    ~CMainFrame() override;

    // The left pane's class; CCamSelView unless a test puts another in.
    static const CRuntimeClass* s_pLeftPaneClass;
    // A frame whose window could not be made was deleted ("Terminated").
    static bool s_bCreationFailed;

    CConfigView* GetConfigView() const { return m_pConfigView; }
    CCamSelPane* GetCamSelPane() const { return m_pCamSelPane; }
    CWnd* GetLeftPane() const { return m_pLeftPane; }
    CMinSplitterWnd& GetSplitter() { return m_wndSplitter; }
    // A caption button's rectangle in window coordinates.
    CRect ButtonRect(int code) const;
    // The button under a point in screen coordinates.
    int HitButton(CPoint screenPoint) const;
    int GetPressedButton() const { return m_nPressed; }
    bool IsMaximizedByButton() const { return m_bMaximized; }

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    void PaintCaption();
    void DrawButton(CDC* pDC, int code, bool pressed);

    afx_msg void OnNcPaint();
    afx_msg BOOL OnNcActivate(BOOL bActive);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    DECLARE_MESSAGE_MAP()

    CMinSplitterWnd m_wndSplitter;
    CConfigView* m_pConfigView = nullptr;
    CWnd* m_pLeftPane = nullptr;
    CCamSelPane* m_pCamSelPane = nullptr;

    COLORREF m_crFace;
    COLORREF m_crOuterLight;
    COLORREF m_crInnerLight;
    COLORREF m_crDark;
    HICON m_hIcon = nullptr;
    CBitmap m_bitmaps[10];  // normal and pressed of close, maximise, restore, minimise, about
    int m_nHot = kNoButton;
    int m_nPressed = 0;
    bool m_bMaximized = false;
    bool m_bCreated = false;  // the window was made
};
