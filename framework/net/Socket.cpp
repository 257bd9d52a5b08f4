/*
 * Turns the non-blocking calls of the base class into blocking ones. Blocking tries an operation
 * and, while it fails with WSAEWOULDBLOCK, lets PumpMessages handle the thread's messages until an
 * awaited notice, a 500 ms timeout or a cancellation, then tries again. A connect is started once,
 * and ConnectHelper then waits for the FD_CONNECT result or asks PollConnect. While PumpMessages
 * runs, m_pbBlocking points at a flag in its stack frame: CancelBlockingCall clears that flag to
 * end the wait, and a second blocking call on the same socket fails with WSAEINPROGRESS.
 */
#include "framework/Framework.h"

#include "framework/net/SocketWindow.h"

#include <vector>

IMPLEMENT_DYNAMIC(CSocket, CAsyncSocket)

namespace {

// How long a blocking call waits for a notice before it tries again; a
// missed notice then costs at most this much.
constexpr DWORD kRetryIntervalMs = 500;

}  // namespace

// By the time the base destructor runs, virtual calls no longer reach this class, so the
// cancelling done by CSocket::Close has to happen here.
CSocket::~CSocket()
{
    if (m_hSocket != INVALID_SOCKET)
        CSocket::Close();
}

BOOL CSocket::Create(UINT port, int type, LPCSTR address)
{
    return CAsyncSocket::Create(port, type, kAllEvents, address);
}

void CSocket::CancelBlockingCall()
{
    if (m_pbBlocking) {
        *m_pbBlocking = FALSE;
        if (m_nConnectError == -1)
            m_nConnectError = WSAEINTR;
    }
}

CSocket* CSocket::FromHandle(SOCKET socket)
{
    CAsyncSocket* object = CAsyncSocket::FromHandle(socket);
    return object && object->IsKindOf(RUNTIME_CLASS(CSocket)) ? static_cast<CSocket*>(object) : nullptr;
}

void CSocket::Close()
{
    CancelBlockingCall();
    CAsyncSocket::Close();
}

BOOL CSocket::OnMessagePending()
{
    MSG msg;
    if (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageA(&msg);
    return FALSE;
}

template <class Operation>
int CSocket::Blocking(long stopEvents, Operation operation)
{
    if (m_pbBlocking) {
        WSASetLastError(WSAEINPROGRESS);
        return SOCKET_ERROR;
    }
    for (;;) {
        if (m_hSocket == INVALID_SOCKET) {
            WSASetLastError(WSAENOTSOCK);
            return SOCKET_ERROR;
        }
        const int result = operation();
        if (result != SOCKET_ERROR || WSAGetLastError() != WSAEWOULDBLOCK)
            return result;
        if (!PumpMessages(stopEvents)) {
            WSASetLastError(WSAEINTR);
            return SOCKET_ERROR;
        }
    }
}

int CSocket::Receive(void* buffer, int length, int flags)
{
    return Blocking(FD_READ | FD_CLOSE, [&] { return CAsyncSocket::Receive(buffer, length, flags); });
}

int CSocket::Send(const void* buffer, int length, int flags)
{
    if (GetSocketType() != SOCK_STREAM)
        return Blocking(FD_WRITE | FD_CLOSE, [&] { return CAsyncSocket::Send(buffer, length, flags); });
    const char* bytes = static_cast<const char*>(buffer);
    int sent = 0;
    // A send may accept only part: with length 10 and 4 bytes taken, the next pass offers 6 bytes
    // from offset 4. A length of 0 returns 0 without any send.
    while (sent < length) {
        const int n = Blocking(FD_WRITE | FD_CLOSE,
                               [&] { return CAsyncSocket::Send(bytes + sent, length - sent, flags); });
        if (n == SOCKET_ERROR)
            return SOCKET_ERROR;
        sent += n;
    }
    return sent;
}

int CSocket::SendToHelper(const void* buffer, int length, const SOCKADDR* address, int addressLength, int flags)
{
    return Blocking(FD_WRITE | FD_CLOSE, [&] {
        return CAsyncSocket::SendToHelper(buffer, length, address, addressLength, flags);
    });
}

int CSocket::ReceiveFromHelper(void* buffer, int length, SOCKADDR* address, int* addressLength, int flags)
{
    return Blocking(FD_READ | FD_CLOSE, [&] {
        return CAsyncSocket::ReceiveFromHelper(buffer, length, address, addressLength, flags);
    });
}

BOOL CSocket::Accept(CAsyncSocket& connected, SOCKADDR* address, int* length)
{
    if (connected.m_hSocket != INVALID_SOCKET) {
        WSASetLastError(WSAEISCONN);
        return FALSE;
    }
    // Blocking tells failure by SOCKET_ERROR, so TRUE becomes 0 and FALSE becomes SOCKET_ERROR.
    const int result = Blocking(FD_ACCEPT, [&] {
        return CAsyncSocket::Accept(connected, address, length) ? 0 : SOCKET_ERROR;
    });
    return result != SOCKET_ERROR;
}

BOOL CSocket::ConnectHelper(const SOCKADDR* address, int length)
{
    if (m_pbBlocking) {
        WSASetLastError(WSAEINPROGRESS);
        return FALSE;
    }
    if (CAsyncSocket::ConnectHelper(address, length))
        return TRUE;
    if (WSAGetLastError() != WSAEWOULDBLOCK)
        return FALSE;
    m_nConnectError = -1;
    while (m_nConnectError == -1) {
        const BOOL goOn = PumpMessages(FD_CONNECT);
        if (!goOn) {
            m_nConnectError = -1;
            WSASetLastError(WSAEINTR);
            return FALSE;
        }
        // The wait can end by timeout, with no FD_CONNECT notice; the socket itself is then asked,
        // so a missed notice cannot hang the connect.
        if (m_nConnectError == -1)
            PollConnect();
    }
    const int error = m_nConnectError;
    m_nConnectError = -1;
    WSASetLastError(error);
    return error == 0;
}

void CSocket::PollConnect()
{
    if (m_hSocket == INVALID_SOCKET) {
        m_nConnectError = WSAENOTSOCK;
        return;
    }
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(m_hSocket, &writable);
    FD_SET(m_hSocket, &failed);
    timeval now = {0, 0};
    // The zero timeout makes this a mere look. With nothing signalled, m_nConnectError stays -1
    // and ConnectHelper goes on waiting.
    if (select(0, nullptr, &writable, &failed, &now) <= 0)
        return;
    if (FD_ISSET(m_hSocket, &failed)) {
        int error = 0;
        int size = sizeof(error);
        getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
        // 0 would read as a successful connect, so a failure without a code becomes
        // WSAECONNREFUSED.
        m_nConnectError = error ? error : WSAECONNREFUSED;
    } else {
        m_nConnectError = 0;
    }
}

BOOL CSocket::PumpMessages(long stopEvents)
{
    BOOL blocking = TRUE;
    m_pbBlocking = &blocking;
    CSocketWindow* window = CSocketWindow::ForThisThread(false);
    if (window != m_pWindow)
        window = nullptr;  // our notices go to another thread: rely on retries
    const HWND socketWindow = window ? window->Handle() : nullptr;
    // Counted before any message is handled: a handler may close the last socket, and the count
    // keeps RetireIfUnused from deleting the window this method still uses.
    if (window)
        window->BeginBlockingCall();
    bool done = false;
    bool quit = false;
    WPARAM quitCode = 0;
    std::vector<MSG> threadMessages;

    // A notice from the socket window: ours and awaited ends the wait,
    // anything else waits until the call is over.
    auto takeNotice = [&](const MSG& msg) {
        const long event = WSAGETSELECTEVENT(msg.lParam);
        // A matching notice is used up here and does not reach Notify, so no handler runs for it.
        // For example, Receive waits on FD_READ: an FD_WRITE for the same socket is deferred,
        // while an FD_CLOSE ends the wait.
        if (static_cast<SOCKET>(msg.wParam) == m_hSocket && (event & (stopEvents | FD_CLOSE))) {
            if (event == FD_CONNECT)
                m_nConnectError = WSAGETSELECTERROR(msg.lParam);
            done = true;
            return;
        }
        window->Defer(msg.wParam, msg.lParam);
    };

    while (blocking && !done) {
        MSG msg;
        if (socketWindow &&
            PeekMessageA(&msg, socketWindow, CSocketWindow::kNotifyMessage, CSocketWindow::kNotifyMessage, PM_REMOVE)) {
            // Wine hands out a pending WM_QUIT whatever the filter.
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                blocking = FALSE;
                break;
            }
            takeNotice(msg);
            continue;
        }
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Nothing queued: sleep until input arrives or a retry is due.
            if (MsgWaitForMultipleObjectsEx(0, nullptr, kRetryIntervalMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
                WAIT_TIMEOUT)
                done = true;
            continue;
        }
        if (msg.message == WM_QUIT) {
            // The thread is ending: give up and leave the quit for its loop.
            PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
            quit = true;
            quitCode = msg.wParam;
            blocking = FALSE;
            break;
        }
        if (OnMessagePending()) {
            // No MWMO_INPUTAVAILABLE here: the message just seen is still queued and would end the
            // wait at once, turning the loop into a busy one. Without the flag, only new input or
            // the timeout counts.
            if (MsgWaitForMultipleObjectsEx(0, nullptr, kRetryIntervalMs, QS_ALLINPUT, 0) == WAIT_TIMEOUT)
                done = true;
            continue;
        }
        // OnMessagePending may have cancelled the call or dispatched the message that was seen, so
        // both are checked before taking one.
        if (!blocking || !PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            continue;
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = msg.wParam;
            blocking = FALSE;
            break;
        }
        // A notice can arrive after the filtered look at the top of the loop. Dispatching it would
        // run a socket's handler in the middle of this call.
        if (socketWindow && msg.hwnd == socketWindow && msg.message == CSocketWindow::kNotifyMessage) {
            takeNotice(msg);
            continue;
        }
        if (!msg.hwnd && msg.message != WM_TIMER) {
            // A thread message has no window to go to: it waits for the
            // thread's own loop. (A thread timer's tick is dispatched: it
            // runs its timer procedure, if any, and comes again anyway.)
            threadMessages.push_back(msg);
            continue;
        }
        CWinThread* thread = AfxGetThread();
        if (thread && thread->PreTranslateMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Posted back only after the loop, which would otherwise fetch them again; their order is
    // kept.
    for (const MSG& held : threadMessages)
        PostThreadMessageA(GetCurrentThreadId(), held.message, held.wParam, held.lParam);

    m_pbBlocking = nullptr;
    if (window)
        window->EndBlockingCall();
    // The quit taken from the queue is issued again for the thread's own loop; the caller sees
    // FALSE and reports WSAEINTR.
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
    return blocking;
}
