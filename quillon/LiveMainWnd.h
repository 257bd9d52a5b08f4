// The live program's main panel: the one child window that fills its
// frame. It draws the skin, places the program's windows, and enters and
// leaves the maximised and full-screen displays. Its panels come in as
// they are built.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/ChannelNameStore.h"
#include "moravel/windows/FrameContent.h"
#include "moravel/windows/SiteInfo.h"
#include "quillon/LiveLayout.h"

// Commands of the panel's skin buttons.
constexpr UINT IDC_LIVE_ABOUT = 1000;
constexpr UINT IDC_LIVE_MINIMIZE = 1001;
constexpr UINT IDC_LIVE_MAXIMIZE = 1002;
constexpr UINT IDC_LIVE_CLOSE = 1003;
constexpr UINT IDC_LIVE_FULLSCREEN = 1035;

// "OPEN_MONITOR" with its zero: what a second start sends the running copy.
constexpr char kOpenMonitorText[] = "OPEN_MONITOR";
constexpr DWORD kOpenMonitorSize = sizeof(kOpenMonitorText);  // 13

class CLiveMainWnd : public CWnd, public CFrameContent {
public:
    CLiveMainWnd();
    ~CLiveMainWnd() override;

    BOOL CreateContent(CFrameWnd* frame) override;
    CWnd* ContentWnd() override { return this; }
    void OnFrameCopyData(CWnd* sender, const COPYDATASTRUCT* data) override;
    bool IsFullScreen() const override;

    // A recorder's description changed in another program.
    void ApplySiteChange(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo);

    // Enters or leaves full-screen display (Alt+Enter, Esc, button 1035).
    void Fullscreen();
    // Maximises the frame or restores it (button 1002, double click on top).
    void Maximize();
    bool IsMaximized() const { return m_bMaximized; }

    const tagLivePanelRects& Rects() const { return m_rects; }
    CChannelNameStore& ChannelNames() { return m_channelNames; }

    // What reached the panel (read by tests until the handlers behind them
    // are built).
    int m_nOpenMonitorRequests = 0;
    int m_nSiteChanges = 0;

protected:
    void RecalcRects();
    void LayoutChildren();
    void ShowPanels(int show);

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMinimizeCommand();
    afx_msg void OnMaximizeCommand();
    afx_msg void OnCloseCommand();
    afx_msg void OnFullscreenCommand();

    tagLivePanelRects m_rects{};
    CChannelNameStore m_channelNames;
    bool m_bCreated = false;
    bool m_bMaximized = false;
    bool m_bDragging = false;
    CPoint m_dragPoint;

    DECLARE_MESSAGE_MAP()
};

// The live program's one main panel; null outside its lifetime.
extern CLiveMainWnd* g_pMainPanel;
