/*
 * Runs the program's top-level window: it sizes and places it, fills it with two panes, draws its
 * caption and borders by hand and answers messages from other programs. ButtonRect is the one
 * source of button geometry, used by both drawing and hit testing. A click runs from
 * OnNcLButtonDown, which records the button and captures the mouse, through OnMouseMove to
 * OnLButtonUp, which acts; m_nPressed, m_nHot and the capture tie these together. Messages that
 * would let the system draw its own frame end in PaintCaption instead.
 */
#include "framework/Framework.h"

#include "tessaly/shell/MainFrame.h"

#include "moravel/windows/SiteInfo.h"
#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/CamSelPane.h"
#include "tessaly/shell/CamSelView.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/CopyDataNotice.h"
#include "tessaly/shell/ThemeBrushes.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_NCPAINT()
    ON_WM_NCACTIVATE()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_NCHITTEST()
    ON_WM_QUERYDRAGICON()
    ON_WM_GETMINMAXINFO()
    ON_WM_COPYDATA()
END_MESSAGE_MAP()

const CRuntimeClass* CMainFrame::s_pLeftPaneClass = RUNTIME_CLASS(CCamSelView);
// Static because the destructor sets it, when the frame itself can no longer be asked.
bool CMainFrame::s_bCreationFailed = false;

namespace {

// Bitmap slots of m_bitmaps: normal, then pressed, per button picture.
enum { kCloseSlot = 0, kMaximizeSlot = 2, kRestoreSlot = 4, kMinimizeSlot = 6, kAboutSlot = 8 };
// The order must match the slots above, since DrawButton adds 1 for the pressed picture: restore
// pressed is 4 + 1 = 5, IDB_RESTORE_PRESSED.
const UINT kBitmapIds[10] = {IDB_CLOSE,   IDB_CLOSE_PRESSED,   IDB_MAXIMIZE, IDB_MAXIMIZE_PRESSED,
                             IDB_RESTORE, IDB_RESTORE_PRESSED, IDB_MINIMIZE, IDB_MINIMIZE_PRESSED,
                             IDB_ABOUT,   IDB_ABOUT_PRESSED};

// The suite's frame class (kSuiteFrameClass), registered once with what the
// framework gives a frame; null when it could not be. The playback and live
// programs send their site-change notices to a window of this class only.
LPCSTR SuiteFrameClass()
{
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSA wc = {};
    if (::GetClassInfoA(instance, kSuiteFrameClass, &wc))
        return kSuiteFrameClass;
    wc.style = CS_DBLCLKS;
    // A plain default procedure is enough here: the framework puts its own over it while the
    // window is being created.
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kSuiteFrameClass;
    // A class that already exists counts as success, as the name can be used either way.
    if (!::RegisterClassA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    return kSuiteFrameClass;
}

int CaptionHeight()
{
    return GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
}

// LineTo leaves out the end point, so callers pass the limit itself: a line from 2 to H covers 2
// to H - 1. The old pen goes back before the local one is destroyed, because a selected pen cannot
// be deleted.
void Line(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF colour)
{
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = pDC->SelectObject(&pen);
    pDC->MoveTo(x1, y1);
    pDC->LineTo(x2, y2);
    pDC->SelectObject(old);
}

}  // namespace

CMainFrame::CMainFrame()
    : m_crFace(kCaptionFaceColor),
      m_crOuterLight(RGB(254, 255, 255)),
      m_crInnerLight(RGB(191, 207, 241)),
      m_crDark(RGB(33, 58, 114))
{
    CreateThemeBrushes();
    LPCSTR icon = MAKEINTRESOURCEA(IDI_TESSALY);
    if (HINSTANCE module = AfxFindResourceHandle(icon, reinterpret_cast<LPCSTR>(RT_GROUP_ICON)))
        m_hIcon = ::LoadIconA(module, icon);
    // A picture that fails to load leaves its slot empty, and DrawButton then skips that button.
    for (int i = 0; i < 10; ++i)
        m_bitmaps[i].LoadBitmap(kBitmapIds[i]);
}

CMainFrame::~CMainFrame()
{
    // Only a frame whose window could not be made is ever deleted: the
    // program ends with its frame alive.
    if (!m_bCreated) {
        s_bCreationFailed = true;
        ::MessageBoxA(nullptr, "Terminated", AfxGetAppName() ? AfxGetAppName() : "", MB_OK);
    }
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    // The class is set before the base call, which supplies a default one when it finds null.
    // Position, size and style come after it, so they replace whatever the base chose.
    cs.lpszClass = SuiteFrameClass();
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Returning FALSE cancels the creation of the window on a screen narrower than the frame.
    if (screenWidth < kWidth)
        return FALSE;
    // On a 1024 x 768 screen this gives x = 112 and y = 67.
    cs.x = (screenWidth - kWidth) / 2;
    cs.y = (screenHeight - kHeight) / 2;
    cs.cx = kWidth;
    cs.cy = kHeight;
    cs.hMenu = nullptr;
    cs.lpszName = "";
    cs.style = WS_VISIBLE | WS_SYSMENU | WS_THICKFRAME;
    return TRUE;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // Set before the panes are made: the window exists by now, so a pane that fails later does not
    // bring up the destructor's message.
    m_bCreated = true;
    if (!m_wndSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    if (!m_wndSplitter.CreateView(0, 0, s_pLeftPaneClass, CSize(w / 3, h), pContext))
        return FALSE;
    m_wndSplitter.SetRowInfo(0, 550, 550);
    // Ideal size first, then minimum: the left column may shrink from 250 to 220. The minimums,
    // 220 + 550 = 770 plus bar and borders, are the width that CMinSplitterWnd::MinimumSize
    // defends.
    m_wndSplitter.SetColumnInfo(0, 250, 220);
    m_wndSplitter.SetColumnInfo(1, 550, 550);
    m_pLeftPane = m_wndSplitter.GetPane(0, 0);
    // Null when s_pLeftPaneClass names a class that is no CCamSelPane; m_pLeftPane still holds the
    // window, and OnCopyData tests this pointer before using it.
    m_pCamSelPane = dynamic_cast<CCamSelPane*>(m_pLeftPane);
    const BOOL created = m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CConfigView), CSize(2 * w / 3, h), pContext);
    m_pConfigView = created ? dynamic_cast<CConfigView*>(m_wndSplitter.GetPane(0, 1)) : nullptr;
    return created;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    CFrameWnd::OnGetMinMaxInfo(lpMMI);
    // Stops the user from dragging the frame below the size it was created with.
    lpMMI->ptMinTrackSize.x = kWidth;
    lpMMI->ptMinTrackSize.y = kHeight;
}

HCURSOR CMainFrame::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

// ---------------------------------------------------------------------------
// The caption

CRect CMainFrame::ButtonRect(int code) const
{
    CRect window;
    GetWindowRect(&window);
    const int w = window.Width();
    const int top = GetSystemMetrics(SM_CYFRAME) + 2;
    const int bottom = GetSystemMetrics(SM_CYSIZE) + 2;
    switch (code) {
    case kCloseButton:
        return CRect(w - 20, top, w - 5, bottom);
    case kMaximizeButton:
        return CRect(w - 37, top, w - 22, bottom);
    case kMinimizeButton:
        return CRect(w - 53, top, w - 38, bottom);
    case kAboutButton:
        return CRect(w - 71, top, w - 56, bottom);
    default:
        return CRect(0, 0, 0, 0);
    }
}

int CMainFrame::HitButton(CPoint screenPoint) const
{
    CRect window;
    GetWindowRect(&window);
    // Button rectangles count from the window's corner. With the window at x = 560, a screen x of
    // 1345 becomes 785, within close at a width of 800.
    const CPoint point(screenPoint.x - window.left, screenPoint.y - window.top);
    for (int code = kCloseButton; code <= kAboutButton; ++code)
        if (ButtonRect(code).PtInRect(point))
            return code;
    return kNoButton;
}

// Expects a window DC, because the rectangle is in window coordinates. The picture is copied at
// its own size, not stretched to the rectangle.
void CMainFrame::DrawButton(CDC* pDC, int code, bool pressed)
{
    int slot;
    switch (code) {
    case kCloseButton:
        slot = kCloseSlot;
        break;
    case kMaximizeButton:
        // The same button shows restore while the window is maximised.
        slot = m_bMaximized ? kRestoreSlot : kMaximizeSlot;
        break;
    case kMinimizeButton:
        slot = kMinimizeSlot;
        break;
    case kAboutButton:
        slot = kAboutSlot;
        break;
    default:
        return;
    }
    CBitmap& bitmap = m_bitmaps[slot + (pressed ? 1 : 0)];
    if (!bitmap.GetSafeHandle())
        return;
    BITMAP info = {};
    bitmap.GetBitmap(&info);
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CBitmap* old = memory.SelectObject(&bitmap);
    const CRect rect = ButtonRect(code);
    pDC->BitBlt(rect.left, rect.top, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    // Taken out of the memory DC again, since a bitmap can be selected into just one DC at a time
    // and is needed for the next drawing.
    memory.SelectObject(old);
}

void CMainFrame::PaintCaption()
{
    if (!IsWindow())
        return;
    // A window DC reaches the caption and borders, which a client DC would clip away.
    CWindowDC dc(this);
    CRect window;
    GetWindowRect(&window);
    const int W = window.Width();
    const int H = window.Height();
    const int band = CaptionHeight();

    // The caption band with its two edges.
    dc.FillSolidRect(0, 0, W, band, m_crFace);
    // Two nested rectangles, the second one pixel further in, give the raised look; the border
    // lines below repeat it along the sides and bottom.
    dc.Draw3dRect(0, 0, W, band, m_crOuterLight, m_crDark);
    dc.Draw3dRect(1, 1, W - 2, band - 2, m_crInnerLight, m_crDark);
    // Left, right and bottom borders.
    dc.FillSolidRect(0, 2, 5, H - 2, m_crFace);
    Line(&dc, 0, 2, 0, H, m_crOuterLight);
    Line(&dc, 1, 2, 1, H, m_crInnerLight);
    dc.FillSolidRect(W - 7, 2, 7, H - 2, m_crFace);
    Line(&dc, W - 1, 2, W - 1, H, m_crDark);
    Line(&dc, W - 2, 2, W - 2, H, m_crDark);
    dc.FillSolidRect(2, H - 5, W - 4, 5, m_crFace);
    Line(&dc, 2, H - 1, W - 2, H - 1, m_crDark);
    Line(&dc, 2, H - 2, W - 2, H - 2, m_crDark);

    if (m_hIcon)
        ::DrawIconEx(dc.GetSafeHdc(), 5, 5, m_hIcon, 16, 16, 0, nullptr, DI_NORMAL);

    CString title;
    GetWindowText(title);
    CFont font;
    font.CreateFont(15, 7, 0, 0, 500, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetTextColor(m_crOuterLight);
    dc.SetBkColor(m_crFace);
    // Starts at 25 to clear the icon, which ends at 5 + 16 = 21.
    CRect text(25, 4, W, band);
    dc.DrawText(title, -1, &text, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    dc.SelectObject(oldFont);

    // Drawn after the title, whose rectangle runs to the full width, so the buttons stay on top of
    // a long one.
    for (int code = kCloseButton; code <= kAboutButton; ++code)
        DrawButton(&dc, code, false);
}

// The base is not called: it would have the system draw its standard caption and borders.
void CMainFrame::OnNcPaint()
{
    PaintCaption();
}

BOOL CMainFrame::OnNcActivate(BOOL)
{
    // Default handling would redraw the system caption in its active or inactive colours. TRUE
    // lets the activation change go ahead; FALSE would hold back a deactivation.
    PaintCaption();
    return TRUE;
}

void CMainFrame::OnPaint()
{
    {
        // Validates the frame's own client area. ValidateRect would take the
        // panes' update regions along (the frame does not clip its
        // children), and they would never paint.
        CPaintDC dc(this);
    }
    PaintCaption();
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CFrameWnd::OnSize(nType, cx, cy);
    // The buttons and the right and bottom borders hang on the window's size, so the whole caption
    // is drawn anew.
    PaintCaption();
}

void CMainFrame::OnMove(int x, int y)
{
    CFrameWnd::OnMove(x, y);
    PaintCaption();
}

// The point is in screen coordinates here. Once the mouse is captured, moves and the release
// arrive as client messages with client coordinates, which is why the later handlers convert them.
// A hit skips the base, which would start the system's own handling of the caption.
void CMainFrame::OnNcLButtonDown(UINT nHitTest, CPoint point)
{
    const int code = HitButton(point);
    if (code >= kCloseButton && code <= kAboutButton) {
        CWindowDC dc(this);
        DrawButton(&dc, code, true);
        m_nHot = code;
        m_nPressed = code;
        SetCapture();
        return;
    }
    CFrameWnd::OnNcLButtonDown(nHitTest, point);
}

void CMainFrame::OnMouseMove(UINT nFlags, CPoint point)
{
    // No press is 0 in m_nPressed, while m_nHot uses kNoButton for no button. The capture is
    // tested too, as another window may have taken it since the press.
    if (m_nPressed && GetCapture() == this) {
        CPoint screen = point;
        ClientToScreen(&screen);
        if (HitButton(screen) != m_nHot) {
            // Moved off the pressed button: the press is abandoned.
            CWindowDC dc(this);
            DrawButton(&dc, m_nPressed, false);
            m_nPressed = 0;
            m_nHot = kNoButton;
            ReleaseCapture();
        }
    }
    CFrameWnd::OnMouseMove(nFlags, point);
}

LRESULT CMainFrame::OnNcHitTest(CPoint point)
{
    if (m_nPressed && GetCapture() == this) {
        const int code = HitButton(point);
        if (code != m_nHot) {
            m_nHot = code;
            CWindowDC dc(this);
            if (code == kNoButton)
                DrawButton(&dc, kCloseButton, false);
            else
                DrawButton(&dc, code, true);
            return code;
        }
    }
    // Without a button press in progress the base decides, so the borders go on sizing the window.
    return CFrameWnd::OnNcHitTest(point);
}

void CMainFrame::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!m_nPressed || GetCapture() != this) {
        CFrameWnd::OnLButtonUp(nFlags, point);
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    const int code = HitButton(screen);
    // Kept in a local because the press is cleared before the action runs: ShowWindow sends
    // messages that come back into this class and must not find a press still open.
    const int pressed = m_nPressed;
    if (code < kNoButton) {
        CWindowDC dc(this);
        DrawButton(&dc, pressed, false);
    }
    m_nPressed = 0;
    m_nHot = kNoButton;
    ReleaseCapture();
    // Only a release over the pressed button acts.
    if (code != pressed)
        return;
    switch (pressed) {
    case kCloseButton:
        // Posted, so this handler has returned before the window starts to close.
        PostMessage(WM_CLOSE);
        break;
    case kMaximizeButton:
        if (m_bMaximized) {
            ShowWindow(SW_RESTORE);
            m_bMaximized = false;
        } else {
            ShowWindow(SW_SHOWMAXIMIZED);
            m_bMaximized = true;
        }
        // ShowWindow has already painted the caption through OnSize, but with the old flag; this
        // second painting shows the right maximise or restore picture.
        PaintCaption();
        break;
    case kMinimizeButton:
        ShowWindow(SW_MINIMIZE);
        break;
    case kAboutButton:
        PostMessage(WM_COMMAND, ID_APP_ABOUT);
        break;
    }
}

// ---------------------------------------------------------------------------
// Notices of the other programs

BOOL CMainFrame::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* data)
{
    if (!data)
        return FALSE;
    if (data->dwData == COPYDATA_COMMAND) {
        // Only the 12 bytes of "OPEN_CONFIG": another length is not the
        // command and nothing past cbData is read.
        if (!IsOpenConfigCommand(data))
            return FALSE;
        // Shows the frame, restoring it if minimised, before it is brought to the foreground.
        ActivateFrame(-1);
        SetForegroundWindow();
        return static_cast<BOOL>(Default());
    }
    if (data->dwData == COPYDATA_SITE_CHANGE) {
        tagDVrSiteInfo oldInfo;
        tagDVrSiteInfo newInfo;
        // Exactly 968 bytes, or it is not a notice.
        if (data->lpData && DecodeSiteChange(data->lpData, data->cbData, oldInfo, newInfo) && m_pCamSelPane)
            m_pCamSelPane->OnCopyDataSite(oldInfo, newInfo);
        return static_cast<BOOL>(Default());
    }
    // Data with another identifier is left to the framework.
    return CFrameWnd::OnCopyData(pWnd, data);
}
