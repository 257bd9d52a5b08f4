#include "framework/Framework.h"

#include "orbisk/NLXUdpSocket.h"

#include "orbisk/ThreadNLX.h"

#include <cstdlib>
#include <cstring>

CNLXUdpSocket::CNLXUdpSocket() = default;

CNLXUdpSocket::~CNLXUdpSocket() = default;

void CNLXUdpSocket::Init(CWnd* owner)
{
    // A batch comes as 101 datagrams at once; room for all of them.
    const int receiveBuffer = 256 * 1024;
    SetSockOpt(SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    m_pOwner = owner;
    m_nPending = 0;
    ResetListState();
    ResetRecvState();
}

void CNLXUdpSocket::ResetRecvState()
{
    std::memset(m_buffer, 0, sizeof(m_buffer));
    m_nExpected = kNlxHeadSize;
    m_nState = 0;
    m_nFilled = 0;
    m_nMask = 0;
}

void CNLXUdpSocket::ResetListState()
{
    m_bFirstBatch = true;
    m_bMore = false;
    m_nStartIndex = 0;
    m_nTotal = 0;
    m_nBatchSize = static_cast<int>(kNlxUdpBatch);
    m_nRemaining = 0;
    m_nBatchRecords = 0;
}

bool CNLXUdpSocket::ReqListMsg(const char* serverAddress, const char* identifier)
{
    // Each list starts from its own state: what an earlier list left
    // (records of a batch still awaited, an advanced start index) is gone.
    ResetListState();
    ResetRecvState();
    m_strServerAddress = serverAddress ? serverAddress : "";
    m_strIdentifier = identifier ? identifier : "";
    m_strServerHost.Empty();
    in_addr host = {};
    host.s_addr = inet_addr(m_strServerAddress);
    if (host.s_addr == INADDR_NONE) {
        const hostent* entry = gethostbyname(m_strServerAddress);
        if (entry && entry->h_addrtype == AF_INET && entry->h_length == 4 && entry->h_addr_list[0])
            std::memcpy(&host, entry->h_addr_list[0], sizeof(host));
    }
    if (host.s_addr != INADDR_NONE)
        m_strServerHost = inet_ntoa(host);
    return SendListRequest();
}

bool CNLXUdpSocket::SendListRequest()
{
    m_nPending = 0;
    tagNlxRecord record = {};
    std::strncpy(record.identifier, m_strIdentifier, sizeof(record.identifier) - 1);
    uint8_t message[kNlxHeadSize + kNlxUdpBodySize];
    const int length = BuildNlxRequest(message, sizeof(message), NlxTransport::Udp, kNlxUdpModelWord, record,
                                       static_cast<uint32_t>(m_nStartIndex), kNlxUdpBatch, kNlxUdpMask);
    const int sent = SendTo(message, length, m_nServerPort, m_strServerAddress);
    if (sent == SOCKET_ERROR)
        return false;
    if (sent == 0) {
        Close();
        return false;
    }
    return true;
}

BOOL CNLXUdpSocket::OnMessagePending()
{
    // A blocking send gives up after a few pumped messages.
    if (++m_nPending > kPendingLimit)
        Close();
    return CSocket::OnMessagePending();
}

void CNLXUdpSocket::Consume(int used)
{
    const int left = m_nFilled - used;
    if (left > 0)
        std::memmove(m_buffer, m_buffer + used, static_cast<size_t>(left));
    m_nFilled = left > 0 ? left : 0;
}

void CNLXUdpSocket::OnReceive(int errorCode)
{
    CString sender;
    UINT senderPort = 0;
    // A datagram larger than the room left is cut by the receive; the
    // assembly below only ever reads whole heads and records.
    const int n = ReceiveFrom(m_buffer + m_nFilled, kBufferSize - m_nFilled, sender, senderPort);
    // Only the server asked answers, from the port it was asked on; a
    // datagram from anywhere else is dropped and leaves the assembly as it
    // was.
    if (n > 0 && !m_strServerHost.IsEmpty() && sender == m_strServerHost && senderPort == m_nServerPort) {
        m_strSenderAddress = sender;
        m_nFilled += n;
        // Take every whole unit the buffer holds: a head, then records.
        while (m_nFilled >= m_nExpected) {
            if (m_nState == 0)
                OnHead();
            else
                OnRecord();
        }
    }
    CAsyncSocket::OnReceive(errorCode);
}

void CNLXUdpSocket::OnHead()
{
    tagNlxHead head;
    ReadNlxHead(m_buffer, static_cast<size_t>(m_nFilled), head);
    const int total = static_cast<int>(head.total);
    const int start = static_cast<int>(head.startIndex);
    int count = static_cast<int>(head.count);
    if (total <= 0 || start != m_nStartIndex) {
        // Nothing follows, or the head belongs to another list.
        ResetRecvState();
        return;
    }
    // Never more records than were asked for or than the total leaves.
    if (count < 0 || count > static_cast<int>(kNlxUdpBatch))
        count = static_cast<int>(kNlxUdpBatch);
    if (count > total - start)
        count = total - start > 0 ? total - start : 0;
    if (count == 0) {
        // An empty answer before the total ends the list.
        ResetListState();
        ResetRecvState();
        return;
    }

    m_nMask = head.mask;
    m_nBatchRecords = 0;
    m_nTotal = total;
    m_nBatchSize = count;
    const int before = m_bFirstBatch ? total : m_nRemaining;
    m_nRemaining = before - count;
    m_bFirstBatch = false;
    if (count == before) {
        m_bMore = false;
    } else if (m_nRemaining > 0) {
        m_bMore = true;
        m_nStartIndex = start + count;
    }
    m_nState = 1;
    m_nExpected = kNlxRecordSize;
    Consume(kNlxHeadSize);
}

void CNLXUdpSocket::OnRecord()
{
    ++m_nBatchRecords;
    tagNlxRecord record;
    ReadNlxRecord(m_buffer, static_cast<size_t>(m_nFilled), m_nMask, record);
    Consume(kNlxRecordSize);

    NLX_NODE* node = static_cast<NLX_NODE*>(std::calloc(1, sizeof(NLX_NODE)));
    if (node) {
        MakeNlxNodeUdp(record, m_strSenderAddress, *node);
        ConvertNode(node);
        HandOver(node);
    }

    if (m_nBatchRecords >= m_nBatchSize) {
        if (m_bMore) {
            ResetRecvState();
            SendListRequest();
        } else {
            ResetListState();
            ResetRecvState();
        }
    }
}

void CNLXUdpSocket::ConvertNode(NLX_NODE* node)
{
    if (node)
        ConvertNlxNode(*node);
}

void CNLXUdpSocket::HandOver(NLX_NODE* node)
{
    const HWND owner = m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr;
    if (!owner || !::PostMessageA(owner, WM_RET_NLX_MSG, reinterpret_cast<WPARAM>(node), 0))
        std::free(node);
}
