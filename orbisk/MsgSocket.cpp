/*
 * Builds recorder requests, encodes each into a single datagram and turns the answers into window
 * messages. The three request methods go through SendRequest and return as soon as the datagram is
 * handed on, so their result says only whether it went out. Answers arrive later in OnReceive,
 * which needs the owner that Init stored; without an owner window an answer is decoded and then
 * dropped.
 */
#include "framework/Framework.h"

#include "orbisk/MsgSocket.h"

#include "orbisk/DeviceCodec.h"
#include "orbisk/ThreadNLX.h"
#include "protocol/DeviceUtil.h"

#include <cstring>
#include <memory>

CMsgSocket::CMsgSocket() : CBroadcastSocket(kDiscoveryPort) {}

CMsgSocket::~CMsgSocket() = default;

void CMsgSocket::Init(CWnd* owner)
{
    InitBroadcast();
    m_pOwner = owner;
}

int CMsgSocket::SendRequest(const tagCfgRequest& req, const char* address)
{
    uint8_t buffer[kDiscoveryDatagramSize] = {};
    int offset = 0;
    const int length = EncodeDeviceRequest(buffer, sizeof(buffer), offset, req);
    // A request that can't be encoded gives 0, the same result as one that wasn't sent.
    if (length <= 0)
        return 0;
    return SendDatagram(buffer, length, address);
}

int CMsgSocket::ReqDiscoveryMsg()
{
    auto req = NewDiscoveryRequest();
    return SendRequest(*req);
}

bool CMsgSocket::ReqUniQuestMsg(CString& address)
{
    auto req = NewDiscoveryRequest();
    return SendRequest(*req, address) == 1;
}

int CMsgSocket::ReqChngIPAddrMsg(char* password16, char* mac6, unsigned newAddress)
{
    auto req = NewChangeIpRequest(password16, mac6, newAddress);
    return SendRequest(*req);
}

void CMsgSocket::OnReceive(int errorCode)
{
    uint8_t buffer[kDiscoveryDatagramSize] = {};
    CString sender;
    UINT senderPort = 0;
    const int n = ReceiveFrom(buffer, sizeof(buffer), sender, senderPort);
    tagNetMsgHeader header;
    // Only answers 0x1101 and 0x1111 whose body came whole are read; the
    // address-change reply and everything else are dropped.
    if (n > 0 && senderPort == Port() && CheckDiscoveryDatagram(buffer, static_cast<size_t>(n), header) &&
        header.command != RES_CHANGE_IP) {
        std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
        int offset = 0;
        if (DecodeDeviceReply(buffer, n, offset, *reply) > 0) {
            RES_DISCOVER_IVREL answer;
            BuildDiscoverIvrel(*reply, ParseDottedNumbers(sender), answer);
            const HWND owner = m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr;
            // Sent, not posted: answer lives on this stack frame, so the owner must be done with
            // it, or have copied it, before the call returns.
            if (owner)
                ::SendMessageA(owner, WM_RES_DISCOVER, reinterpret_cast<WPARAM>(&answer), 0);
        }
    }
    CAsyncSocket::OnReceive(errorCode);
}
