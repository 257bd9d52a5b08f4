/*
 * Runs a camera's stream and version query on two asynchronous sockets, and further requests on
 * short-lived blocking ones. startService stores the parameters and starts the connect;
 * OnSocketMsg then leads to OnConnected, which sends the start request, and to OnReceived, whose
 * messages UNMARSHALL_MSG turns into posts to the owner. Stream requests pass through SendRequest
 * to the attached queue, or straight to the socket without one. A socket value of 0 means none.
 * The owner is set by startService, so results of the asynchronous version query reach nobody
 * before that call.
 */
#include "framework/Framework.h"

#include "jandro/QN7OnNetCtrl.h"

#include "jandro/ConnectWatchdog.h"
#include "jandro/MessageQueue.h"
#include "protocol/ByteReader.h"
#include "protocol/WireFormat.h"

#include <cstring>

namespace jandro {

namespace {

constexpr int kStreamReceiveBuffer = 6144;
constexpr DWORD kInfoTimeoutMs = 90000;
constexpr DWORD kVersionWatchdogMs = 90000;
constexpr DWORD kPasswordWatchdogMs = 2000;

// The statuses after which the stream is over.
bool ClosesStream(uint16_t code)
{
    // NET_ERR_CLOSED is not listed because OnClosed has closed the stream itself before it reports
    // that code.
    switch (code) {
    case ST_AUTH_FAILED:
    case ST_CONNECT_REFUSED:
    case ST_USER_LIMIT:
    case ST_CH_DISABLED:
    case ST_NO_PERMISSION:
    case ST_ALREADY_CONNECTED:
    case NET_ERR_CONNECT:
    case NET_ERR_SEND:
    case NET_ERR_TIMEOUT:
        return true;
    default:
        return false;
    }
}

// send may take part of the data, so it is repeated from the first unsent byte. After a false
// return some bytes may already have gone, and the peer can no longer tell where the next message
// starts.
bool SendAll(SOCKET s, const uint8_t* data, int length)
{
    int sent = 0;
    while (sent < length) {
        const int n = send(s, reinterpret_cast<const char*>(data + sent), length - sent, 0);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// A recv of 0 means the peer closed, a negative one an error or an elapsed receive time-out. Both
// give false, even when part of the data has arrived.
bool ReceiveAll(SOCKET s, uint8_t* data, size_t length)
{
    size_t got = 0;
    while (got < length) {
        const int n = recv(s, reinterpret_cast<char*>(data + got), static_cast<int>(length - got), 0);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// One reply of a blocking call: header, then a body of at most `capacity`
// bytes; a longer body is refused before anything is read into the record.
bool ReceiveReply(SOCKET s, tagNetMsgHeader& header, uint8_t* body, size_t capacity)
{
    uint8_t head[kNetMsgHeaderSize];
    if (!ReceiveAll(s, head, sizeof(head)))
        return false;
    CByteReader reader(head, sizeof(head));
    ReadNetMsgHeader(reader, header);
    if (header.length > capacity)
        return false;
    // A reply without a body is complete after its header, and the body buffer is then left
    // unwritten; callers must go by header.length.
    return header.length == 0 || ReceiveAll(s, body, header.length);
}

// One blocking request and its reply on a connected socket, which is
// closed after: the request, its encoded bytes and nothing else of the
// credentials are left behind. False when the send or the receive failed.
bool ExchangeRequest(SOCKET s, tagOnLineMsgType& request, tagNetMsgHeader& header, uint8_t* body, size_t capacity)
{
    uint8_t buffer[kCamMaxRequest];
    const int n = MarshallCamMsg(request, buffer, sizeof(buffer));
    // Only the encoded bytes are needed from here on, and they are wiped in turn after the send,
    // even a failed one.
    WipeBytes(&request, sizeof(request));
    const bool sent = SendAll(s, buffer, n);
    WipeBytes(buffer, sizeof(buffer));
    header = {};
    const bool ok = sent && ReceiveReply(s, header, body, capacity);
    // Closed on success and failure alike, so a caller must neither use nor close the socket
    // afterwards.
    closesocket(s);
    return ok;
}

bool ParseAddress(const char* text, size_t maxLength, in_addr& out)
{
    char copy[32] = {};
    if (!text)
        return false;
    std::memcpy(copy, text, strnlen(text, maxLength < sizeof(copy) - 1 ? maxLength : sizeof(copy) - 1));
    out.s_addr = inet_addr(copy);
    return copy[0] && out.s_addr != INADDR_NONE;
}

// Turns INVALID_SOCKET into 0, the value the class uses for no socket. The zeroed address and port
// let the system choose the local interface and port.
SOCKET NewBoundSocket()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return 0;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        closesocket(s);
        return 0;
    }
    return s;
}

// Starts a non-blocking connect whose outcome reaches the window as
// WM_NET_SOCKET notices.
bool StartAsyncConnect(SOCKET s, HWND window, const sockaddr_in& peer)
{
    const int receiveBuffer = kStreamReceiveBuffer;
    // Notices are selected before the connect because WSAAsyncSelect also makes the socket
    // non-blocking; otherwise connect would hold up the window's thread.
    if (setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
                   sizeof(receiveBuffer)) != 0 ||
        WSAAsyncSelect(s, window, WM_NET_SOCKET, FD_CONNECT | FD_CLOSE) != 0)
        return false;
    // WSAEWOULDBLOCK is the normal answer and means the connect is under way. Any other error is
    // final and is returned at once.
    return connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) == 0 ||
           WSAGetLastError() == WSAEWOULDBLOCK;
}

}  // namespace

IMPLEMENT_DYNAMIC(CQN7OnNetCtrl, CWnd)

BEGIN_MESSAGE_MAP(CQN7OnNetCtrl, CWnd)
    ON_MESSAGE(WM_NET_SOCKET, OnSocketMsg)
    ON_MESSAGE(WM_CAM_TIMEOUT, OnTimeOut)
END_MESSAGE_MAP()

CQN7OnNetCtrl::CQN7OnNetCtrl()
    : m_pReceiver(new CCamReceiver), m_pVersionReceiver(new CCamReceiver)
{
    InitByteOrder();
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    // The frame slots are allocated once and reused in turn by frameHandler.
    m_pFrames = new tagOnLineFrame[kFrameSlots];
    CreateEx(0, AfxRegisterWndClass(0), "QN7OnNetCtrl", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr);
}

CQN7OnNetCtrl::~CQN7OnNetCtrl()
{
    // Both sockets close before the window that receives their notices is destroyed, and before
    // WSACleanup ends their use of Winsock.
    CloseStream();
    CloseVersion();
    if (m_hWnd)
        DestroyWindow();
    WipeBytes(&m_startParm, sizeof(m_startParm));
    WipeBytes(&m_versionRequest, sizeof(m_versionRequest));
    delete[] m_pFrames;
    WSACleanup();
}

// The object is not deleted with its window: CNetThread destroys the window first and then deletes
// the control itself.
void CQN7OnNetCtrl::PostNcDestroy()
{
    CWnd::PostNcDestroy();
}

// The owner is one 32-bit number: a thread id when the kind is nonzero, a window handle otherwise.
// Window handles fit in 32 bits on 64-bit Windows too, so widening the number restores the handle.
// With a window kind and owner 0 the message is dropped.
void CQN7OnNetCtrl::Post(UINT message, WPARAM w, LPARAM l)
{
    const uint32_t owner = m_nOwner.load();
    if (m_nOwnerKind.load())
        ::PostThreadMessageA(owner, message, w, l);
    else if (owner)
        ::PostMessageA(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(owner)), message, w, l);
}

void CQN7OnNetCtrl::CloseStream()
{
    m_bConnected = false;
    // The exchange takes the handle and leaves 0 in one step, so when two threads close at once
    // only one of them gets a handle to close.
    const SOCKET s = m_hSocket.exchange(0);
    if (s)
        closesocket(s);
}

void CQN7OnNetCtrl::CloseVersion()
{
    m_bVersionMode = false;
    // A query given up before its connect completed still holds the user data, which is wiped
    // here.
    WipeBytes(&m_versionRequest.body, sizeof(m_versionRequest.body));
    const SOCKET s = m_hVersionSocket.exchange(0);
    if (s)
        closesocket(s);
}

int CQN7OnNetCtrl::startService(tagReqServiceParm parm)
{
    return startService(parm, kDefaultCamPort);
}

int CQN7OnNetCtrl::startService(tagReqServiceParm parm, int port)
{
    // The owner is stored before the connect starts, so that an early failure notice already has
    // somewhere to go.
    m_nOwnerKind = parm.ownerKind;
    m_nOwner = parm.owner;
    {
        // The window's side reads and changes these parameters in OnConnected and ackHandler,
        // hence the lock.
        CSingleLock lock(&m_parmLock, TRUE);
        m_startParm = parm;
    }
    // One byte longer than the field and zeroed, which leaves a terminator even when the address
    // fills the field.
    char address[sizeof(parm.address) + 1] = {};
    std::memcpy(address, parm.address, sizeof(parm.address));  // the field need not be terminated
    WipeBytes(&parm, sizeof(parm));
    return connectToServer(address, port);
}

int CQN7OnNetCtrl::connectToServer(const char* address, int port)
{
    // The old stream is closed before the new address is checked, so a call that fails on its
    // arguments has still ended the previous stream.
    if (m_hSocket.load())
        CloseStream();
    if (!address || !address[0])
        return 0;
    std::memset(m_szAddress, 0, sizeof(m_szAddress));
    std::strncpy(m_szAddress, address, sizeof(m_szAddress) - 1);
    m_nPort = port;
    if (port <= 0 || port > 0xFFFF)
        return 0;
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<u_short>(port));
    if (!ParseAddress(m_szAddress, sizeof(m_szAddress), peer.sin_addr) || !m_hWnd)
        return 0;
    SOCKET s = NewBoundSocket();
    if (!s)
        return 0;
    // The handle is stored before the connect starts, because OnSocketMsg drops notices for a
    // socket it does not find here.
    m_hSocket = s;
    if (!StartAsyncConnect(s, m_hWnd, peer)) {
        CloseStream();
        return 0;
    }
    return 1;
}

// With a queue attached, 1 means only that the request was queued; SendQueued sends it later and
// reports a failed send through errorHandler. Without one, 1 means every byte was handed to the
// socket, and reportShortSend decides whether a failure is also posted.
int CQN7OnNetCtrl::SendRequest(const tagOnLineMsgType& request, bool reportShortSend)
{
    if (m_pQueue) {
        // The queue releases what it holds with FreeOnLineMsg, so it needs a copy of its own; the
        // callers here pass requests that live on their stack.
        tagOnLineMsgType* copy = CopyOnLineMsg(request);
        if (!copy)
            return 0;
        m_pQueue->BlockQueue();
        m_pQueue->AddMessage(copy, MSG_PRIORITY);
        m_pQueue->UnBlockQueue();
        return 1;
    }
    const SOCKET s = m_hSocket.load();
    if (!s)
        return 0;
    uint8_t buffer[kCamMaxRequest];
    const int n = MarshallCamMsg(request, buffer, sizeof(buffer));
    // SendAll returns true for a length of 0, so an empty encoding has to be ruled out first.
    const bool sent = n > 0 && SendAll(s, buffer, n);
    WipeBytes(buffer, sizeof(buffer));
    if (!sent) {
        if (reportShortSend)
            errorHandler(NET_ERR_SEND);
        return 0;
    }
    return 1;
}

// Asking for a frame has no command of its own: it is an acknowledgement that carries CAM_FRAME as
// its code.
int CQN7OnNetCtrl::reqNextFrame()
{
    return sendAck(CAM_FRAME);
}

int CQN7OnNetCtrl::sendAck(uint16_t command)
{
    tagOnLineMsgType request = {};
    request.command = REQ_CAM_ACK;
    request.body.ackCode = command;
    return SendRequest(request, false);
}

int CQN7OnNetCtrl::changeService(tagReqChangeParm parm)
{
    if (!m_bConnected)
        return 0;
    {
        // The change is only remembered here. ackHandler merges it into the start parameters once
        // the camera accepts it, so a refused change leaves them as they were.
        CSingleLock lock(&m_parmLock, TRUE);
        m_changeParm = parm;
    }
    tagOnLineMsgType request = {};
    request.command = REQ_CAM_CHANGE;
    request.body.change = parm;
    // The outcome of the send is not returned: 1 says the stream was connected, and a failed send
    // reaches the owner as WM_NET_ERROR.
    SendRequest(request, true);
    return 1;
}

int CQN7OnNetCtrl::reqDout(uint32_t value)
{
    tagOnLineMsgType request = {};
    request.command = REQ_CAM_DOUT;
    request.body.value = value;
    return SendRequest(request, false);
}

int CQN7OnNetCtrl::reqInstallInfo()
{
    tagOnLineMsgType request = {};
    request.command = REQ_CAM_INSTALL_INFO;
    return SendRequest(request, false);
}

void CQN7OnNetCtrl::reqPtzInfo(uint32_t value)
{
    tagOnLineMsgType request = {};
    request.command = REQ_CAM_PTZ_INFO;
    request.body.value = value;
    SendRequest(request, false);
}

int CQN7OnNetCtrl::stopService()
{
    if (!m_hWnd)
        return 1;
    const SOCKET s = m_hSocket.load();
    // The stop request goes straight to the socket even when a queue is attached. The stream
    // closes right after it, and SendQueued discards whatever is still queued once the stream is
    // down.
    if (m_bConnected && s) {
        tagOnLineMsgType request = {};
        request.command = REQ_CAM_STOP;
        uint8_t buffer[kCamMaxRequest];
        const int n = MarshallCamMsg(request, buffer, sizeof(buffer));
        if (!SendAll(s, buffer, n)) {
            // NET_ERR_SEND is one of the codes that close the stream, so the stream is down after
            // this return of 0 as well.
            errorHandler(NET_ERR_SEND);
            return 0;
        }
    }
    CloseStream();
    return 1;
}

void CQN7OnNetCtrl::errorHandler(uint16_t code)
{
    m_nLastError = code;
    // The stream closes before the post, so an owner that reacts by connecting again does not have
    // its new socket closed by this error.
    if (ClosesStream(code))
        CloseStream();
    Post(WM_NET_ERROR, code, 0);
}

void CQN7OnNetCtrl::ackHandler(uint16_t command)
{
    if (command == CamReplyOf(REQ_CAM_CHANGE)) {
        CSingleLock lock(&m_parmLock, TRUE);
        // Lays the accepted change over the matching part of the start parameters, so that a later
        // connectToServer starts with the changed settings. This relies on tagReqChangeParm having
        // the same layout as tagReqServiceParm from kChangePartOffset on.
        std::memcpy(reinterpret_cast<uint8_t*>(&m_startParm) + kChangePartOffset, &m_changeParm,
                    sizeof(m_changeParm));
    }
    Post(WM_CAM_ACK, command, 0);
}

LRESULT CQN7OnNetCtrl::OnTimeOut(WPARAM, LPARAM)
{
    // The watchdog settles a time-out with the blocking call itself and
    // posts nothing; a message that arrives anyway only records it.
    m_nLastError = NET_ERR_TIMEOUT;
    return 0;
}

LRESULT CQN7OnNetCtrl::OnSocketMsg(WPARAM socket, LPARAM event)
{
    try {
        const SOCKET s = static_cast<SOCKET>(socket);
        // The socket number tells which connection a notice belongs to. Testing for 0 first keeps
        // a cleared handle from matching.
        const bool stream = s != 0 && s == m_hSocket.load();
        const bool version = s != 0 && s == m_hVersionSocket.load();
        if (!stream && !version)
            return 0;  // a notice for a socket already closed
        const WORD what = WSAGETSELECTEVENT(event);
        const WORD error = WSAGETSELECTERROR(event);
        if (error) {
            // Version errors are recorded and posted here, not through errorHandler, which would
            // close the running stream for these same codes.
            if (version) {
                CloseVersion();
                m_nLastError = what == FD_CONNECT ? NET_ERR_CONNECT : NET_ERR_SEND;
                Post(WM_NET_ERROR, m_nLastError.load(), 0);
            } else if (what == FD_READ) {
                errorHandler(NET_ERR_SEND);
            } else if (what == FD_CONNECT) {
                errorHandler(NET_ERR_CONNECT);
            } else if (what == FD_CLOSE) {
                OnClosed(false);
            }
            return 0;
        }
        switch (what) {
        case FD_READ:
            OnReceived(version);
            break;
        case FD_CONNECT:
            OnConnected(version);
            break;
        case FD_CLOSE:
            OnClosed(version);
            break;
        default:
            break;
        }
    } catch (...) {
        // Nothing may leave a window procedure.
    }
    return 0;
}

void CQN7OnNetCtrl::OnConnected(bool versionSocket)
{
    if (versionSocket) {
        const SOCKET s = m_hVersionSocket.load();
        WSAAsyncSelect(s, m_hWnd, WM_NET_SOCKET, FD_READ | FD_CLOSE);
        uint8_t buffer[kCamMaxRequest];
        // The version request never enters the queue, since SendQueued writes to the stream's
        // socket and this one belongs to the query's own.
        const int n = MarshallCamMsg(m_versionRequest, buffer, sizeof(buffer));
        const bool sent = SendAll(s, buffer, n);
        WipeBytes(buffer, sizeof(buffer));
        WipeBytes(&m_versionRequest.body, sizeof(m_versionRequest.body));
        if (!sent) {
            CloseVersion();
            m_nLastError = NET_ERR_SEND;
            Post(WM_NET_ERROR, NET_ERR_SEND, 0);
        }
        return;
    }
    // OnReceived ignores the stream until this is set.
    m_bConnected = true;
    // Part of a message left from an earlier stream would otherwise be joined to the first bytes
    // of this one.
    m_pReceiver->Reset();
    WSAAsyncSelect(m_hSocket.load(), m_hWnd, WM_NET_SOCKET, FD_READ | FD_CLOSE);
    tagOnLineMsgType request = {};
    request.command = REQ_CAM_START;
    {
        // The lock covers only the copy. The send after it may block or call errorHandler, and
        // neither should hold up a thread that wants the parameters.
        CSingleLock lock(&m_parmLock, TRUE);
        request.body.start = m_startParm;
    }
    SendRequest(request, true);
    // Wipes this stack copy only; a queued copy is released by the queue or by SendQueued.
    WipeBytes(&request, sizeof(request));
}

void CQN7OnNetCtrl::OnReceived(bool versionSocket)
{
    const SOCKET s = versionSocket ? m_hVersionSocket.load() : m_hSocket.load();
    if (!s || (!versionSocket && !m_bConnected))
        return;
    CCamReceiver& receiver = versionSocket ? *m_pVersionReceiver : *m_pReceiver;
    // One receive per notice, limited to the receiver's free room. It may bring several messages
    // or a fraction of one, so the loop below handles the complete ones and leaves the rest for
    // the next notice.
    const int n = recv(s, reinterpret_cast<char*>(receiver.FreeSpace()), static_cast<int>(receiver.FreeRoom()), 0);
    if (n <= 0)
        return;
    receiver.Commit(static_cast<size_t>(n));
    for (;;) {
        tagNetMsgHeader header;
        const uint8_t* body = nullptr;
        const CCamReceiver::Next next = READ_HEADER(receiver, header, body);
        if (next == CCamReceiver::Next::NeedMore)
            return;
        if (next == CCamReceiver::Next::Oversized) {
            // A message the buffer can never hold: the stream cannot go on.
            receiver.Reset();
            if (versionSocket) {
                CloseVersion();
                m_nLastError = NET_ERR_SEND;
                Post(WM_NET_ERROR, NET_ERR_SEND, 0);
            } else {
                errorHandler(NET_ERR_SEND);
            }
            return;
        }
        // False for the version socket after its first message, so the comparison below is reached
        // only for the stream.
        if (!READ_PARM(header, body, versionSocket))
            return;
        if (m_hSocket.load() != s)
            return;  // the message ended the stream
    }
}

CCamReceiver::Next CQN7OnNetCtrl::READ_HEADER(CCamReceiver& receiver, tagNetMsgHeader& header, const uint8_t*& body)
{
    return receiver.NextMessage(header, body);
}

bool CQN7OnNetCtrl::READ_PARM(const tagNetMsgHeader& header, const uint8_t* body, bool versionSocket)
{
    UNMARSHALL_MSG(header, body, versionSocket);
    if (versionSocket) {
        // The version query's one reply ends version mode.
        CloseVersion();
        return false;
    }
    return true;
}

void CQN7OnNetCtrl::OnClosed(bool versionSocket)
{
    if (versionSocket) {
        // A reply sent just before the close is still read.
        while (m_hVersionSocket.load() && m_pVersionReceiver->Buffered() < kCamReceiveBuffer) {
            u_long waiting = 0;
            // FIONREAD tells how many bytes can be read without blocking; 0 means the buffered
            // reply has been used up.
            if (ioctlsocket(m_hVersionSocket.load(), FIONREAD, &waiting) != 0 || waiting == 0)
                break;
            OnReceived(true);
        }
        // A socket that is still open here has delivered no complete message, because READ_PARM
        // closes it after the first. Only then is the close reported as an error.
        if (m_hVersionSocket.load()) {
            CloseVersion();
            Post(WM_NET_ERROR, NET_ERR_CLOSED, 0);
        }
        return;
    }
    // Messages that arrived just before the close, such as a refusal with its status, are handled
    // first, so that the owner learns the reason.
    while (m_bConnected && m_hSocket.load()) {
        u_long waiting = 0;
        if (ioctlsocket(m_hSocket.load(), FIONREAD, &waiting) != 0 || waiting == 0)
            break;
        OnReceived(false);
    }
    if (!m_hSocket.load())
        return;  // already reported by a status that ended the stream
    CloseStream();
    m_pReceiver->Reset();
    errorHandler(NET_ERR_CLOSED);
}

void CQN7OnNetCtrl::UNMARSHALL_MSG(const tagNetMsgHeader& header, const uint8_t* body, bool versionSocket)
{
    (void)versionSocket;
    switch (header.command) {
    case CamReplyOf(REQ_CAM_VERSION):
        // The caller's record is written at most once and must stay alive until WM_CAM_VERSION
        // arrives. Clearing the pointer keeps a second reply from writing to it, though its status
        // is still posted.
        if (m_pVersionResult) {
            ParseCamVersion(body, header.length, *m_pVersionResult);
            m_pVersionResult = nullptr;
        }
        Post(WM_CAM_VERSION, header.status, 0);
        break;
    case CamReplyOf(REQ_CAM_START):
    case CamReplyOf(REQ_CAM_CHANGE):
    case CamReplyOf(REQ_CAM_STOP):
    case CamReplyOf(REQ_CAM_PASSWORD):
        // Status 0 is an acknowledgement. Any other value is passed on as an error, and some of
        // those end the stream.
        if (header.status)
            errorHandler(header.status);
        else
            ackHandler(header.command);
        break;
    // Channel information is read by the blocking getCHInfoSet on its own socket, so a reply on
    // this path is dropped.
    case CamReplyOf(REQ_CAM_CHINFO):
        break;
    case CamReplyOf(REQ_CAM_DOUT): {
        uint32_t word = 0;
        // A body that does not parse as a word is posted as 0, beside the reply's status.
        Post(WM_NET_NOTICE, header.status, ParseCamWord(body, header.length, word) ? static_cast<LPARAM>(word) : 0);
        break;
    }
    case CamReplyOf(REQ_CAM_INSTALL_INFO): {
        CByteReader reader(body, header.length);
        uint32_t word = 0;
        reader.GetU32(word);
        Post(WM_CAM_INSTALL_INFO, 0, static_cast<LPARAM>(word));
        break;
    }
    case CamReplyOf(REQ_CAM_PTZ_INFO):
        // Without a record the last parameter is 0, so the receiver must test it before reading it
        // as a pointer.
        if (header.status || header.length == 0) {
            Post(WM_PTZ_INFO, header.status, 0);
        } else {
            // The receiver releases the record with FreeCamPtzInfo.
            tagCamPtzInfo* info = ParseCamPtzInfo(body, header.length);
            Post(WM_PTZ_INFO, 0, reinterpret_cast<LPARAM>(info));
        }
        break;
    case CAM_FRAME:
        frameHandler(header, body);
        break;
    default:
        errorHandler(header.status);
        break;
    }
}

// Parses a frame into the next slot of a ring and posts the slot's address, not a copy. The owner
// must not free it and must be done with it before kFrameSlots further frames arrive, when the
// slot is written again.
void CQN7OnNetCtrl::frameHandler(const tagNetMsgHeader& header, const uint8_t* body)
{
    if (header.status) {
        Post(WM_DVR_FRAME, header.status, 0);
        return;
    }
    // The index wraps on entry: with 4 slots, frames would go to 0, 1, 2, 3 and then find the
    // index at 4 and return to 0. A frame with an error status uses no slot.
    if (m_nNextFrame >= kFrameSlots || m_nNextFrame < 0)
        m_nNextFrame = 0;
    tagOnLineFrame& slot = m_pFrames[m_nNextFrame];
    ParseCamFrame(body, header.length, slot);
    Post(WM_DVR_FRAME, 0, reinterpret_cast<LPARAM>(&slot));
    ++m_nNextFrame;
}

// Returns a connected blocking socket that the caller must see closed, or 0 with the reason in
// m_nLastError. timeoutMs limits each send and receive; it does not limit the connect, which is
// what the watchdog is for.
SOCKET CQN7OnNetCtrl::connectInfoServer(const char* address, int port, DWORD timeoutMs, DWORD watchdogMs)
{
    if (port == 0)
        port = kDefaultCamPort;
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<u_short>(port));
    // The cast above would turn 65536 into port 0, so the range is checked on the full value
    // before the address is used.
    if (port < 0 || port > 0xFFFF || !ParseAddress(address, 31, peer.sin_addr)) {
        m_nLastError = NET_ERR_CONNECT;
        return 0;
    }
    SOCKET s = NewBoundSocket();
    const DWORD timeout = timeoutMs;
    if (!s || setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout)) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout)) != 0) {
        if (s)
            closesocket(s);
        m_nLastError = NET_ERR_SEND;
        return 0;
    }
    // With watchdogMs 0 there is no watchdog, and the connect takes as long as the system allows.
    tagConnectWatchdog* watchdog = watchdogMs ? StartConnectWatchdog(m_hWnd, s, watchdogMs) : nullptr;
    const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) == 0;
    // Tested before the connect's own result: if the watchdog won, closing the socket again could
    // hit a handle already given to someone else.
    if (StopConnectWatchdog(watchdog)) {
        // The watchdog closed the socket; its handle is no longer ours.
        m_nLastError = NET_ERR_TIMEOUT;
        return 0;
    }
    if (!connected) {
        closesocket(s);
        m_nLastError = NET_ERR_CONNECT;
        return 0;
    }
    return s;
}

// Connects and fills in the request, which is written only when a socket is returned. The user
// data is a reference to the caller's own copy and is wiped whether or not the connect worked.
SOCKET CQN7OnNetCtrl::beginUserRequest(UserInfoParm& user, const char* address, int port, DWORD watchdogMs,
                                       uint16_t command, tagOnLineMsgType& request)
{
    const SOCKET s = connectInfoServer(address, port, kInfoTimeoutMs, watchdogMs);
    if (s) {
        request = {};
        request.command = command;
        request.body.user = user;
    }
    WipeBytes(&user, sizeof(user));
    return s;
}

int CQN7OnNetCtrl::getServerVersion(tagONLINEVERSION2* out, UserInfoParm user, const char* address, int port)
{
    if (!out) {
        WipeBytes(&user, sizeof(user));
        return 0;
    }
    tagOnLineMsgType request;
    const SOCKET s = beginUserRequest(user, address, port, kVersionWatchdogMs, REQ_CAM_VERSION, request);
    if (!s)
        return 0;
    tagNetMsgHeader header;
    // The record's size is also the limit for the reply: ReceiveReply refuses a longer body, while
    // a shorter one is parsed by its actual length.
    uint8_t body[sizeof(tagONLINEVERSION2)];
    if (!ExchangeRequest(s, request, header, body, sizeof(body))) {
        m_nLastError = NET_ERR_SEND;
        return 0;
    }
    // After a return of 0, m_nLastError separates the cases: the camera's own status when it
    // refused, a NET_ERR code when the exchange failed.
    if (header.status) {
        m_nLastError = header.status;
        return 0;
    }
    ParseCamVersion(body, header.length, *out);
    return 1;
}

int CQN7OnNetCtrl::getCHInfoSet(tagCHINFOSET* out, UserInfoParm user, const char* address, int port)
{
    if (!out) {
        WipeBytes(&user, sizeof(user));
        return 0;
    }
    tagOnLineMsgType request;
    const SOCKET s = beginUserRequest(user, address, port, 0, REQ_CAM_CHINFO, request);
    if (!s)
        return 0;
    tagNetMsgHeader header;
    std::unique_ptr<uint8_t[]> body(new uint8_t[sizeof(tagCHINFOSET)]);
    const bool ok = ExchangeRequest(s, request, header, body.get(), sizeof(tagCHINFOSET));
    // The exchange is tested first because after a failure neither the length nor the body
    // describes a reply.
    if (!ok || !ParseChInfoSet(body.get(), header.length, *out)) {
        m_nLastError = NET_ERR_SEND;
        return 0;
    }
    return 1;
}

// Returns a code and not a success flag: 0 means the password was changed, and any nonzero status
// from the camera becomes ST_PASSWORD_REFUSED.
int CQN7OnNetCtrl::changePassword(tagReqPasswordParm parm, const char* address, int port)
{
    const SOCKET s = connectInfoServer(address, port, kInfoTimeoutMs, kPasswordWatchdogMs);
    if (!s) {
        WipeBytes(&parm, sizeof(parm));
        // A connect stopped by the watchdog is returned as NET_ERR_CONNECT too; only m_nLastError
        // then says NET_ERR_TIMEOUT.
        return m_nLastError == NET_ERR_SEND ? NET_ERR_SEND : NET_ERR_CONNECT;
    }
    tagOnLineMsgType request = {};
    request.command = REQ_CAM_PASSWORD;
    request.body.password = parm;
    WipeBytes(&parm, sizeof(parm));
    tagNetMsgHeader header;
    uint8_t body[sizeof(tagONLINEVERSION2)];
    if (!ExchangeRequest(s, request, header, body, sizeof(body))) {
        m_nLastError = NET_ERR_CONNECT;
        return NET_ERR_CONNECT;
    }
    return header.status == 0 ? 0 : ST_PASSWORD_REFUSED;
}

int CQN7OnNetCtrl::getServerVersionByNonBlocking(tagONLINEVERSION2* out, UserInfoParm user, const char* address,
                                                  int port)
{
    // A query still under way is given up first, as there is one version socket, one receiver and
    // one result pointer for all queries.
    CloseVersion();
    m_pVersionReceiver->Reset();
    m_pVersionResult = out;
    std::memset(&m_versionRequest, 0, sizeof(m_versionRequest));
    m_versionRequest.command = REQ_CAM_VERSION;
    m_versionRequest.body.user = user;
    WipeBytes(&user, sizeof(user));
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<u_short>(port));
    // Port 0 is refused here, whereas the blocking calls replace it with kDefaultCamPort.
    if (!out || port <= 0 || port > 0xFFFF || !ParseAddress(address, 31, peer.sin_addr) || !m_hWnd)
        return 0;
    SOCKET s = NewBoundSocket();
    if (!s)
        return 0;
    // Stored before the connect starts, for the same reason as the stream's handle. A return of 1
    // means only that the query is under way; OnConnected sends it and WM_CAM_VERSION announces
    // the result.
    m_hVersionSocket = s;
    m_bVersionMode = true;
    if (!StartAsyncConnect(s, m_hWnd, peer)) {
        CloseVersion();
        return 0;
    }
    return 1;
}

}  // namespace jandro
