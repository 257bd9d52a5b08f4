/*
 * Keeps one message-only window per thread and routes socket notices from it to socket objects.
 * Add and Remove maintain the handle map under m_lock; WindowProc passes a notice to Notify, which
 * looks up the handle and calls the matching handler. During a blocking call, notices collect in
 * m_deferred until EndBlockingCall posts them again. When the map becomes empty, Remove posts
 * kRetireMessage, and RetireIfUnused then deletes the object on the window's own thread.
 */
#include "framework/Framework.h"

#include "framework/net/SocketWindow.h"

namespace {

constexpr char kClassName[] = "FrameworkSocketWindow";
// Posted when the last socket went, so that the window's own thread
// destroys it.
constexpr UINT kRetireMessage = WM_USER + 2;

thread_local CSocketWindow* t_window = nullptr;

bool RegisterWindowClass(WNDPROC procedure)
{
    static const bool registered = [procedure] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClassName;
        return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

CSocketWindow* CSocketWindow::ForThisThread(bool create)
{
    if (t_window || !create)
        return t_window;
    CSocketWindow* window = new CSocketWindow;
    if (!window->Open()) {
        delete window;
        return nullptr;
    }
    t_window = window;
    return window;
}

bool CSocketWindow::Open()
{
    InitializeCriticalSection(&m_lock);
    m_lockReady = true;
    if (!RegisterWindowClass(&CSocketWindow::WindowProc))
        return false;
    m_hWnd = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                             nullptr);
    if (!m_hWnd)
        return false;
    // Messages sent while CreateWindowExA runs find no object yet, and WindowProc hands them to
    // DefWindowProcA.
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

CSocketWindow::~CSocketWindow()
{
    if (m_hWnd) {
        // Detached first, so that messages sent by DestroyWindow do not reach an object being
        // destroyed.
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
    if (m_lockReady)
        DeleteCriticalSection(&m_lock);
}

void CSocketWindow::Add(SOCKET socket, CAsyncSocket* object)
{
    EnterCriticalSection(&m_lock);
    m_sockets[socket] = object;
    LeaveCriticalSection(&m_lock);
}

void CSocketWindow::Remove(SOCKET socket)
{
    EnterCriticalSection(&m_lock);
    m_sockets.erase(socket);
    const bool empty = m_sockets.empty();
    // Copied under the lock: once it is released, the window's thread may delete this object, so
    // no member is read after that.
    const HWND window = m_hWnd;
    LeaveCriticalSection(&m_lock);
    if (empty)
        PostMessageA(window, kRetireMessage, 0, 0);
}

void CSocketWindow::Forget(SOCKET socket)
{
    // Other threads can do nothing here: PeekMessageA sees only the calling thread's windows, and
    // m_deferred has no lock.
    if (t_window != this)
        return;
    for (auto it = m_deferred.begin(); it != m_deferred.end();)
        it = static_cast<SOCKET>(it->first) == socket ? m_deferred.erase(it) : it + 1;
    std::vector<MSG> others;
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg;
    // The filter cannot pick one socket, so notices for others are taken out too and posted back
    // after the loop; posting inside it would fetch them again. Queued notices for 5, 7 and 5
    // leave one for 7 after Forget(5).
    while (PeekMessageA(&msg, m_hWnd, kNotifyMessage, kNotifyMessage, PM_REMOVE)) {
        // Wine hands out a pending WM_QUIT whatever the filter.
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        if (static_cast<SOCKET>(msg.wParam) != socket)
            others.push_back(msg);
    }
    for (const MSG& other : others)
        PostMessageA(m_hWnd, kNotifyMessage, other.wParam, other.lParam);
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
}

CAsyncSocket* CSocketWindow::Lookup(SOCKET socket)
{
    EnterCriticalSection(&m_lock);
    auto found = m_sockets.find(socket);
    CAsyncSocket* object = found == m_sockets.end() ? nullptr : found->second;
    LeaveCriticalSection(&m_lock);
    return object;
}

void CSocketWindow::Defer(WPARAM socket, LPARAM eventAndError)
{
    m_deferred.emplace_back(socket, eventAndError);
}

void CSocketWindow::EndBlockingCall()
{
    // Calls nest when a handler starts a blocking call on another socket: from a count of 2, the
    // inner end leaves 1 and posts nothing.
    if (--m_nBlockingCalls > 0)
        return;
    for (const auto& notice : m_deferred)
        PostMessageA(m_hWnd, kNotifyMessage, notice.first, notice.second);
    m_deferred.clear();
    // A retirement asked for during the call was refused: ask again.
    EnterCriticalSection(&m_lock);
    const bool unused = m_sockets.empty();
    LeaveCriticalSection(&m_lock);
    if (unused)
        PostMessageA(m_hWnd, kRetireMessage, 0, 0);
}

void CSocketWindow::RetireIfUnused()
{
    EnterCriticalSection(&m_lock);
    const bool unused = m_sockets.empty();
    LeaveCriticalSection(&m_lock);
    // A socket may have been added since the message was posted, so the map is checked again.
    // t_window is cleared before the delete, so that the next ForThisThread(true) makes a new
    // window.
    if (unused && m_nBlockingCalls == 0 && t_window == this) {
        t_window = nullptr;
        delete this;
    }
}

LRESULT CALLBACK CSocketWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CSocketWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcA(window, message, wParam, lParam);
    // Nothing a handler throws may cross the window procedure.
    try {
        if (message == kNotifyMessage) {
            self->Notify(static_cast<SOCKET>(wParam), lParam);
            return 0;
        }
        if (message == kRetireMessage) {
            // May delete self, so nothing of it is used afterwards.
            self->RetireIfUnused();
            return 0;
        }
    } catch (CException* e) {
        e->Delete();
        return 0;
    } catch (...) {
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void CSocketWindow::Notify(SOCKET socket, LPARAM eventAndError)
{
    CAsyncSocket* object = Lookup(socket);
    if (!object)
        return;  // closed since the notice was posted
    int error = WSAGETSELECTERROR(eventAndError);
    switch (WSAGETSELECTEVENT(eventAndError)) {
    case FD_READ: {
        // A stale notice (the data was read meanwhile) is dropped.
        DWORD pending = 0;
        if (!object->IOCtl(FIONREAD, &pending))
            error = WSAGetLastError();
        // A datagram can be empty, so 0 pending bytes still calls OnReceive there; on a stream, 0
        // bytes without an error calls nothing.
        if (pending != 0 || error != 0 || object->GetSocketType() == SOCK_DGRAM)
            object->OnReceive(error);
        break;
    }
    case FD_WRITE:
        object->OnSend(error);
        break;
    case FD_OOB:
        object->OnOutOfBandData(error);
        break;
    case FD_ACCEPT:
        object->OnAccept(error);
        break;
    case FD_CONNECT:
        object->OnConnect(error);
        break;
    case FD_CLOSE:
        object->OnClose(error);
        break;
    default:
        break;
    }
}
