// The playback program's main window: the one window that fills its frame.
// It paints the panel colour; its panels, buttons and connection come
// later. It takes the text commands and site-change notices the frame
// receives.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/FrameContent.h"
#include "moravel/windows/SiteInfo.h"

class CPBNetCtrl;
class CPlayControlDlg;
class CDiskInfoDlg;
class CChannelBarDlg;
class CTimeSpanDlg;
class CMediaRangeDlg;

constexpr UINT WM_PB_AUTOLOGIN = WM_USER + 312;
constexpr UINT WM_PB_OPENBACKUP = WM_USER + 313;

class CPlaybackMainWnd : public CWnd, public CFrameContent {
public:
    CPlaybackMainWnd();
    ~CPlaybackMainWnd() override;

    BOOL CreateContent(CFrameWnd* frame) override;
    CWnd* ContentWnd() override { return this; }
    void OnFrameCopyData(CWnd* sender, const COPYDATASTRUCT* data) override;

    // The view spans span seconds from now on: the From/To text and the
    // event log follow; returns the view's start.
    int32_t SetTimeSpan(uint32_t span);
    // The media range panel moved the view to [start, start + span] with
    // the play time t: a still picture at t and the event log of the view.
    void ShowWindowAt(int32_t start, uint32_t span, int32_t t);

    // A recorder's description changed in another program.
    void ApplySiteChange(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo);

    // What reached the window so far (read by tests until the login and
    // the archive opening take these requests).
    int m_nAutoLoginRequests = 0;
    int m_nOpenBackupRequests = 0;
    int m_nSiteChanges = 0;

    // The connection and the panels, read by the panels and the network
    // thread.
    CPBNetCtrl* m_pNetCtrl = nullptr;  // null when logged out
    DWORD m_nDialOut = 0;              // 1 while the connection runs over a dial-out line
    uint8_t m_channels[4] = {255, 255, 255, 255};  // the recorder's channel list
    CPlayControlDlg* m_pPlayControl = nullptr;
    CDiskInfoDlg* m_pDiskInfo = nullptr;
    CChannelBarDlg* m_pChannelBar = nullptr;
    CTimeSpanDlg* m_pTimeSpan = nullptr;
    CMediaRangeDlg* m_pMediaRange = nullptr;
    CWnd* m_pTextList = nullptr;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnAutoLogin(WPARAM, LPARAM);
    afx_msg LRESULT OnOpenBackup(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()
};

// The playback program's one main window; null outside its lifetime.
extern CPlaybackMainWnd* g_pMainWnd;

// True when window belongs to a top-level window titled exactly "Quillon".
bool IsLiveProgramWindow(HWND window);
