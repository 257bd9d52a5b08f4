/*
 * Plays a recorder's side of UDP discovery for tests. A datagram arrives either through m_loop on
 * a Winsock socket or on a host socket served by its own thread; both paths hand it to Take, which
 * records it and looks up the scripted answers, and then send those back from the socket that
 * received it. m_lock guards the scripts, the requests and the last sender's port, which serving
 * threads and the test share. Stop ends both ways of serving, and the destructor calls it.
 */
#include "framework/Framework.h"

#include "tests/peers/DiscoveryResponder.h"

#include "protocol/ByteReader.h"
#include "tests/peers/HostUdp.h"

CDiscoveryResponder::CDiscoveryResponder(const char* address, uint16_t port) : m_strAddress(address), m_nPort(port) {}

CDiscoveryResponder::~CDiscoveryResponder() { Stop(); }

bool CDiscoveryResponder::Start()
{
    m_hSocket = CUdpLoop::Bind(m_strAddress.c_str(), m_nPort);
    m_hOther = CUdpLoop::Bind(m_strAddress.c_str(), 0);
    if (m_hSocket == INVALID_SOCKET || m_hOther == INVALID_SOCKET) {
        Stop();
        return false;
    }
    // With port 0 the system has picked one, so the real number is read back for Port().
    m_nPort = CUdpLoop::BoundPort(m_hSocket);
    return m_loop.Start(m_hSocket, [this](const uint8_t* data, int n, const sockaddr_in& from, int fromLength) {
        Answer(m_hSocket, data, n, from, fromLength);
    });
}

bool CDiscoveryResponder::StartOnHostSockets()
{
    // Cleared before a thread exists; a value of 1 left by an earlier Stop would end ServeHost's
    // loop at once.
    m_bHostStop = 0;
    if (!StartHostServer(m_hostServers[0], m_strAddress.c_str(), m_nPort)) {
        Stop();
        return false;
    }
    // AnswerAlsoAt binds its second address to this number, so it must be the real port and not 0.
    m_nPort = HostUdpPort(m_hostServers[0].socket);
    return true;
}

bool CDiscoveryResponder::AnswerAlsoAt(const char* address)
{
    return m_hostServers[0].socket >= 0 && StartHostServer(m_hostServers[1], address, m_nPort);
}

bool CDiscoveryResponder::StartHostServer(HostServer& server, const char* address, uint16_t port)
{
    // Owner and socket are filled in before CreateThread, because the new thread reads both
    // straight away.
    server.owner = this;
    server.socket = HostUdpBind(address, port);
    if (server.socket < 0)
        return false;
    server.thread = ::CreateThread(nullptr, 0, ServeHost, &server, 0, nullptr);
    return server.thread != nullptr;
}

DWORD WINAPI CDiscoveryResponder::ServeHost(LPVOID param)
{
    HostServer& server = *static_cast<HostServer*>(param);
    CDiscoveryResponder& self = *server.owner;
    while (!self.m_bHostStop) {
        uint8_t buffer[2048];
        uint32_t fromAddress = 0;
        uint16_t fromPort = 0;
        // The 50 ms limit lets the loop look at the stop flag again even when no datagram comes.
        const int n = HostUdpReceive(server.socket, buffer, sizeof buffer, 50, fromAddress, fromPort);
        if (n <= 0)
            continue;
        for (const Bytes& a : self.Take(buffer, n, fromPort))
            HostUdpSend(server.socket, a.data(), int(a.size()), fromAddress, fromPort);
    }
    return 0;
}

void CDiscoveryResponder::Stop()
{
    m_loop.Stop();
    ::InterlockedExchange(&m_bHostStop, 1);
    // Each thread is waited for before its socket is closed, so no thread is left using a closed
    // descriptor. Resetting the fields lets Stop run again, or after a start that only half
    // succeeded.
    for (HostServer& server : m_hostServers) {
        if (server.thread) {
            ::WaitForSingleObject(server.thread, INFINITE);
            ::CloseHandle(server.thread);
            server.thread = nullptr;
        }
        HostUdpClose(server.socket);
        server.socket = -1;
    }
    for (SOCKET* s : {&m_hSocket, &m_hOther}) {
        if (*s != INVALID_SOCKET)
            closesocket(*s);
        *s = INVALID_SOCKET;
    }
}

void CDiscoveryResponder::Script(uint16_t requestCode, const std::vector<Bytes>& answers)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_scripts[requestCode] = answers;
}

std::vector<CDiscoveryResponder::Bytes> CDiscoveryResponder::Requests()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

uint16_t CDiscoveryResponder::LastSenderPort()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nLastSenderPort;
}

bool CDiscoveryResponder::WaitForRequests(size_t count)
{
    // Up to 1000 sleeps of 10 ms, about ten seconds; the check after the loop counts a request
    // that came during the last sleep.
    for (int i = 0; i < 1000; ++i) {
        if (Requests().size() >= count)
            return true;
        ::Sleep(10);
    }
    return Requests().size() >= count;
}

bool CDiscoveryResponder::SendTo(const Bytes& datagram, uint16_t toPort, bool fromOtherPort)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(toPort);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    // Both sockets are opened by Start; after StartOnHostSockets alone they are invalid and this
    // returns false.
    const int n = sendto(fromOtherPort ? m_hOther : m_hSocket, reinterpret_cast<const char*>(datagram.data()),
                         static_cast<int>(datagram.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    return n == static_cast<int>(datagram.size());
}

std::vector<CDiscoveryResponder::Bytes> CDiscoveryResponder::Take(const uint8_t* buffer, int n, uint16_t fromPort)
{
    // Request and sender port are stored under one lock, so a test that sees the request also
    // finds its port. The answers are returned as a copy and sent after the lock is released.
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.emplace_back(buffer, buffer + n);
    m_nLastSenderPort = fromPort;
    uint16_t code = 0;
    CByteReader(buffer, n > 0 ? size_t(n) : 0).GetU16(code);
    auto it = m_scripts.find(code);
    // A code without a script gets an empty list: the request is kept but nothing is sent.
    return it != m_scripts.end() ? it->second : std::vector<Bytes>();
}

void CDiscoveryResponder::Answer(SOCKET socket, const uint8_t* buffer, int n, const sockaddr_in& from,
                                 int fromLength)
{
    for (const Bytes& a : Take(buffer, n, ntohs(from.sin_port)))
        sendto(socket, reinterpret_cast<const char*>(a.data()), static_cast<int>(a.size()), 0,
               reinterpret_cast<const sockaddr*>(&from), fromLength);
}
