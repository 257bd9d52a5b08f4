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
    return SendRequest(*req);
}

void CMsgSocket::OnReceive(int errorCode)
{
    uint8_t buffer[kDiscoveryDatagramSize] = {};
    CString sender;
    UINT senderPort = 0;
    const int n = ReceiveFrom(buffer, sizeof(buffer), sender, senderPort);
    tagNetMsgHeader header;
    if (n > 0 && senderPort == Port() && CheckDiscoveryDatagram(buffer, static_cast<size_t>(n), header)) {
        if (header.command == RES_CHANGE_IP) {
            if (header.status == 0) {
                if (m_pOwner)
                    m_pOwner->StoreChangedAddress();
            } else if (header.status == ERR_PASSWORD) {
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
