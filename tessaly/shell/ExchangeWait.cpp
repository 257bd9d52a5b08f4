#include "framework/Framework.h"

#include "tessaly/shell/ExchangeWait.h"

namespace {

constexpr int kWindowWidth = 300;
constexpr int kWindowHeight = 110;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;

// Wait state of the window thread (the only thread that exchanges).
int g_nDepth = 0;             // waits in progress, nested
unsigned g_nCancelled = 0;    // raised by Cancel
unsigned g_nCancelledAtStart = 0;  // its value when the outermost wait began
HWND g_hWaiting = nullptr;    // the waiting window
HWND g_hDisabled = nullptr;   // the main window, disabled by the outermost wait
HWND g_hFocus = nullptr;      // the focus before the outermost wait

CString LoadTextOr(UINT id, const char* builtIn)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty())
        text = builtIn;
    return text;
}

bool IsInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_MOUSEHOVER ||
           message == WM_MOUSELEAVE || message == WM_NCMOUSEHOVER || message == WM_NCMOUSELEAVE;
}

HWND MainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

}  // namespace

bool CExchangeWait::IsWaiting()
{
    return g_nDepth > 0;
}

void CExchangeWait::CancelAll()
{
    if (g_nDepth > 0)
        ++g_nCancelled;
}

HWND CExchangeWait::WaitingWindow()
{
    return g_hWaiting;
}

void CExchangeWait::Begin()
{
    if (g_nDepth++ > 0)
        return;
    // A wait nested in a cancelled one (started by a message the outer
    // wait ran) is cancelled too.
    g_nCancelledAtStart = g_nCancelled;
}

void CExchangeWait::End()
{
    if (--g_nDepth > 0)
        return;
    // The main window first, so that the activation goes back to it.
    if (g_hDisabled && ::IsWindow(g_hDisabled))
        ::EnableWindow(g_hDisabled, TRUE);
    g_hDisabled = nullptr;
    if (g_hWaiting) {
        HWND waiting = g_hWaiting;
        g_hWaiting = nullptr;
        ::DestroyWindow(waiting);
    }
    if (g_hFocus && ::IsWindow(g_hFocus) && ::IsWindowVisible(g_hFocus) && ::GetFocus() != g_hFocus)
        ::SetFocus(g_hFocus);
    g_hFocus = nullptr;
}

LRESULT CALLBACK CExchangeWait::WaitingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            CancelAll();
            return 0;
        }
        break;
    case WM_CLOSE:
        // The window goes when the wait ends.
        CancelAll();
        return 0;
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    default:
        break;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

void CExchangeWait::ShowWaitingWindow()
{
    if (g_hWaiting)
        return;
    // A long wait: the main window takes no input until it ends, as under
    // a modal dialog. (Until now the wait dropped its input itself.) A
    // page holds the mouse around its requests: the Cancel button must
    // get its clicks.
    ::ReleaseCapture();
    g_hFocus = ::GetFocus();
    HWND main = MainWindow();
    if (main && ::IsWindowEnabled(main)) {
        ::EnableWindow(main, FALSE);
        g_hDisabled = main;
    }
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA known = {};
    if (!::GetClassInfoA(instance, kWindowClass, &known)) {
        WNDCLASSA c = {};
        c.lpfnWndProc = WaitingWindowProc;
        c.hInstance = instance;
        c.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        c.lpszClassName = kWindowClass;
        if (!::RegisterClassA(&c))
            return;
    }
    HWND owner = g_hDisabled ? g_hDisabled : MainWindow();
    RECT area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (owner)
        ::GetWindowRect(owner, &area);
    const int x = (area.left + area.right - kWindowWidth) / 2;
    const int y = (area.top + area.bottom - kWindowHeight) / 2;
    CString title;
    if (owner) {
        char text[128] = {};
        ::GetWindowTextA(owner, text, sizeof(text));
        title = text;
    }
    HWND window = ::CreateWindowExA(WS_EX_DLGMODALFRAME, kWindowClass, title,
                                    WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, kWindowWidth, kWindowHeight, owner,
                                    nullptr, instance, nullptr);
    if (!window)
        return;
    RECT client;
    ::GetClientRect(window, &client);
    HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
    HWND label = ::CreateWindowExA(0, "STATIC", LoadTextOr(kWaitingTextId, "Waiting for the recorder..."),
                                   WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 12, client.right - 20, 20, window,
                                   nullptr, instance, nullptr);
    HWND button = ::CreateWindowExA(0, "BUTTON", LoadTextOr(kCancelTextId, "Cancel"),
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                    (client.right - kButtonWidth) / 2, client.bottom - kButtonHeight - 10,
                                    kButtonWidth, kButtonHeight, window,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), instance, nullptr);
    for (HWND control : {label, button})
        if (control)
            ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    g_hWaiting = window;
    // Shown without taking the activation: the keyboard focus stays where
    // the operator left it, and comes back there when the wait ends.
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::UpdateWindow(window);
}

bool CExchangeWait::PumpPending()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The program ends: the wait gives way, the loop still sees it.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        const bool toWaiting = g_hWaiting && (msg.hwnd == g_hWaiting || ::IsChild(g_hWaiting, msg.hwnd));
        // Input, and a request to close a window, reach only the waiting
        // window, as under a modal dialog: nothing the operator does
        // starts a request or closes a window under the exchange.
        const bool closing = msg.message == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE;
        if ((IsInput(msg.message) || closing) && !toWaiting)
            continue;
        if (toWaiting && ::IsDialogMessageA(g_hWaiting, &msg))
            continue;
        if (!msg.hwnd) {
            if (CWinThread* thread = AfxGetThread())
                if (thread->PreTranslateMessage(&msg))
                    continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return true;
}

CExchangeWait::Result CExchangeWait::Wait(HANDLE event, DWORD timeoutMs)
{
    Begin();
    const DWORD start = ::GetTickCount();
    Result result = kTimedOut;
    for (;;) {
        if (g_nCancelled != g_nCancelledAtStart) {
            result = kCancelled;
            break;
        }
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeoutMs) {
            result = kTimedOut;
            break;
        }
        if (!g_hWaiting && elapsed >= kShowAfterMs)
            ShowWaitingWindow();
        // A message box of a pumped handler gives the main window back its
        // input when it closes; the wait takes it again.
        if (g_hDisabled && ::IsWindow(g_hDisabled) && ::IsWindowEnabled(g_hDisabled))
            ::EnableWindow(g_hDisabled, FALSE);
        DWORD slice = timeoutMs - elapsed;
        if (!g_hWaiting && kShowAfterMs - elapsed < slice)
            slice = kShowAfterMs - elapsed;
        const DWORD woke = ::MsgWaitForMultipleObjectsEx(1, &event, slice, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) {
            result = kReady;
            break;
        }
        if (woke == WAIT_OBJECT_0 + 1 && !PumpPending()) {
            result = kCancelled;
            break;
        }
        if (woke == WAIT_FAILED) {
            result = kCancelled;
            break;
        }
    }
    End();
    return result;
}
