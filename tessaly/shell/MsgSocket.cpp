/*
 * Sends discovery and address-change requests as datagrams and turns the answers into calls on one
 * listener. All requests pass through one encoder and are broadcast unless an address is given. An
 * address change leaves its MAC, new address and start time in members, and the receive handler
 * takes a change reply only while that state is pending. Init has to run before answers arrive,
 * since without an owner they are dropped.
 */
#include "framework/Framework.h"

#include "tessaly/shell/MsgSocket.h"

#include "tessaly/shell/RasDial.h"
#include "protocol/DeviceUtil.h"

#include <cstring>
#include <memory>

CMsgSocket::CMsgSocket() : CBroadcastSocket(kDiscoveryPort) {}

CMsgSocket::~CMsgSocket() = default;

void CMsgSocket::Init(CDiscoveryListener* owner)
{
    InitBroadcast();
    m_pOwner = owner;
}

bool CMsgSocket::IsDialUpConnected()
{
    return CRasDial::IsConnected();
}

void CMsgSocket::ReportPasswordIncorrect()
{
    CString text;
    if (!text.LoadString(IDS_PASSWORD_INCORRECT))
        text = "Password incorrect.";
    ::MessageBoxA(nullptr, text, nullptr, MB_OK);
}

int CMsgSocket::SendRequest(const tagCfgRequest& req, const char* address)
{
    uint8_t buffer[kDiscoveryDatagramSize] = {};
    int offset = 0;
    const int length = EncodeCfgRequest(buffer, sizeof(buffer), offset, req);
    // An encoding that yields no bytes is reported as 0, so callers see it as a request that did
    // not go out.
    if (length <= 0)
        return 0;
    return SendDatagram(buffer, length, address);
}

int CMsgSocket::ReqDiscoveryMsg()
{
    if (IsDialUpConnected())
        return 0;
    auto req = NewDiscoveryRequest();
    return SendRequest(*req);
}

bool CMsgSocket::ReqUniQuestMsg(CString& address)
{
    auto req = NewDiscoveryRequest();
    return SendRequest(*req, address) == 1;
}

int CMsgSocket::ReqChngIPAddrMsg(const char* password16, const char* mac6, uint32_t newAddress)
{
    auto req = NewChangeIpRequest(password16, mac6, newAddress);
    // The recorder's present address may be unreachable: always broadcast.
    const int sent = SendRequest(*req);
    // Only a request that went out replaces the pending state; after a failed send an earlier
    // change can still be answered.
    if (sent > 0) {
        m_bChangePending = true;
        std::memset(m_changeMac, 0, sizeof m_changeMac);
        if (mac6)
            std::memcpy(m_changeMac, mac6, sizeof m_changeMac);
        m_nChangeAddress = newAddress;
        // The tick count wraps, but the unsigned subtraction in OnReceive still gives the elapsed
        // time: asked at 0xFFFFFF00 and answered at 0x100 makes 512 ms.
        m_dwChangeAsked = ::GetTickCount();
    }
    return sent;
}

void CMsgSocket::OnReceive(int errorCode)
{
    uint8_t buffer[kDiscoveryDatagramSize] = {};
    CString sender;
    UINT senderPort = 0;
    const int n = ReceiveFrom(buffer, sizeof(buffer), sender, senderPort);
    tagNetMsgHeader header;
    // The n > 0 test comes first because a negative receive error would become a huge length in
    // the cast to size_t.
    if (n > 0 && senderPort == Port() && CheckDiscoveryDatagram(buffer, static_cast<size_t>(n), header)) {
        if (header.command == RES_CHANGE_IP) {
            // A reply that no change of ours asked for (another program's,
            // or anyone's datagram to this port) changes nothing.
            if (m_bChangePending && ::GetTickCount() - m_dwChangeAsked > kChangeReplyWindowMs)
                m_bChangePending = false;
            // A status that is neither 0 nor ERR_PASSWORD leaves the change pending until its
            // window ends.
            if (m_bChangePending && header.status == 0) {
                m_bChangePending = false;
                if (m_pOwner)
                    m_pOwner->StoreChangedAddress(m_changeMac, m_nChangeAddress, ParseDottedNumbers(sender));
            } else if (m_bChangePending && header.status == ERR_PASSWORD) {
                m_bChangePending = false;
                ReportPasswordIncorrect();
            }
        } else {
            std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
            int offset = 0;
            if (DecodeCfgReply(buffer, n, offset, *reply) > 0) {
                RES_DISCOVER_IVREL answer;
                BuildDiscoverIvrel(*reply, ParseDottedNumbers(sender), answer);
                if (m_pOwner)
                    m_pOwner->ResDiscoverProc(&answer);
            }
        }
    }
    CAsyncSocket::OnReceive(errorCode);
}
