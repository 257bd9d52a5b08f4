#include "framework/Framework.h"

#include "tests/peers/DiscoveryResponder.h"

#include <cstring>

namespace {

SOCKET BoundUdp(const char* address, uint16_t port)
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

}  // namespace

CDiscoveryResponder::CDiscoveryResponder(const char* address, uint16_t port) : m_strAddress(address), m_nPort(port) {}

CDiscoveryResponder::~CDiscoveryResponder() { Stop(); }

bool CDiscoveryResponder::Start()
{
    m_hSocket = BoundUdp(m_strAddress.c_str(), m_nPort);
    m_hOther = BoundUdp(m_strAddress.c_str(), 0);
    if (m_hSocket == INVALID_SOCKET || m_hOther == INVALID_SOCKET) {
        Stop();
        return false;
    }
    sockaddr_in bound = {};
    int length = sizeof(bound);
    getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&bound), &length);
    m_nPort = ntohs(bound.sin_port);
    m_bStop = 0;
    m_hThread = ::CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
    return m_hThread != nullptr;
}

void CDiscoveryResponder::Stop()
{
    ::InterlockedExchange(&m_bStop, 1);
    if (m_hThread) {
        ::WaitForSingleObject(m_hThread, INFINITE);
        ::CloseHandle(m_hThread);
        m_hThread = nullptr;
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
    const int n = sendto(fromOtherPort ? m_hOther : m_hSocket, reinterpret_cast<const char*>(datagram.data()),
                         static_cast<int>(datagram.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    return n == static_cast<int>(datagram.size());
}

DWORD WINAPI CDiscoveryResponder::ThreadMain(LPVOID self)
{
    static_cast<CDiscoveryResponder*>(self)->Serve();
    return 0;
}

void CDiscoveryResponder::Serve()
{
    while (!m_bStop) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_hSocket, &readable);
        timeval slice = {0, 50 * 1000};
        if (select(0, &readable, nullptr, nullptr, &slice) <= 0)
            continue;
        uint8_t buffer[2048];
        sockaddr_in from = {};
        int fromLength = sizeof(from);
        const int n = recvfrom(m_hSocket, reinterpret_cast<char*>(buffer), sizeof(buffer), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n <= 0)
            continue;
        std::vector<Bytes> answers;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_requests.emplace_back(buffer, buffer + n);
            m_nLastSenderPort = ntohs(from.sin_port);
            const uint16_t code = n >= 2 ? static_cast<uint16_t>(buffer[0] << 8 | buffer[1]) : 0;
            auto it = m_scripts.find(code);
            if (it != m_scripts.end())
                answers = it->second;
        }
        for (const Bytes& a : answers)
            sendto(m_hSocket, reinterpret_cast<const char*>(a.data()), static_cast<int>(a.size()), 0,
                   reinterpret_cast<sockaddr*>(&from), fromLength);
    }
}
