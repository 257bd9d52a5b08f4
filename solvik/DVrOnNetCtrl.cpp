/*
 * Turns the live client's calls into requests along two separate paths. The queued path checks the
 * connection flags, builds a heap request and gives it to Queue, whose worker thread encodes and
 * sends it. The blocking path opens a socket of its own, sends a request, waits for the reply on
 * the calling thread and decodes it into the caller's tagDVrInfo. It uses no client object, so it
 * neither needs nor disturbs a logged-in connection.
 */
#include "framework/Framework.h"

#include "solvik/DVrOnNetCtrl.h"

#include "protocol/ByteReader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const tagNetProtocol kLiveProtocol = {
    "CDVrOnNetCtrl",
    MarshallLiveMsg,
    FreeLiveMsg,
    DispatchLiveMessage,
    kLiveSendBufferSize,
    REQ_KEEPALIVE,
    REQ_LIVE_LOGOUT,
    NET_ERR_CLOSED,
    THREAD_PRIORITY_NORMAL,
    4096,
    131072,
    true,
    kMaxNetMsgBody,
};

// Reply bodies the blocking calls accept; a longer one is refused.
constexpr uint32_t kVersionBodyLimit = 128;
constexpr uint32_t kContentBodyLimit = 2048;

bool SendRequest(SOCKET s, const tagDVrReqMsg* request)
{
    // MarshallLiveMsg returns 0 for a request that does not fit these 128 bytes, and then nothing
    // is sent. A send that takes fewer bytes than the message counts as a failure too.
    uint8_t buffer[128];
    int offset = 0;
    const int n = MarshallLiveMsg(buffer, offset, request, sizeof(buffer));
    return n > 0 && send(s, reinterpret_cast<const char*>(buffer), n, 0) == n;
}

// Reads one reply: its header and a body of at most `limit` bytes.
bool ReadReply(SOCKET s, tagNetMsgHeader& header, std::vector<uint8_t>& body, uint32_t limit)
{
    uint8_t head[kNetMsgHeaderSize];
    if (!CDVrOnNetCtrl::SockBlockRead(s, head, kNetMsgHeaderSize))
        return false;
    int offset = 0;
    GetNetMsgHeader(head, offset, header);
    // The length comes from the peer and sets the size of the allocation below, so it is bounded
    // first.
    if (header.length > limit)
        return false;
    body.assign(header.length, 0);
    // An empty body must skip the read: SockBlockRead returns the count it was asked for, so
    // asking for 0 bytes would look like a failure.
    return header.length == 0 || CDVrOnNetCtrl::SockBlockRead(s, body.data(), static_cast<int>(header.length));
}

// Sends a request (freed after, sent or not) and reads its reply; false when
// there was no request or the send or the read failed.
bool ExchangeRequest(SOCKET s, tagDVrReqMsg* request, tagNetMsgHeader& header, std::vector<uint8_t>& body,
                     uint32_t limit)
{
    const bool sent = request && SendRequest(s, request);
    FreeLiveMsg(request);
    return sent && ReadReply(s, header, body, limit);
}

// The blocking calls may run on a thread of a program that has not started
// Windows Sockets itself.
struct CWinsockUse {
    // Windows Sockets counts startups per process, so this pair leaves a program's own use
    // running. The object has to outlive the socket opened under it.
    CWinsockUse()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~CWinsockUse() { WSACleanup(); }
};

// The status argument ends up in the request header, cut to its low 16 bits by NewLoginMsg.
tagDVrReqMsg* LiveLoginPair(uint16_t command, const tagDVrInfo& info, uint32_t status)
{
    return NewLoginMsg(command, info.liveLogin, status);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDVrOnNetCtrl, CDVrNetClient)
END_MESSAGE_MAP()

CDVrOnNetCtrl::CDVrOnNetCtrl(tagMsgHandlerInfo owner) : CDVrNetClient(kLiveProtocol, &owner) {}

CDVrOnNetCtrl::CDVrOnNetCtrl() : CDVrNetClient(kLiveProtocol, nullptr) {}

CDVrOnNetCtrl::~CDVrOnNetCtrl() = default;

BOOL CDVrOnNetCtrl::Login(UserInfoParm* user, const char* address, int port, int slowLink)
{
    return StartLogin(REQ_LIVE_LOGIN, user, address, port, slowLink);
}

BOOL CDVrOnNetCtrl::AddService(tagReqServiceParm* parm)
{
    return SetServiceMsg(REQ_ADD_SERVICE, parm);
}

BOOL CDVrOnNetCtrl::ModifyService(tagReqServiceParm* parm)
{
    return SetServiceMsg(REQ_MODIFY_SERVICE, parm);
}

BOOL CDVrOnNetCtrl::DeleteService(tagReqServiceParm* parm)
{
    return SetServiceMsg(REQ_DELETE_SERVICE, parm);
}

BOOL CDVrOnNetCtrl::SetServiceMsg(uint16_t command, tagReqServiceParm* parm)
{
    // A service request needs a finished login, unlike RelayService, SendAudioFrame and
    // ReqNextFrame, which test only the connection.
    if (!m_bConnected || !m_bLoggedIn || !parm)
        return FALSE;
    // Null also when the entries would not fit the worker's send buffer.
    return Queue(NewServiceMsg(command, *parm));
}

BOOL CDVrOnNetCtrl::RelayService(uint32_t relayBits)
{
    if (!m_bConnected)
        return FALSE;
    tagDVrReqMsg* request = NewReqMsg(REQ_RELAY);
    if (request)
        request->body.relayBits = relayBits;
    return Queue(request);
}

BOOL CDVrOnNetCtrl::SendAudioFrame(tagETCFRAME* frame)
{
    if (!m_bConnected || !frame || frame->length > static_cast<uint32_t>(kMaxUpstreamAudio))
        return FALSE;
    tagDVrReqMsg* request = NewReqMsg(REQ_FRAME);
    if (!request)
        return FALSE;
    // The block is a full zeroed tagETCFRAME whatever the frame's length, so the part after the
    // copied data stays zero. Once stored in the request, it is released with it by FreeLiveMsg.
    request->body.audio = static_cast<tagETCFRAME*>(std::calloc(1, sizeof(tagETCFRAME)));
    if (!request->body.audio) {
        FreeLiveMsg(request);
        return FALSE;
    }
    // The header and the data it counts; a caller's block may be no longer.
    std::memcpy(request->body.audio, frame, kEtcFrameHeaderSize + frame->length);
    return Queue(request);
}

BOOL CDVrOnNetCtrl::ReqNextFrame()
{
    if (!m_bConnected)
        return FALSE;
    tagDVrReqMsg* request = NewReqMsg(REQ_FRAME_ACK);
    if (request)
        request->body.ackCode = FRAME_ACK_CODE;
    return Queue(request);
}

// Collects exactly n bytes, however the stream splits them: for n = 12, reads of 5 and 7 move got
// to 5 and then 12. It returns n, or 0 when the peer closes, the receive times out or another
// error occurs.
int CDVrOnNetCtrl::SockBlockRead(SOCKET s, uint8_t* buffer, int n)
{
    int got = 0;
    while (got < n) {
        const int r = recv(s, reinterpret_cast<char*>(buffer + got), n - got, 0);
        if (r > 0) {
            got += r;
            continue;
        }
        if (r < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
            continue;
        return 0;
    }
    return n;
}

// On success s is a blocking socket with time-outs set; on failure it is 0. The connect itself
// runs non-blocking so that select can limit the wait to 5 seconds, or 360 on a slow link. The
// address must be numeric, as inet_addr does no name lookup.
BOOL CDVrOnNetCtrl::BlockConnect(SOCKET& s, const char* address, int port, int slowLink)
{
    s = 0;
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<u_short>(port));
    peer.sin_addr.s_addr = address ? inet_addr(address) : INADDR_NONE;
    SOCKET made = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (made == INVALID_SOCKET || peer.sin_addr.s_addr == INADDR_NONE) {
        if (made != INVALID_SOCKET)
            closesocket(made);
        return FALSE;
    }
    s = made;
    u_long nonBlocking = 1;
    bool ok = ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
    if (ok && connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
        const int error = WSAGetLastError();
        ok = error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
        if (ok) {
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            timeval wait = {slowLink ? 360 : 5, 0};
            // Made only when the socket is writable and no error is pending.
            int pending = 0;
            int length = sizeof(pending);
            ok = select(0, nullptr, &writable, &failed, &wait) > 0 && FD_ISSET(s, &writable) &&
                 !FD_ISSET(s, &failed) &&
                 getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) == 0 &&
                 pending == 0;
        }
    }
    if (ok) {
        // Blocking mode has to come back, since SockBlockRead relies on recv waiting. The
        // time-outs are in milliseconds and apply to a single send or recv, not to the whole
        // exchange.
        u_long blocking = 0;
        const DWORD timeout = slowLink ? 360000 : 5000;
        ok = ioctlsocket(s, FIONBIO, &blocking) == 0 &&
             setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout)) == 0 &&
             setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout)) == 0;
    }
    if (!ok) {
        BlockDisConnect(s);
        return FALSE;
    }
    return TRUE;
}

void CDVrOnNetCtrl::BlockDisConnect(SOCKET& s)
{
    if (s) {
        closesocket(s);
        s = 0;
    }
}

// Logs in and then asks for the version over the same connection. The result is NET_ERR_CONNECT
// when no connection was made, NET_ERR_CLOSED when an exchange or a decode failed, and otherwise
// the status of the last reply read.
int CDVrOnNetCtrl::GetServerVersion(const char* address, tagDVrInfo* info)
{
    if (!info)
        return NET_ERR_CONNECT;
    CWinsockUse winsock;
    SOCKET s = 0;
    if (!BlockConnect(s, address, info->livePort, info->connection))
        return NET_ERR_CONNECT;
    const uint32_t slowLink = static_cast<uint32_t>(info->connection);

    tagNetMsgHeader header;
    std::vector<uint8_t> body;
    if (!ExchangeRequest(s, LiveLoginPair(REQ_LIVE_LOGIN, *info, slowLink), header, body, kVersionBodyLimit)) {
        BlockDisConnect(s);
        return NET_ERR_CLOSED;
    }
    if (header.command == ReplyOf(REQ_LIVE_LOGIN) && !body.empty()) {
        uint16_t zone = 0, dst = 0;
        if (!DecodeLoginReply(body.data(), body.size(), zone, dst)) {
            BlockDisConnect(s);
            return NET_ERR_CLOSED;
        }
        // The value is signed on the info side: 65476 on the wire becomes -60. Both fields are
        // stored before the status is examined, so a refused login can still fill them.
        info->timeZone = static_cast<int16_t>(zone);
        info->dstFlag = dst ? 1 : 0;
    }
    if (header.status != 0) {
        BlockDisConnect(s);
        return header.status;
    }

    if (!ExchangeRequest(s, LiveLoginPair(REQ_LIVE_VERSION, *info, 0), header, body, kVersionBodyLimit)) {
        BlockDisConnect(s);
        return NET_ERR_CLOSED;
    }
    if (header.command == ReplyOf(REQ_LIVE_VERSION) && !body.empty()) {
        CByteReader reader(body.data(), body.size());
        char text1[32], text2[32];
        // Both texts are read into locals first, so a body too short for them leaves the version
        // fields as they were.
        reader.GetBytes(text1, sizeof(text1));
        reader.GetBytes(text2, sizeof(text2));
        if (!reader.ok()) {
            BlockDisConnect(s);
            return NET_ERR_CLOSED;
        }
        std::memcpy(info->version1, text1, sizeof(text1));
        std::memcpy(info->version2, text2, sizeof(text2));
    }
    BlockDisConnect(s);
    return header.status;
}

// One exchange is enough here, because the request carries the login itself. The fields are filled
// from a matching reply with a body, whatever its status.
int CDVrOnNetCtrl::GetContentList(const char* address, tagDVrInfo* info)
{
    if (!info)
        return NET_ERR_CONNECT;
    CWinsockUse winsock;
    SOCKET s = 0;
    if (!BlockConnect(s, address, info->livePort, info->connection))
        return NET_ERR_CONNECT;
    tagNetMsgHeader header;
    std::vector<uint8_t> body;
    if (!ExchangeRequest(s, LiveLoginPair(REQ_LIVE_CONTENTS, *info, 0), header, body, kContentBodyLimit)) {
        BlockDisConnect(s);
        return NET_ERR_CLOSED;
    }
    if (header.command == ReplyOf(REQ_LIVE_CONTENTS) && !body.empty()) {
        tagPBContentList* list = DecodeContentList(body.data(), body.size(), ProcessBlockHeap());
        if (!list) {
            BlockDisConnect(s);
            return NET_ERR_CLOSED;  // counts or lengths past the body
        }
        // A table left by an earlier call is the caller's to free before.
        info->channelCount = list->firstWord;
        info->contentCount = list->count;
        // The item table changes owner here: the caller frees it, with the process heap. That is
        // why just the list record is released below; FreeContentList would free the items as
        // well.
        info->contentItems = list->items;
        std::memcpy(info->contentTable, list->events, sizeof(info->contentTable));
        info->eventCodeCount = kEventCodeCount;
        ProcessBlockHeap().release(list);
    }
    BlockDisConnect(s);
    return header.status;
}
