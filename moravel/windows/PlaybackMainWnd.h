// The playback program's main window: the one window that fills its frame.
// It paints the skin, creates and places every panel, carries the title-bar
// buttons of the borderless frame, Login/Logout, Monitoring and the two
// toggles, owns the network thread of the current connection and turns its
// error reports into messages and logouts. The road to a connection (site
// picker, passwords, dial-out, launch texts, archive files) is here too.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/PBNetCtrl.h"
#include "moravel/media/PBNetView.h"
#include "moravel/windows/ChannelNameStore.h"
#include "moravel/windows/FrameContent.h"
#include "moravel/windows/MiniViewerWnd.h"
#include "moravel/windows/SiteInfo.h"
#include "moravel/windows/SkinLabel.h"
#include "moravel/windows/ToolTipRelay.h"
#include "moravel/windows/VideoPanesHost.h"
#include "orbisk/ItemInfo.h"
#include "solvik/DVrInfo.h"

#include <cstdint>
#include <mutex>

class CVideoPanesDlg;
class CMiniViewerWnd;
class CMediaRangeDlg;
class CPlayControlDlg;
class CChannelBarDlg;
class CTimeSpanDlg;
class CDiskInfoDlg;
class CToolBarDlg;
class CEventLogDlg;
class CTimeSearchDlg;
class CTextListDlg;
class CSel2Dlg;

constexpr UINT WM_PB_CONNECT = WM_USER + 309;
constexpr UINT WM_PB_AUTOLOGIN = WM_USER + 312;
constexpr UINT WM_PB_OPENBACKUP = WM_USER + 313;
constexpr UINT WM_PB_LOGOUT = WM_USER + 315;
// The site tree's requests to its owner.
constexpr UINT WM_INSERT_DVR = WM_USER + 104;
constexpr UINT WM_EDIT_ITEM = WM_USER + 109;
constexpr UINT WM_DIALUP = WM_USER + 115;

// The main window's places of its children for a client area of w x h;
// W and H are half the video area's width and height.
struct tagPlaybackLayout {
    int W = 0, H = 0;
    CRect login, monitoring, about, minimize, maximize, close;
    CRect panes, nameLabel, miniViewer, toolBar, diskPanel, channelBar, timeSpan, playControl, mediaRange, eventLog,
        timeSearch, eventLogToggle, timeSearchToggle;
};
// False when w is 0 or less (nothing is placed then).
bool ComputePlaybackLayout(int w, int h, bool maximized, tagPlaybackLayout& out);

// The live program's path: "<InstallDir>\Quillon.exe", or the program's
// own folder when InstallDir is empty; never the current folder.
CString QuillonProgramPath(LPCSTR installDir);

// Site item and recorder record of the recorder entry dialog.
void DvrInfoFromItemInfo(tagDVrInfo& out, const CItemInfo& item);
void ItemInfoFromDvrInfo(CItemInfo& out, const tagDVrInfo& info);

// The process-wide event time of a launch text (0: none).
extern int32_t g_nLaunchEventTime;
// The process-wide maximised state of the main window.
extern bool g_bMaximized;

class CPlaybackMainWnd : public CWnd,
                         public CFrameContent,
                         public IPBNetView,
                         public IVideoPanesHost,
                         public IMiniViewerOwner {
public:
    static constexpr int kButtons = 6;  // About, Minimize, Maximize, Close, Login, Monitoring
    static constexpr UINT kRefreshTimerId = 288;

    CPlaybackMainWnd();
    ~CPlaybackMainWnd() override;

    // As the frame's content.
    BOOL CreateContent(CFrameWnd* frame) override;
    CWnd* ContentWnd() override { return this; }
    void OnFrameMoved() override;
    void OnFrameCopyData(CWnd* sender, const COPYDATASTRUCT* data) override;

    // Operations of the panels and the network thread.
    int32_t SetTimeSpan(uint32_t span) override;
    void ShowWindowAt(int32_t start, uint32_t span, int32_t t);
    void EnablePanels(bool on);
    void ShowInMiniViewer(int pane);
    void UpdatePaneZoom(int pane);
    // A recorder's description changed in another program.
    void ApplySiteChange(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo);

    // Connection roads.
    void OnLoginLogout();
    bool SelectSite();
    void OpenSelectedSite();
    bool EditLogin();
    void StartSession();
    bool AddOrEditDvr(tagDVrInfo* record, int mode);

    // What the panels and tests read.
    CPBNetCtrl* NetCtrl() { return m_pNetCtrl; }
    CVideoPanesDlg* Panes() { return m_pPanes; }
    CMiniViewerWnd* MiniViewer() { return m_pMiniViewer; }
    CMediaRangeDlg* MediaRange() { return m_pMediaRange; }
    CPlayControlDlg* PlayControl() { return m_pPlayControl; }
    CChannelBarDlg* ChannelBar() { return m_pChannelBar; }
    CTimeSpanDlg* TimeSpan() { return m_pTimeSpan; }
    CDiskInfoDlg* DiskPanel() { return m_pDiskInfo; }
    CToolBarDlg* ToolBar() { return m_pToolBar; }
    CEventLogDlg* EventLog() { return m_pEventLog; }
    CTimeSearchDlg* TimeSearch() { return m_pTimeSearch; }
    CTextListDlg* TextList() { return m_pTextListDlg; }
    CSkinLabel& NameLabel() { return m_nameLabel; }
    CToolTipCtrl& ToolTip() { return m_toolTip; }
    CBitmapButton& Button(int id);
    const tagPlaybackLayout& Layout() const { return m_layout; }
    const tagPBLoginInfo& LoginRecord() const { return m_login; }
    const CItemInfo& SiteItem() const { return m_site; }
    bool IsConnected() const { return m_bConnected; }
    bool IsEventLogShown() const { return m_bEventLogShown; }
    bool IsTimeSearchShown() const { return m_bTimeSearchShown; }
    int DialOutMode() const { return static_cast<int>(m_nDialOut); }
    const char* DialOutEntry() const { return m_szDialOutEntry; }
    int ChannelCount() const { return m_nChannelCount; }
    const uint8_t* ChannelList() const { return m_channels; }
    const uint8_t* PaneZoomFlags() const { return m_paneZoom; }
    bool IsBusy() const { return m_bBusy; }

    // The network thread's view of the windows.
    HWND SoundWindow() override { return m_hWnd; }
    bool IsDialOut() override { return m_nDialOut != 0; }
    bool IsAutoLaunch() override;
    bool LaunchTime(int32_t& t) override;
    bool IsArchiveSite() override { return m_login.archive == 1; }
    void PostNetError(uint16_t code, intptr_t l) override;
    void PostChannels(int count, const uint8_t* channels) override;
    void PostBusy(int busy) override;
    void StartRefreshTimer(uint32_t periodMs) override;
    void DispatchFrame(const tagVIDEOFRAME* frame) override;
    void DispatchFrameBatch(FrameBatchPtr batch) override;
    void ClearIdlePanes(int32_t t, int how) override;
    void MarkIdlePanes(int32_t t, bool loading) override;
    void StartWaitTimer(int32_t t) override;
    void StopWaitTimer() override;
    void ShowLoading(int32_t t, bool loading) override;
    uint32_t Slack() override;
    void SetSlack(uint32_t seconds) override;
    void ShowRange(int32_t from, int32_t to) override;
    void EnableControls(bool on) override;
    void FindRecordedTime(int command) override;
    void UpdateMediaRange(int32_t t, bool toEnd) override;
    void PostPlayTime(int32_t t, int flag) override;
    void PostRangeChanged(bool loaded) override;
    void ClearFilterArmed() override;
    void UpdateHddStatus() override;
    void ActivateDiskPanel() override;
    void SetAudioBlink(bool on) override;
    void GetShownWindow(int32_t& start, int32_t& end, int32_t& mark) override;
    void SetPlayMark(int32_t t) override;
    void SetSearchTime(int32_t t) override;
    void SetMediaRange(bool keep) override;
    void ActivateTimeSpan(uint32_t span) override;
    void OnTextFrame(tagETCFRAME* frame) override;
    void SetLogWindow(int32_t from, int32_t to) override;
    void PostLogClear() override;
    void PostLogRebuild() override;
    bool LoadLogBlock(tagETCFRAME* block, int32_t& first, int32_t& last) override;

    // The video panes' and the Mini Viewer's view of the window.
    bool IsMainWindowUp() override { return m_hWnd != nullptr; }
    bool HasNetThread() override { return m_pNetCtrl != nullptr; }
    bool IsPlaying() override
    {
        if (!m_pNetCtrl)
            return false;
        const uint32_t command = m_pNetCtrl->Request().command;
        return command == PB_PLAY || command == PB_REVERSE;
    }
    bool PaneZoomFlag(int pane) override { return pane >= 0 && pane < 4 && m_paneZoom[pane]; }
    int DisplayMode() override;
    bool Diagnostics() override;
    void MarkChannelButton(int button) override;
    void SetAudioChannel(int channel) override;
    void SelectChannel(int channel) override;
    void SelectAllChannels() override;
    void SetCurrentTime(int32_t t) override;
    CWnd* MainWindow() override { return this; }
    std::unique_ptr<char[]> FindText(double t, uint8_t channel) override;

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
    CWnd* m_pTextList = nullptr;  // the text list's window
    CString m_strDvrName;         // the connected recorder's name

    // What reached the window (read by tests).
    int m_nAutoLoginRequests = 0;
    int m_nOpenBackupRequests = 0;
    int m_nSiteChanges = 0;

protected:
    // The operator's side of the window; tests put answers in their place.
    // A message box with the program's title as caption; the answer.
    virtual int ShowMessage(const CString& text, UINT type);
    // The site picker, run modally: true when a recorder or an archive
    // was chosen, copied into item.
    virtual bool RunSitePicker(CItemInfo& item);
    // The dial-out progress dialog: true when the line is up.
    virtual bool RunDialOut(const char* user, const char* password, const char* phone);
    // The archive's password dialog: true with the text typed.
    virtual bool RunArchivePassword(CString& password);
    // The recorder entry dialog on a record in a mode (0 add, 1 edit,
    // 2 login): true for OK.
    virtual bool RunDvrEntry(tagDVrInfo& record, int mode);
    // The site picker kept open without a window of its own while a
    // recorder is edited; null when none can be made.
    virtual CSel2Dlg* OpenHiddenSitePicker();
    // A new, not yet started network thread.
    virtual CPBNetCtrl* NewNetCtrl();
    // Starts "Quillon" at path; false when it could not be started.
    virtual bool StartProgram(const CString& path);

    // A message box of a string's text.
    int ShowText(UINT id, UINT type);

    // The bound on the network thread's start.
    DWORD m_nThreadStartWaitMs = 10000;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnAbout();
    afx_msg void OnMinimize();
    afx_msg void OnMaximize();
    afx_msg void OnCloseProgram();
    afx_msg void OnMonitoring();
    afx_msg void OnLoginButton();
    afx_msg void OnToggleEventLog();
    afx_msg void OnToggleTimeSearch();
    afx_msg LRESULT OnConnect(WPARAM, LPARAM);
    afx_msg LRESULT OnNetError(WPARAM w, LPARAM l);
    afx_msg LRESULT OnNetAck(WPARAM, LPARAM);
    afx_msg LRESULT OnLogoutMsg(WPARAM, LPARAM);
    afx_msg LRESULT OnAutoLoginMsg(WPARAM, LPARAM);
    afx_msg LRESULT OnChannelsMsg(WPARAM count, LPARAM packed);
    afx_msg LRESULT OnInsertDvr(WPARAM, LPARAM);
    afx_msg LRESULT OnEditItem(WPARAM, LPARAM item);
    afx_msg LRESULT OnOpenBackupMsg(WPARAM, LPARAM);
    afx_msg LRESULT OnDialUp(WPARAM, LPARAM);
    afx_msg LRESULT OnBusy(WPARAM, LPARAM busy);
    afx_msg LRESULT OnStartRefreshTimer(WPARAM period, LPARAM);
    afx_msg LRESULT OnSetTimeSpanMsg(WPARAM span, LPARAM);

public:
    void OnLogout();
    void OnAutoLogin();
    void OpenBackupFile();
    void OnChannels(int count, const uint8_t* channels);
    void OnNoData();
    // The connection's error report (only while a network thread exists
    // with its connect flag set).
    void OnNetError(uint16_t code, intptr_t l);

protected:
    void PaintSkin(CDC* dc);
    void PlaceChildren(int w, int h);
    void CreateButtons();
    void CreatePanels();
    void SetLoginLook(bool loggedIn);
    void DeleteNetCtrl();
    // Creates and starts a new network thread; false (with "Connection
    // failed.") when it does not start within the bound.
    bool StartNetCtrl();
    // To log out: the auto flag cleared and WM_PB_LOGOUT posted.
    void RequestLogout();
    // The archive road after the login record names the file: local
    // server, password; false when it ended.
    bool ServeArchive();
    void AskHangUp();
    void HidePanelsFor(bool eventLog, bool shown);

    int m_nChannelCount = 0;
    uint8_t m_paneZoom[4] = {};
    bool m_bConnected = false;
    tagPlaybackLayout m_layout;
    CChannelNameStore m_names;
    CSel2Dlg* m_pSitePicker = nullptr;
    CItemInfo m_site;
    tagPBLoginInfo m_login = {};
    CBitmapButton m_btnClose, m_btnMinimize, m_btnMaximize, m_btnAbout, m_btnLogin, m_btnMonitoring;
    CSkinLabel m_nameLabel;
    CToolTipCtrl m_toolTip;
    CMiniViewerWnd* m_pMiniViewer = nullptr;
    CVideoPanesDlg* m_pPanes = nullptr;
    CToolBarDlg* m_pToolBar = nullptr;
    CEventLogDlg* m_pEventLog = nullptr;
    CTimeSearchDlg* m_pTimeSearch = nullptr;
    CTextListDlg* m_pTextListDlg = nullptr;
    CBitmapButton m_btnTimeSearch, m_btnEventLog;
    bool m_bEventLogShown = false;
    bool m_bTimeSearchShown = false;
    char m_szDialOutEntry[33] = {};  // 32 characters and the end
    CWnd* m_toolButtons[kButtons] = {};

    bool m_bDragging = false;
    CPoint m_dragPoint;
    bool m_bBusy = false;
    HCURSOR m_hOldCursor = nullptr;

    DECLARE_MESSAGE_MAP()
};

// The playback program's one main window; null outside its lifetime.
extern CPlaybackMainWnd* g_pMainWnd;

// True when window belongs to a top-level window titled exactly "Quillon".
bool IsLiveProgramWindow(HWND window);

