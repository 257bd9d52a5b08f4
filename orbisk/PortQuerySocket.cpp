/*
 * Asks a recorder for its ports, with one TCP connection for one request and one reply. Query
 * sends the request, reads the 8-byte header to learn the body length, reads the body, and decodes
 * it once the command is the expected one. While a socket call blocks, OnMessagePending counts
 * pumped messages and closes the socket at a limit, which makes the call fail. QueryItemPorts
 * combines two such exchanges into the ports of an item.
 */
#include "framework/Framework.h"

#include "orbisk/PortQuerySocket.h"

#include "orbisk/DeviceCodec.h"
#include "orbisk/ItemInfo.h"
#include "protocol/DiscoveryRecords.h"
#include "protocol/WireFormat.h"

#include <cstring>
#include <memory>

namespace {

// A blocking call only looks at its limits while messages are pumped, so a
// thread timer keeps messages coming while it waits.
constexpr UINT kPumpTimerMs = 250;
constexpr int kReplyHeaderSize = 8;

}  // namespace

CPortQuerySocket::CPortQuerySocket() = default;

CPortQuerySocket::~CPortQuerySocket() = default;

void CPortQuerySocket::ReportClosed()
{
    CString text;
    if (!text.LoadString(IDS_CONNECTION_CLOSED))
        text = "Liga\xE7\xE3o fechada.";
    ::MessageBoxA(nullptr, text, nullptr, MB_OK);
}

void CPortQuerySocket::ReportSocketError()
{
    ::MessageBoxA(nullptr, "Socket error!", nullptr, MB_OK);
}

BOOL CPortQuerySocket::OnMessagePending()
{
    // Query resets the count once, so the limits span connect, send and receive together, and the
    // clock starts at the first pumped message. On a quiet thread the timer alone would need about
    // 75 seconds for 300 messages, so the 3 seconds end the wait first. The unsigned subtraction
    // stays right when the tick count wraps.
    ++m_nPendingCount;
    const DWORD now = ::GetTickCount();
    if (m_nPendingCount == 1)
        m_dwStartTime = now;
    if (m_nPendingCount >= m_nPendingLimit || now - m_dwStartTime > static_cast<DWORD>(m_nSecondsLimit) * 1000)
        Close();  // ends the blocking call with an error
    return CSocket::OnMessagePending();
}

bool CPortQuerySocket::ReceiveExactly(uint8_t* to, int n)
{
    // TCP may deliver a reply in pieces: 40 bytes can arrive as 16 and then 24. With n at 0
    // nothing is received and the result is true, which suits a reply without a body.
    while (n > 0) {
        const int got = Receive(to, n);
        if (got == 0) {
            ReportClosed();
            return false;
        }
        if (got == SOCKET_ERROR) {
            ReportSocketError();
            return false;
        }
        to += got;
        n -= got;
    }
    return true;
}

bool CPortQuerySocket::Query(uint16_t code, tagCfgReply* reply, uint16_t port, const char* address,
                             const char user16[16], const char password16[16])
{
    m_bFirstChunk = true;
    if (m_hSocket != INVALID_SOCKET)
        Close();
    if (!reply || !address || !Create())
        return false;
    m_nPendingCount = 0;
    m_nPendingLimit = 300;
    m_nSecondsLimit = 3;

    const UINT_PTR timer = ::SetTimer(nullptr, 0, kPumpTimerMs, nullptr);
    bool ok = false;
    // Failures break out to the common end, where the timer is killed and the socket closed.
    do {
        if (!Connect(address, port))
            break;
        // The request starts zeroed, so a null user or password is sent as zero bytes.
        std::unique_ptr<tagCfgRequest> req(new tagCfgRequest());
        req->code = code;
        req->length = 32;
        if (user16)
            std::memcpy(req->user, user16, sizeof(req->user));
        if (password16)
            std::memcpy(req->password, password16, sizeof(req->password));
        uint8_t buffer[kBufferSize] = {};
        int offset = 0;
        const int length = EncodeDeviceRequest(buffer, sizeof(buffer), offset, *req);
        if (length <= 0 || Send(buffer, length) != length)
            break;

        if (!ReceiveExactly(buffer, kReplyHeaderSize))
            break;
        m_bFirstChunk = false;
        int body = 0;
        PeekU16(buffer, 6, body);
        // The reply must fit the buffer, whatever its header announces.
        if (body > kBufferSize - kReplyHeaderSize) {
            ReportSocketError();
            break;
        }
        if (!ReceiveExactly(buffer + kReplyHeaderSize, body))
            break;
        // The header is checked before the decoding, so the words of a foreign reply never reach
        // the caller as ports.
        tagNetMsgHeader header;
        int at = 0;
        GetNetMsgHeader(buffer, at, header);
        if (header.command != CfgReplyCode(code)) {
            // The answer to another request: its two words mean something
            // else (a firewall reply read as service ports, or the other
            // way round). Reported as a closed connection, with its header
            // alone kept for the caller.
            ReportClosed();
            reply->code = header.command;
            reply->status = header.status;
            reply->length = header.length;
            break;
        }
        offset = 0;
        ok = DecodeDeviceReply(buffer, kReplyHeaderSize + body, offset, *reply) > 0 && reply->status == 0;
        if (!ok && reply->code == 0) {
            // Not a reply this socket reads: keep its header for the caller.
            reply->code = header.command;
            reply->status = header.status;
            reply->length = header.length;
        }
    } while (false);
    if (timer)
        ::KillTimer(nullptr, timer);
    Close();
    return ok;
}

bool CPortQuerySocket::QueryServicePorts(tagCfgReply* reply, uint16_t port, const char* address,
                                         const char user16[16], const char password16[16])
{
    return Query(REQ_GET_SERVICE_PORTS, reply, port, address, user16, password16);
}

bool CPortQuerySocket::QueryFirewall(tagCfgReply* reply, uint16_t port, const char* address, const char user16[16],
                                     const char password16[16])
{
    return Query(REQ_GET_FIREWALL, reply, port, address, user16, password16);
}

CString FormatDottedAddress(uint32_t address)
{
    char text[16];
    FormatDottedNumbers(address, text, sizeof(text));
    return CString(text);
}

bool QueryItemPorts(CItemInfo& item, const char user16[16], const char password16[16])
{
    // The extra byte ends an address that fills its whole field.
    char address[sizeof(item.address) + 1] = {};
    std::memcpy(address, item.address, sizeof(item.address));
    std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
    {
        CPortQuerySocket query;
        // A first word of 1 means single-port mode: with a second word of 8000 all three ports
        // become 8000. Another first word, or a failed query, leads on to the service-port query.
        if (query.QueryFirewall(reply.get(), static_cast<uint16_t>(item.port3), address, user16, password16) &&
            reply->parm.words.first == 1) {
            item.port1 = item.port2 = item.port3 = reply->parm.words.second;
            return true;
        }
    }
    // A zeroed reply keeps the firewall words from being taken for service ports.
    reply.reset(new tagCfgReply());
    CPortQuerySocket query;
    if (!query.QueryServicePorts(reply.get(), static_cast<uint16_t>(item.port3), address, user16, password16))
        return false;
    item.port1 = reply->parm.words.first;
    item.port2 = reply->parm.words.second;
    return true;
}
