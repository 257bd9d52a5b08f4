/*
 * Wraps a Winsock socket whose events arrive as window messages. Create makes the handle in Socket
 * and then binds it; Socket and Accept both pass new handles to Attach, which registers them with
 * a CSocketWindow and selects the events. Close goes through Detach, which undoes that
 * registration before the handle is closed. Calls report failure by their return value and leave
 * the reason in WSAGetLastError, so cleanup code saves and restores it. The text forms of the
 * address calls convert through MakeAddress and AddressText and handle IPv4 only.
 */
#include "framework/Framework.h"

#include "framework/net/SocketWindow.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CAsyncSocket, CObject)

namespace {

bool StartSockets(WSADATA* data)
{
    // Once per process; the count WSAStartup keeps is never given back,
    // as sockets may live until the process ends.
    static WSADATA started;
    // A static initializer runs once even when threads race here, and its result is kept: after a
    // failed start later calls return false without trying again.
    static const bool ok = WSAStartup(MAKEWORD(2, 2), &started) == 0;
    if (ok && data)
        *data = started;
    return ok;
}

}  // namespace

BOOL AfxSocketInit(WSADATA* data)
{
    return StartSockets(data);
}

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket()
{
    // The qualified name calls this class's Close, as the derived part is already destroyed.
    if (m_hSocket != INVALID_SOCKET)
        CAsyncSocket::Close();
}

BOOL CAsyncSocket::Create(UINT port, int type, long events, LPCSTR address)
{
    if (!Socket(type, events))
        return FALSE;
    if (Bind(port, address))
        return TRUE;
    // Close makes Winsock calls that may overwrite the error, and the caller needs the one from
    // Bind.
    const int error = WSAGetLastError();
    Close();
    WSASetLastError(error);
    return FALSE;
}

BOOL CAsyncSocket::Socket(int type, long events, int protocol, int family)
{
    if (!StartSockets(nullptr))
        return FALSE;
    // One object holds one handle; a second Socket call must not replace an open one.
    if (m_hSocket != INVALID_SOCKET) {
        WSASetLastError(WSAEISCONN);
        return FALSE;
    }
    SOCKET s = socket(family, type, protocol);
    if (s == INVALID_SOCKET)
        return FALSE;
    // Until Attach succeeds the handle belongs to this function, so it is closed here on failure.
    if (!Attach(s, events)) {
        const int error = WSAGetLastError();
        closesocket(s);
        WSASetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::Attach(SOCKET socket, long events)
{
    // Takes over an open handle. On failure the object is empty again or unchanged, and the handle
    // still belongs to the caller.
    if (socket == INVALID_SOCKET || m_hSocket != INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    CSocketWindow* window = CSocketWindow::ForThisThread(true);
    if (!window) {
        WSASetLastError(WSAENOBUFS);
        return FALSE;
    }
    // AsyncSelect reads both fields, and the window must know the socket before the first notice
    // can arrive, so all this comes before selecting events.
    m_hSocket = socket;
    m_pWindow = window;
    window->Add(socket, this);
    int type = 0;
    int length = sizeof(type);
    // The handle may come from elsewhere, so its type is asked of Winsock; 0 means the query
    // failed.
    m_nSocketType = getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0 ? type : 0;
    if (!AsyncSelect(events)) {
        const int error = WSAGetLastError();
        // Takes back the registration made above and leaves the handle open for the caller.
        Detach();
        WSASetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// Returns the open handle, now the caller's to close, or INVALID_SOCKET if there was none. It
// stays in nonblocking mode, which WSAAsyncSelect had set and does not reset.
SOCKET CAsyncSocket::Detach()
{
    const SOCKET socket = m_hSocket;
    if (socket != INVALID_SOCKET && m_pWindow) {
        // The handle goes on without us: no more notices to this object.
        WSAAsyncSelect(socket, m_pWindow->Handle(), 0, 0);
        m_pWindow->Forget(socket);
        m_pWindow->Remove(socket);
    }
    m_pWindow = nullptr;
    m_hSocket = INVALID_SOCKET;
    m_lEvents = 0;
    return socket;
}

CAsyncSocket* CAsyncSocket::FromHandle(SOCKET socket)
{
    // Passes false, unlike Attach, and takes a null window to mean that no object is found.
    CSocketWindow* window = CSocketWindow::ForThisThread(false);
    return window ? window->Lookup(socket) : nullptr;
}

BOOL CAsyncSocket::Bind(UINT port, LPCSTR address)
{
    SOCKADDR_IN local;
    // A null or empty address binds to all local interfaces.
    if (!MakeAddress(local, address, port, INADDR_ANY))
        return FALSE;
    return Bind(reinterpret_cast<const SOCKADDR*>(&local), sizeof(local));
}

BOOL CAsyncSocket::Bind(const SOCKADDR* address, int length)
{
    return bind(m_hSocket, address, length) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Listen(int backlog)
{
    return listen(m_hSocket, backlog) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& connected, SOCKADDR* address, int* length)
{
    // Checked before accept, so that a pending connection is not taken off the queue for an object
    // that cannot hold it.
    if (connected.m_hSocket != INVALID_SOCKET) {
        WSASetLastError(WSAEISCONN);
        return FALSE;
    }
    SOCKET s = accept(m_hSocket, address, length);
    if (s == INVALID_SOCKET)
        return FALSE;
    // The new socket gets the listener's events, or kAllEvents if the listener has none selected.
    if (!connected.Attach(s, m_lEvents ? m_lEvents : kAllEvents)) {
        const int error = WSAGetLastError();
        closesocket(s);
        WSASetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::Connect(LPCSTR host, UINT port)
{
    SOCKADDR_IN remote;
    // INADDR_NONE makes a missing host an error, as there is no default peer.
    if (!MakeAddress(remote, host, port, INADDR_NONE))
        return FALSE;
    return ConnectHelper(reinterpret_cast<const SOCKADDR*>(&remote), sizeof(remote));
}

BOOL CAsyncSocket::Connect(const SOCKADDR* address, int length)
{
    if (!address) {
        WSASetLastError(WSAEFAULT);
        return FALSE;
    }
    return ConnectHelper(address, length);
}

BOOL CAsyncSocket::ConnectHelper(const SOCKADDR* address, int length)
{
    // The socket is nonblocking once attached, so FALSE with WSAEWOULDBLOCK means the connection
    // is under way; the outcome follows as an FD_CONNECT notice if that event is selected.
    return connect(m_hSocket, address, length) != SOCKET_ERROR;
}

int CAsyncSocket::Send(const void* buffer, int length, int flags)
{
    // May accept fewer bytes than length; the caller has to send the rest.
    return send(m_hSocket, static_cast<const char*>(buffer), length, flags);
}

int CAsyncSocket::Receive(void* buffer, int length, int flags)
{
    // On a stream socket, 0 means the peer has closed its side; SOCKET_ERROR with WSAEWOULDBLOCK
    // means no data yet.
    return recv(m_hSocket, static_cast<char*>(buffer), length, flags);
}

int CAsyncSocket::SendTo(const void* buffer, int length, UINT port, LPCSTR host, int flags)
{
    SOCKADDR_IN remote;
    if (!MakeAddress(remote, host, port, INADDR_BROADCAST))
        return SOCKET_ERROR;
    return SendToHelper(buffer, length, reinterpret_cast<const SOCKADDR*>(&remote), sizeof(remote), flags);
}

int CAsyncSocket::SendTo(const void* buffer, int length, const SOCKADDR* address, int addressLength, int flags)
{
    return SendToHelper(buffer, length, address, addressLength, flags);
}

int CAsyncSocket::SendToHelper(const void* buffer, int length, const SOCKADDR* address, int addressLength, int flags)
{
    return sendto(m_hSocket, static_cast<const char*>(buffer), length, flags, address, addressLength);
}

int CAsyncSocket::ReceiveFrom(void* buffer, int length, CString& address, UINT& port, int flags)
{
    SOCKADDR_IN remote = {};
    // Holds the buffer size going in and the address size coming out, so it must be set before
    // each call.
    int remoteLength = sizeof(remote);
    const int n = ReceiveFromHelper(buffer, length, reinterpret_cast<SOCKADDR*>(&remote), &remoteLength, flags);
    // After an error address and port keep their old values.
    if (n != SOCKET_ERROR)
        AddressText(remote, address, port);
    return n;
}

int CAsyncSocket::ReceiveFrom(void* buffer, int length, SOCKADDR* address, int* addressLength, int flags)
{
    return ReceiveFromHelper(buffer, length, address, addressLength, flags);
}

int CAsyncSocket::ReceiveFromHelper(void* buffer, int length, SOCKADDR* address, int* addressLength, int flags)
{
    return recvfrom(m_hSocket, static_cast<char*>(buffer), length, flags, address, addressLength);
}

BOOL CAsyncSocket::GetPeerName(CString& address, UINT& port)
{
    SOCKADDR_IN remote = {};
    int length = sizeof(remote);
    if (!GetPeerName(reinterpret_cast<SOCKADDR*>(&remote), &length))
        return FALSE;
    AddressText(remote, address, port);
    return TRUE;
}

BOOL CAsyncSocket::GetPeerName(SOCKADDR* address, int* length)
{
    return getpeername(m_hSocket, address, length) != SOCKET_ERROR;
}

BOOL CAsyncSocket::GetSockName(CString& address, UINT& port)
{
    SOCKADDR_IN local = {};
    int length = sizeof(local);
    if (!GetSockName(reinterpret_cast<SOCKADDR*>(&local), &length))
        return FALSE;
    AddressText(local, address, port);
    return TRUE;
}

BOOL CAsyncSocket::GetSockName(SOCKADDR* address, int* length)
{
    return getsockname(m_hSocket, address, length) != SOCKET_ERROR;
}

BOOL CAsyncSocket::SetSockOpt(int option, const void* value, int length, int level)
{
    return setsockopt(m_hSocket, level, option, static_cast<const char*>(value), length) != SOCKET_ERROR;
}

BOOL CAsyncSocket::GetSockOpt(int option, void* value, int* length, int level)
{
    return getsockopt(m_hSocket, level, option, static_cast<char*>(value), length) != SOCKET_ERROR;
}

BOOL CAsyncSocket::AsyncSelect(long events)
{
    // A null window means the object is not attached.
    if (!m_pWindow) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    // Each call replaces the whole event mask, so events must name all those wanted, not just new
    // ones.
    if (WSAAsyncSelect(m_hSocket, m_pWindow->Handle(), CSocketWindow::kNotifyMessage, events) == SOCKET_ERROR)
        return FALSE;
    // Stored only on success, as Accept hands this mask on to new sockets.
    m_lEvents = events;
    return TRUE;
}

BOOL CAsyncSocket::IOCtl(long command, DWORD* argument)
{
    // ioctlsocket needs a u_long to read and write, so the value goes through a local; a null
    // argument sends 0 and drops the result.
    u_long value = argument ? *argument : 0;
    if (ioctlsocket(m_hSocket, command, &value) == SOCKET_ERROR)
        return FALSE;
    if (argument)
        *argument = static_cast<DWORD>(value);
    return TRUE;
}

BOOL CAsyncSocket::ShutDown(int how)
{
    return shutdown(m_hSocket, how) != SOCKET_ERROR;
}

void CAsyncSocket::Close()
{
    // Makes a repeated Close harmless.
    if (m_hSocket == INVALID_SOCKET)
        return;
    // Detach first: Winsock may reuse the number once it is closed, and the window must not still
    // map it to this object.
    const SOCKET socket = Detach();
    closesocket(socket);
}

// These defaults drop the notice: nothing is read, accepted or closed here.
void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}

// Fills an IPv4 address from a dotted address or, failing that, a host name; an empty host takes
// the fallback or is refused.
BOOL CAsyncSocket::MakeAddress(SOCKADDR_IN& out, LPCSTR host, UINT port, ULONG fallback)
{
    memset(&out, 0, sizeof(out));
    out.sin_family = AF_INET;
    // Port and address are stored in network byte order: port 80, 0x0050, becomes the bytes 00 50.
    out.sin_port = htons(static_cast<u_short>(port));
    if (!host || !*host) {
        if (fallback == INADDR_NONE) {
            WSASetLastError(WSAEINVAL);
            return FALSE;
        }
        out.sin_addr.s_addr = htonl(fallback);
        return TRUE;
    }
    // inet_pton, unlike inet_addr, takes 255.255.255.255 for what it is.
    if (inet_pton(AF_INET, host, &out.sin_addr) == 1)
        return TRUE;
    // Asking for AF_INET alone is what makes the cast to SOCKADDR_IN below valid.
    ADDRINFOA hints = {};
    hints.ai_family = AF_INET;
    ADDRINFOA* found = nullptr;
    // The lookup blocks the calling thread until it ends, and any failure is reported as
    // WSAHOST_NOT_FOUND.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return FALSE;
    }
    // Takes the first address found, copied out before the list is freed.
    out.sin_addr = reinterpret_cast<const SOCKADDR_IN*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return TRUE;
}

void CAsyncSocket::AddressText(const SOCKADDR_IN& address, CString& text, UINT& port)
{
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, const_cast<IN_ADDR*>(&address.sin_addr), dotted, sizeof(dotted));
    text = dotted;
    port = ntohs(address.sin_port);
}
