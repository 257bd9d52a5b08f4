/*
 * Runs the playback window: it builds and places the panels, finds a recorder or an archive to
 * play, and stands between the panels and one network thread object. The ways to a connection
 * (site picker, launch text, archive file) fill m_login and the global name and user texts, start
 * the thread with StartNetCtrl, serve an archive locally where needed, and meet in StartSession.
 * Calls from the network thread that need the window's own thread are posted as messages. OnLogout
 * deletes the thread before it resets the panels, and that order has to stay.
 */
#include "framework/Framework.h"

#include "moravel/windows/PlaybackMainWnd.h"

#include "moravel/media/ArchiveFormat.h"
#include "moravel/windows/AboutDlg.h"
#include "moravel/windows/BufferedPaint.h"
#include "moravel/windows/ChannelBarDlg.h"
#include "moravel/windows/DibBitmap.h"
#include "moravel/windows/DiskInfoDlg.h"
#include "moravel/windows/EventLogDlg.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/MiniViewerWnd.h"
#include "moravel/windows/PlayControlDlg.h"
#include "moravel/windows/PlaybackApp.h"
#include "moravel/windows/PlaybackCommand.h"
#include "moravel/windows/ProcessTexts.h"
#include "moravel/windows/SiteChange.h"
#include "moravel/windows/SiteInfoItem.h"
#include "moravel/windows/SkinFrames.h"
#include "moravel/windows/TextListDlg.h"
#include "moravel/windows/TimeSearchDlg.h"
#include "moravel/windows/TimeSpanDlg.h"
#include "moravel/windows/ToolBarDlg.h"
#include "moravel/windows/VideoPanesDlg.h"
#include "orbisk/dialogs/Sel2Dlg.h"
#include "resources/moravel/MoravelRes.h"
#include "moravel/media/ArchiveLoginDlg.h"
#include "moravel/media/DvrLoginDlg.h"
#include "tessaly/shell/DialOutDlg.h"
#include "tessaly/shell/RasDial.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

// Set by the constructor. The destructor clears it just when it still points to the window being
// destroyed, so a newer window keeps its entry.
CPlaybackMainWnd* g_pMainWnd = nullptr;
// Taken from the launch text by OnAutoLogin; 0 means that no time was given, and LaunchTime then
// reports none.
int32_t g_nLaunchEventTime = 0;
// Flipped by OnMaximize, not read back from the frame. It selects the panes' rectangle in the
// layout and turns dragging off.
bool g_bMaximized = false;

namespace {

const COLORREF kPanelColour = RGB(0x4F, 0x75, 0xDE);
constexpr int kRightMargin = 8;
constexpr UINT WM_PB_START_REFRESH = WM_APP + 41;
constexpr UINT WM_PB_SET_TIMESPAN = WM_APP + 42;  // wParam: the span in seconds

void StoreLaunchText(const std::string& text)
{
    // The copy stops one byte short of the buffer, so the zero in the last byte remains. An empty
    // text simply clears the buffer.
    std::memset(g_szLaunchText, 0, sizeof(g_szLaunchText));
    std::memcpy(g_szLaunchText, text.data(), std::min(text.size(), sizeof(g_szLaunchText) - 1));
}

// Copies text into a fixed field of size bytes, at most max characters, the
// rest zeroed.
void CopyField(char* field, size_t size, const char* text, size_t max)
{
    std::memset(field, 0, size);
    if (!text)
        return;
    // A text that reaches size fills the field without a terminating zero. Fields read back as
    // strings therefore need a smaller max, or a reader such as LoginText that adds the end
    // itself.
    const size_t n = std::min({std::strlen(text), max, size});
    std::memcpy(field, text, n);
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// Destroys the window before the object and then clears the caller's pointer, so that a second
// call does nothing and the null tests elsewhere in the class see that the panel is gone.
template <class T>
void DestroyPanel(T*& panel)
{
    if (!panel)
        return;
    if (panel->m_hWnd)
        panel->DestroyWindow();
    delete panel;
    panel = nullptr;
}

// The 16-byte text of a login field, always terminated.
CString LoginText(const char (&field)[16])
{
    char text[17] = {};
    std::memcpy(text, field, 16);
    return CString(text);
}

}  // namespace

// The sender may be a child window, so the title of its root window is compared, in exact case. A
// title longer than 15 characters arrives cut, and still cannot equal the seven letters looked
// for.
bool IsLiveProgramWindow(HWND window)
{
    if (!window || !::IsWindow(window))
        return false;
    HWND top = ::GetAncestor(window, GA_ROOT);
    char title[16] = {};
    if (!top || ::GetWindowTextA(top, title, sizeof(title)) <= 0)
        return false;
    return std::strcmp(title, "Quillon") == 0;
}

// Works out the rectangles from the client size alone, without touching a window. W and H are half
// the width and height of the video area. A width of zero or less returns false and leaves out as
// it was.
bool ComputePlaybackLayout(int w, int h, bool maximized, tagPlaybackLayout& out)
{
    if (w <= 0)
        return false;
    const int m = kRightMargin;
    // For a client area of 1024 by 768, W is 369 and H is 276. The aspect allows 251 rows for 369
    // columns, so H drops to 251 and the video area becomes 738 by 502. At 1280 by 720 the height
    // is the limit: H stays 252 and W drops from 497 to 369.
    int W = (w - 286) / 2;
    int H = (h - 215) / 2;
    // The video area keeps the aspect 22:15.
    if (static_cast<int>(W * 0.6818181818181818) < H)
        H = static_cast<int>(W * 0.6818181818181818);
    else if (static_cast<int>(H * 1.4666666666666666) < W)
        W = static_cast<int>(H * 1.4666666666666666);
    out.W = W;
    out.H = H;
    auto at = [](int x, int y, int cx, int cy) { return CRect(x, y, x + cx, y + cy); };
    out.login = at(w - m - 103, h - 54, 68, 38);
    out.monitoring = at(w - m - 190, h - 54, 68, 38);
    out.about = at(w - 108, 10, 17, 15);
    out.minimize = at(w - 83, 10, 17, 15);
    out.maximize = at(w - 63, 10, 17, 15);
    out.close = at(w - 38, 10, 17, 15);
    // W divides in the next line, so it has to be above zero. The height comes to 2 * H apart from
    // truncation; maximized panes lose the 6 extra pixels and start 3 further right and 1 lower.
    if (maximized && W > 0)
        out.panes = at(25, 37, 2 * W, static_cast<int>(2 * W * (static_cast<double>(2 * H) / (2 * W))));
    else
        out.panes = at(22, 36, 2 * W + 6, 2 * H + 6);
    out.nameLabel = at(w - m - 212, 62, 190, 24);
    out.miniViewer = at(w - m - 207, 104, 177, 121);
    out.toolBar = at(w - m - 209, 227, 181, 30);
    out.diskPanel = at(w - m - 211, 258, 194, 160);
    out.channelBar = at(w - m - 209, 398, 185, 55);
    out.timeSpan = at(w - m - 211, h - 166, 246, 110);
    out.playControl = at(18, 2 * H + 58, 2 * W + 48, 32);
    out.mediaRange = at(22, h - 162, 2 * W + 6, 140);
    // The event log lies over the mini viewer, tool bar, disk panel and channel bar, and the time
    // search over the time span and the two buttons below it. HidePanelsFor shows one side or the
    // other, so moving these rectangles concerns both.
    out.eventLog = at(w - m - 243, 86, 247, 2 * H - 42);
    out.timeSearch = at(w - m - 243, h - 174, 247, 164);
    out.eventLogToggle = at(w - 209, 2 * H + 46, 160, 22);
    out.timeSearchToggle = at(w - 209, h - 198, 160, 22);
    return true;
}

CString QuillonProgramPath(LPCSTR installDir)
{
    CString folder(installDir ? installDir : "");
    if (folder.IsEmpty()) {
        // The program's own folder: a start from another current folder
        // must not run whatever "Quillon.exe" lies there.
        char self[MAX_PATH] = {};
        ::GetModuleFileNameA(nullptr, self, sizeof(self));
        CString path(self);
        // Both kinds of slash count, whichever comes last. A path without one leaves the current
        // folder as the last resort.
        const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
        folder = slash >= 0 ? path.Left(slash) : CString(".");
    }
    CString path;
    path.Format("%s\\Quillon.exe", static_cast<LPCSTR>(folder));
    return path;
}

// Flattens a site entry into the record the login dialog edits; ItemInfoFromDvrInfo goes the other
// way. The two must agree on which login and which saved-password slot belongs to which field, or
// an edit would move a password to another login.
void DvrInfoFromItemInfo(tagDVrInfo& out, const CItemInfo& item)
{
    std::memset(&out, 0, sizeof(out));
    const CString& name = item.GetItemText();
    // A name of 32 characters may fill the field to its last byte. The reverse function therefore
    // copies it through a buffer one byte longer.
    CopyField(out.name, sizeof(out.name), name, 32);
    std::memcpy(out.serial, item.serial, sizeof(out.serial));
    std::memcpy(out.address, item.address, sizeof(out.address));
    std::memcpy(out.mac, item.mac, sizeof(out.mac));
    // The telephone number is the item's 64 bytes only: what follows them
    // in the item is another field.
    std::memcpy(out.phone, item.phone, sizeof(item.phone));
    std::memcpy(out.dialInAddress, item.dialInText, std::min(sizeof(out.dialInAddress), sizeof(item.dialInText)));
    std::memcpy(&out.cfgLogin, &item.login0, sizeof(out.cfgLogin));
    std::memcpy(&out.liveLogin, &item.logins2[0], sizeof(out.liveLogin));
    std::memcpy(&out.pbLogin, &item.logins1[0], sizeof(out.pbLogin));
    out.pwSavedCfg = item.passwordSaved[0];
    out.pwSavedPb = item.passwordSaved[1];
    out.pwSavedLive = item.passwordSaved[2];
    out.livePort = static_cast<int32_t>(item.port1);
    out.port2 = static_cast<int32_t>(item.port2);
    out.port3 = static_cast<int32_t>(item.port3);
    // When the second port equals the live port, the third is made equal too. Ports 7000, 7000 and
    // 7001 give a port3 of 7000, and converting the record back writes that 7000 into the item.
    if (out.port2 == out.livePort) {
        out.port3 = out.livePort;
        out.portsEqual = 1;
    } else {
        out.portsEqual = 0;
    }
    // Dial-out is written as -1, while the reverse conversion takes any value but 0 as dial-out,
    // so the flag survives both directions.
    out.connection = item.dialOut ? -1 : 0;
}

void ItemInfoFromDvrInfo(CItemInfo& out, const tagDVrInfo& info)
{
    char name[sizeof(info.name) + 1] = {};
    std::memcpy(name, info.name, sizeof(info.name));
    out.SetItemText(CString(name));
    std::memcpy(out.serial, info.serial, sizeof(out.serial));
    std::memcpy(out.address, info.address, sizeof(out.address));
    // The field may have been filled to the last byte; getaddrinfo below needs a terminated
    // string.
    out.address[sizeof(out.address) - 1] = '\0';
    std::memcpy(out.mac, info.mac, sizeof(out.mac));
    // The address text resolved by the system resolver, 0 when it fails.
    out.ip = 0;
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // The lookup may wait for a name server, and the caller waits with it. Asking for AF_INET
    // alone is what makes the cast to sockaddr_in below valid.
    if (out.address[0] && getaddrinfo(out.address, nullptr, &hints, &found) == 0 && found) {
        out.ip = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
        freeaddrinfo(found);
    }
    std::memcpy(out.phone, info.phone, sizeof(out.phone));
    std::memset(out.dialInText, 0, sizeof(out.dialInText));
    std::memcpy(out.dialInText, info.dialInAddress, 16);
    std::memcpy(&out.login0, &info.cfgLogin, sizeof(out.login0));
    std::memcpy(&out.logins2[0], &info.liveLogin, sizeof(out.logins2[0]));
    std::memcpy(&out.logins1[0], &info.pbLogin, sizeof(out.logins1[0]));
    out.passwordSaved[0] = info.pwSavedCfg;
    out.passwordSaved[1] = info.pwSavedPb;
    out.passwordSaved[2] = info.pwSavedLive;
    out.port1 = static_cast<DWORD>(info.livePort);
    out.port2 = static_cast<DWORD>(info.port2);
    out.port3 = static_cast<DWORD>(info.port3);
    out.dialOut = info.connection != 0 ? 1 : 0;
}

BEGIN_MESSAGE_MAP(CPlaybackMainWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_COMMAND(IDC_PB_LOGIN, OnLoginButton)
    ON_COMMAND(IDC_PB_MONITORING, OnMonitoring)
    ON_COMMAND(IDC_PB_ABOUT, OnAbout)
    ON_COMMAND(ID_APP_ABOUT, OnAbout)
    ON_COMMAND(IDC_PB_MINIMIZE, OnMinimize)
    ON_COMMAND(IDC_PB_MAXIMIZE, OnMaximize)
    ON_COMMAND(IDC_PB_CLOSE, OnCloseProgram)
    ON_COMMAND(IDC_PB_EVENTLOG_TOGGLE, OnToggleEventLog)
    ON_COMMAND(IDC_PB_TIMESEARCH_TOGGLE, OnToggleTimeSearch)
    ON_MESSAGE(WM_PB_CONNECT, OnConnect)
    ON_MESSAGE(WM_NET_ERROR, OnNetError)
    ON_MESSAGE(WM_NET_ACK, OnNetAck)
    ON_MESSAGE(WM_PB_LOGOUT, OnLogoutMsg)
    ON_MESSAGE(WM_PB_AUTOLOGIN, OnAutoLoginMsg)
    ON_MESSAGE(WM_PB_CHANNELS, OnChannelsMsg)
    ON_MESSAGE(WM_INSERT_DVR, OnInsertDvr)
    ON_MESSAGE(WM_EDIT_ITEM, OnEditItem)
    ON_MESSAGE(WM_PB_OPENBACKUP, OnOpenBackupMsg)
    ON_MESSAGE(WM_DIALUP, OnDialUp)
    ON_MESSAGE(WM_PB_BUSY, OnBusy)
    ON_MESSAGE(WM_PB_START_REFRESH, OnStartRefreshTimer)
    ON_MESSAGE(WM_PB_SET_TIMESPAN, OnSetTimeSpanMsg)
END_MESSAGE_MAP()

CPlaybackMainWnd::CPlaybackMainWnd()
{
    g_pMainWnd = this;
}

CPlaybackMainWnd::~CPlaybackMainWnd()
{
    // The network thread and the panels go with the window (PostNcDestroy).
    if (g_pMainWnd == this)
        g_pMainWnd = nullptr;
}

BOOL CPlaybackMainWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CWnd::PreCreateWindow(cs))
        return FALSE;
    // CreateContent asks for WS_BORDER and it is taken off again here, since the window paints its
    // own frame in PaintSkin.
    cs.style &= ~WS_BORDER;
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    return TRUE;
}

BOOL CPlaybackMainWnd::CreateContent(CFrameWnd* frame)
{
    // The frame fits the child with this id into its client area, so an empty rectangle is enough.
    // The panels get their places through OnSize.
    return CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), frame,
                    AFX_IDW_PANE_FIRST);
}

// An id that is not listed yields the time search button instead of an error, so callers must pass
// one of the ids named here.
CBitmapButton& CPlaybackMainWnd::Button(int id)
{
    switch (id) {
    case IDC_PB_CLOSE: return m_btnClose;
    case IDC_PB_MINIMIZE: return m_btnMinimize;
    case IDC_PB_MAXIMIZE: return m_btnMaximize;
    case IDC_PB_ABOUT: return m_btnAbout;
    case IDC_PB_LOGIN: return m_btnLogin;
    case IDC_PB_MONITORING: return m_btnMonitoring;
    case IDC_PB_EVENTLOG_TOGGLE: return m_btnEventLog;
    default: return m_btnTimeSearch;
    }
}

int CPlaybackMainWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    CString names;
    names.Format("%s\\%s", g_szInstallDir, "chname.info");
    m_names.SetPath(names);
    m_names.Load();
    m_nChannelCount = 0;
    // 255 marks a slot without a channel, here and in the lists passed to the panels.
    std::memset(m_channels, 255, sizeof(m_channels));

    CRect client;
    GetClientRect(&client);
    m_nameLabel.m_bEllipsis = true;
    m_nameLabel.SetBitmaps(IDB_PB_LABEL_ACTIVE, IDB_PB_LABEL_INACTIVE);
    m_nameLabel.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0xFFFF);
    m_pMiniViewer = new CMiniViewerWnd(this);
    m_pMiniViewer->Create(this, CRect(client.right - 205, 70, client.right - 205 + 177, 70 + 121),
                          IDC_PB_MINIVIEWER);
    m_pPanes = new CVideoPanesDlg(this);
    m_pPanes->CreatePanel(this);
    m_pPanes->ShowWindow(SW_SHOW);
    CreateButtons();
    CreatePanels();

    m_toolTip.Create(this);
    struct Tip {
        CWnd* button;
        UINT text;
    } tips[kButtons] = {{&m_btnAbout, IDS_TIP_ABOUT},       {&m_btnMinimize, IDS_TIP_MINIMIZE},
                        {&m_btnMaximize, IDS_TIP_MAXIMIZE}, {&m_btnClose, IDS_TIP_CLOSE},
                        {&m_btnLogin, IDS_TIP_LOGIN},       {&m_btnMonitoring, IDS_TIP_MONITORING}};
    // m_toolButtons keeps the same buttons, because PreTranslateMessage needs them to pass mouse
    // messages on to the tip control. The two toggle buttons have no tip.
    for (int i = 0; i < kButtons; ++i) {
        m_toolButtons[i] = tips[i].button;
        m_toolTip.AddTool(tips[i].button, LoadText(tips[i].text));
    }
    m_toolTip.Activate(TRUE);

    // Nothing is connected yet, so the panels start switched off. These calls use the pointers
    // without a null test and must stay after CreatePanels.
    m_pDiskInfo->SetActive(0);
    m_pChannelBar->Enable(false);
    EnablePanels(false);
    m_pMiniViewer->Blank(false);
    m_pMiniViewer->EnableWindow(FALSE);
    m_btnEventLog.LoadBitmaps(IDB_PB_EVENTLOG, 0, 0, IDB_PB_EVENTLOG_DISABLED);
    m_btnTimeSearch.LoadBitmaps(IDB_PB_TIMESEARCH, 0, 0, IDB_PB_TIMESEARCH_DISABLED);

    // A start that named a launch text or an archive goes on from here,
    // once the window is up.
    if (g_bAutoLogin)
        PostMessage(WM_PB_AUTOLOGIN);
    else if (g_bOpenArchive)
        PostMessage(WM_PB_OPENBACKUP);
    return 0;
}

void CPlaybackMainWnd::CreateButtons()
{
    struct Spec {
        CBitmapButton* button;
        UINT id;
        UINT up, down, disabled;
        LPCSTR text;
    } specs[] = {
        {&m_btnLogin, IDC_PB_LOGIN, IDB_PB_LOGIN_UP, IDB_PB_LOGIN_DOWN, IDB_PB_LOGIN_UP, ""},
        {&m_btnMonitoring, IDC_PB_MONITORING, IDB_PB_MONITORING_UP, IDB_PB_MONITORING_DOWN,
         IDB_PB_MONITORING_DISABLED, "Monitoring"},
        {&m_btnClose, IDC_PB_CLOSE, IDB_PB_CLOSE_UP, IDB_PB_CLOSE_DOWN, 0, "Select"},
        {&m_btnMinimize, IDC_PB_MINIMIZE, IDB_PB_MINIMIZE_UP, IDB_PB_MINIMIZE_DOWN, 0, "Select"},
        {&m_btnMaximize, IDC_PB_MAXIMIZE, IDB_PB_MAXIMIZE_UP, IDB_PB_MAXIMIZE_DOWN, 0, "Select"},
        {&m_btnAbout, IDC_PB_ABOUT, IDB_PB_ABOUT_UP, IDB_PB_ABOUT_DOWN, 0, "Select"},
        {&m_btnEventLog, IDC_PB_EVENTLOG_TOGGLE, IDB_PB_EVENTLOG, 0, IDB_PB_EVENTLOG_DISABLED, "Select"},
        {&m_btnTimeSearch, IDC_PB_TIMESEARCH_TOGGLE, IDB_PB_TIMESEARCH, 0, IDB_PB_TIMESEARCH_DISABLED, "Select"},
    };
    for (const Spec& s : specs) {
        s.button->Create(s.text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, s.id);
        s.button->LoadBitmaps(s.up, s.down, 0, s.disabled);
    }
}

// Makes the panels that PostNcDestroy deletes. The window holds them by plain pointers, so a panel
// added here also needs its DestroyPanel there and a place in PlaceChildren.
void CPlaybackMainWnd::CreatePanels()
{
    m_pMediaRange = new CMediaRangeDlg;
    m_pMediaRange->Create(this);
    m_pPlayControl = new CPlayControlDlg;
    m_pPlayControl->Create(this);
    m_pChannelBar = new CChannelBarDlg;
    m_pChannelBar->Create(this);
    // The handler keeps this and looks at m_pPanes at the time of the call, because the panes are
    // deleted before the channel bar.
    m_pChannelBar->SetZoomHandler([this](int index) {
        if (m_pPanes)
            m_pPanes->SetZoom(index);
    });
    m_pTimeSpan = new CTimeSpanDlg;
    m_pTimeSpan->Create(this);
    m_pDiskInfo = new CDiskInfoDlg;
    m_pDiskInfo->Create(this);
    m_pToolBar = new CToolBarDlg;
    m_pToolBar->CreatePanel(this);
    m_pEventLog = new CEventLogDlg;
    m_pEventLog->Create(this);
    m_pTimeSearch = new CTimeSearchDlg;
    m_pTimeSearch->Create(this);
    m_pTextListDlg = new CTextListDlg;
    m_pTextListDlg->Create();
    // A second pointer to the same object, not an owner. PostNcDestroy clears it before the dialog
    // is deleted.
    m_pTextList = m_pTextListDlg;
    // The event log and the time search are left out: they stay hidden until their toggle buttons
    // bring them up.
    for (CWnd* panel : {static_cast<CWnd*>(m_pMediaRange), static_cast<CWnd*>(m_pPlayControl),
                        static_cast<CWnd*>(m_pChannelBar), static_cast<CWnd*>(m_pTimeSpan),
                        static_cast<CWnd*>(m_pDiskInfo), static_cast<CWnd*>(m_pToolBar)})
        if (panel->m_hWnd)
            panel->ShowWindow(SW_SHOW);
}

void CPlaybackMainWnd::PostNcDestroy()
{
    // The thread goes before the panels: its calls, DispatchFrame for one, test the panel pointers
    // and then use them, and must not meet a panel that is being deleted.
    DeleteNetCtrl();
    DestroyPanel(m_pPanes);
    DestroyPanel(m_pMediaRange);
    DestroyPanel(m_pPlayControl);
    DestroyPanel(m_pChannelBar);
    DestroyPanel(m_pDiskInfo);
    DestroyPanel(m_pToolBar);
    DestroyPanel(m_pTimeSpan);
    DestroyPanel(m_pEventLog);
    m_pTextList = nullptr;
    DestroyPanel(m_pTextListDlg);
    DestroyPanel(m_pTimeSearch);
    DestroyPanel(m_pMiniViewer);
    if (m_pSitePicker) {
        if (m_pSitePicker->m_hWnd)
            m_pSitePicker->DestroyWindow();
        delete m_pSitePicker;
        m_pSitePicker = nullptr;
    }
    m_names.Close();
    // OnLogout empties the entry once it has asked, so the question appears here just when the
    // window closes with the line still noted.
    if (m_szDialOutEntry[0])
        AskHangUp();
    CWnd::PostNcDestroy();
}

// ---- painting and layout ----------------------------------------------------

BOOL CPlaybackMainWnd::OnEraseBkgnd(CDC* dc)
{
    // Erasing does the whole painting. Returning TRUE tells Windows that the background is done,
    // so the class brush is not used over it.
    PaintSkin(dc);
    return TRUE;
}

void CPlaybackMainWnd::PaintSkin(CDC* dc)
{
    PaintBuffered(*this, dc, [this](CDC& memory, const CRect& client) {
        // Drawn into memory and copied in one go, which avoids flicker. The plain colour comes
        // first because the pictures and frames lie on top of it.
        memory.FillSolidRect(&client, kPanelColour);
        CDibBitmap plate;
        if (plate.LoadResource(IDB_PB_NAMEPLATE))
            plate.Draw(&memory, client.right - 8 - 219, 31);
        DrawOuterFrame(memory.m_hDC, client.left, client.top, client.right, client.bottom);
        // The sizes of the last layout that PlaceChildren accepted, so the painted frame fits the
        // panes as they stand.
        const int W = m_layout.W, H = m_layout.H;
        DrawVideoFrame(memory.m_hDC, 15, 24, 2 * W + 34, 2 * H + 53);
        CDibBitmap box;
        if (box.LoadResource(IDB_PB_SIDEBOX))
            box.Draw(&memory, client.right - 214, 88);
        DrawPanelFrame(memory.m_hDC, 15, client.bottom - 176, 2 * W + 34, client.bottom - 10);
    });
}

void CPlaybackMainWnd::OnSize(UINT type, int cx, int cy)
{
    PlaceChildren(cx, cy);
    CWnd::OnSize(type, cx, cy);
}

void CPlaybackMainWnd::PlaceChildren(int w, int h)
{
    // Computed into a local first: when the width is refused, m_layout and the children keep their
    // last places.
    tagPlaybackLayout l;
    if (!ComputePlaybackLayout(w, h, g_bMaximized, l))
        return;
    m_layout = l;
    // A size message can arrive before OnCreate has made the panels, so both a null pointer and a
    // missing window are passed over.
    auto place = [](CWnd* child, const CRect& r) {
        if (child && child->m_hWnd)
            child->MoveWindow(r.left, r.top, r.Width(), r.Height(), TRUE);
    };
    place(&m_btnLogin, l.login);
    place(&m_btnMonitoring, l.monitoring);
    place(&m_btnAbout, l.about);
    place(&m_btnMinimize, l.minimize);
    place(&m_btnMaximize, l.maximize);
    place(&m_btnClose, l.close);
    place(m_pPanes, l.panes);
    if (m_pPanes && m_pPanes->m_hWnd) {
        m_pPanes->SetMaximized(g_bMaximized);
        m_pPanes->SetLayout(4);
        m_pPanes->Reposition();
    }
    place(&m_nameLabel, l.nameLabel);
    place(m_pMiniViewer, l.miniViewer);
    place(m_pToolBar, l.toolBar);
    place(m_pDiskInfo, l.diskPanel);
    place(m_pChannelBar, l.channelBar);
    place(m_pTimeSpan, l.timeSpan);
    place(m_pPlayControl, l.playControl);
    place(m_pMediaRange, l.mediaRange);
    place(m_pEventLog, l.eventLog);
    place(m_pTimeSearch, l.timeSearch);
    place(&m_btnEventLog, l.eventLogToggle);
    place(&m_btnTimeSearch, l.timeSearchToggle);
    if (m_pTextListDlg && m_pTextListDlg->m_hWnd) {
        // Puts the list's right edge at this window's width: a width of 1024 gives a left edge of
        // 604.
        CRect own;
        GetWindowRect(&own);
        m_pTextListDlg->MoveWindow(own.Width() - 420, 0, 420, 400, TRUE);
    }
    // The frames in PaintSkin move with the layout, so the whole window is repainted and not just
    // the parts newly uncovered.
    Invalidate(TRUE);
}

void CPlaybackMainWnd::OnFrameMoved()
{
    if (m_pPanes && m_pPanes->m_hWnd)
        m_pPanes->RefreshPanes();
}

BOOL CPlaybackMainWnd::PreTranslateMessage(MSG* msg)
{
    // Mouse messages meant for the buttons pass through here before they are dispatched, which is
    // how the tip control learns where the pointer is.
    if (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST)
        RelayToolTipEvent(msg, this, m_toolButtons, kButtons, m_toolTip);
    return CWnd::PreTranslateMessage(msg);
}

// ---- title bar, dragging, toggles -------------------------------------------

void CPlaybackMainWnd::OnAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

void CPlaybackMainWnd::OnMinimize()
{
    if (CFrameWnd* frame = GetParentFrame())
        frame->ShowWindow(SW_MINIMIZE);
}

void CPlaybackMainWnd::OnMaximize()
{
    CFrameWnd* frame = GetParentFrame();
    // The flag changes before ShowWindow, because resizing the frame leads to OnSize, and
    // PlaceChildren reads the flag there. Set afterwards, the panes would be placed for the
    // previous state.
    g_bMaximized = !g_bMaximized;
    if (g_bMaximized) {
        m_btnMaximize.LoadBitmaps(IDB_PB_RESTORE_UP, IDB_PB_RESTORE_DOWN);
        m_toolTip.UpdateTipText(LoadText(IDS_TIP_RESTORE), &m_btnMaximize);
        if (frame)
            frame->ShowWindow(SW_SHOWMAXIMIZED);
    } else {
        m_btnMaximize.LoadBitmaps(IDB_PB_MAXIMIZE_UP, IDB_PB_MAXIMIZE_DOWN);
        m_toolTip.UpdateTipText(LoadText(IDS_TIP_MAXIMIZE), &m_btnMaximize);
        if (frame) {
            frame->ModifyStyle(0x2, 0);
            frame->ShowWindow(SW_RESTORE);
        }
    }
    m_btnMaximize.Invalidate(FALSE);
}

void CPlaybackMainWnd::OnCloseProgram()
{
    // With a connection open the operator is asked first, and any answer but yes keeps the program
    // running.
    if (m_pNetCtrl) {
        if (ShowText(IDS_ASK_DISCONNECT, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        DeleteNetCtrl();
    }
    ::PostQuitMessage(0);
}

void CPlaybackMainWnd::OnLButtonDown(UINT, CPoint point)
{
    if (g_bMaximized)
        return;
    // Capture keeps the mouse messages coming when a quick movement takes the pointer out of the
    // window.
    SetCapture();
    m_bDragging = true;
    m_dragPoint = point;
    // Kept in screen coordinates: the window moves under the pointer during a drag, so client
    // coordinates would shift along with it.
    ClientToScreen(&m_dragPoint);
}

void CPlaybackMainWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_bDragging || !(flags & MK_LBUTTON))
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    // Moving the frame and setting the cursor can bring another mouse message for the same spot.
    // Stopping here keeps the drag from feeding itself.
    if (screen == m_dragPoint)
        return;
    if (CFrameWnd* frame = GetParentFrame()) {
        CRect rect;
        frame->GetWindowRect(&rect);
        // The frame moves by the pointer's way since the last message: with the frame at 50,40, a
        // step from 100,100 to 110,95 puts it at 60,35.
        frame->SetWindowPos(nullptr, rect.left + screen.x - m_dragPoint.x, rect.top + screen.y - m_dragPoint.y, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_dragPoint = screen;
    ::SetCursorPos(screen.x, screen.y);
}

void CPlaybackMainWnd::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    ReleaseCapture();
}

// Swaps one overlay with the panels that share its place. The first argument picks the event log
// or the time search, the second tells whether that overlay is to be seen; the panels beneath get
// the opposite.
void CPlaybackMainWnd::HidePanelsFor(bool eventLog, bool shown)
{
    const int hide = shown ? SW_HIDE : SW_SHOW;
    const int show = shown ? SW_SHOW : SW_HIDE;
    if (eventLog) {
        for (CWnd* w : {static_cast<CWnd*>(m_pMiniViewer), static_cast<CWnd*>(m_pChannelBar),
                        static_cast<CWnd*>(m_pToolBar), static_cast<CWnd*>(m_pDiskInfo)})
            if (w && w->m_hWnd)
                w->ShowWindow(hide);
        if (m_pEventLog && m_pEventLog->m_hWnd)
            m_pEventLog->ShowWindow(show);
    } else {
        for (CWnd* w : {static_cast<CWnd*>(&m_btnLogin), static_cast<CWnd*>(&m_btnMonitoring),
                        static_cast<CWnd*>(m_pTimeSpan)})
            if (w && w->m_hWnd)
                w->ShowWindow(hide);
        if (m_pTimeSearch && m_pTimeSearch->m_hWnd)
            m_pTimeSearch->ShowWindow(show);
    }
}

void CPlaybackMainWnd::OnToggleEventLog()
{
    // The flag is turned first, because the panels and the picture below follow the new state.
    // EnablePanels also calls this to close an open log.
    m_bEventLogShown = !m_bEventLogShown;
    HidePanelsFor(true, m_bEventLogShown);
    m_btnEventLog.LoadBitmaps(m_bEventLogShown ? IDB_PB_EVENTLOG_SHOWN : IDB_PB_EVENTLOG, 0, 0,
                              IDB_PB_EVENTLOG_DISABLED);
    m_btnEventLog.Invalidate(FALSE);
}

void CPlaybackMainWnd::OnToggleTimeSearch()
{
    m_bTimeSearchShown = !m_bTimeSearchShown;
    HidePanelsFor(false, m_bTimeSearchShown);
    m_btnTimeSearch.LoadBitmaps(m_bTimeSearchShown ? IDB_PB_TIMESEARCH_SHOWN : IDB_PB_TIMESEARCH, 0, 0,
                                IDB_PB_TIMESEARCH_DISABLED);
    m_btnTimeSearch.Invalidate(FALSE);
}

void CPlaybackMainWnd::OnMonitoring()
{
    // A live program already running is told to open its monitor; otherwise a new one is started.
    // This window is minimized after either, but stays up when the start fails, so that the
    // operator is not left without a program.
    if (HWND live = FindTopWindow("Quillon")) {
        char text[] = "OPEN_MONITOR";
        // sizeof counts the terminating zero, 13 bytes for 12 letters. A receiver that looks for
        // the end within the given size, as ReadPlaybackCommand does, needs that byte.
        COPYDATASTRUCT copy = {COPYDATA_COMMAND, sizeof(text), text};
        ::SendMessageA(live, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&copy));
    } else if (!StartProgram(QuillonProgramPath(g_szInstallDir))) {
        ShowText(IDS_QUILLON_FAILED, MB_OK | MB_ICONWARNING);
        return;
    }
    if (CFrameWnd* frame = GetParentFrame())
        frame->ShowWindow(SW_MINIMIZE);
}

bool CPlaybackMainWnd::StartProgram(const CString& path)
{
    STARTUPINFOA start = {};
    start.cb = sizeof(start);
    PROCESS_INFORMATION info = {};
    char commandLine[2] = {};
    // The path is passed as the program's name, so Windows does not search other folders for it.
    // Closing the two handles afterwards does not end the new program; it just gives up our hold
    // on it.
    if (!::CreateProcessA(path, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &info))
        return false;
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return true;
}

LRESULT CPlaybackMainWnd::OnBusy(WPARAM, LPARAM busy)
{
    if (busy) {
        // While this window has the capture, mouse input comes here instead of to the panels, and
        // the wait cursor is not replaced as the pointer crosses them.
        SetCapture();
        m_hOldCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        m_bBusy = true;
    } else {
        // Something else may have taken the capture in the meantime, and that one must not be
        // released here.
        if (::GetCapture() == m_hWnd)
            ReleaseCapture();
        ::SetCursor(m_hOldCursor ? m_hOldCursor : ::LoadCursor(nullptr, IDC_ARROW));
        m_bBusy = false;
    }
    return 0;
}

// ---- messages and texts -----------------------------------------------------

int CPlaybackMainWnd::ShowMessage(const CString& text, UINT type)
{
    return MessageBox(text, g_strProgramTitle, type);
}

int CPlaybackMainWnd::ShowText(UINT id, UINT type)
{
    return ShowMessage(LoadText(id), type);
}

void CPlaybackMainWnd::AskHangUp()
{
    // Only the line this program dialled: other dial-up connections of the
    // computer are not ours to end.
    if (ShowText(IDS_CLOSE_PSTN, MB_YESNO | MB_ICONQUESTION) == IDYES)
        CRasDial::HangUpEntry(m_szDialOutEntry);
}

// ---- panels -----------------------------------------------------------------

int32_t CPlaybackMainWnd::SetTimeSpan(uint32_t span)
{
    // The network thread asks too: the panels' windows belong to this
    // window's thread, which may itself be waiting for the network thread.
    if (m_hWnd && ::GetWindowThreadProcessId(m_hWnd, nullptr) != ::GetCurrentThreadId()) {
        PostMessage(WM_PB_SET_TIMESPAN, static_cast<WPARAM>(span), 0);
        // The work is still to be done in the window's thread, so a caller on another thread gets
        // 0 here and not the start of the span.
        return 0;
    }
    // The media range settles where the span starts; the shown range and the log request then use
    // that same start. Without the panel the start is 0.
    const int32_t start = m_pMediaRange ? m_pMediaRange->SetSpan(span) : 0;
    if (m_pTimeSpan)
        m_pTimeSpan->ShowRange(start, start + static_cast<int32_t>(span));
    if (m_pNetCtrl)
        m_pNetCtrl->RequestLog(start, span);
    return start;
}

LRESULT CPlaybackMainWnd::OnSetTimeSpanMsg(WPARAM span, LPARAM)
{
    SetTimeSpan(static_cast<uint32_t>(span));
    return 0;
}

void CPlaybackMainWnd::ShowWindowAt(int32_t start, uint32_t span, int32_t t)
{
    if (m_pTimeSpan)
        m_pTimeSpan->ShowRange(start, start + static_cast<int32_t>(span));
    // Without a connection just the shown range changes; there is nothing to seek in.
    if (!m_pNetCtrl)
        return;
    if (m_pPlayControl)
        m_pPlayControl->SetPlayState(CPlayControlDlg::kPaused);
    m_pNetCtrl->ShowStill();
    m_pNetCtrl->SeekTo(t);
    m_pNetCtrl->RequestLog(start, span);
}

void CPlaybackMainWnd::EnablePanels(bool on)
{
    if (m_pPlayControl)
        m_pPlayControl->EnableControls(on);
    if (m_pMediaRange && m_pMediaRange->m_hWnd)
        m_pMediaRange->EnableWindow(on);
    if (m_pTimeSpan)
        m_pTimeSpan->SetActive(on);
    if (m_pToolBar)
        m_pToolBar->EnableButtons(false, on);
    if (m_pMiniViewer && m_pMiniViewer->m_hWnd)
        m_pMiniViewer->EnableWindow(on);
    // An overlay left open would hide the panels beneath it after a logout. Going through the
    // toggles also puts their buttons back to the normal picture.
    if (!on) {
        if (m_bEventLogShown)
            OnToggleEventLog();
        if (m_bTimeSearchShown)
            OnToggleTimeSearch();
    }
}

void CPlaybackMainWnd::ShowInMiniViewer(int pane)
{
    // A pane that is already shown needs no work. OnLogout sets the number to 255, so the first
    // pane chosen after the next login counts as new.
    if (!m_pMiniViewer || m_pMiniViewer->m_nCurrentPane == pane)
        return;
    m_pMiniViewer->Blank(false);
    m_pMiniViewer->EnableWindow(TRUE);
    if (m_pToolBar)
        m_pToolBar->EnableButtons(true, true);
    m_pMiniViewer->m_bFocused = 1;
    m_pMiniViewer->SetFocus();
    m_pMiniViewer->m_nCurrentPane = static_cast<uint8_t>(pane);
}

void CPlaybackMainWnd::UpdatePaneZoom(int pane)
{
    if (pane < 0 || pane > 3 || !m_pMiniViewer)
        return;
    const RECT& r = m_pMiniViewer->ZoomRect(pane);
    // A rectangle of at most one pixel both ways counts as no zoom: 0,0,1,1 gives false, while
    // 0,0,1,5 gives true.
    const bool zoom = r.right - r.left > 1 || r.bottom - r.top > 1;
    m_paneZoom[pane] = zoom ? 1 : 0;
    if (m_pPanes) {
        m_pPanes->SetPaneZoom(pane, zoom);
        if (m_pPanes->m_hWnd)
            m_pPanes->PostMessage(PANE_REDRAW, static_cast<WPARAM>(pane), 1);
    }
}

void CPlaybackMainWnd::OnChannels(int count, const uint8_t* channels)
{
    // The count comes in by message, so it is brought into 0 to 4 before it sizes the copy into
    // the four slots.
    count = std::clamp(count, 0, 4);
    std::memset(m_channels, 255, sizeof(m_channels));
    if (channels)
        std::memcpy(m_channels, channels, static_cast<size_t>(count));
    m_nChannelCount = count;
    if (m_pPanes)
        m_pPanes->SetChannels(count, m_channels);
    if (m_pMediaRange)
        m_pMediaRange->SetChannels(count, m_channels);
    if (m_pEventLog)
        m_pEventLog->SetChannels(count, m_channels);
    if (m_pChannelBar && m_pChannelBar->m_hWnd)
        m_pChannelBar->OnChannels(count);
    if (m_pMiniViewer)
        m_pMiniViewer->Blank(true);
    // The zoom flags belong to the former channels and would be wrong for the new ones.
    std::memset(m_paneZoom, 0, sizeof(m_paneZoom));
    // A dialled line carries one channel at a time: with four channels the panels still list four,
    // but the network thread is asked to play one, and the panes zoom to the first.
    const int played = m_nDialOut ? 1 : count;
    if (m_pNetCtrl)
        m_pNetCtrl->SetChannels(played, m_channels);
    if (played == 1 && m_pPanes)
        m_pPanes->SetZoom(0);
}

LRESULT CPlaybackMainWnd::OnChannelsMsg(WPARAM count, LPARAM packed)
{
    uint8_t channels[4];
    // Takes the bytes apart in the order PostChannels packed them, the first channel in the lowest
    // byte. The mask drops whatever a sign extension put above it.
    for (int i = 0; i < 4; ++i)
        channels[i] = static_cast<uint8_t>((static_cast<uint64_t>(packed) >> (8 * i)) & 0xFF);
    OnChannels(static_cast<int>(count), channels);
    return 0;
}

// ---- the network thread's view ----------------------------------------------

bool CPlaybackMainWnd::IsAutoLaunch()
{
    return g_bAutoLogin;
}

bool CPlaybackMainWnd::LaunchTime(int32_t& t)
{
    // Both conditions are needed: a time left from an earlier launch must not apply to a site
    // chosen by hand. On false, t is not written.
    if (!g_bAutoLogin || g_nLaunchEventTime == 0)
        return false;
    t = g_nLaunchEventTime;
    return true;
}

void CPlaybackMainWnd::PostNetError(uint16_t code, intptr_t l)
{
    // Posted and not sent, so the network thread does not wait while the window shows a message
    // box. Without a window the error is dropped.
    if (m_hWnd)
        PostMessage(WM_NET_ERROR, code, static_cast<LPARAM>(l));
}

void CPlaybackMainWnd::PostChannels(int count, const uint8_t* channels)
{
    // The four bytes travel in the message itself: the sender's list may
    // change before the window reads it.
    uint64_t packed = 0;
    // Slot i takes the eight bits from 8 * i on, and unused slots hold 255: channels 0 and 2 with
    // a count of 2 give 0xFFFF0200.
    for (int i = 0; i < 4; ++i)
        packed |= static_cast<uint64_t>(channels && i < count ? channels[i] : 255) << (8 * i);
    if (m_hWnd)
        PostMessage(WM_PB_CHANNELS, static_cast<WPARAM>(count), static_cast<LPARAM>(packed));
}

void CPlaybackMainWnd::PostBusy(int busy)
{
    if (m_hWnd)
        PostMessage(WM_PB_BUSY, 0, busy);
}

void CPlaybackMainWnd::StartRefreshTimer(uint32_t periodMs)
{
    // A timer belongs to the window's own thread.
    if (m_hWnd)
        PostMessage(WM_PB_START_REFRESH, periodMs, 0);
}

LRESULT CPlaybackMainWnd::OnStartRefreshTimer(WPARAM period, LPARAM)
{
    // A new period replaces the running one, so that two requests in a row do not leave the older
    // interval in force.
    KillTimer(kRefreshTimerId);
    SetTimer(kRefreshTimerId, static_cast<UINT>(period), nullptr);
    return 0;
}

void CPlaybackMainWnd::OnTimer(UINT_PTR id)
{
    if (id != kRefreshTimerId) {
        CWnd::OnTimer(id);
        return;
    }
    // The timer works once: it asks for the disk status a single time and rests until
    // StartRefreshTimer is called again.
    KillTimer(kRefreshTimerId);
    if (m_pNetCtrl)
        m_pNetCtrl->ReqHddStatus();
}

void CPlaybackMainWnd::DispatchFrame(const tagVIDEOFRAME* frame)
{
    if (m_pPanes)
        m_pPanes->DispatchFrame(frame);
}

void CPlaybackMainWnd::DispatchFrameBatch(FrameBatchPtr batch)
{
    if (m_pPanes)
        m_pPanes->DispatchFrameBatch(std::move(batch));
}

void CPlaybackMainWnd::ClearIdlePanes(int32_t t, int how)
{
    if (m_pPanes)
        m_pPanes->ClearIdlePanes(t, how);
}

void CPlaybackMainWnd::MarkIdlePanes(int32_t t, bool loading)
{
    if (m_pPanes)
        m_pPanes->MarkIdlePanes(t, loading);
}

void CPlaybackMainWnd::StartWaitTimer(int32_t t)
{
    if (m_pPanes)
        m_pPanes->StartWaitTimer(t);
}

void CPlaybackMainWnd::StopWaitTimer()
{
    if (m_pPanes)
        m_pPanes->StopWaitTimer();
}

void CPlaybackMainWnd::ShowLoading(int32_t t, bool loading)
{
    if (m_pPanes)
        m_pPanes->ShowLoading(t, loading);
}

uint32_t CPlaybackMainWnd::Slack()
{
    // Before the panes exist, or after they are gone, 7 is used as the slack.
    return m_pPanes ? static_cast<uint32_t>(m_pPanes->slack) : 7;
}

void CPlaybackMainWnd::SetSlack(uint32_t seconds)
{
    if (m_pPanes)
        m_pPanes->slack = static_cast<int>(seconds);
}

void CPlaybackMainWnd::ShowRange(int32_t from, int32_t to)
{
    if (m_pTimeSpan)
        m_pTimeSpan->ShowRange(from, to);
}

void CPlaybackMainWnd::FindRecordedTime(int command)
{
    if (m_pMediaRange)
        m_pMediaRange->FindRecordedTime(command);
}

void CPlaybackMainWnd::UpdateMediaRange(int32_t t, bool toEnd)
{
    if (m_pMediaRange)
        m_pMediaRange->UpdateMediaRange(t, toEnd);
}

void CPlaybackMainWnd::PostPlayTime(int32_t t, int flag)
{
    if (m_pMediaRange)
        m_pMediaRange->PostPlayTime(t, flag);
}

void CPlaybackMainWnd::PostRangeChanged(bool loaded)
{
    if (m_pMediaRange)
        m_pMediaRange->PostRangeChanged(loaded);
}

void CPlaybackMainWnd::ClearFilterArmed()
{
    if (m_pMediaRange)
        m_pMediaRange->ClearFilterArmed();
}

void CPlaybackMainWnd::UpdateHddStatus()
{
    if (m_pDiskInfo)
        m_pDiskInfo->UpdateHddStatus();
}

void CPlaybackMainWnd::ActivateDiskPanel()
{
    if (m_pDiskInfo)
        m_pDiskInfo->SetActive(1);
}

void CPlaybackMainWnd::SetAudioBlink(bool on)
{
    if (m_pPlayControl)
        m_pPlayControl->SetAudioBlink(on);
}

void CPlaybackMainWnd::EnableControls(bool on)
{
    if (m_pPlayControl)
        m_pPlayControl->EnableControls(on);
}

void CPlaybackMainWnd::GetShownWindow(int32_t& start, int32_t& end, int32_t& mark)
{
    start = end = mark = 0;
    if (!m_pMediaRange)
        return;
    CEventTimeline& timeline = m_pMediaRange->Timeline();
    // The lock is held across the three reads so that start, end and mark belong to the same view,
    // even when another thread is changing it.
    std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
    start = timeline.viewStart;
    end = timeline.viewEnd;
    mark = timeline.cursor;
}

void CPlaybackMainWnd::SetPlayMark(int32_t t)
{
    if (m_pMediaRange)
        m_pMediaRange->PostPlayTime(t, 0);
}

void CPlaybackMainWnd::SetSearchTime(int32_t t)
{
    if (m_pTimeSearch)
        m_pTimeSearch->SetSearchTime(t);
}

void CPlaybackMainWnd::SetMediaRange(bool keep)
{
    if (m_pTimeSearch)
        m_pTimeSearch->SetMediaRange(keep);
}

void CPlaybackMainWnd::ActivateTimeSpan(uint32_t span)
{
    if (!m_pTimeSpan)
        return;
    m_pTimeSpan->SetActive(true);
    m_pTimeSpan->SelectSpan(span);
}

void CPlaybackMainWnd::OnTextFrame(tagETCFRAME* frame)
{
    // The text list takes the frame over; without its window it is freed.
    if (!m_pTextListDlg || !m_pTextListDlg->m_hWnd ||
        !m_pTextListDlg->PostMessage(WM_PB_TEXTFRAME, 0, reinterpret_cast<LPARAM>(frame)))
        ReleaseFrameBlock(frame);
}

void CPlaybackMainWnd::SetLogWindow(int32_t from, int32_t to)
{
    if (m_pEventLog)
        m_pEventLog->SetWindow(from, to);
}

void CPlaybackMainWnd::PostLogClear()
{
    if (m_pEventLog)
        m_pEventLog->PostClear();
}

void CPlaybackMainWnd::PostLogRebuild()
{
    if (m_pEventLog)
        m_pEventLog->PostRebuild();
}

bool CPlaybackMainWnd::LoadLogBlock(tagETCFRAME* block, int32_t& first, int32_t& last)
{
    // Without an event log the interface's own LoadLogBlock does the work, so the caller still
    // gets an answer.
    if (!m_pEventLog)
        return IPBNetView::LoadLogBlock(block, first, last);
    return m_pEventLog->LoadLogBlock(block, first, last);
}

// ---- errors and logout ------------------------------------------------------

LRESULT CPlaybackMainWnd::OnNetError(WPARAM w, LPARAM l)
{
    OnNetError(static_cast<uint16_t>(w), static_cast<intptr_t>(l));
    return 0;
}

LRESULT CPlaybackMainWnd::OnNetAck(WPARAM, LPARAM)
{
    return 0;
}

void CPlaybackMainWnd::OnNetError(uint16_t code, intptr_t l)
{
    // Errors may still be waiting in the queue after a connection was given up. Without a thread,
    // or once ClearConnectIssued has run below, they are dropped, so one failure does not bring up
    // a row of messages.
    if (!m_pNetCtrl || !m_pNetCtrl->IsConnectIssued())
        return;
    // Every error but the end of the data ends the connection: it is
    // closed here, before the message waits for the operator, so that a
    // refused login leaves no connection sending keep-alives.
    if (code != ST_NO_DATA)
        m_pNetCtrl->CloseConnection();
    // Stays 0 for a code that is not listed: no message is shown then, but the logout still
    // follows.
    UINT text = 0;
    switch (code) {
    case ST_AUTH_FAILED:
        ShowText(IDS_BAD_PASSWORD, MB_OK | MB_ICONWARNING);
        // Posted, because OnConnect asks for the login again and may replace the network thread,
        // which is better done once this handler has returned.
        PostMessage(WM_PB_CONNECT);
        return;
    case ST_NO_DATA:
        OnNoData();
        return;
    case ST_USER_LIMIT: text = IDS_USER_LIMIT; break;
    case ST_NO_PERMISSION: text = IDS_NO_PLAYBACK_RIGHT; break;
    case ST_HDD_NOT_FOUND: text = IDS_HDD_NOT_FOUND; break;
    case ST_ALREADY_CONNECTED: text = IDS_HDD_NOT_ACTIVE; break;
    case ST_SERVER_ERROR: text = IDS_SERVER_ERROR; break;
    case ST_IN_USE: text = IDS_IN_USE; break;
    case ST_SECTOR_ERROR: text = IDS_SECTOR_ERROR; break;
    case NET_ERR_CONNECT: text = IDS_CONNECT_FAILED; break;
    case NET_ERR_CLOSED: text = IDS_CONNECTION_CLOSED; break;
    default: break;
    }
    m_pNetCtrl->ClearConnectIssued();
    // Here l carries the id of the text to show. For the text about missing recordings, the one
    // about the closed connection is added.
    if (code == PB_ERR_TEXT) {
        CString message = LoadText(static_cast<UINT>(l));
        if (l == IDS_NO_RECORDED_DATA)
            message += LoadText(IDS_CONNECTION_CLOSED);
        ShowMessage(message, MB_OK | MB_ICONWARNING);
    } else if (text) {
        ShowText(text, MB_OK | MB_ICONWARNING);
    }
    RequestLogout();
}

void CPlaybackMainWnd::RequestLogout()
{
    // With the flag cleared, the launch time no longer applies to what is opened next. The logout
    // itself is posted, so the function that asks for it can finish while the network thread
    // object still exists.
    g_bAutoLogin = false;
    PostMessage(WM_PB_LOGOUT);
}

void CPlaybackMainWnd::OnNoData()
{
    if (!m_pNetCtrl)
        return;
    int32_t t = m_pNetCtrl->CurrentTime();
    const int32_t earliest = static_cast<int32_t>(g_DvrStatus.firstTime);
    const int32_t latest = static_cast<int32_t>(g_DvrStatus.lastTime);
    // Brings the time into what the recorder holds: with recordings from 1000 to 5000, a current
    // time of 5200 becomes 5000. Playing then pauses and is held there, and the connection stays
    // open.
    t = std::max(earliest, std::min(latest, t));
    if (m_pPlayControl)
        m_pPlayControl->SetPlayState(CPlayControlDlg::kPaused);
    m_pNetCtrl->Pause();
    m_pNetCtrl->HoldAt(t);
}

LRESULT CPlaybackMainWnd::OnLogoutMsg(WPARAM, LPARAM)
{
    OnLogout();
    return 0;
}

void CPlaybackMainWnd::DeleteNetCtrl()
{
    if (!m_pNetCtrl)
        return;
    CPBNetCtrl* thread = m_pNetCtrl;
    // The member is cleared before the delete, so code that runs while the object is being
    // destroyed finds no connection and does not call into it.
    m_pNetCtrl = nullptr;
    delete thread;
}

void CPlaybackMainWnd::OnLogout()
{
    // A refresh still pending belongs to the connection that ends here.
    KillTimer(kRefreshTimerId);
    // The thread goes first: the panels are not touched while it runs.
    DeleteNetCtrl();
    m_nChannelCount = 0;
    std::memset(m_channels, 255, sizeof(m_channels));
    if (m_pPanes) {
        m_pPanes->ResetPanes();
        m_pPanes->SetZoom(255);
        m_pPanes->SetLayout(4);
    }
    m_nameLabel.SetActive(0);
    m_strDvrName.Empty();
    if (m_pChannelBar && m_pChannelBar->m_hWnd)
        m_pChannelBar->Enable(false);
    if (m_pDiskInfo)
        m_pDiskInfo->SetActive(0);
    EnablePanels(false);
    if (m_pMediaRange)
        m_pMediaRange->PostReset();
    if (m_pMiniViewer) {
        m_pMiniViewer->Blank(true);
        // 255 stands for no pane, so that ShowInMiniViewer accepts pane 0 again after the next
        // login.
        m_pMiniViewer->m_nCurrentPane = 255;
    }
    std::memset(m_paneZoom, 0, sizeof(m_paneZoom));
    if (m_pToolBar)
        m_pToolBar->EnableButtons(true, false);
    SetLoginLook(false);
    if (m_pEventLog)
        m_pEventLog->Reset();
    if (m_pTextListDlg)
        m_pTextListDlg->Clear();
    // The line is asked about last, when no thread uses it any more. AskHangUp reads the entry's
    // name, so the name is cleared after the question; cleared, it also keeps PostNcDestroy from
    // asking again.
    if (m_nDialOut) {
        m_nDialOut = 0;
        AskHangUp();
        std::memset(m_szDialOutEntry, 0, sizeof(m_szDialOutEntry));
    }
}

// Changes the picture and the tip of the one button that serves for both. What a click does is
// decided in OnLoginLogout by m_pNetCtrl, not by this look.
void CPlaybackMainWnd::SetLoginLook(bool loggedIn)
{
    if (!m_btnLogin.m_hWnd)
        return;
    if (loggedIn)
        m_btnLogin.LoadBitmaps(IDB_PB_LOGOUT_UP, IDB_PB_LOGOUT_DOWN);
    else
        m_btnLogin.LoadBitmaps(IDB_PB_LOGIN_UP, IDB_PB_LOGIN_DOWN, 0, IDB_PB_LOGIN_UP);
    m_toolTip.UpdateTipText(LoadText(loggedIn ? IDS_TIP_LOGOUT : IDS_TIP_LOGIN), &m_btnLogin);
    m_btnLogin.Invalidate(FALSE);
}

// ---- the road to a connection -----------------------------------------------

CPBNetCtrl* CPlaybackMainWnd::NewNetCtrl()
{
    return new CPBNetCtrl(this);
}

// Leaves m_pNetCtrl set on true and null on false. It has shown its own message by then, so
// callers just return.
bool CPlaybackMainWnd::StartNetCtrl()
{
    // An earlier thread goes first, so two connections do not feed the panels at once.
    DeleteNetCtrl();
    CPBNetCtrl* thread = NewNetCtrl();
    // With no thread behind it, the object cannot delete itself later and has to be deleted here.
    if (thread && !thread->m_hThread) {
        delete thread;  // no thread was made
        thread = nullptr;
    }
    // A thread that does not come up within the bound is given up (it
    // deletes itself should it come up later).
    if (!thread || !thread->Start(m_nThreadStartWaitMs)) {
        ShowText(IDS_CONNECT_FAILED, MB_OK | MB_ICONWARNING);
        return false;
    }
    m_pNetCtrl = thread;
    return true;
}

void CPlaybackMainWnd::OnLoginButton()
{
    OnLoginLogout();
}

void CPlaybackMainWnd::OnLoginLogout()
{
    // A thread object means a session is open, so the same click offers to end it. The logout is
    // posted by RequestLogout, and a new login takes another click.
    if (m_pNetCtrl) {
        if (ShowText(IDS_ASK_DISCONNECT, MB_YESNO | MB_ICONQUESTION) == IDYES)
            RequestLogout();
        return;
    }
    m_bConnected = false;
    if (SelectSite())
        OpenSelectedSite();
}

bool CPlaybackMainWnd::RunSitePicker(CItemInfo& item)
{
    std::unique_ptr<CSel2Dlg> picker(new CSel2Dlg(this, true));
    // While the dialog runs, its messages reach this window, and OnDialUp, AddOrEditDvr and
    // ApplySiteChange find it through this pointer. The unique_ptr remains the owner, so the
    // pointer is cleared before the function returns.
    m_pSitePicker = picker.get();
    const bool chosen = picker->DoModal() == IDOK;
    if (chosen)
        picker->GetSelectedCam(&item);
    m_pSitePicker = nullptr;
    return chosen;
}

// Lets the operator pick a site and fills m_login from it, asking for a login or dialling where
// the site needs it. False means that it was cancelled or failed, and no connection may be tried
// with what m_login then holds.
bool CPlaybackMainWnd::SelectSite()
{
    if (!RunSitePicker(m_site)) {
        m_nameLabel.SetText("");
        return false;
    }
    m_bConnected = true;
    std::memset(&m_login, 0, sizeof(m_login));
    // A kind of 2 is an archive file. It is served by this program itself, hence the loopback
    // address and the port 0, and it needs neither a stored login nor a telephone line.
    if (m_site.handoverKind == 2) {
        m_login.archive = 1;
        CopyField(m_login.archivePath, sizeof(m_login.archivePath), m_site.backupPath, 1000);
        CopyField(m_login.address, sizeof(m_login.address), "127.0.0.1", 20);
        g_strDvrDisplayName = m_site.backupTitle;
        g_strUserName.Empty();
        g_strPassword.Empty();
        m_login.port = 0;
        m_login.serve = 1;
        return true;
    }
    const DWORD ip = m_site.ip;
    char address[20] = {};
    std::snprintf(address, sizeof(address), "%d.%d.%d.%d", static_cast<int>(ip >> 24), static_cast<int>((ip >> 16) & 0xFF),
                  static_cast<int>((ip >> 8) & 0xFF), static_cast<int>(ip & 0xFF));
    g_strDvrDisplayName = m_site.GetItemText();
    g_strUserName = LoginText(m_site.logins1[0].user);
    g_strPassword = LoginText(m_site.logins1[0].password);
    g_nDvrPort = static_cast<int>(m_site.port2);
    CString saved;
    // A saved password is used without asking. Otherwise the operator has to enter the login, and
    // cancelling gives up the whole choice.
    if (m_site.GetPasswd(1, g_strUserName, saved)) {
        g_strPassword = saved;
    } else if (!EditLogin()) {
        g_bAutoLogin = false;
        return false;
    }
    if (m_site.dialOut) {
        // The number may fill its 32 bytes, so one more holds the end. The same text is kept as
        // the entry's name, which AskHangUp later uses to close this very line.
        char phone[33] = {};
        std::memcpy(phone, m_site.phone, 32);
        if (RunDialOut(g_strUserName, g_strPassword, phone)) {
            m_nDialOut = 1;
            std::memcpy(m_szDialOutEntry, phone, 32);
        } else {
            m_nDialOut = 0;
            std::memset(m_szDialOutEntry, 0, sizeof(m_szDialOutEntry));
            g_bAutoLogin = false;
            return false;
        }
    }
    CopyField(m_login.address, sizeof(m_login.address), address, 20);
    CopyField(m_login.user, sizeof(m_login.user), g_strUserName, 16);
    CopyField(m_login.password, sizeof(m_login.password), g_strPassword, 16);
    m_login.port = static_cast<uint32_t>(g_nDvrPort);
    // A site picked by hand is not an automatic start, so LaunchTime must not send it to an old
    // event.
    g_bAutoLogin = false;
    return true;
}

// Needs a running network thread, so StartNetCtrl comes first. On false the thread has been
// removed, either directly or through OnLogout, and the caller has nothing left to undo.
bool CPlaybackMainWnd::ServeArchive()
{
    bool needPassword = false;
    if (!m_pNetCtrl->StartLocalServer(&m_login, needPassword)) {
        // The error is held by the thread object and has to be read before that object is deleted.
        const int error = m_pNetCtrl->LocalServerError();
        DeleteNetCtrl();
        ShowText(error == ARCHIVE_ERR_VERSION ? IDS_ARCHIVE_VERSION : IDS_FILE_OPEN_FAILED, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (needPassword) {
        CString password;
        if (!RunArchivePassword(password)) {
            OnLogout();
            return false;
        }
        // Written into m_login now, because StartSession passes that structure to Connect.
        CopyField(m_login.password, sizeof(m_login.password), password, 16);
    }
    return true;
}

void CPlaybackMainWnd::OpenSelectedSite()
{
    // The thread comes before the archive, since the local server is started through it, and the
    // session comes last because it connects to that server.
    if (!StartNetCtrl())
        return;
    if (m_site.handoverKind == 2) {
        if (!ServeArchive())
            return;
        g_bOpenArchive = true;
    } else {
        g_bOpenArchive = false;
    }
    StartSession();
}

// The common last step of a login. m_login, m_site and g_strDvrDisplayName must be filled and the
// thread running; a failed Connect removes the thread, so the next click on the login button
// starts afresh.
void CPlaybackMainWnd::StartSession()
{
    // The names of the previous recorder go first, or they would stay over an archive, for which
    // none are looked up below.
    if (m_pPanes)
        m_pPanes->SetChannelNames(nullptr);
    if (!m_pNetCtrl || !m_pNetCtrl->Connect(&m_login)) {
        ShowText(IDS_CONNECT_FAILED, MB_OK | MB_ICONWARNING);
        DeleteNetCtrl();
        return;
    }
    SetLoginLook(true);
    m_btnLogin.Invalidate(FALSE);
    m_nameLabel.SetActive(1);
    m_nameLabel.SetText(CString("  ") + g_strDvrDisplayName);
    m_strDvrName = g_strDvrDisplayName;
    if (m_login.archive == 0 && m_pPanes) {
        // Zeroed and then filled from the site, so the stored names are looked up by the
        // recorder's own data and not by the title the operator gave it. A recorder without stored
        // names passes null and keeps the panes' own labels.
        tagChNameRecord key = {};
        CopyField(key.szSerial, sizeof(key.szSerial), m_site.serial, sizeof(m_site.serial));
        std::memcpy(key.Mac, m_site.mac, sizeof(key.Mac));
        CopyField(key.szAddress, sizeof(key.szAddress), m_site.address, sizeof(m_site.address));
        key.nPort = static_cast<int32_t>(m_site.port3);
        key.bDialOut = m_site.dialOut;
        CopyField(key.szPhone, sizeof(key.szPhone), m_site.phone, sizeof(m_site.phone));
        const CChannelNameStore::ChannelNames* names = m_names.FindNames(key);
        m_pPanes->SetChannelNames(names ? &(*names)[0][0] : nullptr);
    }
}

bool CPlaybackMainWnd::RunDialOut(const char* user, const char* password, const char* phone)
{
    static const tagDialOutLook kPlaybackDialOutLook = {
        IDD_PB_DIALOUT,          IDC_PB_DIALOUT_STATUS,        IDS_PB_DIALOUT_CANCELED,
        IDS_PB_DIALOUT_ERROR_CAPTION, IDS_PB_DIALOUT_LINE_BUSY_ASK, IDS_PB_DIALOUT_CAPTION,
        IDS_PB_DIALOUT_DIALING,  IDS_PB_DIALOUT_NO_MODEM};
    CDialOutDlg dialog(this, kPlaybackDialOutLook);
    CopyField(dialog.user, sizeof(dialog.user), user, sizeof(dialog.user));
    CopyField(dialog.password, sizeof(dialog.password), password, sizeof(dialog.password));
    // The entry keeps one byte for its end, while user and password may fill their fields
    // completely.
    CopyField(dialog.entry, sizeof(dialog.entry), phone, sizeof(dialog.entry) - 1);
    return dialog.DoModal() == IDOK;
}

bool CPlaybackMainWnd::RunArchivePassword(CString& password)
{
    CArchiveLoginDlg dialog(IDD_ARCHIVE_PASSWORD, 16);
    if (dialog.DoModal() != IDOK)
        return false;
    password = dialog.m_strPassword;
    return true;
}

bool CPlaybackMainWnd::RunDvrEntry(tagDVrInfo& record, int mode)
{
    CDvrLoginDlg dialog(&record, mode, this, DvrLoginPair::kPlayback);
    return dialog.DoModal() == IDOK;
}

CSel2Dlg* CPlaybackMainWnd::OpenHiddenSitePicker()
{
    // Handed to the caller, who has to destroy the window and delete the object, as EditLogin
    // does. Null means that the window could not be made.
    auto* picker = new CSel2Dlg(this, true);
    if (!picker->Create(102, this)) {
        delete picker;
        return nullptr;
    }
    return picker;
}

bool CPlaybackMainWnd::EditLogin()
{
    tagDVrInfo record;
    DvrInfoFromItemInfo(record, m_site);
    // A picker that is already open is used and left alone. Without one, a hidden picker is made
    // so that AddOrEditDvr has a list to store the change in, and it is removed again below.
    const bool opened = !m_pSitePicker;
    if (opened)
        m_pSitePicker = OpenHiddenSitePicker();
    const bool ok = AddOrEditDvr(&record, 2);
    if (ok) {
        // m_site is renewed after AddOrEditDvr has returned, because that function uses the old
        // m_site to tell which entry is to be changed.
        ItemInfoFromDvrInfo(m_site, record);
        g_strDvrDisplayName = m_site.GetItemText();
        g_strUserName = LoginText(record.pbLogin.user);
        g_strPassword = LoginText(record.pbLogin.password);
        g_nDvrPort = record.port2;
    }
    if (opened && m_pSitePicker) {
        if (m_pSitePicker->m_hWnd)
            m_pSitePicker->DestroyWindow();
        delete m_pSitePicker;
        m_pSitePicker = nullptr;
    }
    return ok;
}

// Runs the dialog and stores its result. Modes 1 and 2 replace the entry described by m_site;
// another mode adds a new one, if a picker is open. Cancelling returns false with nothing stored.
bool CPlaybackMainWnd::AddOrEditDvr(tagDVrInfo* record, int mode)
{
    if (!record || !RunDvrEntry(*record, mode))
        return false;
    CItemInfo edited;
    ItemInfoFromDvrInfo(edited, *record);
    if (mode == 1 || mode == 2) {
        if (m_pSitePicker)
            m_pSitePicker->ModifyDVR(&m_site, &edited, false);
        // Sent even when no picker is open. The origin travels with the notice, which lets
        // OnFrameCopyData recognise and skip the program's own broadcast.
        BroadcastSiteChange(kSiteOriginPlayback, &m_site, &edited, g_szInstallDir);
    } else if (m_pSitePicker) {
        m_pSitePicker->AddDVR(&edited);
    }
    return true;
}

LRESULT CPlaybackMainWnd::OnConnect(WPARAM, LPARAM)
{
    if (!m_hWnd)
        return 0;
    // An archive needs no user name, so it is opened again from the start, which also asks for its
    // password again.
    if (m_login.archive == 1 || m_site.handoverKind == 2) {
        OpenSelectedSite();
        return 0;
    }
    // A cancelled dialog ends in a full logout, because the window still looks logged in from the
    // refused attempt.
    if (!EditLogin()) {
        RequestLogout();
        return 0;
    }
    CopyField(m_login.user, sizeof(m_login.user), g_strUserName, 16);
    CopyField(m_login.password, sizeof(m_login.password), g_strPassword, 16);
    if (!StartNetCtrl())
        return 0;
    StartSession();
    return 0;
}

LRESULT CPlaybackMainWnd::OnInsertDvr(WPARAM, LPARAM)
{
    tagDVrInfo record = {};
    AddOrEditDvr(&record, 0);
    return 0;
}

LRESULT CPlaybackMainWnd::OnEditItem(WPARAM, LPARAM item)
{
    // The message hands the item over: the sender must have made it with new and may not use it
    // afterwards, since it is deleted below.
    auto* copy = reinterpret_cast<CItemInfo*>(item);
    if (!copy)
        return 0;
    tagDVrInfo record;
    DvrInfoFromItemInfo(record, *copy);
    // AddOrEditDvr takes m_site as the entry to replace, so the item being edited has to become
    // m_site first.
    ItemInfoFromDvrInfo(m_site, record);
    AddOrEditDvr(&record, 1);
    delete copy;
    return 0;
}

LRESULT CPlaybackMainWnd::OnDialUp(WPARAM, LPARAM)
{
    if (!m_pSitePicker || !m_pSitePicker->m_hWnd)
        return 0;
    m_pSitePicker->GetSelectedCam(&m_site);
    if (!m_site.dialOut)
        return 0;
    char phone[33] = {};
    std::memcpy(phone, m_site.phone, 32);
    if (RunDialOut(LoginText(m_site.logins1[0].user), LoginText(m_site.logins1[0].password), phone)) {
        // Noted for later: OnChannels plays a single channel while this is set, and OnLogout
        // offers to hang up.
        m_nDialOut = 1;
        std::memcpy(m_szDialOutEntry, phone, 32);
    } else {
        m_nDialOut = 0;
        std::memset(m_szDialOutEntry, 0, sizeof(m_szDialOutEntry));
    }
    return 0;
}

void CPlaybackMainWnd::ApplySiteChange(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo)
{
    ++m_nSiteChanges;
    // The entries are shown by the picker; with none open, the count above is all that changes.
    if (!m_pSitePicker || !m_pSitePicker->m_hWnd)
        return;
    CItemInfo oldItem, newItem;
    SiteInfoToItemInfo(&oldItem, oldInfo);
    SiteInfoToItemInfo(&newItem, newInfo);
    m_pSitePicker->ModifyDVR(&oldItem, &newItem, true);
}

LRESULT CPlaybackMainWnd::OnAutoLoginMsg(WPARAM, LPARAM)
{
    ++m_nAutoLoginRequests;
    OnAutoLogin();
    return 0;
}

// Logs in from the launch text without the site picker. It fills m_login and the parts of m_site
// that StartSession and OnConnect read later, so a refused password can be entered again in the
// usual dialog.
void CPlaybackMainWnd::OnAutoLogin()
{
    if (m_pNetCtrl) {
        if (ShowText(IDS_ALREADY_ACTIVE, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // Called directly and not posted, because the new session starts within this same call and
        // a later logout would end it.
        OnLogout();
    }
    LaunchWords launch;
    if (!ParseLaunchText(g_szLaunchText, launch)) {
        ShowText(IDS_CONNECT_FAILED, MB_OK | MB_ICONWARNING);
        return;
    }
    g_nLaunchEventTime = static_cast<int32_t>(launch.eventTime);
    g_bAutoLogin = true;
    g_strDvrDisplayName = launch.name.c_str();
    std::memset(&m_login, 0, sizeof(m_login));
    if (launch.address == "none") {
        // A recorder without an address cannot be reached from here.
        ShowText(IDS_CONNECT_FAILED, MB_OK | MB_ICONWARNING);
        g_bAutoLogin = false;
        return;
    }
    CopyField(m_login.address, sizeof(m_login.address), launch.address.c_str(), 20);
    // The sender writes "none" where it had nothing, and that word must not go to the recorder as
    // a name or password.
    const std::string user = launch.user == "none" ? std::string() : launch.user;
    const std::string password = launch.password == "none" ? std::string() : launch.password;
    CopyField(m_login.user, sizeof(m_login.user), user.c_str(), 16);
    CopyField(m_login.password, sizeof(m_login.password), password.c_str(), 16);
    m_login.port = launch.port;
    g_nDvrPort = static_cast<int>(launch.port);
    g_strUserName = launch.user.c_str();
    g_strPassword = password.c_str();
    uint8_t channel = static_cast<uint8_t>(launch.channel);
    if (!StartNetCtrl())
        return;
    // 255 asks for no particular channel, so an empty list is passed; otherwise the one channel is
    // set before the session starts.
    if (launch.channel == 255)
        m_pNetCtrl->SetChannels(0, nullptr);
    else
        m_pNetCtrl->SetChannels(1, &channel);
    m_bConnected = true;
    // Clears the mark of an archive opened earlier, or OnConnect would take a refused login for an
    // archive.
    m_site.handoverKind = 0;
    CopyField(m_site.address, sizeof(m_site.address), launch.address.c_str(), sizeof(m_site.address) - 1);
    CopyField(m_site.serial, sizeof(m_site.serial), launch.serial.c_str(), sizeof(m_site.serial));
    unsigned mac[6] = {};
    // Two hexadecimal digits are read for each part into whole integers and narrowed afterwards.
    // 00:1A:2B:3C:4D:5E gives six parts; with fewer, "none" for example, the address is zeroed and
    // not left half filled.
    if (std::sscanf(launch.mac.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &mac[0], &mac[1], &mac[2], &mac[3], &mac[4],
                    &mac[5]) == 6)
        for (int i = 0; i < 6; ++i)
            m_site.mac[i] = static_cast<BYTE>(mac[i]);
    else
        std::memset(m_site.mac, 0, sizeof(m_site.mac));
    StartSession();
}

LRESULT CPlaybackMainWnd::OnOpenBackupMsg(WPARAM, LPARAM)
{
    ++m_nOpenBackupRequests;
    if (m_hWnd)
        OpenBackupFile();
    return 0;
}

// Opens the archive named in the launch buffer, either from the command line or from another
// program's command. The steps match those of an archive chosen in the picker, but without a
// picked item.
void CPlaybackMainWnd::OpenBackupFile()
{
    if (m_pNetCtrl) {
        if (ShowText(IDS_ALREADY_ACTIVE, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        OnLogout();
    }
    std::memset(&m_login, 0, sizeof(m_login));
    m_login.archive = 1;
    CopyField(m_login.archivePath, sizeof(m_login.archivePath), g_szLaunchText, 999);
    CopyField(m_login.address, sizeof(m_login.address), "127.0.0.1", 20);
    CString path(m_login.archivePath);
    // The part after the last backslash is the name shown: D:\save\gate.dv4 appears as gate.dv4.
    const int slash = path.ReverseFind('\\');
    g_strDvrDisplayName = slash >= 0 ? path.Mid(slash + 1) : path;
    m_login.port = 0;
    m_login.serve = 1;
    if (!StartNetCtrl())
        return;
    if (!ServeArchive())
        return;
    // Read after ServeArchive, which may have put the entered password into m_login.
    g_strUserName = LoginText(m_login.user);
    g_strPassword = LoginText(m_login.password);
    g_bAutoLogin = false;
    m_bConnected = true;
    // Marks the site as an archive, as the picker would, so that OnConnect opens it again in the
    // same way.
    m_site.handoverKind = 2;
    StartSession();
}

// Receives what other programs send to the frame. The data is valid just during the message, so
// the parts needed later are copied before the function returns.
void CPlaybackMainWnd::OnFrameCopyData(CWnd* sender, const COPYDATASTRUCT* data)
{
    if (data->dwData == COPYDATA_SITE_CHANGE) {
        tagDVrSiteInfo oldInfo, newInfo;
        // The program's own broadcast can come back here. The change is already in the list by
        // then, so it is not applied twice.
        if (!ReadSiteChangeNotice(data, oldInfo, newInfo) || oldInfo.nOrigin == kSiteOriginPlayback)
            return;
        if (m_hWnd)
            ApplySiteChange(oldInfo, newInfo);
        return;
    }
    if (data->dwData != COPYDATA_COMMAND)
        return;
    // A launch text counts only from a window titled as the live program, so the sender is looked
    // up before the text is read. A missing sender counts as any other program.
    const bool live = sender && IsLiveProgramWindow(sender->m_hWnd);
    const PlaybackCommand command = ReadPlaybackCommand(data->lpData, data->cbData, live);
    if (command.kind == PlaybackCommandKind::kIgnored)
        return;
    if (CFrameWnd* frame = GetParentFrame()) {
        frame->ActivateFrame();
        frame->SetForegroundWindow();
    }
    // Cleared for the commands without a text too, so that the buffer does not keep an earlier
    // path or login.
    StoreLaunchText(std::string());
    if (command.kind == PlaybackCommandKind::kOpenBackup) {
        StoreLaunchText(command.text);
        // Sent and not posted: the archive is opened, questions included, before this returns, and
        // the sending program waits that long.
        SendMessage(WM_PB_OPENBACKUP);
    } else if (command.kind == PlaybackCommandKind::kAutoLogin) {
        StoreLaunchText(command.text);
        g_bAutoLogin = true;
        SendMessage(WM_PB_AUTOLOGIN);
    }
}

int CPlaybackMainWnd::DisplayMode()
{
    return g_nDisplayMode;
}

bool CPlaybackMainWnd::Diagnostics()
{
    return g_bDiagnostics;
}

void CPlaybackMainWnd::MarkChannelButton(int button)
{
    if (m_pChannelBar && m_pChannelBar->m_hWnd)
        m_pChannelBar->SetSelection(button);
}

void CPlaybackMainWnd::SetAudioChannel(int channel)
{
    if (m_pNetCtrl)
        m_pNetCtrl->SetAudioChannel(static_cast<uint8_t>(channel));
}

void CPlaybackMainWnd::SelectChannel(int channel)
{
    if (m_pNetCtrl)
        m_pNetCtrl->SelectChannel(static_cast<uint8_t>(channel));
}

void CPlaybackMainWnd::SelectAllChannels()
{
    if (m_pNetCtrl)
        m_pNetCtrl->SelectAllChannels();
}

void CPlaybackMainWnd::SetCurrentTime(int32_t t)
{
    if (m_pNetCtrl)
        m_pNetCtrl->SetCurrentTime(t);
}

std::unique_ptr<char[]> CPlaybackMainWnd::FindText(double t, uint8_t channel)
{
    // The caller becomes the owner of the returned text. Without the text list the result is null,
    // so it has to be tested before use.
    return m_pTextListDlg ? m_pTextListDlg->FindText(t, channel) : nullptr;
}
