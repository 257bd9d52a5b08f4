#include "framework/Framework.h"

#include "tessaly/shell/DiscoverySocket.h"

#include <cstdlib>

CDiscoverySocket::CDiscoverySocket(UINT message, bool ignoreModelCase)
    : m_nMessage(message), m_bIgnoreModelCase(ignoreModelCase), m_strDestination("255.255.255.255")
{
}

CDiscoverySocket::~CDiscoverySocket() = default;  // the base closes the socket

void CDiscoverySocket::Init(CWnd* owner)
{
    const BOOL on = TRUE;
    SetSockOpt(SO_BROADCAST, &on, sizeof(on));
    m_strDestination = "255.255.255.255";
    m_pOwner = owner;
}

void CDiscoverySocket::SetDestination(const char* address)
{
    m_strDestination = address;
}

bool CDiscoverySocket::IsAcceptedModel(const char model[16]) const
{
    return IsAcceptedDiscoveryModel(model, m_bIgnoreModelCase);
}

void CDiscoverySocket::ReportSendFailed()
{
    ::MessageBoxA(nullptr, "Send Broadcast Message Fialed !!!", nullptr, MB_OK);
}

bool CDiscoverySocket::EnsureSocket()
{
    if (m_hSocket != INVALID_SOCKET)
        return true;
    if (!Create(0, SOCK_DGRAM))
        return false;
    const BOOL on = TRUE;
    SetSockOpt(SO_BROADCAST, &on, sizeof(on));
    return true;
}

bool CDiscoverySocket::ReqDiscoveryMsg()
{
    const int sent = EnsureSocket() ? SendTo(kHandBuiltDiscoveryRequest, kDiscoveryRequestSize, m_nDiscoveryPort,
                                             m_strDestination)
                                    : SOCKET_ERROR;
    if (sent > 0)
        return true;
    ReportSendFailed();
    return false;
}

void CDiscoverySocket::OnReceive(int errorCode)
{
    uint8_t buffer[kDiscoveryDatagramSize] = {};
    CString sender;
    UINT senderPort = 0;
    const int n = ReceiveFrom(buffer, sizeof(buffer), sender, senderPort);
    if (n > 0 && senderPort == m_nDiscoveryPort) {
        RES_DISCOVER_ITEM* item = static_cast<RES_DISCOVER_ITEM*>(std::calloc(1, sizeof(RES_DISCOVER_ITEM)));
        if (item && BuildDiscoverItem(buffer, static_cast<size_t>(n), *item) && IsAcceptedModel(item->model)) {
            const HWND owner = m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr;
            if (owner) {
                ::SendMessageA(owner, m_nMessage, 0, reinterpret_cast<LPARAM>(item));
                item = nullptr;  // the owner's now
            }
        }
        std::free(item);
    }
    CAsyncSocket::OnReceive(errorCode);
}
