/*
 * Sends datagrams to one remembered destination, creating the socket only when it is needed:
 * SendDatagram first has EnsureSocket make one with broadcasting on, then reduces the result to 1
 * or 0.
 */
#include "framework/Framework.h"

#include "framework/net/BroadcastSocket.h"

CBroadcastSocket::CBroadcastSocket(uint16_t port) : m_strDestination(kBroadcastAddress), m_nPort(port) {}

CBroadcastSocket::~CBroadcastSocket() = default;

void CBroadcastSocket::InitBroadcast()
{
    const BOOL on = TRUE;
    SetSockOpt(SO_BROADCAST, &on, sizeof(on));
    m_strDestination = kBroadcastAddress;
}

void CBroadcastSocket::SetDestination(const char* address)
{
    m_strDestination = address;
}

bool CBroadcastSocket::EnsureSocket()
{
    if (m_hSocket != INVALID_SOCKET)
        return true;
    // Local port 0 lets the system pick one; m_nPort is the remote port that SendDatagram sends
    // to.
    if (!Create(0, SOCK_DGRAM))
        return false;
    const BOOL on = TRUE;
    SetSockOpt(SO_BROADCAST, &on, sizeof(on));
    return true;
}

int CBroadcastSocket::SendDatagram(const uint8_t* data, int length, const char* address)
{
    if (!EnsureSocket())
        return 0;
    const int sent = SendTo(data, length, m_nPort, address ? address : static_cast<const char*>(m_strDestination));
    if (sent == 0)
        Close();  // made again by the next send
    return sent > 0 ? 1 : 0;
}
