/*
 * Runs the player's main window: it draws the skin, places the title, picture and control strip,
 * moves and sizes the frame, and drives the playback engine. Opening runs through posted messages:
 * OpenArchive fills m_login, then OnStartPlayback builds the engine, starts the local server, asks
 * for a password if needed and connects. OnStopPlayback takes it all down again. Errors and
 * positions come back as messages and are ignored unless m_bConnected is set. Channel bytes and
 * title text pass between threads under m_textLock.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "brimlet/PlayerWnd.h"

#include "brimlet/AboutDlg.h"
#include "brimlet/AuthenticityDlg.h"
#include "brimlet/DstResourceLoader.h"
#include "brimlet/FitPicture.h"
#include "brimlet/PlayerControlDlg.h"
#include "brimlet/PlayerTexts.h"
#include "brimlet/VideoDlg.h"
#include "moravel/media/ArchiveLoginDlg.h"
#include "moravel/windows/BufferedPaint.h"
#include "moravel/windows/DibBitmap.h"
#include "moravel/windows/SkinFrames.h"
#include "resources/brimlet/BrimletRes.h"
#include "solvik/DVrNetClient.h"

#include <cstring>

CPlayerWnd* g_pPlayerWnd = nullptr;

namespace {
constexpr UINT WM_TITLE_CHANGED = WM_APP + 2;
const COLORREF kSkin = RGB(79, 117, 222);
constexpr int kCornerSize = 20;
// The archive password dialog takes 14 characters here.
constexpr int kArchivePasswordChars = 14;
// The title-bar buttons with their bitmaps (up, down; the focus shows the
// up bitmap) and their places from the right edge.
struct TitleButton {
    int id;
    UINT up, down;
    int fromRight;
};
constexpr TitleButton kTitleButtons[4] = {
    {IDC_ABOUT, IDB_ABOUT_UP, IDB_ABOUT_DOWN, 94},
    {IDC_MINIMIZE, IDB_MINIMIZE_UP, IDB_MINIMIZE_DOWN, 69},
    {IDC_MAXIMIZE, IDB_MAXIMIZE_UP, IDB_MAXIMIZE_DOWN, 49},
    {IDC_CLOSE, IDB_CLOSE_UP, IDB_CLOSE_DOWN, 24},
};
// Index of the maximize button in kTitleButtons and equally in m_buttons, so the order of the
// table must not change without it.
constexpr int kMaximizeButton = 2;
}  // namespace

BEGIN_MESSAGE_MAP(CPlayerWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CONTEXTMENU()
    ON_MESSAGE(WM_NET_ERROR, OnNetError)
    ON_MESSAGE(WM_PLAYER_POSITION, OnPlayerPosition)
    ON_MESSAGE(WM_PLAYER_CLOSE, OnStopPlayback)
    ON_MESSAGE(WM_PLAYER_START, OnStartPlayback)
    ON_MESSAGE(WM_PLAYER_OPEN, OnOpenArchive)
    ON_MESSAGE(WM_TITLE_CHANGED, OnTitleChanged)
    ON_COMMAND(IDC_ABOUT, OnAbout)
    ON_COMMAND(ID_APP_ABOUT, OnAbout)
    ON_COMMAND(IDC_MINIMIZE, OnMinimize)
    ON_COMMAND(IDC_MAXIMIZE, ToggleMaximized)
    ON_COMMAND(IDC_CLOSE, OnCloseProgram)
    ON_COMMAND(ID_DIRECTX, OnToggleDirectDraw)
    ON_COMMAND_RANGE(ID_CHANNEL_FIRST, ID_CHANNEL_FIRST + brimlet::kChannelBytes - 1, OnSelectChannel)
END_MESSAGE_MAP()

CPlayerWnd::CPlayerWnd()
{
    // 0xFF marks an empty channel slot, so the list starts with no channels.
    std::memset(m_channels, 0xFF, sizeof(m_channels));
}

CPlayerWnd::~CPlayerWnd()
{
    // The engine goes first, because its calls reach the video and control dialogs deleted after
    // it.
    m_pEngine.reset();
    delete m_pVideo;
    delete m_pControl;
}

const FrameLook kPlayerFrameLook = {WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                     kPlayerMinWidth,
                                     kPlayerMinHeight,
                                     false,
                                     kPlayerMinWidth,
                                     kPlayerMinHeight,
                                     IDI_BRIMLET,
                                     false,
                                     false};

CMainFrame* NewPlayerFrame()
{
    return new CMainFrame(std::make_unique<CPlayerWnd>(), kPlayerFrameLook);
}

// The cast is unchecked, so the frame must be one whose content is a CPlayerWnd, as NewPlayerFrame
// makes it.
CPlayerWnd* PlayerViewOf(CMainFrame* frame)
{
    return static_cast<CPlayerWnd*>(frame->Content().ContentWnd());
}

void CPlayerWnd::OnFrameMoved()
{
    if (m_pVideo)
        m_pVideo->Refresh();
}

BOOL CPlayerWnd::CreateView(CWnd* frame)
{
    LPCSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    CRect rect(0, 0, 0, 0);
    return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, frame, AFX_IDW_PANE_FIRST);
}

int CPlayerWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    LoadDstResourceFromModule(GetModuleHandleA(nullptr));
    // The time and volume sliders ignore the mouse while this pointer is null, so it is set before
    // the control panel is created.
    g_pPlayerWnd = this;
    for (int i = 0; i < 4; ++i) {
        const TitleButton& b = kTitleButtons[i];
        m_buttons[i].Create("Select", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 17, 15), this, b.id);
        m_buttons[i].LoadBitmaps(b.up, b.down, b.up);
        m_buttons[i].SizeToContent();
    }
    m_strTitle = CString("    ") + g_strProgramTitle;
    m_title.m_bEllipsis = true;
    m_title.SetBitmaps(IDB_LABEL_ACTIVE, IDB_LABEL_INACTIVE);
    m_title.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_TITLE_LABEL);
    m_title.SetText(m_strTitle);
    m_pControl = new CPlayerControlDlg;
    m_pControl->Create(IDD_PLAYER_CONTROL, this);
    m_pControl->ShowWindow(SW_SHOW);
    m_pVideo = new CVideoDlg;
    m_pVideo->Create(this);
    m_pVideo->SetWindowPos(nullptr, 0, 0, CVideoDlg::kWidth, CVideoDlg::kNtscHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
    std::memset(m_channels, 0xFF, sizeof(m_channels));
    m_hMenu = AfxLoadMenu(MAKEINTRESOURCEA(IDR_CONTEXT_MENU));
    std::memset(&m_login, 0, sizeof(m_login));
    // Posted rather than called, so that the file dialog comes up from the message loop after the
    // window has been created, not inside OnCreate.
    PostMessage(WM_PLAYER_OPEN, 0, 0);
    return 0;
}

void CPlayerWnd::OnDestroy()
{
    g_pPlayerWnd = nullptr;
    if (m_hChannelMenu)
        DestroyMenu(m_hChannelMenu);
    m_hChannelMenu = nullptr;
    if (m_hMenu)
        DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    // The engine is ended while the window and its child dialogs still exist, since the playback
    // thread calls into them.
    m_pEngine.reset();
    CWnd::OnDestroy();
}

BOOL CPlayerWnd::OnEraseBkgnd(CDC* pDC)
{
    PaintSkin(pDC);
    return TRUE;
}

// The skin is composed in memory and put on the window in one block, so
// that resizing does not flicker.
void CPlayerWnd::PaintSkin(CDC* pDC)
{
    PaintBuffered(*this, pDC, [](CDC& memory, const CRect& client) {
        memory.FillSolidRect(&client, kSkin);
        DrawOuterFrame(memory.m_hDC, client.left, client.top, client.right, client.bottom);
        DrawPanelFrame(memory.m_hDC, 15, 24, client.Width() - 16, client.Height() - 76);
        CDibBitmap logo;
        if (logo.LoadResource(IDB_LOGO))
            logo.Draw(&memory, client.right - 186, 6);
    });
}

void CPlayerWnd::OnPaint()
{
    // Everything is drawn while erasing.
    CPaintDC paint(this);
}

void CPlayerWnd::OnSize(UINT, int w, int h)
{
    // An empty client area, as when minimized, leaves the children where they were.
    if (w <= 0 || h <= 0)
        return;
    int pw = 0, ph = 0;
    FitPicture(w, h, pw, ph);
    if (m_title.m_hWnd)
        m_title.MoveWindow(17, 6, w - 202, 22, TRUE);
    for (int i = 0; i < 4; ++i)
        if (m_buttons[i].m_hWnd)
            m_buttons[i].MoveWindow(w - kTitleButtons[i].fromRight, 10, 17, 15, TRUE);
    // The offsets centre the picture in the panel frame drawn by PaintSkin, not in the whole
    // window. If h exceeds ph by 203, the top is (203 - 103) / 2 + 26 = 76: 52 pixels below the
    // frame's top at 24, with 51 left above its bottom at h - 76.
    if (m_pVideo && m_pVideo->m_hWnd)
        m_pVideo->MoveWindow((w - pw - 21) / 2 + 11, (h - ph - 103) / 2 + 26, pw, ph, TRUE);
    if (m_pControl && m_pControl->m_hWnd)
        m_pControl->MoveWindow(6, h - 74, w - 12, 66, TRUE);
    Invalidate(TRUE);
}

void CPlayerWnd::OnLButtonDown(UINT, CPoint point)
{
    // A maximized window can be neither moved nor sized by dragging.
    if (m_bMaximized)
        return;
    CWnd* frame = GetParent();
    CRect frameRect;
    frame->GetWindowRect(&frameRect);
    // The drag is tracked in screen coordinates, because client coordinates shift with the window
    // as it moves under the mouse.
    CPoint screen = point;
    ClientToScreen(&screen);
    // A press within 20 pixels of both the right and the bottom edge sizes the frame; anywhere
    // else moves it. With the corner at (1000, 800), a press at (985, 790) sizes and one at (970,
    // 790) moves.
    m_bMoving = !(screen.x >= frameRect.right - kCornerSize && screen.y >= frameRect.bottom - kCornerSize);
    if (!m_bMoving)
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZENWSE));
    m_lastPoint = screen;
    m_bDragging = true;
    SetCapture();
}

void CPlayerWnd::OnMouseMove(UINT flags, CPoint point)
{
    CPoint screen = point;
    ClientToScreen(&screen);
    CWnd* frame = GetParent();
    CRect frameRect;
    frame->GetWindowRect(&frameRect);
    // The drag goes on only while the left button alone is down. Otherwise the move just shows the
    // sizing cursor near the corner.
    if (!m_bDragging || (flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != MK_LBUTTON) {
        if (screen.x >= frameRect.right - kCornerSize && screen.y >= frameRect.bottom - kCornerSize)
            ::SetCursor(::LoadCursor(nullptr, IDC_SIZENWSE));
        return;
    }
    // Moving the window can itself bring a mouse message with the same screen point, which needs
    // no further work.
    if (screen == m_lastPoint)
        return;
    if (m_bMoving) {
        // The frame moves by the mouse's distance since the last message. From (300, 200) to (310,
        // 195), a frame at (100, 100) goes to (110, 95).
        frame->SetWindowPos(nullptr, frameRect.left + screen.x - m_lastPoint.x, frameRect.top + screen.y - m_lastPoint.y,
                            0, 0, SWP_NOSIZE | SWP_NOZORDER);
    } else {
        RECT r = {frameRect.left, frameRect.top, screen.x, screen.y};
        // As with the system's own sizing, the frame sees WM_SIZING first and can change the
        // rectangle in place before it is applied.
        frame->SendMessage(WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r));
        frame->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    m_lastPoint = screen;
}

void CPlayerWnd::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging)
        return;
    ReleaseCapture();
    m_bDragging = false;
    // Sizing changes where the skin's frames and logo belong, so the whole window is redrawn at
    // the end; a plain move needs no redraw.
    if (!m_bMoving)
        Invalidate(TRUE);
}

void CPlayerWnd::OnAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

void CPlayerWnd::OnMinimize()
{
    if (CWnd* frame = GetParent())
        frame->ShowWindow(SW_MINIMIZE);
}

void CPlayerWnd::OnCloseProgram()
{
    ::PostQuitMessage(0);
}

void CPlayerWnd::OnToggleDirectDraw()
{
    if (m_pVideo) {
        m_pVideo->m_bDirectDraw = !m_pVideo->m_bDirectDraw;
        m_pVideo->Refresh();
    }
}

// Switches between maximized and restored. The button bitmaps show what the next click will do,
// and m_bMaximized also keeps OnLButtonDown from starting a drag.
void CPlayerWnd::ToggleMaximized()
{
    CBitmapButton& button = m_buttons[kMaximizeButton];
    if (!m_bMaximized) {
        button.LoadBitmaps(IDB_RESTORE_UP, IDB_RESTORE_DOWN, IDB_RESTORE_UP);
        m_bMaximized = true;
        GetParent()->ShowWindow(SW_SHOWMAXIMIZED);
    } else {
        button.LoadBitmaps(IDB_MAXIMIZE_UP, IDB_MAXIMIZE_DOWN, IDB_MAXIMIZE_UP);
        m_bMaximized = false;
        GetParent()->ShowWindow(SW_RESTORE);
    }
    button.Invalidate(FALSE);
    Invalidate(TRUE);
}

CString CPlayerWnd::BrowseArchive()
{
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof(folder), folder);
    CString initial(folder);
    initial += initial.Right(1) == "\\" ? "*.dv4" : "\\*.dv4";
    CFileDialog dialog(TRUE, "*.dv4", initial, OFN_HIDEREADONLY | OFN_ENABLESIZING, "Backup Files (*.dv4)|*.dv4||",
                       this);
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetPathName();
}

// Works as a toggle: with an engine present it posts the close and returns false. True means that
// a start has been posted, not that the archive has opened.
bool CPlayerWnd::OpenArchive()
{
    if (m_pEngine) {
        PostMessage(WM_PLAYER_CLOSE, 0, 0);
        return false;
    }
    // The pending path is taken once and emptied, so that the next opening asks with the file
    // dialog.
    CString path = g_strPendingPath;
    g_strPendingPath.Empty();
    if (path.IsEmpty())
        path = BrowseArchive();
    if (path.IsEmpty())
        return false;
    CString ending = path.Right(4);
    ending.MakeLower();
    // The length must be strictly below the field's size, which leaves room for the terminator
    // that strcpy writes.
    if (ending == ".dv4" && path.GetLength() < static_cast<int>(sizeof(m_login.archivePath))) {
        std::memset(&m_login, 0, sizeof(m_login));
        m_login.archive = 1;
        m_login.serve = 1;
        // The loopback address goes with the local server that OnStartPlayback starts for this
        // archive.
        std::strcpy(m_login.address, "127.0.0.1");
        std::strcpy(m_login.archivePath, path);
        PostMessage(WM_PLAYER_START, 0, 0);
        return true;
    }
    CString text;
    text.Format("Ths %s file is invalid backup file.\n\tOpen Failed.", static_cast<LPCSTR>(path));
    PlayerMessageBox(m_hWnd, text);
    return false;
}

LRESULT CPlayerWnd::OnOpenArchive(WPARAM, LPARAM)
{
    // The button changes as soon as the start is posted; ShowIdle changes it back if the start
    // fails.
    if (OpenArchive() && m_pControl)
        m_pControl->ShowArchiveOpen(true);
    return 0;
}

LRESULT CPlayerWnd::OnStartPlayback(WPARAM, LPARAM)
{
    // Any earlier engine is gone before the new one is made, since a rejected password leads here
    // again with the old engine still present. Clearing m_bConnected makes OnNetError and
    // OnPlayerPosition ignore messages until the new connection stands.
    m_pEngine.reset();
    m_bConnected = false;
    m_pEngine = std::make_unique<CPlayerEngine>(this);
    // The thread that never signals it is ready must not hang the window.
    if (!m_pEngine->StartWithin(kEngineReadyMs)) {
        m_pEngine.reset();
        ShowIdle();
        PlayerMessageBox(m_hWnd, LoadPlayerText(19));
        return 0;
    }
    bool needPassword = false;
    if (!m_pEngine->StartLocalServer(&m_login, needPassword)) {
        PlayerMessageBox(m_hWnd, LoadPlayerText(19));
        m_pEngine.reset();
        ShowIdle();
        return 0;
    }
    if (needPassword) {
        CArchiveLoginDlg login(IDD_ARCHIVE_LOGIN, kArchivePasswordChars);
        if (login.DoModal() != IDOK) {
            StopPlayback();
            ShowIdle();
            return 0;
        }
        // Clearing the field and copying at most one character less than its size keeps the
        // password terminated and leaves nothing of a longer earlier one.
        std::memset(m_login.password, 0, sizeof(m_login.password));
        std::strncpy(m_login.password, login.m_strPassword, sizeof(m_login.password) - 1);
    }
    if (!m_pEngine->Connect(&m_login)) {
        PlayerMessageBox(m_hWnd, LoadPlayerText(3));
        StopPlayback();
        ShowIdle();
        return 0;
    }
    // From here on, network errors and positions are acted on.
    m_bConnected = true;
    return 0;
}

void CPlayerWnd::StopPlayback()
{
    // The engine was given a pointer to m_login, so it is ended before the record is cleared.
    m_pEngine.reset();
    m_bConnected = false;
    // Path and password go with the record.
    std::memset(&m_login, 0, sizeof(m_login));
}

// A start that came to nothing: the open button no longer offers to close
// an archive, since none is open.
void CPlayerWnd::ShowIdle()
{
    if (m_pControl)
        m_pControl->ShowArchiveOpen(false);
}

LRESULT CPlayerWnd::OnStopPlayback(WPARAM, LPARAM)
{
    StopPlayback();
    if (m_pVideo)
        m_pVideo->ClearPicture(true);
    if (m_pControl) {
        m_pControl->SetTimeRange(1);
        m_pControl->EnableControls(false);
    }
    // The flag is cleared before the title is set, because the posted OnTitleChanged reads it when
    // it updates the label.
    m_bTitleActive = false;
    SetTitleText(CString("    ") + g_strProgramTitle);
    return 0;
}

// Handles what the playback thread reports. A rejected password and the end of the data return
// early and keep the archive; the other codes, unknown ones included, end in closing it.
LRESULT CPlayerWnd::OnNetError(WPARAM w, LPARAM l)
{
    if (!m_pEngine || !m_bConnected)
        return 0;
    switch (w) {
    case ST_AUTH_FAILED:
        PlayerMessageBox(m_hWnd, LoadPlayerText(2));
        // m_login still holds the archive path, so a restart is enough to ask for the password
        // again.
        PostMessage(WM_PLAYER_START, 0, 0);
        return 0;
    case ST_NO_DATA:
        OnNoMoreData();
        return 0;
    case brimlet::PB_NOTICE_TEXT:
        // The message carries a full string id, while LoadPlayerText wants the number: 61019
        // becomes 19, which is then looked up in the user's language.
        PlayerMessageBox(m_hWnd, LoadPlayerText(static_cast<int>(l) - 61000));
        break;
    case NET_ERR_CONNECT:
        PlayerMessageBox(m_hWnd, LoadPlayerText(3));
        break;
    case NET_ERR_CLOSED:
        PlayerMessageBox(m_hWnd, LoadPlayerText(4));
        break;
    default:
        break;
    }
    // The message box runs its own message loop, so a close may have been handled while it was
    // open.
    if (m_pEngine)
        PostMessage(WM_PLAYER_CLOSE, 0, 0);
    return 0;
}

// Pauses at the end of the data with the position kept inside the recorded range, so that playback
// can start from there again. With a range of 1000 to 1600, position 1603 becomes 1600. The caller
// has already checked that the engine exists.
void CPlayerWnd::OnNoMoreData()
{
    const tagPBHddStatus range = brimlet::g_ArchiveRange.Record();
    auto first = static_cast<int32_t>(range.firstTime);
    auto last = static_cast<int32_t>(range.lastTime);
    int32_t t = m_pEngine->Position();
    if (t < first)
        t = first;
    if (t > last)
        t = last;
    m_pEngine->Pause();
    m_pEngine->SetStartPosition(t);
    if (m_pControl)
        m_pControl->SetPlayState(CPlayerControlDlg::kPaused);
}

LRESULT CPlayerWnd::OnPlayerPosition(WPARAM w, LPARAM l)
{
    if (!m_pEngine || !m_bConnected)
        return 0;
    m_pEngine->SetPosition(static_cast<int32_t>(l));
    // The message brings whole seconds in l and milliseconds in w. With a first time of 1000, l =
    // 1012 and w = 500 give 1250 hundredths on the time slider. A position before the first time
    // gives a negative value and does not move the slider.
    double hundredths =
        (static_cast<double>(w) / 1000.0 + static_cast<double>(l) - brimlet::g_ArchiveRange.FirstTime()) * 100.0;
    if (hundredths >= 0 && m_pControl)
        m_pControl->SetTimePosition(static_cast<int>(hundredths));
    return 0;
}

void CPlayerWnd::OnSelectChannel(UINT nID)
{
    // The menu ids follow the slots of m_channels, so the id gives the slot and the slot gives the
    // channel.
    const int slot = static_cast<int>(nID - ID_CHANNEL_FIRST);
    if (!m_pEngine || !m_pVideo || slot < 0 || slot >= brimlet::kChannelBytes)
        return;
    uint8_t channel;
    {
        // The playback thread may replace the list, so the byte is copied under the lock, which is
        // released before the engine is called.
        std::lock_guard<std::mutex> hold(m_textLock);
        channel = m_channels[slot];
    }
    // An empty slot or the channel already playing changes nothing.
    if (channel == 0xFF || channel == m_pEngine->PlayedChannel())
        return;
    if (m_pVideo->m_bPictureUp) {
        m_pEngine->Pause();
        m_pVideo->m_bPictureUp = false;
        m_pVideo->ClearPicture(true);
    }
    m_pEngine->SelectChannel(channel);
    m_pVideo->m_nSelectedChannel = channel;
    if (m_pControl)
        m_pControl->SetPlayState(CPlayerControlDlg::kPaused);
    CString title;
    title.Format("    %s - Channel %d", m_pEngine->Server() ? m_pEngine->Server()->ArchiveName() : "", channel);
    SetTitleText(title);
}

void CPlayerWnd::OnContextMenu(CWnd*, CPoint point)
{
    if (!m_pEngine || !m_hMenu)
        return;
    HMENU popup = GetSubMenu(m_hMenu, 0);
    CheckMenuItem(popup, ID_DIRECTX, MF_BYCOMMAND | (m_pVideo && m_pVideo->m_bDirectDraw ? MF_CHECKED : MF_UNCHECKED));
    // The first item, the DirectDraw switch, stays and what an earlier call added goes. RemoveMenu
    // only detaches a submenu, so the old channel menu is destroyed separately below.
    while (GetMenuItemCount(popup) > 1)
        RemoveMenu(popup, 1, MF_BYPOSITION);
    if (m_hChannelMenu)
        DestroyMenu(m_hChannelMenu);
    m_hChannelMenu = nullptr;
    uint8_t channels[brimlet::kChannelBytes];
    {
        std::lock_guard<std::mutex> hold(m_textLock);
        std::memcpy(channels, m_channels, sizeof(channels));
    }
    // With a single channel there is nothing to choose, so the submenu appears from two channels
    // on.
    if (channels[1] != 0xFF) {
        m_hChannelMenu = CreatePopupMenu();
        // The list ends at the first 0xFF. Bytes 0, 2, 5, 0xFF give CH 0, CH 2 and CH 5; choosing
        // CH 5 sends the id of slot 2, which OnSelectChannel turns back into channel 5.
        for (int i = 0; i < brimlet::kChannelBytes && channels[i] != 0xFF; ++i) {
            char text[16];
            std::snprintf(text, sizeof(text), "CH %d", channels[i]);
            UINT flags = MF_STRING | (channels[i] == m_pEngine->PlayedChannel() ? MF_CHECKED : 0);
            AppendMenuA(m_hChannelMenu, flags, ID_CHANNEL_FIRST + i, text);
        }
        AppendMenuA(popup, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(m_hChannelMenu), LoadPlayerText(11));
    }
    // A menu called up from the keyboard comes with (-1, -1) and is shown at the window's top left
    // corner instead.
    if (point.x == -1 && point.y == -1) {
        point = CPoint(0, 0);
        ClientToScreen(&point);
    }
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
}

// Can be called from the playback thread: it only stores the text under the lock and posts a
// message, and OnTitleChanged changes the label on the window's own thread.
void CPlayerWnd::SetTitleText(const CString& text)
{
    {
        std::lock_guard<std::mutex> hold(m_textLock);
        m_strTitle = text;
    }
    if (m_hWnd)
        PostMessage(WM_TITLE_CHANGED, 0, 0);
}

LRESULT CPlayerWnd::OnTitleChanged(WPARAM, LPARAM)
{
    CString text;
    {
        std::lock_guard<std::mutex> hold(m_textLock);
        // The text is copied so that the lock is not held during the label's window calls.
        text = m_strTitle;
    }
    m_title.SetActive(m_bTitleActive ? 1 : 0);
    m_title.SetText(text);
    return 0;
}

// Fills the authenticity check's source with copies of the login, range and channels, so that it
// keeps its values when playback stops and m_login is cleared. Without an engine the played
// channel is given as 0.
void CPlayerWnd::GetCheckSource(brimlet::tagCheckSource& source)
{
    source.login = m_login;
    source.range = brimlet::g_ArchiveRange.Record();
    {
        std::lock_guard<std::mutex> hold(m_textLock);
        std::memcpy(source.channels, m_channels, sizeof(source.channels));
    }
    source.playedChannel = m_pEngine ? m_pEngine->PlayedChannel() : 0;
}

// ---- the control panel's calls ---------------------------------------------

void CPlayerWnd::Play(uint32_t command)
{
    if (m_pEngine)
        m_pEngine->Play(command);
}

void CPlayerWnd::Pause()
{
    if (m_pEngine)
        m_pEngine->Pause();
}

void CPlayerWnd::Step(uint32_t command)
{
    if (m_pEngine)
        m_pEngine->Step(command);
}

void CPlayerWnd::Locate(int32_t seconds)
{
    // The time slider can be released before the connection stands, so a seek also needs a
    // connected engine.
    if (m_pEngine && m_pEngine->IsConnected())
        m_pEngine->Locate(seconds);
}

void CPlayerWnd::EnableAudio(bool on)
{
    if (m_pEngine)
        m_pEngine->EnableAudio(on);
}

int32_t CPlayerWnd::LastAudioTime() const
{
    return m_pEngine ? m_pEngine->LastAudioTime() : 0;
}

void CPlayerWnd::ClearFirstAudio()
{
    if (m_pEngine)
        m_pEngine->ClearFirstAudio();
}

void CPlayerWnd::ClearLastAudio()
{
    if (m_pEngine)
        m_pEngine->ClearLastAudio();
}

// ---- the playback thread's calls ------------------------------------------

void CPlayerWnd::PostNetError(WPARAM w, LPARAM l)
{
    // Posting lets the playback thread go on without waiting for a message box that the error may
    // bring up.
    if (m_hWnd)
        ::PostMessageA(m_hWnd, WM_NET_ERROR, w, l);
}

void CPlayerWnd::OnVideoFrame(const tagVIDEOFRAME* frame)
{
    if (m_pVideo)
        m_pVideo->OnVideoFrame(frame);
}

void CPlayerWnd::SetFrameBatch(tagMPEG4FRAME* batch)
{
    // The batch is handed on to the video dialog; without one it must be released here, as nothing
    // else would do it.
    if (m_pVideo)
        m_pVideo->SetFrameBatch(batch);
    else
        ReleaseFrameBatch(batch);
}

void CPlayerWnd::SetSelectedChannel(uint8_t channel)
{
    if (m_pVideo)
        m_pVideo->m_nSelectedChannel = channel;
}

void CPlayerWnd::SetTimeRange(int hundredths)
{
    if (m_pControl)
        m_pControl->SetTimeRange(hundredths);
}

void CPlayerWnd::EnableControls(bool on)
{
    if (m_pControl)
        m_pControl->EnableControls(on);
}

void CPlayerWnd::SetAudioActive(bool on)
{
    if (m_pControl)
        m_pControl->SetAudioActive(on);
}

void CPlayerWnd::EnablePlayButtons(bool on)
{
    if (m_pControl)
        m_pControl->EnablePlayButtons(on);
}

void CPlayerWnd::SetChannelBytes(const uint8_t* bytes)
{
    // The source must hold as many bytes as m_channels, since the whole list is replaced at once.
    // Readers take their copies under the same lock and so never see half of a new list.
    std::lock_guard<std::mutex> hold(m_textLock);
    std::memcpy(m_channels, bytes, sizeof(m_channels));
}

void CPlayerWnd::SetTitle(const char* text)
{
    // Set before the text, so that the posted title change finds the label already marked active.
    m_bTitleActive = true;
    SetTitleText(CString(text));
}
