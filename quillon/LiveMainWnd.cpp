#include "framework/Framework.h"

#include "quillon/LiveMainWnd.h"

#include "moravel/windows/SiteChange.h"
#include "moravel/windows/SkinFrames.h"
#include "quillon/LiveSettings.h"

#include <cstring>

CLiveMainWnd* g_pMainPanel = nullptr;

namespace {

const COLORREF kPanelColour = RGB(0x4F, 0x75, 0xDE);
constexpr UINT kLogoBitmap = 225;

}  // namespace

BEGIN_MESSAGE_MAP(CLiveMainWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_COMMAND(IDC_LIVE_MINIMIZE, OnMinimizeCommand)
    ON_COMMAND(IDC_LIVE_MAXIMIZE, OnMaximizeCommand)
    ON_COMMAND(IDC_LIVE_CLOSE, OnCloseCommand)
    ON_COMMAND(IDC_LIVE_FULLSCREEN, OnFullscreenCommand)
END_MESSAGE_MAP()

CLiveMainWnd::CLiveMainWnd()
{
    g_pMainPanel = this;
}

CLiveMainWnd::~CLiveMainWnd()
{
    if (g_pMainPanel == this)
        g_pMainPanel = nullptr;
}

BOOL CLiveMainWnd::CreateContent(CFrameWnd* frame)
{
    LPCSTR wndClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    return CreateEx(0, wndClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), frame,
                    AFX_IDW_PANE_FIRST);
}

bool CLiveMainWnd::IsFullScreen() const
{
    return g_LiveSettings.fullScreen;
}

int CLiveMainWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    CString path;
    path.Format("%s\\%s", g_LiveSettings.installDir, "chname.info");
    m_channelNames.SetPath(path);
    m_channelNames.Load();
    m_bCreated = true;
    return 0;
}

void CLiveMainWnd::RecalcRects()
{
    CRect client;
    GetClientRect(&client);
    m_rects = ::RecalcRects({client.left, client.top, client.right, client.bottom});
}

void CLiveMainWnd::LayoutChildren()
{
    RecalcRects();
    // The panels and the multi-channel view take their places here as
    // they are built.
}

void CLiveMainWnd::ShowPanels(int show)
{
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->ShowWindow(show);
}

void CLiveMainWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (m_bCreated && cx != 0)
        LayoutChildren();
}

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
    memory.SelectObject(old);
    return TRUE;
}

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
    if (m_bDragging && flags == MK_LBUTTON) {
        CPoint screen = point;
        ClientToScreen(&screen);
        if (screen != m_dragPoint) {
            CWnd* top = GetTopLevelParent();
            CRect frame;
            top->GetWindowRect(&frame);
            frame.OffsetRect(screen - m_dragPoint);
            top->MoveWindow(&frame);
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
    if (point.y <= 36)
        Maximize();
    CWnd::OnLButtonDblClk(flags, point);
}

void CLiveMainWnd::Maximize()
{
    CWnd* frame = GetTopLevelParent();
    if (m_bMaximized) {
        m_bMaximized = false;
        frame->ShowWindow(SW_RESTORE);
    } else {
        m_bMaximized = true;
        frame->ShowWindow(SW_SHOWMAXIMIZED);
    }
}

void CLiveMainWnd::Fullscreen()
{
    CWnd* frame = GetTopLevelParent();
    if (g_LiveSettings.fullScreen) {
        // Back to the maximised or normal frame it was before.
        g_LiveSettings.fullScreen = false;
        m_bMaximized = !m_bMaximized;
        Maximize();
        ShowPanels(SW_SHOW);
        LayoutChildren();
    } else {
        g_LiveSettings.fullScreen = true;
        frame->ShowWindow(SW_SHOWMAXIMIZED);
        ShowPanels(SW_HIDE);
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
    PostQuitMessage(0);
}

void CLiveMainWnd::OnFullscreenCommand()
{
    Fullscreen();
}

void CLiveMainWnd::ApplySiteChange(const tagDVrSiteInfo&, const tagDVrSiteInfo&)
{
    ++m_nSiteChanges;
}

void CLiveMainWnd::OnFrameCopyData(CWnd*, const COPYDATASTRUCT* data)
{
    if (data->dwData == COPYDATA_SITE_CHANGE) {
        tagDVrSiteInfo oldInfo, newInfo;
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
