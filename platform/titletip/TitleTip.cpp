#include "framework/Framework.h"

#include "platform/titletip/TitleTip.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CTitleTip, CWnd)

BEGIN_MESSAGE_MAP(CTitleTip, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEACTIVATE()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

namespace {

// One class per name, registered the first time a tip of it is created. No
// double clicks: the second press of one goes to the window beneath, the
// tip being gone after the first.
BOOL RegisterTipClass(LPCSTR name)
{
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSA wc = {};
    if (::GetClassInfoA(instance, name, &wc))
        return TRUE;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

BOOL IsMousePress(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL IsKey(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP || message == WM_SYSCHAR;
}

// A mouse message's point (signed: a captured pointer may lie left of or
// above the window).
POINT PointOf(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// The non-client form of a client press message.
UINT NonClientPress(UINT message)
{
    return message - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
}

}  // namespace

CTitleTip::CTitleTip(LPCSTR lpszClassName) : m_className(lpszClassName ? lpszClassName : kClassName) {}

CTitleTip::~CTitleTip()
{
    DestroyWindow();
}

BOOL CTitleTip::Create(CWnd* pParentWnd)
{
    HWND grid = pParentWnd->GetSafeHwnd();
    if (m_hWnd || !grid || !::IsWindow(grid) || !RegisterTipClass(m_className))
        return FALSE;
    // The grid's top-level window owns the pop-up, so it is never left on
    // the screen behind a closed dialog.
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, m_className, nullptr, WS_POPUP | WS_BORDER, 0, 0, 0, 0, grid,
                  nullptr))
        return FALSE;
    m_hGrid = grid;
    m_watching = ::SetWindowSubclass(grid, &CTitleTip::GridWatch, reinterpret_cast<UINT_PTR>(this),
                                     reinterpret_cast<DWORD_PTR>(this));
    return TRUE;
}

BOOL CTitleTip::DestroyWindow()
{
    StopWatchingGrid();
    if (!m_hWnd)
        return FALSE;
    return CWnd::DestroyWindow();
}

void CTitleTip::PostNcDestroy()
{
    // The tip is a member of its grid, never deleted here.
    StopWatchingGrid();
    m_hGrid = nullptr;
}

void CTitleTip::StopWatchingGrid()
{
    if (m_watching && m_hGrid && ::IsWindow(m_hGrid))
        ::RemoveWindowSubclass(m_hGrid, &CTitleTip::GridWatch, reinterpret_cast<UINT_PTR>(this));
    m_watching = FALSE;
}

LRESULT CALLBACK CTitleTip::GridWatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data)
{
    auto* tip = reinterpret_cast<CTitleTip*>(data);
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        tip->Hide();
        break;
    case WM_SHOWWINDOW:
        if (!wParam)
            tip->Hide();
        break;
    case WM_DESTROY:
        // The grid's window goes: the tip goes with it, shown or not.
        tip->DestroyWindow();
        break;
    default:
        break;
    }
    return ::DefSubclassProc(hWnd, message, wParam, lParam);
}

void CTitleTip::SelectFont(const LOGFONT* lpLogFont)
{
    LOGFONT wanted = {};
    if (lpLogFont) {
        wanted = *lpLogFont;
    } else {
        HFONT gridFont = reinterpret_cast<HFONT>(::SendMessageA(m_hGrid, WM_GETFONT, 0, 0));
        if (!gridFont)
            gridFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        ::GetObjectA(gridFont, sizeof(wanted), &wanted);
    }
    wanted.lfFaceName[LF_FACESIZE - 1] = '\0';
    if (m_hasFont && memcmp(&wanted, &m_logFont, sizeof(wanted)) == 0)
        return;
    m_font.DeleteObject();
    m_hasFont = m_font.CreateFontIndirect(&wanted);
    m_logFont = wanted;
}

void CTitleTip::Show(CRect rectTitle, LPCSTR lpszTitleText, int xoffset, LPRECT lpHoverRect,
                     const LOGFONT* lpLogFont)
{
    if (!m_hWnd || !m_hGrid || !::IsWindow(m_hGrid) || !::IsWindowVisible(m_hGrid) || !lpszTitleText ||
        rectTitle.IsRectEmpty()) {
        Hide();
        return;
    }
    const int length = static_cast<int>(strnlen(lpszTitleText, kMaxTextLength));
    CString text(lpszTitleText, length);
    xoffset = std::max(0, xoffset);

    CRect hover = lpHoverRect ? CRect(*lpHoverRect) : rectTitle;
    ::MapWindowPoints(m_hGrid, nullptr, reinterpret_cast<LPPOINT>(&hover), 2);
    ::MapWindowPoints(m_hGrid, nullptr, reinterpret_cast<LPPOINT>(&rectTitle), 2);

    if (IsShown() && text == m_text && rectTitle == m_titleRect && xoffset == m_xoffset) {
        m_hoverRect = hover;
        return;
    }

    SelectFont(lpLogFont);
    CSize extent;
    TEXTMETRICA metrics = {};
    {
        CClientDC dc(this);
        CFont* old = m_hasFont ? dc.SelectObject(&m_font) : nullptr;
        extent = dc.GetTextExtent(text, text.GetLength());
        dc.GetTextMetrics(&metrics);
        if (old)
            dc.SelectObject(old);
    }
    if (length == 0 || xoffset + extent.cx <= rectTitle.Width()) {
        Hide();  // it fits: the grid shows it whole
        return;
    }

    m_text = text;
    m_xoffset = xoffset;
    m_hoverRect = hover;
    m_titleRect = rectTitle;

    // The client area starts where the title rectangle starts, so the text
    // lies exactly over the cell's own; the border goes around it.
    const int border = ::GetSystemMetrics(SM_CXBORDER);
    CRect window(rectTitle.left, rectTitle.top, rectTitle.left + xoffset + extent.cx + kTextPadding,
                 rectTitle.top + std::max<int>(rectTitle.Height(), metrics.tmHeight));
    window.InflateRect(border, border);
    // Never past the right edge of the screen the title is on.
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (::GetMonitorInfoA(::MonitorFromRect(&rectTitle, MONITOR_DEFAULTTONEAREST), &monitor) &&
        window.right > monitor.rcMonitor.right)
        window.right = std::max(monitor.rcMonitor.right, window.left + 2 * border + 1);

    ::SetWindowPos(m_hWnd, HWND_TOPMOST, window.left, window.top, window.Width(), window.Height(),
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Invalidate();
    UpdateWindow();
    if (GetCapture() != this)
        SetCapture();
}

void CTitleTip::Hide()
{
    if (!m_hWnd)
        return;
    if (GetCapture() == this)
        ReleaseCapture();
    if (::IsWindowVisible(m_hWnd))
        ShowWindow(SW_HIDE);
}

void CTitleTip::OnCaptureChanged(CWnd* pWnd)
{
    // Another window took the mouse: the pointer is no longer followed.
    if (pWnd != this && ::IsWindowVisible(m_hWnd))
        ShowWindow(SW_HIDE);
}

int CTitleTip::OnMouseActivate(CWnd*, UINT, UINT)
{
    return MA_NOACTIVATE;
}

BOOL CTitleTip::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CTitleTip::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_INFOBK));
    CFont* old = m_hasFont ? dc.SelectObject(&m_font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_INFOTEXT));
    CRect text = client;
    text.left += m_xoffset;
    dc.DrawText(m_text, m_text.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    if (old)
        dc.SelectObject(old);
}

void CTitleTip::PassPressOn(UINT message, WPARAM wParam, LPARAM lParam)
{
    POINT point = PointOf(lParam);
    ::ClientToScreen(m_hWnd, &point);
    Hide();
    // The tip lies over its grid: a press there is the grid's. Elsewhere
    // (a tip reaching past the grid) it goes to whatever window of this
    // thread lies beneath.
    CRect gridRect;
    HWND target = nullptr;
    if (m_hGrid && ::GetWindowRect(m_hGrid, &gridRect) && gridRect.PtInRect(point))
        target = m_hGrid;
    else
        target = ::WindowFromPoint(point);
    if (!target || target == m_hWnd || ::GetWindowThreadProcessId(target, nullptr) != ::GetCurrentThreadId())
        return;
    const LRESULT hit = ::SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    if (hit == HTCLIENT) {
        ::ScreenToClient(target, &point);
        ::PostMessageA(target, message, wParam, MAKELPARAM(point.x, point.y));
    } else {
        ::PostMessageA(target, NonClientPress(message), static_cast<WPARAM>(hit), MAKELPARAM(point.x, point.y));
    }
}

LRESULT CTitleTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEMOVE) {
        // While shown the tip holds the mouse, so it sees the pointer leave.
        POINT point = PointOf(lParam);
        ::ClientToScreen(m_hWnd, &point);
        if (!m_hoverRect.PtInRect(point) || !m_hGrid || !::IsWindowVisible(m_hGrid))
            Hide();
        return 0;
    }
    if (IsMousePress(message)) {
        PassPressOn(message, wParam, lParam);
        return 0;
    }
    if (IsKey(message) || message == WM_MOUSEWHEEL) {
        Hide();
        if (m_hGrid && ::IsWindow(m_hGrid))
            ::PostMessageA(m_hGrid, message, wParam, lParam);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
