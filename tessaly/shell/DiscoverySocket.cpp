/*
 * Asks recorders on the network to identify themselves and forwards their answers. ReqDiscoveryMsg
 * broadcasts the request; answers come back through OnReceive, which checks the sender's port,
 * parses the datagram and tests the model before handing the record on. Init must come first,
 * since it prepares the socket and sets the owner.
 */
#include "framework/Framework.h"

#include "tessaly/shell/DiscoverySocket.h"

#include <cstdlib>

CDiscoverySocket::CDiscoverySocket(UINT message, bool ignoreModelCase)
    : CBroadcastSocket(kDiscoveryPort), m_nMessage(message), m_bIgnoreModelCase(ignoreModelCase)
{
}

CDiscoverySocket::~CDiscoverySocket() = default;  // the base closes the socket

void CDiscoverySocket::Init(CWnd* owner)
{
    InitBroadcast();
    m_pOwner = owner;
}

bool CDiscoverySocket::IsAcceptedModel(const char model[16]) const
{
    return IsAcceptedDiscoveryModel(model, m_bIgnoreModelCase);
}

void CDiscoverySocket::ReportSendFailed()
{
    ::MessageBoxA(nullptr, "Send Broadcast Message Fialed !!!", nullptr, MB_OK);
}

bool CDiscoverySocket::ReqDiscoveryMsg()
{
    if (SendDatagram(kHandBuiltDiscoveryRequest, kDiscoveryRequestSize) == 1)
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
    if (n > 0 && senderPort == Port()) {
        // Allocated with calloc because both the owner and the path below release it with free().
        RES_DISCOVER_ITEM* item = static_cast<RES_DISCOVER_ITEM*>(std::calloc(1, sizeof(RES_DISCOVER_ITEM)));
        if (item && BuildDiscoverItem(buffer, static_cast<size_t>(n), *item) && IsAcceptedModel(item->model)) {
            const HWND owner = m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr;
            if (owner) {
                ::SendMessageA(owner, m_nMessage, 0, reinterpret_cast<LPARAM>(item));
                item = nullptr;  // the owner's now
            }
        }
        // Frees a record that was refused or had no owner window; after a hand-over item is null
        // and this does nothing.
        std::free(item);
    }
    CAsyncSocket::OnReceive(errorCode);
}
