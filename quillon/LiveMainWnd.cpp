/*
 * Runs the live program's main panel: it owns the two trees, the multi-channel view and the side
 * panels, and carries the operator's commands between them. Recorder state lives in the view's
 * recorder table. A timer copies each recorder of the site tree into a parameter block for a poll
 * thread, and results arrive as a window message whose handler updates table and tree. Logins,
 * edits and site changes poll on the window's own thread and use the same handler. Mode 1 works on
 * camera groups, mode 0 on recorders, and a sequence can step through either.
 */
#include "framework/Framework.h"

#include "quillon/LiveMainWnd.h"

#include "moravel/windows/SiteChange.h"
#include "orbisk/ItemInfo.h"
#include "orbisk/dialogs/DlgExplore.h"
#include "moravel/windows/ProcessTexts.h"
#include "moravel/windows/SiteInfoItem.h"
#include "quillon/DvrItemInfo.h"
#include "quillon/LaunchText.h"
#include "quillon/AudioPanelDlg.h"
#include "quillon/EventPanelDlg.h"
#include "quillon/GroupEditDlg.h"
#include "quillon/GroupTree.h"
#include "quillon/MultiViewDlg.h"
#include "quillon/RelayPanelDlg.h"
#include "quillon/ViewModeDlg.h"
#include "quillon/RecorderTable.h"
#include "solvik/DVrNetClient.h"
#include "moravel/windows/SkinFrames.h"
#include "moravel/windows/AboutDlg.h"
#include "moravel/windows/ToolTipRelay.h"
#include "quillon/LiveSettings.h"
#include "quillon/OptionsDlg.h"
#include "quillon/RecordDrives.h"
#include "moravel/media/DvrLoginDlg.h"
#include "orbisk/ExploreMessages.h"
#include "orbisk/tree/DVrNodeInfo.h"
#include "resources/quillon/QuillonRes.h"
#include "tessaly/shell/DialOutDlg.h"
#include "tessaly/shell/RasDial.h"

#include <cstring>
#include <memory>

// The panel that exists now, or null: set by the constructor and cleared by the destructor.
CLiveMainWnd* g_pMainPanel = nullptr;
// Goes to the playback program as the last number of the launch text.
uint32_t g_nEventTime = 0;

namespace {

const COLORREF kPanelColour = RGB(0x4F, 0x75, 0xDE);
constexpr UINT kLogoBitmap = 225;
constexpr UINT_PTR kClockTimer = 1000;
constexpr UINT kWeekdayNames = 61056;
constexpr UINT kClockActive = 237;
constexpr UINT kClockInactive = 236;
// Indexed by a layout button's id minus IDC_LIVE_LAYOUT1, so the order here must stay that of the
// five layout buttons.
constexpr int kLayouts[] = {1, 4, 9, 13, 16};

// The panel's buttons in their order: id and bitmaps (normal, pressed,
// focused, disabled; 0 none).
struct tagPanelButton {
    UINT id;
    UINT normal, pressed, focused, disabled;
};
// CreateButtons makes button i from row i, and ButtonIndex turns an id back into its row, so the
// position of a row matters.
const tagPanelButton kPanelButtons[kLiveButtons] = {
    {IDC_LIVE_ABOUT, 226, 227, 226, 0},      {IDC_LIVE_MINIMIZE, 228, 229, 228, 0},
    {IDC_LIVE_MAXIMIZE, 230, 231, 230, 0},   {IDC_LIVE_CLOSE, 234, 235, 234, 0},
    {IDC_LIVE_LAYOUT1, 256, 257, 0, 255},    {IDC_LIVE_LAYOUT1 + 1, 259, 260, 0, 258},
    {IDC_LIVE_LAYOUT1 + 2, 262, 263, 0, 261}, {IDC_LIVE_LAYOUT1 + 3, 265, 266, 0, 264},
    {IDC_LIVE_LAYOUT1 + 4, 268, 269, 0, 267}, {IDC_LIVE_FULLSCREEN, 270, 271, 0, 0},
    {IDC_LIVE_ADD, 242, 243, 242, 241},      {IDC_LIVE_DELETE, 245, 246, 245, 244},
    {IDC_LIVE_EDIT, 248, 249, 248, 247},     {IDC_LIVE_REFRESH, 251, 252, 251, 250},
    {IDC_LIVE_OPTIONS, 254, 253, 0, 0},
};
constexpr UINT kSiteTreeTemplate = 103;
constexpr UINT_PTR kPollTimer = 289;
constexpr UINT_PTR kSequenceTimer = 290;
// Used once: after the first poll the timer is set with m_nPollPeriod.
constexpr UINT kFirstPollMs = 1000;
constexpr UINT kRediscoverMs = 600000;
constexpr int kLiveLoginSlot = 2;
constexpr int kInitialRecorders = 16;
constexpr UINT_PTR kStartupTimer = 291;
constexpr UINT kStartupWaitMs = 100;
constexpr UINT kAboutVersionItem = 1072;
constexpr UINT kClosePstnQuestion = 61058;
constexpr UINT kTipMaximize = 61004;
constexpr UINT kTipRestore = 61005;

// The buttons with tips and their texts (recorder mode).
struct tagPanelTip {
    UINT id;
    UINT text;
};
const tagPanelTip kPanelTips[kLiveTipButtons] = {
    {IDC_LIVE_ABOUT, 61001},      {IDC_LIVE_MINIMIZE, 61002}, {IDC_LIVE_MAXIMIZE, kTipMaximize},
    {IDC_LIVE_CLOSE, 61006},      {IDC_LIVE_FULLSCREEN, 61103}, {IDC_LIVE_ADD, 61011},
    {IDC_LIVE_DELETE, 61105},     {IDC_LIVE_EDIT, 61012},     {IDC_LIVE_REFRESH, 61104},
};

CString PanelText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The poll lock: poll threads are started, and their results handled, one
// at a time.
CRITICAL_SECTION& PollLock()
{
    static CRITICAL_SECTION lock;
    // This static exists for its initialiser: InitializeCriticalSection runs exactly once, before
    // the first caller gets the lock, even when two threads arrive here together.
    static const bool ready = (InitializeCriticalSection(&lock), true);
    (void)ready;
    return lock;
}

// Holds the poll lock for a scope, so that each return of StartPoll and OnPollResult gives it
// back. A critical section can be entered again by the thread that holds it, so nested use on the
// window's thread does not block.
class CPollLockHold {
public:
    CPollLockHold() { EnterCriticalSection(&PollLock()); }
    ~CPollLockHold() { LeaveCriticalSection(&PollLock()); }
};

// A recorder's key for the one-poll-at-a-time rule.
std::string PollKey(const tagDVrInfo& r)
{
    char mac[13];
    std::snprintf(mac, sizeof mac, "%02x%02x%02x%02x%02x%02x", r.mac[0], r.mac[1], r.mac[2], r.mac[3], r.mac[4],
                  r.mac[5]);
    // Each field is measured with strnlen, since a full field has no closing zero. The separators
    // keep neighbouring fields apart, and port3 tells recorders behind one address from each
    // other.
    return std::string(r.serial, strnlen(r.serial, sizeof r.serial)) + "|" + mac + "|" +
           std::string(r.address, strnlen(r.address, sizeof r.address)) + ":" + std::to_string(r.port3) + "|" +
           std::string(r.phone, strnlen(r.phone, sizeof r.phone));
}

// Whether a site-tree item is the recorder of a poll result.
bool ItemMatches(const CItemInfo& item, const tagDVrInfo& r)
{
    static const uint8_t zero[6] = {};
    // A serial or a MAC identifies the recorder, and both must then agree. With neither, the phone
    // decides for a dial-up connection, and the address with port3 for a network one. An empty
    // address matches nothing.
    if (r.serial[0] || std::memcmp(r.mac, zero, 6) != 0)
        return std::strncmp(item.serial, r.serial, sizeof item.serial) == 0 && std::memcmp(item.mac, r.mac, 6) == 0;
    if (r.connection != 0)
        return std::strncmp(item.phone, r.phone, sizeof item.phone) == 0;
    return r.address[0] && std::strncmp(item.address, r.address, sizeof item.address) == 0 &&
           static_cast<int32_t>(item.port3) == r.port3;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLiveMainWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_MESSAGE(WM_POLL_RESULT, OnPollResultMessage)
    ON_MESSAGE(WM_GROUPS_JUDGED, OnGroupsJudged)
    ON_MESSAGE(WM_OPEN_PLAYBACK, OpenPlayback)
    ON_MESSAGE(WM_GROUP_SELECT, OnGroupSelect)
    ON_MESSAGE(WM_GROUP_COMMAND, OnGroupCommand)
    ON_MESSAGE(WM_LIVE_SHOWEVENT, OnShowEvent)
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_SETCURSOR()
    ON_COMMAND(IDC_LIVE_ABOUT, OnAboutCommand)
    ON_COMMAND(ID_APP_ABOUT, OnAboutCommand)
    ON_COMMAND(IDC_LIVE_MINIMIZE, OnMinimizeCommand)
    ON_COMMAND(IDC_LIVE_MAXIMIZE, OnMaximizeCommand)
    ON_COMMAND(IDC_LIVE_CLOSE, OnCloseCommand)
    ON_COMMAND(IDC_LIVE_FULLSCREEN, OnFullscreenCommand)
    ON_COMMAND_RANGE(IDC_LIVE_LAYOUT1, IDC_LIVE_LAYOUT1 + 4, OnLayoutCommand)
    ON_COMMAND(IDC_LIVE_ADD, OnAddCommand)
    ON_COMMAND(IDC_LIVE_DELETE, OnDeleteCommand)
    ON_COMMAND(IDC_LIVE_EDIT, OnEditCommand)
    ON_COMMAND(IDC_LIVE_REFRESH, OnRefreshCommand)
    ON_COMMAND(IDC_LIVE_OPTIONS, OnOptionsCommand)
    ON_MESSAGE(WM_TREE_ITEM_CLICK, OnTreeItemClick)
    ON_MESSAGE(WM_INSERT_DVR, OnInsertDvr)
    ON_MESSAGE(WM_DVR_ADDED, OnDvrAdded)
    ON_MESSAGE(WM_MOVE_ITEM, OnMoveItem)
    ON_MESSAGE(WM_DELETE_ITEM, OnDeleteItem)
    ON_MESSAGE(WM_EDIT_ITEM, OnEditItem)
    ON_MESSAGE(WM_RENAME_DVR, OnRenameDvr)
    ON_MESSAGE(WM_DIALUP, OnDialup)
    ON_MESSAGE(WM_ITEM_LOGIN, OnItemLogin)
END_MESSAGE_MAP()

CLiveMainWnd::CLiveMainWnd()
{
    g_pMainPanel = this;
}

CLiveMainWnd::~CLiveMainWnd()
{
    // Clears only this panel's own entry, never that of a panel that has registered itself since.
    if (g_pMainPanel == this)
        g_pMainPanel = nullptr;
}

BOOL CLiveMainWnd::CreateContent(CFrameWnd* frame)
{
    // Without CS_DBLCLKS the window would get no double clicks, and OnLButtonDblClk maximises on
    // one.
    LPCSTR wndClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    // The empty rectangle is temporary: the id AFX_IDW_PANE_FIRST makes this the pane that the
    // frame sizes to fill its client area.
    return CreateEx(0, wndClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), frame,
                    AFX_IDW_PANE_FIRST);
}

bool CLiveMainWnd::IsFullScreen() const
{
    return g_LiveSettings.fullScreen;
}

// Builds the children in an order that later steps rely on: the groups are loaded before the tree
// that shows them, the site tree exists before the view that takes it, and the buttons before
// SetLayout marks one of them. m_bCreated is set near the end, so that size messages sent
// meanwhile do not lay out half-made children.
int CLiveMainWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // The channel names and the groups live in the installation folder;
    // without one they are kept in memory only (never written into the
    // root of the current drive).
    const bool installed = g_LiveSettings.installDir[0] != '\0';
    if (installed) {
        CString path;
        path.Format("%s\\%s", g_LiveSettings.installDir, "chname.info");
        m_channelNames.SetPath(path);
        m_channelNames.Load();
    }

    // The camera groups: a file that this version cannot use ends the
    // program (the operator has been told, and the file kept aside).
    if (installed) {
        m_groups.SetInstallDir(g_LiveSettings.installDir);
        m_groups.SetOwner(m_hWnd, g_strProgramTitle);
        // Creation still succeeds in this case and the quit message ends the program. m_bCreated
        // stays false, so OnSize lays nothing out.
        if (m_groups.OpenGroupsAtStartup() == CGroupStore::kNotSupported) {
            PostQuitMessage(0);
            return 0;
        }
        // Checked against the site file on a thread of its own: host names
        // may take long to look up.
        m_groups.StartPurge(m_hWnd, WM_GROUPS_JUDGED);
    }

    // Start-up takes a moment: the wait cursor shows until timer 291.
    SetCapture();
    // While this is set, OnSetCursor keeps the wait cursor. EndStartupWait clears it and gives the
    // mouse capture back.
    m_bStartupWait = true;
    ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    SetTimer(kStartupTimer, kStartupWaitMs, nullptr);

    m_pSiteTree = new CDlgExplore(this, true);
    m_pSiteTree->m_nRediscoverPeriod = kRediscoverMs;
    m_pSiteTree->m_nLoginSlot = kLiveLoginSlot;
    // When the window cannot be created the object stays, without a window. That is why later uses
    // check both the pointer and its m_hWnd.
    if (m_pSiteTree->Create(kSiteTreeTemplate, this)) {
        m_pSiteTree->SetCntMyDVR(0);
        m_pSiteTree->SetPopupMenu(true);
        m_pSiteTree->ShowWindow(SW_SHOW);
    }
    SetTimer(kPollTimer, kFirstPollMs, nullptr);
    // The camera groups' tree takes the site tree's place in group mode.
    m_pGroupTree = new CGroupTree(&m_groups.Groups(), this);
    // The lambda holds this panel's pointer, so the tree must not outlive the panel; PostNcDestroy
    // deletes it.
    m_pGroupTree->m_sequenceRunning = [this] { return m_bSequence; };
    m_pGroupTree->CreateTree(this);

    CreateButtons();
    CreateToolTips();
    m_pViewMode = new CViewModeDlg;
    if (m_pViewMode->CreatePanel(this))
        m_pViewMode->ShowWindow(SW_SHOW);
    m_pView = new CMultiViewDlg(m_pSiteTree, kInitialRecorders);
    if (m_pView->CreateView(this)) {
        // Called only once the view has its window, as SetLayout passes the layout on to an
        // existing window only.
        SetLayout(4, true);
        m_pView->ShowWindow(SW_SHOW);
    }
    m_pRelayPanel = new CRelayPanelDlg;
    m_pAudioPanel = new CAudioPanelDlg;
    m_pEventPanel = new CEventPanelDlg;
    for (CLivePanelDlg* panel : {static_cast<CLivePanelDlg*>(m_pRelayPanel), static_cast<CLivePanelDlg*>(m_pAudioPanel),
                                 static_cast<CLivePanelDlg*>(m_pEventPanel)}) {
        const UINT id = panel == m_pRelayPanel ? CRelayPanelDlg::IDD
                        : panel == m_pAudioPanel ? CAudioPanelDlg::IDD
                                                 : CEventPanelDlg::IDD;
        if (panel->Create(id, this))
            panel->ShowWindow(SW_SHOW);
    }

    CString names;
    if (!names.LoadString(kWeekdayNames) || names.IsEmpty())
        names = "Sun.,Mon.,Tue.,Wed.,Thu.,Fri.,Sat.,";
    // Cuts seven names at the commas, Sunday first as in SYSTEMTIME. When the list ends early,
    // start stays at the text's length and the remaining names become empty. A name keeps at most
    // 15 characters.
    for (int i = 0, start = 0; i < 7; ++i) {
        const int comma = names.Find(',', start);
        const CString name = comma < 0 ? names.Mid(start) : names.Mid(start, comma - start);
        m_weekdays[i] = name.Left(15);
        start = comma < 0 ? names.GetLength() : comma + 1;
    }
    m_clock.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0xFFFF);
    m_clock.SetBitmaps(kClockActive, kClockInactive);
    m_clock.SetActive(1);
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    m_clock.SetText(ClockText(now));
    SetNodeKind(3);  // Delete and Edit wait for a node to be clicked
    SetTimer(kClockTimer, 1000, nullptr);
    m_bCreated = true;
    LayoutChildren();
    return 0;
}

bool CLiveMainWnd::AskClosePstn()
{
    return ::MessageBoxA(m_hWnd, PanelText(kClosePstnQuestion), g_strProgramTitle, MB_ICONQUESTION | MB_YESNO) ==
           IDYES;
}

void CLiveMainWnd::HangUpDialUp()
{
    // The program's own line; other dial-up connections of the computer stay.
    char entry[sizeof m_szDialUpPhone + 1] = {};
    // The stored phone may fill its array; the extra zeroed byte in entry ends the text.
    std::memcpy(entry, m_szDialUpPhone, sizeof m_szDialUpPhone);
    CRasDial::HangUpEntry(entry);
}

// Takes the children down so that users go before what they use: the view is deleted before the
// site tree it was given. For each child the window is destroyed first and the object deleted
// after it, and the pointer is set to null. The question about the dial-up line comes when the
// children are gone, so no view is still drawing from that line.
void CLiveMainWnd::PostNcDestroy()
{
    m_channelNames.Save();
    if (m_pView) {
        if (m_pView->m_hWnd)
            m_pView->DestroyWindow();
        delete m_pView;
        m_pView = nullptr;
    }
    for (CDialog** panel : {reinterpret_cast<CDialog**>(&m_pAudioPanel), reinterpret_cast<CDialog**>(&m_pEventPanel),
                            reinterpret_cast<CDialog**>(&m_pRelayPanel), reinterpret_cast<CDialog**>(&m_pViewMode)}) {
        if (*panel && (*panel)->m_hWnd)
            (*panel)->DestroyWindow();
        delete *panel;
        *panel = nullptr;
    }
    if (m_pSiteTree) {
        if (m_pSiteTree->m_hWnd)
            m_pSiteTree->DestroyWindow();
        delete m_pSiteTree;
        m_pSiteTree = nullptr;
    }
    if (m_pGroupTree) {
        if (m_pGroupTree->m_hWnd)
            m_pGroupTree->DestroyWindow();
        delete m_pGroupTree;
        m_pGroupTree = nullptr;
    }
    // A dial-up line this program opened: the operator decides whether it
    // stays up.
    if (m_nDialUpRow >= 0 && m_szDialUpPhone[0] && AskClosePstn())
        HangUpDialUp();
    CWnd::PostNcDestroy();
}

// An id that is not in the table gives 0, the row of the About button, so pass only ids from
// kPanelButtons.
int CLiveMainWnd::ButtonIndex(UINT id)
{
    for (int i = 0; i < kLiveButtons; ++i)
        if (kPanelButtons[i].id == id)
            return i;
    return 0;
}

void CLiveMainWnd::CreateButtons()
{
    for (int i = 0; i < kLiveButtons; ++i) {
        const tagPanelButton& b = kPanelButtons[i];
        // The 10 x 10 size is temporary. SizeToContent takes its size from the normal bitmap, so
        // the bitmaps must be loaded before it; PlaceButtons later moves the button to its place.
        m_buttons[i].Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, b.id);
        m_buttons[i].LoadBitmaps(b.normal, b.pressed, b.focused, b.disabled);
        m_buttons[i].SizeToContent();
    }
}

void CLiveMainWnd::CreateToolTips()
{
    if (!m_toolTip.Create(this))
        return;
    for (int i = 0; i < kLiveTipButtons; ++i) {
        // Kept because PreTranslateMessage hands this same array to RelayToolTipEvent with each
        // mouse message.
        m_tipButtons[i] = &Button(kPanelTips[i].id);
        m_toolTip.AddTool(m_tipButtons[i], PanelText(kPanelTips[i].text));
    }
    m_toolTip.Activate(TRUE);
}

BOOL CLiveMainWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST)
        RelayToolTipEvent(msg, this, m_tipButtons, kLiveTipButtons, m_toolTip);
    return CWnd::PreTranslateMessage(msg);
}

void CLiveMainWnd::EndStartupWait()
{
    // A window timer repeats until it is killed, and this step is wanted once.
    KillTimer(kStartupTimer);
    // A drive removed since the choice was made: recordings go to the first.
    const int drives = EnumerateRecordDrives(nullptr);
    // Drives are numbered from 0, so a choice equal to the count is already out of range: with two
    // drives left, choice 2 falls back to 0.
    if (g_LiveSettings.recordDriver >= drives) {
        g_LiveSettings.recordDriver = 0;
        WriteLiveNumber("RecordDriver", 0);
    }
    if (m_bStartupWait) {
        m_bStartupWait = false;
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        // Released only while this window still has it, since another window may have taken the
        // capture meanwhile.
        if (GetCapture() == this)
            ReleaseCapture();
    }
}

BOOL CLiveMainWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (m_bStartupWait) {
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        // TRUE ends the handling here; the base class would set the window class's arrow again.
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CLiveMainWnd::About()
{
    CAboutDlg about(this, "Quillon", kAboutVersionItem);
    about.DoModal();
}

void CLiveMainWnd::OnAboutCommand()
{
    About();
}

// Chooses a layout and shows the choice on the five layout buttons. With apply false the view is
// left as it is and only the buttons are redrawn. A button without a window is passed over.
void CLiveMainWnd::SetLayout(int n, bool apply)
{
    if (apply && m_pView && m_pView->m_hWnd)
        m_pView->SetLayout(n);
    for (int i = 0; i < 5; ++i) {
        const tagPanelButton& b = kPanelButtons[ButtonIndex(IDC_LIVE_LAYOUT1 + i)];
        CBitmapButton& button = Button(IDC_LIVE_LAYOUT1 + i);
        if (!button.m_hWnd)
            continue;
        // The chosen layout's button looks pressed while it is up.
        if (kLayouts[i] == n)
            button.LoadBitmaps(b.pressed, b.normal, 0, b.disabled);
        else
            button.LoadBitmaps(b.normal, b.pressed, 0, b.disabled);
        button.Invalidate();
        button.UpdateWindow();
    }
    if (m_pSiteTree && m_pSiteTree->m_hWnd)
        m_pSiteTree->RedrawWindow();
}

void CLiveMainWnd::EnableLayoutButtons(bool on)
{
    for (int i = 0; i < 5; ++i)
        if (Button(IDC_LIVE_LAYOUT1 + i).m_hWnd)
            Button(IDC_LIVE_LAYOUT1 + i).EnableWindow(on);
}

// Kind 3 turns Delete and Edit off, kind 2 only Edit, and other kinds neither. The old kind's
// limits are lifted before the new ones are set: going from 3 to 2, both buttons come on and then
// Edit goes off again. The same kind twice changes nothing, so a button enabled elsewhere
// meanwhile stays enabled.
void CLiveMainWnd::SetNodeKind(int kind)
{
    if (kind == m_nNodeKind)
        return;
    auto restrict = [this](int k, bool off) {
        if (k == 3 && Button(IDC_LIVE_DELETE).m_hWnd)
            Button(IDC_LIVE_DELETE).EnableWindow(!off);
        if ((k == 2 || k == 3) && Button(IDC_LIVE_EDIT).m_hWnd)
            Button(IDC_LIVE_EDIT).EnableWindow(!off);
    };
    restrict(m_nNodeKind, false);
    m_nNodeKind = kind;
    restrict(m_nNodeKind, true);
}

void CLiveMainWnd::OnLayoutCommand(UINT id)
{
    // The message map lets only the five consecutive layout ids through, so the index is 0 to 4.
    SetLayout(kLayouts[id - IDC_LIVE_LAYOUT1], true);
}

CString CLiveMainWnd::ClockText(const SYSTEMTIME& t) const
{
    CString text;
    // The modulo keeps the index inside the seven weekday names.
    text.Format("%04d.%02d.%02d  %s  %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay,
                static_cast<LPCSTR>(m_weekdays[t.wDayOfWeek % 7]), t.wHour, t.wMinute, t.wSecond);
    return text;
}

// Places the buttons, the clock and the side panels around the video and right-hand rectangles. It
// reads m_rects, so RecalcRects must have run for the present client size; LayoutChildren sees to
// that. The title buttons are placed from the right edge, so they follow it when the width
// changes.
void CLiveMainWnd::PlaceButtons()
{
    const tagLiveRect& v = m_rects.video;
    const tagLiveRect& r = m_rects.right;
    CRect client;
    GetClientRect(&client);
    const int R = client.right, T = client.top;
    const int titleX[4] = {R - 108, R - 83, R - 63, R - 38};
    const UINT title[4] = {IDC_LIVE_ABOUT, IDC_LIVE_MINIMIZE, IDC_LIVE_MAXIMIZE, IDC_LIVE_CLOSE};
    for (int i = 0; i < 4; ++i)
        Button(title[i]).MoveWindow(titleX[i], T + 10, 17, 15);
    // Five buttons 35 wide at steps of 40: the first starts at v.right - 270, the last at v.right
    // - 110, which leaves room for the full-screen button at v.right - 40.
    for (int i = 0; i < 5; ++i)
        Button(IDC_LIVE_LAYOUT1 + i).MoveWindow(v.right - 270 + 40 * i, v.bottom + 4, 35, 35);
    Button(IDC_LIVE_FULLSCREEN).MoveWindow(v.right - 40, v.bottom + 4, 35, 35);
    Button(IDC_LIVE_OPTIONS).MoveWindow(R - 218, r.bottom + 34, 188, 23);
    // Counts on three consecutive ids that begin with IDC_LIVE_ADD.
    for (int i = 0; i < 3; ++i)
        Button(IDC_LIVE_ADD + i).MoveWindow(R - 218 + 48 * i, r.bottom + 4, 42, 23);
    Button(IDC_LIVE_REFRESH).MoveWindow(R - 71, r.bottom + 4, 42, 23);
    if (m_clock.m_hWnd)
        m_clock.MoveWindow(r.left + 6, T + 63, r.right - r.left - 12, 25);
    const int B = client.bottom;
    if (m_pAudioPanel && m_pAudioPanel->m_hWnd)
        m_pAudioPanel->MoveWindow(v.right - 270, v.bottom + 42, 266, (B - v.bottom) / 4 + 14);
    if (m_pRelayPanel && m_pRelayPanel->m_hWnd)
        m_pRelayPanel->MoveWindow(v.right - 270, (B - v.bottom - 15) / 4 + v.bottom + 74, 266, (B - v.bottom) / 4 + 14);
    if (m_pEventPanel && m_pEventPanel->m_hWnd)
        m_pEventPanel->MoveWindow(v.left + 6, v.bottom + 12, v.left + 418, B - v.bottom - 32);
    if (m_pViewMode && m_pViewMode->m_hWnd)
        m_pViewMode->MoveWindow(r.left + 6, r.top + 14, r.right - r.left - 9, 32);
}

void CLiveMainWnd::OnTimer(UINT_PTR id)
{
    if (id == kClockTimer) {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        m_clock.SetText(ClockText(now));
        return;
    }
    if (id == kStartupTimer) {
        EndStartupWait();
        return;
    }
    if (id == kSequenceTimer) {
        SequenceTick();
        return;
    }
    if (id == kPollTimer) {
        // Stopped and set anew with the regular period, so that the short first interval, or the
        // 10 ms of a refresh, is used just once.
        KillTimer(kPollTimer);
        StartPoll();
        SetTimer(kPollTimer, static_cast<UINT>(m_nPollPeriod), nullptr);
        return;
    }
    CWnd::OnTimer(id);
}

// Starts a thread for each recorder of the site tree that is not being asked already. The
// parameter block belongs to this function until its thread has started; a way out before that
// must free it, and after it the block is not touched here again.
void CLiveMainWnd::StartPoll()
{
    CPollLockHold hold;
    if (!m_pSiteTree || !m_pSiteTree->m_hWnd || !m_pView)
        return;
    m_pSiteTree->ResetMyDVR();
    if (m_pSiteTree->GetMyItemCount() <= 0)
        return;
    CRecorderTable& table = m_pView->Table();
    for (tagMyDvrNode* node = m_pSiteTree->m_pMyDvrHead; node; node = node->pNext) {
        if (!node->pItem)
            continue;
        // With at most one recorder known the sequence can start: done here
        // as each poll starts, since a poll thread touches no window.
        EnableSequenceForPoll();
        tagPollParam* param = NewPollParam();
        if (!param)
            continue;
        param->panel = m_hWnd;
        DvrInfoFromItemInfo(param->record, *node->pItem);
        table.GetChannelMask(param->record);
        const std::string key = PollKey(param->record);
        if (!m_polling.insert(key).second) {
            FreePollParam(param);  // still being asked
            continue;
        }
        // What the thread needs of the row, copied now: it never reads the
        // table, which this thread changes.
        const int row = table.FindRecorder(param->record);
        if (const tagDVrInfo* stored = table.GetRecord(row)) {
            param->inTable = true;
            param->tableStatus = stored->status;
            param->storedLogin = stored->liveLogin;
            param->shown = m_pView->IsRecorderShown(param->record);
        }
        HANDLE thread = CreateThread(nullptr, 0, PollThreadProc, param, 0, nullptr);
        if (thread) {
            // Closing the handle does not end the thread; it only means that nobody waits for it
            // by this handle.
            CloseHandle(thread);
        } else {
            // Left in the set, the key would keep this recorder from being polled again.
            m_polling.erase(key);
            FreePollParam(param);
        }
    }
}

void CLiveMainWnd::EnableSequenceForPoll()
{
    if (m_pView && m_pViewMode && m_pView->Table().GetUsedCount() <= 1)
        m_pViewMode->EnableSequenceButton(true);
}

LRESULT CLiveMainWnd::OnGroupsJudged(WPARAM, LPARAM lParam)
{
    // Owned from here on, so the verdict is freed on each return. ApplyPurge gives 0 when the
    // groups stay as they were, and then nothing has to be redrawn.
    std::unique_ptr<CGroupStore::tagPurgeVerdict> verdict(reinterpret_cast<CGroupStore::tagPurgeVerdict*>(lParam));
    if (!verdict || m_groups.ApplyPurge(*verdict) == 0)
        return 0;
    if (m_pGroupTree && m_pGroupTree->m_hWnd)
        m_pGroupTree->Refresh();
    UpdateAddButton();  // a group left without members is gone
    return 0;
}

LRESULT CLiveMainWnd::OnPollResultMessage(WPARAM fromThread, LPARAM result)
{
    return OnPollResult(fromThread, result);
}

// Applies the answer of a poll and frees its parameter block on every path, so a caller must not
// touch the block afterwards. The record is merged into the table first. The tree is updated only
// when the merge reports a change, and the channel names are attached to the table's record last.
// It runs on the window's thread, because it changes windows as well as the table.
LRESULT CLiveMainWnd::OnPollResult(WPARAM fromThread, LPARAM result)
{
    auto* param = reinterpret_cast<tagPollParam*>(result);
    if (!param)
        return 0;
    CPollLockHold hold;
    tagDVrInfo& record = param->record;
    m_polling.erase(PollKey(record));
    // A result can arrive when the view is already gone; it is dropped then, but its block is
    // still freed.
    if (!m_hWnd || !m_pView || !m_pView->m_hWnd) {
        FreePollParam(param);
        return 0;
    }
    CRecorderTable& table = m_pView->Table();
    if (table.GetUsedCount() == 0 && m_pViewMode)
        m_pViewMode->EnableSequenceButton(true);
    const int changed = table.MergeRecorder(record, true);
    // Polls made on the window's own thread pass 0 and leave the windows open here, whatever the
    // status.
    if (fromThread && record.status < kPollOnline)
        m_pView->CloseRecorderWindows(record);
    const int row = table.FindRecorder(record);

    // The recorder's identity in the channel-name store, used below for the tree's labels and
    // again for the table's record.
    tagChNameRecord names = {};
    std::memcpy(names.szSerial, record.serial, sizeof names.szSerial);
    std::memcpy(names.Mac, record.mac, sizeof names.Mac);
    std::memcpy(names.szAddress, record.address, sizeof record.address);
    names.nPort = record.port3;
    names.bDialOut = record.connection;
    std::memcpy(names.szPhone, record.phone, sizeof names.szPhone);

    if (changed && m_pSiteTree && m_pSiteTree->m_hWnd) {
        m_pSiteTree->ResetMyDVR();
        for (tagMyDvrNode* node = m_pSiteTree->m_pMyDvrHead; node; node = node->pNext) {
            if (!node->pItem || !ItemMatches(*node->pItem, record))
                continue;
            m_pSiteTree->SetDVRStatus(node->pItem, record.status);
            const CChannelNameStore::ChannelNames* found = m_channelNames.FindNames(names);
            unsigned long mask[4] = {record.videoChMask[0], record.videoChMask[1], record.videoChMask[2],
                                     record.videoChMask[3]};
            m_pSiteTree->SetChannel(node->pItem, mask, record.channelCount, found);
            // The channels were drawn anew: those shown in windows are on.
            m_pView->SetChannelsOn(row);
            // A recorder without stored names gets its entry here, so that the second search
            // further down can find it.
            if (!found)
                m_channelNames.AddRecord(names);
            break;
        }
    }
    if (tagDVrInfo* stored = table.GetRecord(row)) {
        const CChannelNameStore::ChannelNames* found = m_channelNames.FindNames(names);
        // Searched again instead of reusing the earlier result, as the entry may have been added
        // just above. The table's record keeps the pointer itself, not a copy of the names.
        stored->channelNames = const_cast<CChannelNameStore::ChannelNames*>(found);
        if (m_bAutoShow && record.status == kPollOnline) {
            // Works once: the first recorder that answers online is shown. Commands such as Add,
            // Edit or a click in the tree clear the flag too, so a late answer does not replace
            // what the operator chose.
            m_bAutoShow = false;
            m_pView->ShowRecorder(row);
        }
    }
    FreePollParam(param);
    return 0;
}

void CLiveMainWnd::RecalcRects()
{
    CRect client;
    GetClientRect(&client);
    // The leading :: reaches the free layout function, whose name this member hides.
    m_rects = ::RecalcRects({client.left, client.top, client.right, client.bottom});
}

// Gives the children their places for the present client size and mode. The view has three: the
// whole client in full screen, the inside of the video frame when maximised, and a fixed 710 x 486
// otherwise. Both trees get nearly the same place, since only one of them shows at a time.
void CLiveMainWnd::LayoutChildren()
{
    RecalcRects();
    const tagLiveRect& v = m_rects.video;
    const tagLiveRect& r = m_rects.right;
    if (m_pView && m_pView->m_hWnd) {
        if (g_LiveSettings.fullScreen) {
            CRect client;
            GetClientRect(&client);
            m_pView->MoveWindow(&client);
        } else if (m_bMaximized) {
            const int w = v.right - v.left - 18;
            // The factor is 486 / 710, the shape of the normal view below. Example: a video frame
            // from 14 to 752 gives w = 720 and a height of 492.
            m_pView->MoveWindow(v.left + 10, v.top + 13, w, static_cast<int>(w * 0.6845070422535211));
            m_pView->SetFullScreen(true);
        } else {
            m_pView->MoveWindow(22, 36, 710, 486);
            m_pView->SetFullScreen(false);
        }
    }
    if (m_pSiteTree && m_pSiteTree->m_hWnd)
        m_pSiteTree->MoveWindow2(r.left + 6, r.top + 45, r.right - r.left - 10, r.bottom - r.top - 50);
    if (m_pGroupTree && m_pGroupTree->m_hWnd)
        m_pGroupTree->MoveWindow(r.left + 6, r.top + 46, r.right - r.left - 10, r.bottom - r.top - 52);
    // About is the first button that CreateButtons makes; without its window there is nothing to
    // place yet.
    if (Button(IDC_LIVE_ABOUT).m_hWnd)
        PlaceButtons();
}

// Shows or hides the direct children, the view among them. On showing, the tree of the other mode
// is left out, since it lies in the same place and would cover the right one.
void CLiveMainWnd::ShowPanels(int show)
{
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        // Of the two trees only the mode's own shows.
        if (show != SW_HIDE && child->m_hWnd == (m_nMode == 1 ? (m_pSiteTree ? m_pSiteTree->m_hWnd : nullptr)
                                                                : (m_pGroupTree ? m_pGroupTree->m_hWnd : nullptr)))
            continue;
        child->ShowWindow(show);
    }
}

void CLiveMainWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A minimised window reports a width of 0; the children then keep the places they had.
    if (m_bCreated && cx != 0)
        LayoutChildren();
}

// Draws the whole background into a bitmap in memory and copies it to the screen in one step, so
// the frames do not flicker when the window changes size. In full screen only the plain colour is
// drawn, as the view covers the client. TRUE tells Windows that nothing is left to erase.
BOOL CLiveMainWnd::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    RecalcRects();
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap picture;
    picture.CreateCompatibleBitmap(dc, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&picture);
    memory.FillSolidRect(&client, kPanelColour);
    if (!g_LiveSettings.fullScreen) {
        // Looks through the framework's resource modules, so a logo in the language module is used
        // when there is one.
        HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(kLogoBitmap), RT_BITMAP);
        if (HBITMAP logo = ::LoadBitmapA(module, MAKEINTRESOURCEA(kLogoBitmap))) {
            CDC logoDC;
            logoDC.CreateCompatibleDC(dc);
            HGDIOBJ before = ::SelectObject(logoDC.m_hDC, logo);
            BITMAP size = {};
            ::GetObjectA(logo, sizeof(size), &size);
            memory.BitBlt(client.right - 238, 31, size.bmWidth, size.bmHeight, &logoDC, 0, 0, SRCCOPY);
            ::SelectObject(logoDC.m_hDC, before);
            ::DeleteObject(logo);
        }
        DrawOuterFrame(memory.m_hDC, client.left, client.top, client.right, client.bottom);
        const tagLiveRect& v = m_rects.video;
        const tagLiveRect& l = m_rects.lowerLeft;
        const tagLiveRect& r = m_rects.right;
        DrawVideoFrame(memory.m_hDC, v.left, v.top, v.right, v.bottom);
        DrawPanelFrame(memory.m_hDC, l.left, l.top, l.right, l.bottom);
        DrawPanelFrame(memory.m_hDC, r.left, r.top, r.right, r.bottom);
    }
    dc->BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while a device context holds it, and picture is destroyed before
    // memory at the end of the function.
    memory.SelectObject(old);
    return TRUE;
}

// A press on the panel's own background starts moving the whole program window, except when it is
// maximised. The point is kept in screen coordinates, because client coordinates shift along with
// the window. The capture keeps the moves coming when the pointer runs ahead of the window.
void CLiveMainWnd::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_bMaximized) {
        SetCapture();
        m_bDragging = true;
        m_dragPoint = point;
        ClientToScreen(&m_dragPoint);
    }
    CWnd::OnLButtonDown(flags, point);
}

void CLiveMainWnd::OnMouseMove(UINT flags, CPoint point)
{
    // The flags must be the left button alone: while Shift or Ctrl is held the window stays where
    // it is.
    if (m_bDragging && flags == MK_LBUTTON) {
        CPoint screen = point;
        ClientToScreen(&screen);
        if (screen != m_dragPoint) {
            CWnd* top = GetTopLevelParent();
            CRect frame;
            top->GetWindowRect(&frame);
            frame.OffsetRect(screen - m_dragPoint);
            top->MoveWindow(&frame);
            // The next move is measured from here; without this each step would add the whole
            // distance again.
            m_dragPoint = screen;
        }
    }
    CWnd::OnMouseMove(flags, point);
}

void CLiveMainWnd::OnLButtonUp(UINT flags, CPoint point)
{
    if (GetCapture() == this)
        ReleaseCapture();
    m_bDragging = false;
    CWnd::OnLButtonUp(flags, point);
}

void CLiveMainWnd::OnLButtonDblClk(UINT flags, CPoint point)
{
    // Only the top 36 pixels act as a title strip.
    if (point.y <= 36)
        Maximize();
    CWnd::OnLButtonDblClk(flags, point);
}

// Switches between the maximised and the normal frame, with the button's pictures and tip to
// match. m_bMaximized is changed before ShowWindow, because the size message that ShowWindow
// causes runs LayoutChildren, which reads the flag.
void CLiveMainWnd::Maximize()
{
    CWnd* frame = GetTopLevelParent();
    CBitmapButton& button = Button(IDC_LIVE_MAXIMIZE);
    if (m_bMaximized) {
        m_bMaximized = false;
        if (button.m_hWnd)
            button.LoadBitmaps(230, 231, 230);
        if (m_toolTip.m_hWnd)
            m_toolTip.UpdateTipText(PanelText(kTipMaximize), &button);
        frame->ShowWindow(SW_RESTORE);
    } else {
        m_bMaximized = true;
        if (button.m_hWnd)
            button.LoadBitmaps(232, 233, 232);
        if (m_toolTip.m_hWnd)
            m_toolTip.UpdateTipText(PanelText(kTipRestore), &button);
        frame->ShowWindow(SW_SHOWMAXIMIZED);
    }
    if (button.m_hWnd)
        button.Invalidate();
}

void CLiveMainWnd::Fullscreen()
{
    CWnd* frame = GetTopLevelParent();
    if (g_LiveSettings.fullScreen) {
        // Back to the maximised or normal frame it was before.
        g_LiveSettings.fullScreen = false;
        // Maximize flips the flag, so it is inverted first. Example: for a frame that was
        // maximised, true becomes false here, and Maximize sets it to true and maximises again.
        m_bMaximized = !m_bMaximized;
        Maximize();
        ShowPanels(SW_SHOW);
        // Called directly, since going from full screen back to a maximised frame keeps the size
        // and so need not cause a size message.
        LayoutChildren();
    } else {
        // Set before the frame grows, because LayoutChildren looks at it when the size message
        // comes.
        g_LiveSettings.fullScreen = true;
        frame->ShowWindow(SW_SHOWMAXIMIZED);
        ShowPanels(SW_HIDE);
        // ShowPanels has hidden the view with the other children, so it is shown again here over
        // the whole client.
        if (m_pView && m_pView->m_hWnd) {
            CRect client;
            GetClientRect(&client);
            m_pView->MoveWindow(&client);
            m_pView->ShowWindow(SW_SHOW);
            m_pView->SetFullScreen(true);
        }
    }
    Invalidate();
}

void CLiveMainWnd::OnMinimizeCommand()
{
    GetTopLevelParent()->ShowWindow(SW_MINIMIZE);
}

void CLiveMainWnd::OnMaximizeCommand()
{
    Maximize();
}

void CLiveMainWnd::OnCloseCommand()
{
    KillTimer(kStartupTimer);
    PostQuitMessage(0);
}

void CLiveMainWnd::OnFullscreenCommand()
{
    Fullscreen();
}

// Follows a change to a recorder that another program announced: the recorder is looked up under
// its old identity, tree and table are moved to the new one, and it is polled at once. A recorder
// that the table does not hold is left alone. The block is made before the tree is changed, so
// running out of memory leaves both as they were.
void CLiveMainWnd::ApplySiteChange(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo)
{
    ++m_nSiteChanges;
    if (!m_pSiteTree || !m_pSiteTree->m_hWnd || !m_pView)
        return;
    CItemInfo oldItem, newItem;
    SiteInfoToItemInfo(&oldItem, oldInfo);
    SiteInfoToItemInfo(&newItem, newInfo);
    tagDVrInfo oldRecord = {};
    DvrInfoFromItemInfo(oldRecord, oldItem);
    CRecorderTable& table = m_pView->Table();
    const tagDVrInfo* stored = table.GetRecord(table.FindRecorder(oldRecord));
    if (!stored)
        return;
    // This program's own login of the recorder stays as it is.
    newItem.passwordSaved[2] = stored->pwSavedLive;
    std::memcpy(newItem.logins2[0].user, stored->liveLogin.user, sizeof stored->liveLogin.user);
    std::memcpy(newItem.logins2[0].password, stored->liveLogin.password, sizeof stored->liveLogin.password);
    tagPollParam* param = NewPollParam();
    if (!param)
        return;
    param->panel = m_hWnd;
    DvrInfoFromItemInfo(param->record, newItem);
    table.GetChannelMask(param->record);
    m_pSiteTree->ModifyDVR(&oldItem, &newItem, true);
    table.UpdateRecorderAddress(oldRecord, param->record);
    param->inTable = true;
    param->tableStatus = stored->status;
    param->storedLogin = stored->liveLogin;
    // The poll below runs on this thread and blocks it until it has a result; the capture and the
    // wait cursor cover that time.
    SetCapture();
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    EnableSequenceForPoll();
    param->record.status = PollRecorder(*param);
    // Hands the block over; OnPollResult frees it.
    OnPollResult(0, reinterpret_cast<LPARAM>(param));
    ::SetCursor(old);
    ReleaseCapture();
}

CString CLiveMainWnd::PlaybackProgramPath()
{
    CString path;
    if (g_LiveSettings.installDir[0]) {
        path.Format("%s\\Moravel.exe", g_LiveSettings.installDir);
        return path;
    }
    // Never the current folder: the playback program beside this one.
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, sizeof(self));
    char* slash = std::strrchr(self, '\\');
    if (slash)
        slash[1] = '\0';
    else
        self[0] = '\0';
    path.Format("%sMoravel.exe", self);
    return path;
}

bool CLiveMainWnd::StartPlaybackProgram(const CString& path)
{
    // Only the program's own path on its command line: the launch text,
    // password and all, follows by WM_COPYDATA.
    CString line;
    // Quoted, since the installation folder's path may contain blanks.
    line.Format("\"%s\"", static_cast<LPCSTR>(path));
    // CreateProcess wants a command line it may write to, so it gets a copy; the extra element is
    // the closing zero.
    std::vector<char> buffer(line.GetLength() + 1, 0);
    std::memcpy(buffer.data(), static_cast<LPCSTR>(line), static_cast<size_t>(line.GetLength()));
    STARTUPINFOA start = {};
    start.cb = sizeof(start);
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessA(path, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &info))
        return false;
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return true;
}

// Hands a recorder and a channel to the playback program, starting that program when no window of
// it is found, and then minimises this one. When its window does not appear in time the operator
// is told and this program stays as it is. A null record is allowed: the text is then "NoneInfo".
LRESULT CLiveMainWnd::OpenPlayback(WPARAM channel, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const tagDVrInfo*>(lParam);
    m_channelNames.Save();
    // Filled with zeros and sent at its full size, so the text always ends in a zero and the
    // length sent is the same each time.
    std::vector<char> buffer(kLaunchBufferSize, 0);
    const std::string text = BuildLaunchText(record, static_cast<int>(channel & 0xFF), g_nEventTime);
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), kLaunchBufferSize - 1));

    HWND playback = FindSuiteWindow("Moravel");
    if (!playback) {
        if (StartPlaybackProgram(PlaybackProgramPath())) {
            // Waits, bounded, for the started program's window.
            const DWORD start = ::GetTickCount();
            // The unsigned difference stays right when the tick counter wraps round to 0.
            while (!(playback = FindSuiteWindow("Moravel")) && ::GetTickCount() - start < m_nPlaybackWaitMs) {
                MSG msg;
                // Takes only paint messages from the queue: the windows stay drawn during the
                // wait, while posted commands and timers wait until the launch is over.
                while (::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
                    ::DispatchMessageA(&msg);
                ::Sleep(50);
            }
        }
        if (!playback) {
            CString message;
            if (!message.LoadString(61123) || message.IsEmpty())
                message = "Failed to open Moravel.";
            MessageBoxA(message, g_strProgramTitle, MB_ICONWARNING);
            return 0;
        }
    }
    // Must be sent, not posted: the system copies the buffer for the receiver only for the length
    // of the call.
    COPYDATASTRUCT data = {COPYDATA_COMMAND, kLaunchBufferSize, buffer.data()};
    ::SendMessageA(playback, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&data));
    GetTopLevelParent()->ShowWindow(SW_MINIMIZE);
    return 0;
}

void CLiveMainWnd::OnFrameCopyData(CWnd*, const COPYDATASTRUCT* data)
{
    if (data->dwData == COPYDATA_SITE_CHANGE) {
        tagDVrSiteInfo oldInfo, newInfo;
        // This program's own changes are broadcast with kSiteOriginLive and are already in its
        // table and tree, so such notices are passed over.
        if (!ReadSiteChangeNotice(data, oldInfo, newInfo) || oldInfo.nOrigin == kSiteOriginLive)
            return;
        if (m_hWnd)
            ApplySiteChange(oldInfo, newInfo);
        return;
    }
    // The text and its zero must lie within what was sent.
    if (data->dwData != COPYDATA_COMMAND || data->cbData < kOpenMonitorSize ||
        std::memcmp(data->lpData, kOpenMonitorText, kOpenMonitorSize) != 0)
        return;
    ++m_nOpenMonitorRequests;
    if (CFrameWnd* frame = GetParentFrame()) {
        frame->ActivateFrame();
        frame->SetForegroundWindow();
    }
}

// ---- Recorder commands and the site tree's notices ----

namespace {

constexpr UINT IDS_DVR_EXISTS = 61111;
constexpr UINT IDS_FOLDER_NOT_CHANGED = 61112;
constexpr UINT IDS_WRONG_LOGIN = 61018;
constexpr UINT IDS_CONNECTION_CLOSED = 61020;
constexpr UINT IDS_DELETE_GROUP = 61109;
constexpr UINT IDS_GROUP_NOT_CHANGED = 61117;

// The recorder and the live login of a record from a site-tree item.
tagDVrInfo RecordOf(const CItemInfo& item)
{
    tagDVrInfo record = {};
    DvrInfoFromItemInfo(record, item);
    return record;
}

// The channel-name identity of a recorder.
tagChNameRecord ChannelNameKey(const char* serial, const uint8_t* mac, const char* address, int port, int dialOut,
                               const char* phone, size_t phoneSize)
{
    // The zeroed key and the sizes less one leave a closing zero in each text. phoneSize limits
    // the reading as well, since the caller's phone array may be shorter than the key's.
    tagChNameRecord key = {};
    std::memcpy(key.szSerial, serial, strnlen(serial, sizeof key.szSerial - 1));
    std::memcpy(key.Mac, mac, sizeof key.Mac);
    std::memcpy(key.szAddress, address, strnlen(address, sizeof key.szAddress - 1));
    key.nPort = port;
    key.bDialOut = dialOut;
    std::memcpy(key.szPhone, phone, strnlen(phone, std::min(phoneSize, sizeof key.szPhone - 1)));
    return key;
}

// A record from the tree's click record.
void DvrInfoFromNodeInfo(tagDVrInfo& record, const tagDVrNodeInfo& node)
{
    record = {};
    std::memcpy(record.name, node.label, strnlen(node.label, sizeof record.name - 1));
    std::memcpy(record.serial, node.serial, strnlen(node.serial, sizeof record.serial - 1));
    std::memcpy(record.mac, node.mac, sizeof record.mac);
    std::memcpy(record.address, node.address, strnlen(node.address, sizeof record.address - 1));
    std::memcpy(record.phone, node.extraText, strnlen(node.extraText, std::min(sizeof node.extraText, size_t(32))));
    // The click record carries one port, so all three ports of the record get it.
    record.livePort = record.port2 = record.port3 = static_cast<int32_t>(node.livePort);
    record.connection = node.flag ? 1 : 0;
}

void CopyItem(CItemInfo& to, CItemInfo& from)
{
    to.CopyObjects(&from);
    to.SetItemText(from.GetItemText());
}

bool SameText(const char* a, const char* b, size_t n)
{
    return std::strncmp(a, b, n) == 0;
}

}  // namespace

const tagDialOutLook kLiveDialOutLook = {IDD_LIVE_DIALOUT,       IDC_LIVE_DIALOUT_STATUS,      IDS_LIVE_DIALOUT_CANCELED,
                                         IDS_LIVE_DIALOUT_ERROR,  IDS_LIVE_DIALOUT_LINE_BUSY_ASK, IDS_LIVE_DIALOUT_CAPTION,
                                         IDS_LIVE_DIALOUT_DIALING, IDS_LIVE_DIALOUT_NO_MODEM};

// Fills the caller's item and two remembered copies. FindMyRecorder can later put the tree's own
// recorder entry into m_currentItem, while m_selectedItem keeps what was selected.
void CLiveMainWnd::TakeSelection(CItemInfo& selection)
{
    m_pSiteTree->GetSelectedCam(&selection);
    CopyItem(m_selectedItem, selection);
    CopyItem(m_currentItem, selection);
}

bool CLiveMainWnd::RunDvrEntry(tagDVrInfo& record, int mode)
{
    CDvrLoginDlg dialog(&record, mode, this, DvrLoginPair::kLive);
    return dialog.DoModal() == IDOK;
}

bool CLiveMainWnd::RunDialOut(const char* user, const char* password, const char* phone, bool& dialled)
{
    CDialOutDlg dialog(this, kLiveDialOutLook);
    std::memcpy(dialog.user, user, strnlen(user, sizeof dialog.user));
    std::memcpy(dialog.password, password, strnlen(password, sizeof dialog.password));
    std::memcpy(dialog.entry, phone, strnlen(phone, sizeof dialog.entry - 1));
    const bool ok = dialog.DoModal() == IDOK;
    // Handed back after a cancel as well, so the caller must look at the return value before using
    // the line.
    dialled = dialog.dialled;
    return ok;
}

int CLiveMainWnd::ShowMessage(UINT id, UINT type)
{
    CString text;
    text.LoadString(id);
    return MessageBoxA(text, g_strProgramTitle, type);
}

// Builds a parameter block that stands on its own. The record is copied byte by byte, so its
// pointers are cleared at once: they belong to the source record and must not be used or freed
// through the copy. What the poll needs of the table's row is copied too. The caller owns the
// block; null means that none could be made.
tagPollParam* CLiveMainWnd::MakePollParam(const tagDVrInfo& record)
{
    tagPollParam* param = NewPollParam();
    if (!param)
        return nullptr;
    param->panel = m_hWnd;
    std::memcpy(&param->record, &record, sizeof record);
    param->record.contentItems = nullptr;
    param->record.channelMap = nullptr;
    param->record.channelNames = nullptr;
    param->record.logStream = nullptr;
    param->record.textStream = nullptr;
    std::memset(param->record.contentDescriptions, 0, sizeof param->record.contentDescriptions);
    CRecorderTable& table = m_pView->Table();
    table.GetChannelMask(param->record);
    const int row = table.FindRecorder(param->record);
    if (const tagDVrInfo* stored = table.GetRecord(row)) {
        param->inTable = true;
        param->tableStatus = stored->status;
        param->storedLogin = stored->liveLogin;
        param->shown = m_pView->IsRecorderShown(param->record);
    }
    return param;
}

// Polls on this thread and applies the answer before it returns, so a caller can use the updated
// table and tree at once. SendMessage runs the result handler directly, and that handler frees the
// block: afterwards only the saved status may be used. Without a block the recorder counts as
// unreachable.
int CLiveMainWnd::PollAndApply(const tagDVrInfo& record)
{
    tagPollParam* param = MakePollParam(record);
    if (!param)
        return kPollUnreachable;
    SetCapture();
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    const int status = PollRecorder(*param);
    param->record.status = status;
    SendMessage(WM_POLL_RESULT, 0, reinterpret_cast<LPARAM>(param));
    ::SetCursor(old);
    ReleaseCapture();
    return status;
}

// Polls on this thread like PollAndApply, but posts the result. The handler, which changes the
// tree, therefore runs only after the message being handled now is done, and the caller cannot
// count on an updated table when this returns.
void CLiveMainWnd::PollOneRecorder(CItemInfo* item)
{
    if (!item || !m_pView)
        return;
    EnableSequenceForPoll();
    tagPollParam* param = MakePollParam(RecordOf(*item));
    if (!param)
        return;
    SetCapture();
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    param->record.status = PollRecorder(*param);
    // When the post fails nobody else will get the block, so it is freed here.
    if (!PostMessage(WM_POLL_RESULT, 0, reinterpret_cast<LPARAM>(param)))
        FreePollParam(param);
    ::SetCursor(old);
    ReleaseCapture();
}

// Runs the dial-out dialog for a recorder and remembers the line by phone and table row, which
// shutdown and OnDeleteItem use to offer hanging up. On success the caller's record and the
// table's are both marked as dial-up. A cancel forgets the remembered line altogether, also one
// that another recorder was using.
bool CLiveMainWnd::SelectDialupLine(tagDVrInfo& record, int row)
{
    char phone[33] = {};
    std::memcpy(phone, record.phone, strnlen(record.phone, 32));
    char user[17] = {}, password[17] = {};
    std::memcpy(user, record.liveLogin.user, sizeof record.liveLogin.user);
    std::memcpy(password, record.liveLogin.password, sizeof record.liveLogin.password);
    bool dialled = false;
    const bool ok = RunDialOut(user, password, phone, dialled);
    // Wipes the stack copy as soon as the dialog is done; unlike memset, this call is not
    // optimised away.
    SecureZeroMemory(password, sizeof password);
    if (!ok) {
        m_nDialUpRow = -1;
        std::memset(m_szDialUpPhone, 0, sizeof m_szDialUpPhone);
        return false;
    }
    std::memcpy(m_szDialUpPhone, phone, std::min(sizeof m_szDialUpPhone, sizeof phone - 1));
    // A new line leaves the recorder that used the old one without video.
    if (dialled && m_nDialUpRow >= 0 && m_nDialUpRow != row && m_pView)
        m_pView->OnConnectionFailed(m_nDialUpRow, 1);
    m_nDialUpRow = row;
    record.connection = 1;
    if (m_pView)
        if (tagDVrInfo* stored = m_pView->Table().GetRecord(row))
            stored->connection = 1;
    return true;
}

// Asks for a login until the recorder accepts one, the operator cancels, or the poll fails for a
// reason other than a refusal. Each round carries the entry into the table and the tree, announces
// it to the other programs and polls. True only when the recorder is online; on false the table
// may still hold what was typed.
bool CLiveMainWnd::LoginRecorder(CItemInfo* item, int mode)
{
    if (!item || !m_pView || !m_pSiteTree || !m_pSiteTree->m_hWnd)
        return false;
    // The recorder as the tree holds it; each round starts from what the
    // operator typed last. (The tree may change the items it is handed.)
    tagDVrInfo base = RecordOf(*item);
    for (;;) {
        tagDVrInfo record = base;
        if (!RunDvrEntry(record, mode))
            return false;
        CRecorderTable& table = m_pView->Table();
        const int changed = table.MergeRecorder(record, false);
        CItemInfo current, edited;
        ItemInfoFromDvrInfo(current, base);
        ItemInfoFromDvrInfo(edited, record);
        if (!m_pSiteTree->ModifyDVR(&current, &edited, false))
            return false;
        table.UpdateRecorderAddress(base, record);
        // Built again from the records, so that the notice carries both identities as they were
        // before ModifyDVR worked on the items.
        ItemInfoFromDvrInfo(current, base);
        ItemInfoFromDvrInfo(edited, record);
        BroadcastSiteChange(kSiteOriginLive, &current, &edited, g_LiveSettings.installDir);
        // The tree and the table now know the recorder by the new data, so the next round must
        // look for it under these.
        base = record;

        const int row = table.FindRecorder(record);
        if (changed)
            m_pView->OnConnectionFailed(row, 0);
        // Stays so when the table has no row for the recorder; the operator then gets the
        // connection message and no further login round.
        int status = kPollUnreachable;
        if (row >= 0) {
            if (record.connection != 0 && !SelectDialupLine(record, row))
                return false;
            status = PollAndApply(record);
        }
        if (status == kPollOnline)
            return true;
        if (status != kPollRefused) {
            ShowMessage(IDS_CONNECTION_CLOSED, MB_ICONWARNING);
            return false;
        }
        ShowMessage(IDS_WRONG_LOGIN, MB_ICONWARNING);
    }
}

// Finds the site tree's recorder that an item stands for and copies it into m_currentItem. The
// first identity the item has decides alone, in the order serial, MAC, phone for dial-up, then ip
// with port3; an ip of 0 matches nothing. Without a match m_currentItem stays as it was.
bool CLiveMainWnd::FindMyRecorder(CItemInfo* item)
{
    if (!item || !m_pSiteTree || !m_pSiteTree->m_hWnd)
        return false;
    m_pSiteTree->ResetMyDVR();
    if (m_pSiteTree->GetMyItemCount() <= 0)
        return false;
    static const uint8_t zero[6] = {};
    for (tagMyDvrNode* node = m_pSiteTree->m_pMyDvrHead; node; node = node->pNext) {
        CItemInfo* entry = node->pItem;
        if (!entry)
            continue;
        bool match;
        if (item->serial[0])
            match = SameText(item->serial, entry->serial, sizeof item->serial);
        else if (std::memcmp(item->mac, zero, 6) != 0)
            match = std::memcmp(item->mac, entry->mac, 6) == 0;
        else if (item->dialOut)
            match = SameText(item->phone, entry->phone, sizeof item->phone);
        else
            match = item->ip != 0 && item->ip == entry->ip && item->port3 == entry->port3;
        if (match) {
            CopyItem(m_currentItem, *entry);
            return true;
        }
    }
    return false;
}

// Carries a recorder's new name to the panels and to the group members that hold the old one, then
// saves the groups. Group members keep a copy of the name, and PrepareGroup searches with it, so a
// member left with the old name could miss its recorder. The result tells whether the groups were
// saved.
bool CLiveMainWnd::RenameRecorder(const char* oldName, const char* newName)
{
    if (m_pAudioPanel && m_pAudioPanel->m_hWnd)
        m_pAudioPanel->RenameEntries(oldName, newName);
    if (m_pRelayPanel && m_pRelayPanel->m_hWnd)
        m_pRelayPanel->RenameEntries(oldName, newName);
    if (m_pEventPanel && m_pEventPanel->m_hWnd)
        m_pEventPanel->RenameEntries(oldName, newName);
    CGroupList& groups = m_groups.Groups();
    for (int g = 0; g < groups.GetCount(); ++g) {
        tagGroupRecord& group = groups.Group(g);
        // The second bound keeps the loop inside Entries, whatever count the group record holds.
        for (int e = 0; e < group.nEntryCount && e < kMaxGroupMembers; ++e) {
            tagGroupMember& member = group.Entries[e];
            if (std::strncmp(member.szName, oldName, sizeof member.szName) != 0)
                continue;
            std::memset(member.szName, 0, sizeof member.szName);
            // A name that fills szName has no closing zero; readers must stop at the field's size.
            std::memcpy(member.szName, newName, strnlen(newName, sizeof member.szName));
        }
    }
    return m_groups.SaveGroups();
}

void CLiveMainWnd::OnAddCommand()
{
    m_bAutoShow = false;
    if (m_nMode == 1) {
        AddGroup();
        return;
    }
    if (!m_pView || !m_pSiteTree || !m_pSiteTree->m_hWnd)
        return;
    tagDVrInfo record = {};
    if (!RunDvrEntry(record, CDvrLoginDlg::kModeAdd))
        return;
    CRecorderTable& table = m_pView->Table();
    // Looked for before adding, so that one recorder does not get two rows.
    if (table.FindRecorder(record) >= 0) {
        ShowMessage(IDS_DVR_EXISTS, MB_ICONWARNING);
        return;
    }
    const int row = table.AddRecorder(record);
    if (row >= 0) {
        // The result is not used: the recorder joins the list even when the operator cancels the
        // dial-up.
        if (record.connection != 0)
            SelectDialupLine(record, row);
        CItemInfo item;
        ItemInfoFromDvrInfo(item, record);
        m_pSiteTree->AddDVR(&item);
    }
    m_pView->RefreshWindows();
}

void CLiveMainWnd::OnEditCommand()
{
    m_bAutoShow = false;
    if (m_nMode == 1) {
        EditGroup();
        return;
    }
    if (!m_pView || !m_pSiteTree || !m_pSiteTree->m_hWnd)
        return;
    CItemInfo selection;
    TakeSelection(selection);
    if (selection.folder) {
        ShowMessage(IDS_FOLDER_NOT_CHANGED, MB_ICONWARNING);
        return;
    }
    // On success m_currentItem is the tree's own recorder entry, and the edit below works on that.
    if (!FindMyRecorder(&m_selectedItem))
        return;
    tagDVrInfo record = RecordOf(m_currentItem);
    if (!RunDvrEntry(record, CDvrLoginDlg::kModeEdit))
        return;
    CRecorderTable& table = m_pView->Table();
    const int changed = table.MergeRecorder(record, false);
    CItemInfo edited;
    ItemInfoFromDvrInfo(edited, record);
    // Taken before ModifyDVR, since the table below is told the identity from before the edit.
    const tagDVrInfo old = RecordOf(m_currentItem);
    if (!m_pSiteTree->ModifyDVR(&m_currentItem, &edited, false))
        return;
    table.UpdateRecorderAddress(old, record);
    // The tree keeps the identity of the edited item to itself.
    ItemInfoFromDvrInfo(edited, record);
    BroadcastSiteChange(kSiteOriginLive, &m_currentItem, &edited, g_LiveSettings.installDir);

    const int row = table.FindRecorder(record);
    if (changed)
        m_pView->OnConnectionFailed(row, 0);
    if (row >= 0) {
        if (record.connection != 0 && !SelectDialupLine(record, row))
            return;
        PollAndApply(record);
    }
    m_pView->RefreshWindows();
}

void CLiveMainWnd::OnDeleteCommand()
{
    m_bAutoShow = false;
    if (m_nMode == 1) {
        DeleteGroup();
        return;
    }
    if (!m_pSiteTree || !m_pSiteTree->m_hWnd)
        return;
    CItemInfo selection;
    // Called for what it puts into m_currentItem; the local item is not used further.
    TakeSelection(selection);
    // The tree answers with WM_DELETE_ITEM for a recorder it removed.
    m_pSiteTree->DeleteItem(&m_currentItem);
}

void CLiveMainWnd::OnRefreshCommand()
{
    if (m_pSiteTree && m_pSiteTree->m_hWnd)
        m_pSiteTree->Refresh();
    // Brings the poll timer forward instead of polling here: OnTimer starts the poll after 10 ms
    // and then sets the regular period again.
    KillTimer(kPollTimer);
    SetTimer(kPollTimer, 10, nullptr);
}

void CLiveMainWnd::OnOptionsCommand()
{
    COptionsDlg dialog(this);
    dialog.DoModal();
}

LRESULT CLiveMainWnd::OnInsertDvr(WPARAM, LPARAM)
{
    OnAddCommand();
    return 0;
}

LRESULT CLiveMainWnd::OnDvrAdded(WPARAM, LPARAM item)
{
    if (item)
        PollOneRecorder(reinterpret_cast<CItemInfo*>(item));
    return 0;
}

// A value of 1 for into opens the edit command and 0 removes the recorder; with other values the
// item is only remembered. The removal is sent, not posted, so the item has to live only until
// this handler returns.
LRESULT CLiveMainWnd::OnMoveItem(WPARAM into, LPARAM item)
{
    auto* moved = reinterpret_cast<CItemInfo*>(item);
    if (!moved)
        return 0;
    CopyItem(m_currentItem, *moved);
    if (into == 1)
        OnEditCommand();
    else if (into == 0)
        SendMessage(WM_DELETE_ITEM, 0, item);
    return 0;
}

LRESULT CLiveMainWnd::OnEditItem(WPARAM, LPARAM item)
{
    // The sender gives the item away with the message. It is not needed, as OnEditCommand reads
    // the tree's selection itself.
    delete reinterpret_cast<CItemInfo*>(item);
    OnEditCommand();
    return 0;
}

// Clears a recorder that has left the site tree out of the view, the table, the groups and the
// channel names. The view is told while the row number is still valid, before RemoveRecorder. The
// item is only read and stays the sender's. When the recorder was using the dial-up line, the
// operator is asked whether to hang it up.
LRESULT CLiveMainWnd::OnDeleteItem(WPARAM, LPARAM lParam)
{
    const auto* item = reinterpret_cast<const CItemInfo*>(lParam);
    if (!item || !m_pView)
        return 0;
    tagDVrInfo record = {};
    static const uint8_t zero[6] = {};
    if (item->serial[0])
        std::memcpy(record.serial, item->serial, sizeof record.serial - 1);
    if (std::memcmp(item->mac, zero, 6) != 0)
        std::memcpy(record.mac, item->mac, 6);
    if (item->address[0])
        std::memcpy(record.address, item->address, sizeof record.address - 1);
    record.port3 = static_cast<int32_t>(item->port3);
    record.connection = item->dialOut ? 1 : 0;
    std::memcpy(record.phone, item->phone, strnlen(item->phone, sizeof record.phone - 1));
    const int row = m_pView->Table().FindRecorder(record);
    if (row >= 0)
        m_pView->OnConnectionFailed(row, -1);
    m_pView->Table().RemoveRecorder(record);

    tagGroupMember member = {};
    std::memcpy(member.szName, static_cast<LPCSTR>(item->GetItemText()),
                std::min<size_t>(static_cast<size_t>(item->GetItemText().GetLength()), sizeof member.szName));
    std::memcpy(member.szSerial, record.serial, sizeof member.szSerial);
    std::memcpy(member.Mac, record.mac, sizeof member.Mac);
    std::memcpy(member.szAddress, record.address, sizeof member.szAddress);
    member.nPort3 = static_cast<uint16_t>(record.port3);
    member.nConnection = record.connection;
    std::memcpy(member.szPhone, record.phone, sizeof member.szPhone);
    m_groups.RemoveRecorderFromGroups(member);
    UpdateAddButton();  // a group left without members is gone

    // The last recorder gone: a running sequence stops and cannot start.
    if (m_pView->Table().GetUsedCount() == 0 && m_pViewMode) {
        if (m_bSequence) {
            m_pViewMode->Reset();
            ToggleSequence();
        }
        m_pViewMode->EnableSequenceButton(false);
    }

    m_channelNames.RemoveRecord(ChannelNameKey(item->serial, item->mac, item->address,
                                               static_cast<int>(item->port3), item->dialOut, item->phone,
                                               sizeof item->phone));

    // Only the line this program opened is offered for hanging up, and only
    // that line goes. Another recorder leaving does not make the program
    // forget its line: shutdown still offers to hang it up.
    if (item->dialOut && m_nDialUpRow >= 0 && m_szDialUpPhone[0] &&
        SameText(item->phone, m_szDialUpPhone, sizeof m_szDialUpPhone)) {
        if (AskClosePstn())
            HangUpDialUp();
    } else if (m_nDialUpRow >= 0 && m_szDialUpPhone[0]) {
        return 0;
    }
    // Reached when the line was the removed recorder's, whatever the operator answered, or when no
    // line was remembered.
    std::memset(m_szDialUpPhone, 0, sizeof m_szDialUpPhone);
    m_nDialUpRow = -1;
    return 0;
}

// Takes a new label from the tree. A nonzero channelNo means that a channel was renamed, which
// changes only the channel-name store. Otherwise it is the recorder, whose name changes in the
// table, the panels and the groups. Folders and empty labels are passed over.
LRESULT CLiveMainWnd::OnRenameDvr(WPARAM wParam, LPARAM)
{
    auto* item = reinterpret_cast<CItemInfo*>(wParam);
    if (!item || item->folder || item->GetItemText().IsEmpty() || !m_pView)
        return 0;
    const CString label = item->GetItemText();
    if (item->channelNo != 0) {
        m_channelNames.SetChannelName(ChannelNameKey(item->serial, item->mac, item->address,
                                                     static_cast<int>(item->port3), item->dialOut, item->phone,
                                                     sizeof item->phone),
                                      static_cast<int>(item->channelNo), label);
        return 0;
    }
    const tagDVrInfo record = RecordOf(*item);
    tagDVrInfo* stored = m_pView->Table().GetRecord(m_pView->Table().FindRecorder(record));
    if (!stored)
        return 0;
    // Copied before the field is cleared, because RenameRecorder searches by the old name; the
    // extra byte ends a name that fills the field.
    char oldName[sizeof stored->name + 1] = {};
    std::memcpy(oldName, stored->name, sizeof stored->name);
    std::memset(stored->name, 0, sizeof stored->name);
    std::memcpy(stored->name, static_cast<LPCSTR>(label),
                std::min<size_t>(static_cast<size_t>(label.GetLength()), sizeof stored->name - 1));
    RenameRecorder(oldName, stored->name);
    return 0;
}

LRESULT CLiveMainWnd::OnDialup(WPARAM, LPARAM)
{
    if (!m_pSiteTree || !m_pSiteTree->m_hWnd || !m_pView)
        return 0;
    CItemInfo selection;
    m_pSiteTree->GetSelectedCam(&selection);
    if (!selection.dialOut)
        return 0;
    const int row = m_pView->Table().FindRecorderByPhone(selection.phone);
    tagDVrInfo* stored = m_pView->Table().GetRecord(row);
    if (!stored)
        return 0;
    tagDVrInfo record = RecordOf(selection);
    // Marks the table's record itself, so the local record can be dropped afterwards.
    SelectDialupLine(record, row);
    return 0;
}

LRESULT CLiveMainWnd::OnItemLogin(WPARAM, LPARAM)
{
    m_bAutoShow = false;
    if (!m_pSiteTree || !m_pSiteTree->m_hWnd || !m_pView)
        return 0;
    CItemInfo selection;
    m_pSiteTree->GetSelectedCam(&selection);
    // Folders and channels are passed over; a login belongs to a recorder.
    if (selection.folder || selection.channelNo != 0)
        return 0;
    CRecorderTable& table = m_pView->Table();
    const int row = table.FindRecorder(RecordOf(selection));
    const tagDVrInfo* stored = table.GetRecord(row);
    if (!stored)
        return 0;
    ShowLoggingInFirst(row, *stored);
    ShowRelaysOf(row);
    return 0;
}

// Sets the commands for the kind of node clicked, then acts on kinds 0 and 1 that bring a click
// record. A channel of an online recorder is opened or closed by its switch; with the recorder
// offline a login comes first, and success shows the whole recorder. A node of kind 1 without a
// channel number shows its recorder, after a login when needed, and for kinds 0 and 1 alike the
// relay panel follows.
LRESULT CLiveMainWnd::OnTreeItemClick(WPARAM nodeRecord, LPARAM kind)
{
    m_bAutoShow = false;
    if (!m_pView || !m_pSiteTree || !m_pSiteTree->m_hWnd)
        return 0;
    CItemInfo selection;
    TakeSelection(selection);
    SetNodeKind(static_cast<int>(kind));
    const auto* node = reinterpret_cast<const tagDVrNodeInfo*>(nodeRecord);
    if (kind > 1 || !node)
        return 0;
    tagDVrInfo record;
    DvrInfoFromNodeInfo(record, *node);
    CRecorderTable& table = m_pView->Table();
    const int row = table.FindRecorder(record);
    const tagDVrInfo* stored = table.GetRecord(row);
    if (!stored)
        return 0;
    if (node->channelNo != 0) {
        const int channel = static_cast<int>(node->channelNo);
        if (stored->status >= kPollOnline) {
            if (node->switchedOn) {
                if (stored->connection != 0)
                    m_pView->OnConnectionFailed(row, -1);
                m_pView->AssignChannel(row, channel);
            } else {
                m_pView->CloseChannel(row, channel);
            }
            return 0;
        }
        CItemInfo item;
        ItemInfoFromDvrInfo(item, *stored);
        if (LoginRecorder(&item, CDvrLoginDlg::kModeLogin)) {
            m_pView->ShowRecorder(row);
        } else {
            // No picture came, so the channel's switch in the tree is turned off again. The
            // table's record is read anew, because the login rounds may have changed it.
            ItemInfoFromDvrInfo(item, *table.GetRecord(row));
            if (CItemInfo* found = m_pSiteTree->FindItem(&item))
                m_pSiteTree->SetChStatus(found, channel, false);
        }
        return 0;
    }
    if (kind == 1)
        ShowLoggingInFirst(row, *stored);
    ShowRelaysOf(row);
    return 0;
}

// Shows the recorder at once when its last known status is online, and otherwise only after a
// successful login. The login works on an item of its own, so stored is not read again once the
// table may have changed.
void CLiveMainWnd::ShowLoggingInFirst(int row, const tagDVrInfo& stored)
{
    if (stored.status >= kPollOnline) {
        m_pView->ShowRecorder(row);
        return;
    }
    CItemInfo item;
    ItemInfoFromDvrInfo(item, stored);
    if (LoginRecorder(&item, CDvrLoginDlg::kModeLogin))
        m_pView->ShowRecorder(row);
}

void CLiveMainWnd::ShowRelaysOf(int row)
{
    // The table's record as it is now: a login may have changed it.
    const tagDVrInfo* record = m_pView ? m_pView->Table().GetRecord(row) : nullptr;
    if (record && m_pRelayPanel && m_pRelayPanel->m_hWnd)
        m_pRelayPanel->SendMessage(WM_LIVE_RELAYSELECT, 0, reinterpret_cast<LPARAM>(record));
}

// Turns the four command buttons on or off together, except that Add stays off while the group
// table is full.
void CLiveMainWnd::EnableRecorderCommands(bool on)
{
    for (UINT id : {IDC_LIVE_ADD, IDC_LIVE_EDIT, IDC_LIVE_DELETE, IDC_LIVE_REFRESH})
        if (Button(id).m_hWnd)
            Button(id).EnableWindow(on && (id != IDC_LIVE_ADD || CanAddNow()));
}

bool CLiveMainWnd::CanAddNow() const
{
    // The table of groups holds sixteen: a seventeenth is not offered.
    return m_nMode != 1 || m_groups.Groups().GetCount() < kMaxGroups;
}

void CLiveMainWnd::UpdateAddButton()
{
    // During a sequence the button stays off; ToggleSequence sets it again at the end through
    // EnableRecorderCommands.
    if (!m_bSequence && Button(IDC_LIVE_ADD).m_hWnd)
        Button(IDC_LIVE_ADD).EnableWindow(CanAddNow());
}

// The number of groups or recorders a sequence can step through in the present mode. With 0
// ChangeMode does not start or offer one.
int CLiveMainWnd::CycleCount()
{
    if (m_nMode == 1)
        return m_groups.Groups().GetCount();
    return m_pView ? m_pView->Table().GetUsedCount() : 0;
}

// Follows the mode chosen in the view-mode panel. A running sequence is stopped before m_nMode
// changes and started again after it, because ToggleSequence acts on the mode it finds. With
// nothing to step through in the new mode the sequence stays stopped. A call without a change of
// mode does nothing, so open windows are closed only for a real switch.
void CLiveMainWnd::ChangeMode()
{
    if (!m_pViewMode || !m_pViewMode->m_hWnd)
        return;
    const int mode = m_pViewMode->GetMode();
    if (mode == m_nMode)
        return;
    if (m_pView && m_pView->m_hWnd)
        m_pView->CloseAllWindows();
    const bool wasRunning = m_bSequence;
    if (wasRunning)
        ToggleSequence();
    m_nMode = mode;
    const bool groups = m_nMode == 1;
    // The three buttons serve both modes; only their tips change, while the command handlers look
    // at m_nMode.
    const UINT tips[3][2] = {{IDC_LIVE_ADD, groups ? 61106u : 61011u},
                             {IDC_LIVE_DELETE, groups ? 61108u : 61105u},
                             {IDC_LIVE_EDIT, groups ? 61107u : 61012u}};
    if (m_toolTip.m_hWnd)
        for (const auto& tip : tips)
            m_toolTip.UpdateTipText(PanelText(tip[1]), &Button(tip[0]));
    if (m_pSiteTree && m_pSiteTree->m_hWnd)
        m_pSiteTree->ShowWindow(groups ? SW_HIDE : SW_SHOW);
    if (m_pGroupTree && m_pGroupTree->m_hWnd) {
        if (groups)
            m_pGroupTree->Refresh();
        m_pGroupTree->ShowWindow(groups ? SW_SHOW : SW_HIDE);
    }
    const int cycle = CycleCount();
    if (wasRunning) {
        if (cycle > 0) {
            ToggleSequence();
            return;
        }
        m_pViewMode->Reset();
        return;
    }
    m_pViewMode->EnableSequenceButton(cycle > 0);
    EnableRecorderCommands(true);
    EnableLayoutButtons(!groups);
    if (Button(IDC_LIVE_REFRESH).m_hWnd)
        Button(IDC_LIVE_REFRESH).EnableWindow(!groups);
}

// Starts or stops the sequence. A start shows the first step at once and sets the timer for the
// next. While it runs, the tree's popup menu and the command and layout buttons are off, so the
// operator cannot change through them what is being stepped through.
void CLiveMainWnd::ToggleSequence()
{
    if (m_bSequence) {
        m_bSequence = false;
        m_nDwell = 0;
        KillTimer(kSequenceTimer);
    } else {
        m_bSequence = true;
        m_nDwell = m_pViewMode ? m_pViewMode->GetDwell() : 5;
        if (m_nMode == 1) {
            // The mark of the group shown so far is removed first, since ShowSequenceGroup
            // overwrites m_nCurrentGroup.
            if (m_pGroupTree && m_nCurrentGroup >= 0)
                m_pGroupTree->SelectGroupItem(m_nCurrentGroup, false);
            ShowSequenceGroup(0);
        } else if (m_pView && m_pView->m_hWnd) {
            m_pView->CloseAllWindows();
            m_pView->SequenceStep(true);
        }
        // A dwell of 5 gives 5000 ms; 0 or less becomes one second, so the timer never runs
        // without a pause.
        SetTimer(kSequenceTimer, static_cast<UINT>(m_nDwell > 0 ? m_nDwell * 1000 : 1000), nullptr);
    }
    if (m_pSiteTree && m_pSiteTree->m_hWnd)
        m_pSiteTree->SetPopupMenu(!m_bSequence);
    EnableRecorderCommands(!m_bSequence);
    // After the stop the layout buttons come back in recorder mode only.
    EnableLayoutButtons(!m_bSequence && m_nMode == 0);
}

// Shows a group and marks it in the tree. An index outside the list changes nothing, so a start
// without groups opens no window and leaves m_nCurrentGroup alone.
void CLiveMainWnd::ShowSequenceGroup(int index)
{
    CGroupList& groups = m_groups.Groups();
    if (index < 0 || index >= groups.GetCount() || !m_pView || !m_pView->m_hWnd)
        return;
    m_nCurrentGroup = index;
    m_pView->ShowGroup(groups.Group(index));
    if (m_pGroupTree && m_pGroupTree->m_hWnd)
        m_pGroupTree->SelectGroupItem(index, true);
}

// Makes one step per timer message. The timer is stopped first and set again at the end, so the
// dwell counts from the end of a step and a slow one is not followed at once by the next. With a
// single group the windows stay open, as there is nothing to change to.
void CLiveMainWnd::SequenceTick()
{
    KillTimer(kSequenceTimer);
    if (!m_bCreated || !m_bSequence)
        return;
    if (m_nMode == 0) {
        if (m_pView && m_pView->m_hWnd)
            m_pView->SequenceStep(false);
    } else if (m_groups.Groups().GetCount() > 1 && m_pView && m_pView->m_hWnd) {
        m_pView->CloseAllWindows();
        if (m_pGroupTree && m_pGroupTree->m_hWnd && m_nCurrentGroup >= 0)
            m_pGroupTree->SelectGroupItem(m_nCurrentGroup, false);
        // Example: with three groups, 2 is followed by (2 + 1) % 3 = 0. When no group is current,
        // -1 gives 0, the first one.
        ShowSequenceGroup((m_nCurrentGroup + 1) % m_groups.Groups().GetCount());
    }
    SetTimer(kSequenceTimer, static_cast<UINT>(m_nDwell > 0 ? m_nDwell * 1000 : 1000), nullptr);
}

// Here n counts groups from 1, so n = 3 means group 2. A nonzero flag shows that group after
// asking for missing logins, and the result is FALSE when it could not be shown; a flag of 0
// closes the windows. For n = 0 only the remembered name changes, with the flag as an index from
// 0. For n = -1 only the Delete and Edit buttons change.
LRESULT CLiveMainWnd::OnGroupSelect(WPARAM flag, LPARAM n)
{
    const int shown = static_cast<int>(n);
    const int wanted = static_cast<int>(flag);
    CGroupList& groups = m_groups.Groups();
    // Read character by character up to the field's size, since a full szName has no closing zero.
    // An index outside the list gives an empty name.
    auto nameOf = [&](int g) {
        CString name;
        if (g >= 0 && g < groups.GetCount())
            for (size_t i = 0; i < sizeof groups.Group(g).szName && groups.Group(g).szName[i]; ++i)
                name += groups.Group(g).szName[i];
        return name;
    };
    LRESULT result = TRUE;
    if (shown == 0) {
        m_strGroupName = nameOf(wanted);
    } else if (shown >= 1) {
        const int g = shown - 1;
        if (wanted != 0) {
            result = FALSE;
            // The index is tested again after PrepareGroup: its login dialogs let other messages
            // through, and the list may be shorter afterwards.
            if (g < groups.GetCount() && m_pView && m_pView->m_hWnd && PrepareGroup(g) && g < groups.GetCount()) {
                m_nCurrentGroup = g;
                m_pView->CloseAllWindows();
                m_pView->ShowGroup(groups.Group(g));
                result = TRUE;
            }
        } else {
            m_nCurrentGroup = -1;
            if (m_pView && m_pView->m_hWnd)
                m_pView->CloseAllWindows();
        }
        m_strGroupName = nameOf(g);
    }
    if (!m_bSequence && wanted != -1 && shown != 0)
        for (UINT id : {IDC_LIVE_DELETE, IDC_LIVE_EDIT})
            if (Button(id).m_hWnd)
                Button(id).EnableWindow(TRUE);
    if (!m_bSequence && shown == -1)
        for (UINT id : {IDC_LIVE_DELETE, IDC_LIVE_EDIT})
            if (Button(id).m_hWnd)
                Button(id).EnableWindow(wanted != -1);
    return result;
}

LRESULT CLiveMainWnd::OnShowEvent(WPARAM layout, LPARAM lParam)
{
    // An event's channels are shown: the sequence stops and the recorder
    // mode returns.
    if (m_bSequence) {
        // ToggleSequence does not touch the panel's own button, so that is flipped here to match.
        if (m_pViewMode && m_pViewMode->IsRunning())
            m_pViewMode->FlipSequenceButton();
        ToggleSequence();
    }
    if (m_nMode == 1 && m_pViewMode) {
        // ChangeMode reads the mode back from the panel, so the panel must be set first.
        m_pViewMode->SetMode(0);
        ChangeMode();
    }
    // A layout of 0 or less keeps the present one.
    if (static_cast<int>(layout) > 0)
        SetLayout(static_cast<int>(layout), true);
    const auto* event = reinterpret_cast<const tagEVENTITEM*>(lParam);
    const tagDVrInfo* record = event && m_pView ? m_pView->Table().GetRecord(event->recorder) : nullptr;
    if (!record || !record->name[0])
        return 0;
    // The recorder's row in the site tree is selected, unless one window
    // shows the event.
    if (layout != 1 && m_pSiteTree && m_pSiteTree->m_hWnd) {
        CItemInfo item;
        ItemInfoFromDvrInfo(item, *record);
        m_pSiteTree->SetSelectedDVR(&item, -1);
    }
    if (m_pRelayPanel && m_pRelayPanel->m_hWnd)
        m_pRelayPanel->SendMessage(WM_LIVE_RELAYSELECT, 0, reinterpret_cast<LPARAM>(record));
    return 0;
}

// ---- Group commands ----

bool CLiveMainWnd::RunGroupEditor(CGroupEditDlg& dialog)
{
    return dialog.DoModal() == IDOK;
}

// An empty name stands for no such group: an index outside the list gives it, and EditGroup and
// DeleteGroup stop on it.
CString CLiveMainWnd::GroupNameAt(int index) const
{
    CString name;
    const CGroupList& groups = m_groups.Groups();
    if (index < 0 || index >= groups.GetCount())
        return name;
    const tagGroupRecord& group = groups.Group(index);
    for (size_t i = 0; i < sizeof group.szName && group.szName[i]; ++i)
        name += group.szName[i];
    return name;
}

// Counts from 1, with 0 for no group. Callers subtract 1, and the resulting -1 gives an empty name
// in GroupNameAt.
int CLiveMainWnd::SelectedGroupPosition() const
{
    return m_pGroupTree && m_pGroupTree->m_hWnd ? m_pGroupTree->SelectedGroup() : 0;
}

void CLiveMainWnd::MarkCurrentGroup()
{
    if (m_nCurrentGroup >= 0 && m_pGroupTree && m_pGroupTree->m_hWnd)
        m_pGroupTree->SelectGroupItem(m_nCurrentGroup, true);
}

bool CLiveMainWnd::SaveGroupsOrSay()
{
    if (m_groups.SaveGroups())
        return true;
    ShowMessage(IDS_GROUP_NOT_CHANGED, MB_ICONWARNING);
    return false;
}

void CLiveMainWnd::AddGroup()
{
    m_bAutoShow = false;
    if (!m_pView)
        return;
    // The empty name asks for a new group; EditGroup passes the name of the group to change. The
    // dialog works on the group list itself, so after OK only the display and the file have to
    // follow.
    CGroupEditDlg dialog(&m_groups.Groups(), &m_pView->Table(), "", this);
    if (!RunGroupEditor(dialog))
        return;
    if (m_pGroupTree && m_pGroupTree->m_hWnd)
        m_pGroupTree->Refresh();
    MarkCurrentGroup();
    UpdateAddButton();
    // The first group lets a sequence over groups start.
    if (SaveGroupsOrSay() && m_groups.Groups().GetCount() == 1 && m_pViewMode)
        m_pViewMode->EnableSequenceButton(true);
}

void CLiveMainWnd::EditGroup()
{
    m_bAutoShow = false;
    const int index = SelectedGroupPosition() - 1;
    const CString name = GroupNameAt(index);
    if (name.IsEmpty() || !m_pView)
        return;
    SetFocus();
    CGroupEditDlg dialog(&m_groups.Groups(), &m_pView->Table(), name, this);
    if (!RunGroupEditor(dialog))
        return;
    // The shown group is shown again as it is now.
    if (index == m_nCurrentGroup && m_pView->m_hWnd) {
        m_pView->CloseAllWindows();
        m_pView->ShowGroup(m_groups.Groups().Group(index));
    }
    if (m_pGroupTree && m_pGroupTree->m_hWnd)
        m_pGroupTree->Refresh();
    MarkCurrentGroup();
    SaveGroupsOrSay();
}

// Removes the selected group after a question and keeps the view in step. Removing the shown group
// closes its windows; removing another one may move the shown group to a new position, so
// m_nCurrentGroup is found again by name. The list is saved after the display has followed.
void CLiveMainWnd::DeleteGroup()
{
    m_bAutoShow = false;
    const CString name = GroupNameAt(SelectedGroupPosition() - 1);
    if (name.IsEmpty())
        return;
    if (ShowMessage(IDS_DELETE_GROUP, MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
        return;
    CGroupList& groups = m_groups.Groups();
    // Taken before the removal, to find the shown group again at its new position.
    const CString current = GroupNameAt(m_nCurrentGroup);
    // Searched by name only now, because the question box lets other messages through and
    // positions may have changed meanwhile.
    int g = 0;
    while (g < groups.GetCount() && GroupNameAt(g) != name)
        ++g;
    if (g >= groups.GetCount())
        return;
    if (g == m_nCurrentGroup) {
        m_nCurrentGroup = -1;
        if (m_pView && m_pView->m_hWnd)
            m_pView->CloseAllWindows();
    }
    // Example: with group 3 shown and group 1 removed, the shown group's record moves from place 3
    // to place 2.
    const int shown = m_nCurrentGroup;
    groups.RemoveGroup(g);
    // The shown group moved up one place: its windows keep its bytes.
    if (shown > g && m_pView)
        m_pView->MoveGroupBytes(groups.Group(shown), groups.Group(shown - 1));
    if (m_pGroupTree && m_pGroupTree->m_hWnd)
        m_pGroupTree->Refresh();
    if (m_nCurrentGroup >= 0) {
        m_nCurrentGroup = -1;
        for (int i = 0; i < groups.GetCount() && m_nCurrentGroup < 0; ++i)
            if (GroupNameAt(i) == current)
                m_nCurrentGroup = i;
        MarkCurrentGroup();
    }
    UpdateAddButton();
    SaveGroupsOrSay();
    if (groups.GetCount() == 0 && m_pViewMode)
        m_pViewMode->EnableSequenceButton(false);
}

LRESULT CLiveMainWnd::OnGroupCommand(WPARAM command, LPARAM)
{
    switch (command) {
    case 0:
        AddGroup();
        break;
    case 1:
        EditGroup();
        break;
    case 2:
        DeleteGroup();
        break;
    default:
        break;
    }
    return 0;
}

// Asks for a login for each member recorder that the table knows and that is not online, before
// the group is shown. A cancelled or failed login does not stop the rest: the result is true all
// the same, and the group is shown with the recorders that answer. Members without a row in the
// table are passed over.
bool CLiveMainWnd::PrepareGroup(int index)
{
    CGroupList& groups = m_groups.Groups();
    if (index < 0 || index >= groups.GetCount() || !m_pView)
        return true;
    // A copy: the logins below may change the table and the groups.
    const tagGroupRecord group = groups.Group(index);
    CRecorderTable& table = m_pView->Table();
    for (int e = 0; e < group.nEntryCount && e < kMaxGroupMembers; ++e) {
        // Found by name, serial, address and port, connection and phone.
        tagDVrInfo key = CMultiViewDlg::MemberKey(group.Entries[e]);
        std::memset(key.mac, 0, sizeof key.mac);
        const tagDVrInfo* stored = table.GetRecord(table.FindRecorder(key));
        if (!stored || stored->status >= kPollOnline)
            continue;
        // Copied out of the table first, since stored points into it and the login may change that
        // row.
        CItemInfo item;
        ItemInfoFromDvrInfo(item, *stored);
        LoginRecorder(&item, CDvrLoginDlg::kModeLogin);
    }
    return true;
}
