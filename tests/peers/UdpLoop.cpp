/*
 * Runs a receive loop on its own thread and passes what arrives to a handler. Start stores the
 * socket and handler and creates the thread, which runs Serve until Stop sets the flag and joins
 * it. The handler runs on that thread, so data it shares with the test needs its own locking.
 */
#include "framework/Framework.h"

#include "tests/peers/UdpLoop.h"

bool CUdpLoop::Start(SOCKET socket, Handler handler)
{
    m_hSocket = socket;
    m_handler = std::move(handler);
    // Cleared before the thread exists, so a loop can be started again after Stop.
    m_bStop = 0;
    m_hThread = ::CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
    return m_hThread != nullptr;
}

void CUdpLoop::Stop()
{
    ::InterlockedExchange(&m_bStop, 1);
    if (m_hThread) {
        ::WaitForSingleObject(m_hThread, INFINITE);
        ::CloseHandle(m_hThread);
        // A second Stop, such as the destructor's, finds null and does not wait again.
        m_hThread = nullptr;
    }
}

SOCKET CUdpLoop::Bind(const char* address, uint16_t port)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return s;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = inet_addr(address);
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

uint16_t CUdpLoop::BoundPort(SOCKET socket)
{
    sockaddr_in bound = {};
    int length = sizeof(bound);
    getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

DWORD WINAPI CUdpLoop::ThreadMain(LPVOID self)
{
    static_cast<CUdpLoop*>(self)->Serve();
    return 0;
}

void CUdpLoop::Serve()
{
    while (!m_bStop) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_hSocket, &readable);
        timeval slice = {0, 50 * 1000};
        // A timeout (0) or an error (negative) goes back to the stop check instead of blocking in
        // recvfrom.
        if (select(0, &readable, nullptr, nullptr, &slice) <= 0)
            continue;
        uint8_t buffer[2048];
        sockaddr_in from = {};
        int fromLength = sizeof(from);
        const int n = recvfrom(m_hSocket, reinterpret_cast<char*>(buffer), sizeof(buffer), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
        // Failed receives and empty datagrams never reach the handler.
        if (n > 0)
            m_handler(buffer, n, from, fromLength);
    }
}
