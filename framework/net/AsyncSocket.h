// CAsyncSocket: a non-blocking Windows socket whose events arrive as
// virtual calls (OnReceive, OnSend, OnConnect, OnAccept, OnClose) on the
// thread that created it, through that thread's message loop. Failures
// return FALSE or SOCKET_ERROR; GetLastError() then says why.
// Address texts are dotted IPv4 addresses or host names.
#pragma once

#include "framework/data/Object.h"
#include "framework/data/String.h"

class CSocketWindow;

class CAsyncSocket : public CObject {
    DECLARE_DYNAMIC(CAsyncSocket)

public:
    enum { receives = 0, sends = 1, both = 2 };
    static constexpr long kAllEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

    CAsyncSocket();
    ~CAsyncSocket() override;  // closes the socket

    // Socket, then AsyncSelect(events), then Bind(port, address); a null
    // address binds to every local address.
    BOOL Create(UINT port = 0, int type = SOCK_STREAM, long events = kAllEvents, LPCSTR address = nullptr);
    BOOL Socket(int type = SOCK_STREAM, long events = kAllEvents, int protocol = 0, int family = AF_INET);
    BOOL Attach(SOCKET socket, long events = kAllEvents);
    SOCKET Detach();
    // The calling thread's socket object for a handle, or null.
    static CAsyncSocket* FromHandle(SOCKET socket);

    BOOL Bind(UINT port, LPCSTR address = nullptr);
    BOOL Bind(const SOCKADDR* address, int length);
    BOOL Listen(int backlog = 5);
    virtual BOOL Accept(CAsyncSocket& connected, SOCKADDR* address = nullptr, int* length = nullptr);
    // A non-blocking connect normally fails with WSAEWOULDBLOCK and
    // reports its outcome through OnConnect.
    BOOL Connect(LPCSTR host, UINT port);
    BOOL Connect(const SOCKADDR* address, int length);

    virtual int Send(const void* buffer, int length, int flags = 0);
    virtual int Receive(void* buffer, int length, int flags = 0);
    // A null host sends to the broadcast address (SO_BROADCAST must be on).
    int SendTo(const void* buffer, int length, UINT port, LPCSTR host = nullptr, int flags = 0);
    int SendTo(const void* buffer, int length, const SOCKADDR* address, int addressLength, int flags = 0);
    int ReceiveFrom(void* buffer, int length, CString& address, UINT& port, int flags = 0);
    int ReceiveFrom(void* buffer, int length, SOCKADDR* address, int* addressLength, int flags = 0);

    BOOL GetPeerName(CString& address, UINT& port);
    BOOL GetPeerName(SOCKADDR* address, int* length);
    BOOL GetSockName(CString& address, UINT& port);
    BOOL GetSockName(SOCKADDR* address, int* length);
    BOOL SetSockOpt(int option, const void* value, int length, int level = SOL_SOCKET);
    BOOL GetSockOpt(int option, void* value, int* length, int level = SOL_SOCKET);
    BOOL AsyncSelect(long events = kAllEvents);
    BOOL IOCtl(long command, DWORD* argument);
    BOOL ShutDown(int how = sends);
    virtual void Close();

    static int GetLastError() { return WSAGetLastError(); }
    int GetSocketType() const { return m_nSocketType; }
    operator SOCKET() const { return m_hSocket; }

    // Notifications, on the creating thread; errorCode is 0 or a WSA code.
    virtual void OnReceive(int errorCode);
    virtual void OnSend(int errorCode);
    virtual void OnOutOfBandData(int errorCode);
    virtual void OnAccept(int errorCode);
    virtual void OnConnect(int errorCode);
    virtual void OnClose(int errorCode);

    SOCKET m_hSocket = INVALID_SOCKET;

protected:
    // Every connect, send-to and receive-from goes through these, so that
    // a blocking socket has one place to wait.
    virtual BOOL ConnectHelper(const SOCKADDR* address, int length);
    virtual int SendToHelper(const void* buffer, int length, const SOCKADDR* address, int addressLength, int flags);
    virtual int ReceiveFromHelper(void* buffer, int length, SOCKADDR* address, int* addressLength, int flags);

    // Fills an IPv4 address from a text (null: the fallback address).
    static BOOL MakeAddress(SOCKADDR_IN& out, LPCSTR host, UINT port, ULONG fallback);
    static void AddressText(const SOCKADDR_IN& address, CString& text, UINT& port);

    CSocketWindow* m_pWindow = nullptr;
    long m_lEvents = 0;
    int m_nSocketType = 0;
};

// Starts Windows Sockets for the process; TRUE when it is available.
BOOL AfxSocketInit(WSADATA* data = nullptr);
