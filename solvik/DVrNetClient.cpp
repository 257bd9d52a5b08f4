#include "framework/Framework.h"

#include "solvik/DVrNetClient.h"

#include <cstring>

namespace {

// The hidden window's class: double clicks, arrow cursor, button face.
LPCSTR HiddenWindowClass()
{
    return AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
}

bool WouldBlock(int error)
{
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}

// How long the worker waits for room in a full send buffer before it looks
// at the stop flag again.
constexpr long kSendSliceMs = 20;

// The longest the idle worker sleeps before it looks at its flags again
// (every change of them also sets one of the events it waits on).
constexpr DWORD kIdleCheckMs = 1000;

}  // namespace

const tagBlockHeap& ProcessBlockHeap()
{
    return ClientBlockHeap();
}

BEGIN_MESSAGE_MAP(CDVrNetClient, CWnd)
    ON_WM_TIMER()
    ON_MESSAGE(WM_NET_SOCKET, OnSocketMsg)
END_MESSAGE_MAP()

CDVrNetClient::CDVrNetClient(const tagNetProtocol& protocol, const tagMsgHandlerInfo* owner)
    : m_protocol(protocol), m_queue(protocol.release)
{
    m_hWake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    if (!owner)
        return;
    m_owner = *owner;
    m_bHasOwner = true;
    CreateEx(0, HiddenWindowClass(), protocol.windowName, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr);
}

CDVrNetClient::~CDVrNetClient()
{
    // The worker stops first, so that no callback runs once the destructor
    // has returned and the socket is no longer in use when it is closed.
    StopWorker();
    if (m_bConnected && m_bLoggedIn && m_hSocket) {
        // Sent directly: the worker that would take it from the queue is gone.
        tagDVrReqMsg* logout = NewReqMsg(m_protocol.logout);
        uint8_t buffer[kNetMsgHeaderSize + 8];
        int offset = 0;
        const int n = logout ? m_protocol.marshall(buffer, offset, logout, sizeof(buffer)) : 0;
        if (n > 0)
            send(m_hSocket, reinterpret_cast<const char*>(buffer), n, 0);
        m_protocol.release(logout);
    }
    m_bLoggedIn = false;
    DisConnect();
    delete m_pAssembler;
    m_pAssembler = nullptr;
    if (m_hWnd)
        DestroyWindow();
    m_queue.RemoveAllMessages();
    if (m_hWake)
        CloseHandle(m_hWake);
    WSACleanup();
}

BOOL CDVrNetClient::Queue(tagDVrReqMsg* request)
{
    if (!request)
        return FALSE;
    m_queue.AddSingleMessage(request, 1);
    return TRUE;
}

BOOL CDVrNetClient::StartLogin(uint16_t command, const UserInfoParm* user, const char* address, int port,
                               int slowLink)
{
    if (!user || !address)
        return FALSE;
    m_user = *user;
    m_nTimeoutMs = slowLink ? 360000 : 180000;
    if (!Connect(address, port))
        return FALSE;
    return Queue(NewLoginMsg(command, m_user, static_cast<uint32_t>(slowLink)));
}

BOOL CDVrNetClient::Logout()
{
    if (m_bLoggedIn)
        Queue(NewReqMsg(m_protocol.logout));
    m_bLoggedIn = false;
    return TRUE;
}

BOOL CDVrNetClient::Connect(const char* address, int port)
{
    if (!m_hWnd || !address)
        return FALSE;
    // A worker left from an earlier connection ends before the socket is
    // replaced under it.
    StopWorker();
    DisConnect();
    m_peer = {};
    m_peer.sin_family = AF_INET;
    m_peer.sin_port = htons(static_cast<u_short>(port));
    m_peer.sin_addr.s_addr = inet_addr(address);  // dotted text only, no name lookup
    if (m_peer.sin_addr.s_addr == INADDR_NONE && std::strcmp(address, "255.255.255.255") != 0)
        return FALSE;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return FALSE;
    m_hSocket = s;
    bool ok = true;
    if (m_protocol.socketSendBuffer)
        ok &= setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&m_protocol.socketSendBuffer),
                         sizeof(int)) == 0;
    ok &= setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&m_protocol.socketReceiveBuffer),
                     sizeof(int)) == 0;
    const DWORD timeout = static_cast<DWORD>(m_nTimeoutMs);
    ok &= setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout)) == 0;
    ok &= setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout)) == 0;
    ok = ok && WSAAsyncSelect(s, m_hWnd, WM_NET_SOCKET, FD_CONNECT | FD_CLOSE) == 0;
    if (ok && connect(s, reinterpret_cast<const sockaddr*>(&m_peer), sizeof(m_peer)) != 0)
        ok = WouldBlock(WSAGetLastError());
    if (!ok) {
        DisConnect();
        return FALSE;
    }
    return TRUE;
}

void CDVrNetClient::DisConnect()
{
    // The worker leaves the socket alone once `connected` is clear, and is
    // stopped before the handle is closed under it.
    m_bConnected = false;
    StopWorker();
    if (m_hSocket) {
        if (m_protocol.lingerOnClose) {
            shutdown(m_hSocket, SD_SEND);
            shutdown(m_hSocket, SD_BOTH);
            linger zero = {1, 0};
            setsockopt(m_hSocket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&zero), sizeof(zero));
        }
        closesocket(m_hSocket);
        m_hSocket = 0;
    }
    m_bConnected = false;
    if (m_hWnd)
        KillTimer(kKeepAliveTimer);
}

LRESULT CDVrNetClient::OnSocketMsg(WPARAM socket, LPARAM event)
{
    if (!m_hSocket || static_cast<SOCKET>(socket) != m_hSocket)
        return 0;
    switch (WSAGETSELECTEVENT(event)) {
    case FD_CONNECT:
        if (WSAGETSELECTERROR(event) == 0)
            OnConnected();
        else
            ErrorHandler(NET_ERR_CONNECT);
        break;
    case FD_CLOSE:
        OnClosed();
        break;
    default:
        break;
    }
    return 0;
}

void CDVrNetClient::StopWorker()
{
    if (!m_hWorker)
        return;
    m_bStop = true;
    SetEvent(m_hWake);
    WaitForSingleObject(m_hWorker, INFINITE);
    CloseHandle(m_hWorker);
    m_hWorker = nullptr;
    m_dwWorkerId = 0;
}

void CDVrNetClient::OnConnected()
{
    m_bConnected = true;
    StopWorker();
    m_bStop = false;
    ResetEvent(m_hWake);
    m_hWorker = CreateThread(nullptr, 0, WorkerEntry, this, CREATE_SUSPENDED, &m_dwWorkerId);
    if (!m_hWorker) {
        ConnectionLost(NET_ERR_CLOSED);
        return;
    }
    SetThreadPriority(m_hWorker, m_protocol.workerPriority);
    ResumeThread(m_hWorker);
    SetTimer(kKeepAliveTimer, kKeepAlivePeriodMs);
}

void CDVrNetClient::OnClosed()
{
    if (m_bConnected.exchange(false)) {
        ErrorHandler(NET_ERR_CLOSED);
        return;
    }
    if (!m_bStop)
        StopWorker();
}

void CDVrNetClient::OnTimer(UINT_PTR id)
{
    if (id == kKeepAliveTimer) {
        if (m_bConnected)
            Queue(NewReqMsg(m_protocol.keepAlive));
        else
            KillTimer(kKeepAliveTimer);
    }
    Default();
}

void CDVrNetClient::ErrorHandler(uint16_t code, int post)
{
    m_nLastError = code;
    if (post)
        Post(WM_NET_ERROR, code, 0);
}

void CDVrNetClient::ConnectionLost(uint16_t code)
{
    if (m_bConnected.exchange(false)) {
        ErrorHandler(code);
        // The owner's thread closes the socket; shutting it down here ends
        // the exchange at once and lets the recorder see the close.
        if (m_hSocket)
            shutdown(m_hSocket, SD_BOTH);
    }
}

void CDVrNetClient::InitNetBuffer()
{
    if (m_pAssembler)
        m_pAssembler->Reset();
    else
        m_pAssembler = new (std::nothrow) CMsgAssembler(m_protocol.maxBody);
}

bool CDVrNetClient::Post(unsigned message, uintptr_t w, intptr_t l)
{
    if (!m_bHasOwner)
        return false;
    if (m_owner.toThread)
        return PostThreadMessageA(static_cast<DWORD>(m_owner.target), message, w, l) != 0;
    return ::PostMessageA(reinterpret_cast<HWND>(m_owner.target), message, w, l) != 0;
}

bool CDVrNetClient::HasCallback() const
{
    return m_bHasOwner && m_owner.callback;
}

void CDVrNetClient::Callback(uint16_t code, void* block)
{
    m_owner.callback(m_owner.user, code, block);
}

void CDVrNetClient::SetLoggedIn()
{
    m_bLoggedIn = true;
}

DWORD WINAPI CDVrNetClient::WorkerEntry(void* self)
{
    // No exception may leave a thread procedure.
    try {
        return static_cast<CDVrNetClient*>(self)->Run();
    } catch (...) {
        static_cast<CDVrNetClient*>(self)->ConnectionLost(NET_ERR_CLOSED);
        return 0;
    }
}

bool CDVrNetClient::SendAll(const uint8_t* data, int length)
{
    int sent = 0;
    ULONGLONG waitingSince = GetTickCount64();
    while (sent < length) {
        if (m_bStop)
            return false;
        const int n = send(m_hSocket, reinterpret_cast<const char*>(data + sent), length - sent, 0);
        if (n > 0) {
            sent += n;
            waitingSince = GetTickCount64();
            continue;
        }
        if (n == 0 || !WouldBlock(WSAGetLastError()))
            return false;
        // A peer that stopped reading: wait while the time-out allows.
        if (GetTickCount64() - waitingSince >= static_cast<ULONGLONG>(m_nTimeoutMs))
            return false;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(m_hSocket, &writable);
        timeval slice = {0, kSendSliceMs * 1000};
        if (select(0, nullptr, &writable, nullptr, &slice) < 0)
            return false;
    }
    return true;
}

UINT CDVrNetClient::Run()
{
    InitNetBuffer();
    if (m_bStop)
        return 1;
    if (!m_pAssembler) {
        ConnectionLost(NET_ERR_CLOSED);  // no memory for the receive buffer
        return 1;
    }
    // The worker sleeps until there is something to do: a request queued, the
    // socket readable or closed, or a stop. The socket's notifications move
    // from the hidden window to this event for as long as the worker runs; a
    // close is handed on to the window afterwards, so that the window's close
    // handling runs as before.
    HANDLE socketEvent = WSACreateEvent();
    if (socketEvent == WSA_INVALID_EVENT ||
        WSAEventSelect(m_hSocket, socketEvent, FD_READ | FD_CLOSE) != 0) {
        if (socketEvent != WSA_INVALID_EVENT)
            WSACloseEvent(socketEvent);
        ConnectionLost(NET_ERR_CLOSED);
        return 1;
    }
    const HANDLE busy[] = {m_hWake, m_queue.GetQueueEvent(), socketEvent};
    uint8_t* sendBuffer = new uint8_t[m_protocol.sendBufferSize];
    while (!m_bStop) {
        // Disconnected, the worker only waits for its stop: requests stay
        // queued and the socket is no longer read.
        const DWORD count = m_bConnected ? 3 : 1;
        const DWORD woken = WaitForMultipleObjects(count, busy, FALSE, kIdleCheckMs);
        if (m_bStop)
            break;
        if (woken == WAIT_OBJECT_0 + 1) {
            if (m_bConnected && m_queue.GetMsgCount() > 0) {
                tagDVrReqMsg* request = m_queue.GetFirstMessage();
                int offset = 0;
                const int n = m_protocol.marshall(sendBuffer, offset, request, m_protocol.sendBufferSize);
                if (n > 0 && !SendAll(sendBuffer, n) && !m_bStop)
                    ConnectionLost(m_protocol.shortSendError);
                m_protocol.release(request);
            }
        } else if (woken == WAIT_OBJECT_0 + 2) {
            WSANETWORKEVENTS events = {};
            if (WSAEnumNetworkEvents(m_hSocket, socketEvent, &events) != 0) {
                if (!WouldBlock(WSAGetLastError()))
                    ConnectionLost(NET_ERR_CLOSED);
                continue;
            }
            if (events.lNetworkEvents & FD_CLOSE) {
                // What arrived before the close is still delivered; the
                // receive that meets the end reports the loss.
                while (m_bConnected && !m_bStop && OnReceived()) {
                }
                ConnectionLost(NET_ERR_CLOSED);
                ::PostMessageA(m_hWnd, WM_NET_SOCKET, static_cast<WPARAM>(m_hSocket),
                               WSAMAKESELECTREPLY(FD_CLOSE, events.iErrorCode[FD_CLOSE_BIT]));
            } else if ((events.lNetworkEvents & FD_READ) && m_bConnected) {
                if (!OnReceived())
                    ConnectionLost(NET_ERR_CLOSED);
            }
        } else if (woken == WAIT_FAILED) {
            ConnectionLost(NET_ERR_CLOSED);
            WaitForSingleObject(m_hWake, kIdleCheckMs);
        }
    }
    delete[] sendBuffer;
    WSAEventSelect(m_hSocket, nullptr, 0);
    WSACloseEvent(socketEvent);
    return 1;
}

BOOL CDVrNetClient::OnReceived()
{
    if (!m_bConnected || !m_pAssembler)
        return FALSE;
    const size_t room = m_pAssembler->FreeRoom();
    const int n = recv(m_hSocket, reinterpret_cast<char*>(m_pAssembler->FreeSpace()),
                       static_cast<int>(room > 0x7FFFFFFF ? 0x7FFFFFFF : room), 0);
    if (n <= 0)
        return n < 0 && WouldBlock(WSAGetLastError());
    m_pAssembler->Commit(static_cast<size_t>(n));
    for (;;) {
        switch (READ_HEADER()) {
        case CMsgAssembler::Next::NeedMore:
            return TRUE;
        case CMsgAssembler::Next::Message:
            if (!READ_PARM())
                return FALSE;  // a body that does not hold what it announces
            break;
        default:
            // A peer announcing more than any message holds is not
            // followed; a buffer that cannot grow ends the connection too.
            return FALSE;
        }
        if (m_bStop)
            return TRUE;
    }
}

CMsgAssembler::Next CDVrNetClient::READ_HEADER()
{
    return m_pAssembler->Peek(m_msgHeader);
}

bool CDVrNetClient::READ_PARM()
{
    m_pMsgBody = m_pAssembler->Take();
    return m_pMsgBody && UNMARSHALL_MSG();
}

bool CDVrNetClient::UNMARSHALL_MSG()
{
    return m_protocol.dispatch(m_msgHeader, m_pMsgBody, m_msgHeader.length, ProcessBlockHeap(), *this);
}
