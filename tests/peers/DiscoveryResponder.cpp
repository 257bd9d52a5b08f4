#include "framework/Framework.h"

#include "tests/peers/DiscoveryResponder.h"

#include "protocol/ByteReader.h"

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
    m_nPort = CUdpLoop::BoundPort(m_hSocket);
    return m_loop.Start(m_hSocket, [this](const uint8_t* data, int n, const sockaddr_in& from, int fromLength) {
        Answer(m_hSocket, data, n, from, fromLength);
    });
}

bool CDiscoveryResponder::AnswerAlsoAt(const char* address)
{
    m_hSecond = CUdpLoop::Bind(address, m_nPort);
    if (m_hSecond == INVALID_SOCKET)
        return false;
    return m_secondLoop.Start(m_hSecond, [this](const uint8_t* data, int n, const sockaddr_in& from, int fromLength) {
        Answer(m_hSecond, data, n, from, fromLength);
    });
}

void CDiscoveryResponder::Stop()
{
    m_loop.Stop();
    m_secondLoop.Stop();
    for (SOCKET* s : {&m_hSocket, &m_hOther, &m_hSecond}) {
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

void CDiscoveryResponder::Answer(SOCKET socket, const uint8_t* buffer, int n, const sockaddr_in& from,
                                 int fromLength)
{
    std::vector<Bytes> answers;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.emplace_back(buffer, buffer + n);
        m_nLastSenderPort = ntohs(from.sin_port);
        uint16_t code = 0;
        CByteReader(buffer, n > 0 ? size_t(n) : 0).GetU16(code);
        auto it = m_scripts.find(code);
        if (it != m_scripts.end())
            answers = it->second;
    }
    for (const Bytes& a : answers)
        sendto(socket, reinterpret_cast<const char*>(a.data()), static_cast<int>(a.size()), 0,
               reinterpret_cast<const sockaddr*>(&from), fromLength);
}
