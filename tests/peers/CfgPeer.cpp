/*
 * Plays a settings device over TCP, taking one connection at a time and one request from each.
 * Start opens the listening socket and a thread; that thread polls for connections and, for each,
 * reads the request, checks its digests, records it, picks a reply and sends it. The test's thread
 * and the serving thread share scripts, queues, the password and counters under m_lock, while the
 * stop and hold flags are polled without it. The thread uses the object throughout, so it has to
 * end before the members are destroyed, which the destructor sees to.
 */
#include "framework/Framework.h"
#include "tests/peers/CfgPeer.h"

#include "protocol/CfgProtocol.h"
#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"
#include "protocol/Md4.h"
#include "protocol/WireFormat.h"

#include <cstring>

namespace {

constexpr uint32_t kMaxRequestLength = 65536;

std::vector<uint8_t> Digest(const std::string& text)
{
    uint8_t out[kDigestSize];
    DigestField(text.c_str(), out);
    return std::vector<uint8_t>(out, out + kDigestSize);
}

}  // namespace

CCfgPeer::CCfgPeer(const char* user, const char* password) : m_strUser(user), m_strPassword(password) {}

CCfgPeer::~CCfgPeer() { Stop(); }

bool CCfgPeer::Start(uint16_t port)
{
    return Start(port, INADDR_LOOPBACK);
}

bool CCfgPeer::Start(uint16_t port, uint32_t address)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    m_hListen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_hListen == INVALID_SOCKET)
        return false;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address);
    addr.sin_port = htons(port);
    int size = sizeof(addr);
    // With port 0 the system picks a port at bind, so getsockname reads the real one back into
    // addr. On failure the socket stays in m_hListen, where Stop finds and closes it.
    if (bind(m_hListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == SOCKET_ERROR ||
        listen(m_hListen, 8) == SOCKET_ERROR ||
        getsockname(m_hListen, reinterpret_cast<sockaddr*>(&addr), &size) == SOCKET_ERROR)
        return false;
    m_nPort = ntohs(addr.sin_port);
    m_hThread = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
    return m_hThread != nullptr;
}

void CCfgPeer::Stop()
{
    // Closes the filler sockets while Winsock is still started; WSACleanup comes further down.
    HoldConnections(false);
    if (m_hThread) {
        // Serve and ReadExactly wait at most 50 ms before looking at this flag again. The
        // listening socket is closed only after the thread has ended, because Serve still selects
        // on it until then.
        InterlockedExchange(&m_bStop, 1);
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    if (m_hListen != INVALID_SOCKET) {
        closesocket(m_hListen);
        m_hListen = INVALID_SOCKET;
        WSACleanup();
    }
}

void CCfgPeer::Script(uint16_t code, const tagCfgPeerReply& reply)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_scripts[code] = reply;
}

void CCfgPeer::Queue(uint16_t code, const tagCfgPeerReply& reply)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_queued[code].push_back(reply);
}

void CCfgPeer::ChangePasswordAfter(uint16_t code, const char* newPassword)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_nChangeCode = code;
    m_strNewPassword = newPassword;
}

void CCfgPeer::SetPassword(const char* password)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_strPassword = password;
}

void CCfgPeer::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bSilent = silent;
    // Either value also cancels a pending SilentAfter, so SetSilent(false) is not undone by a
    // later request.
    m_nSilentAfter = 0;
}

int CCfgPeer::SilentlyTaken()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nSilentlyTaken;
}

void CCfgPeer::SilentAfter(uint16_t code)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_nSilentAfter = code;
}

void CCfgPeer::HoldConnections(bool hold)
{
    if (!hold) {
        // Fillers that had completed their connect may still come out of accept afterwards. They
        // count as connections but leave no recorded request, since they sent nothing.
        InterlockedExchange(&m_bHold, 0);
        for (SOCKET s : m_fillers)
            closesocket(s);
        m_fillers.clear();
        return;
    }
    // The exchange returns the old value, so a second hold while one is in force adds no fillers.
    // The flag goes up before the fillers connect, to keep Serve from draining the queue.
    if (m_hListen == INVALID_SOCKET || InterlockedExchange(&m_bHold, 1))
        return;
    // Connections that nobody accepts fill the listen queue; once it is
    // full the system drops a new connection's first packet, and its
    // connect waits. A filler that does not complete shows the queue full.
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(m_nPort);
    for (int i = 0; i < 64; ++i) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET)
            break;
        // A non-blocking connect returns at once, and the select below then tells within 300 ms
        // whether it completed.
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        // The filler that never completes is kept too, so that releasing the hold closes it with
        // the others.
        m_fillers.push_back(s);
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval wait = {0, 300000};
        if (select(0, nullptr, &writable, nullptr, &wait) != 1)
            break;  // this one waits: the queue is full
    }
}

void CCfgPeer::SetResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_responder = std::move(responder);
}

void CCfgPeer::ScriptGeneric(uint16_t classCode, uint16_t subCode, const tagCfgPeerReply& reply)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Class 3 with sub-code 5 is stored under 0x00030005, the same number GenericScript reads from
    // the body bytes 0, 3, 0, 5.
    m_generic[(static_cast<uint32_t>(classCode) << 16) | subCode] = reply;
}

// The pointer leads into m_generic, so the caller copies the reply before it lets go of the lock.
const tagCfgPeerReply* CCfgPeer::GenericScript(const tagCfgPeerRequest& req) const
{
    if (req.code != REQ_GENERIC || req.body.size() < 4)
        return nullptr;
    // The body starts with the class and the sub-code, big-endian.
    const uint32_t key = (static_cast<uint32_t>(req.body[0]) << 24) | (req.body[1] << 16) | (req.body[2] << 8) | req.body[3];
    auto found = m_generic.find(key);
    return found == m_generic.end() ? nullptr : &found->second;
}

std::vector<tagCfgPeerRequest> CCfgPeer::Requests()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

int CCfgPeer::Connections()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nConnections;
}

DWORD WINAPI CCfgPeer::ThreadMain(LPVOID self)
{
    try {
        static_cast<CCfgPeer*>(self)->Serve();
    } catch (...) {
        // Nothing may cross the thread's edge.
    }
    return 0;
}

void CCfgPeer::Serve()
{
    while (!m_bStop) {
        // While held, connections stay in the listen queue unaccepted; the short sleep keeps the
        // stop flag in view.
        if (m_bHold) {
            Sleep(50);
            continue;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_hListen, &readable);
        timeval wait = {0, 50000};
        if (select(0, &readable, nullptr, nullptr, &wait) != 1)
            continue;
        SOCKET s = accept(m_hListen, nullptr, nullptr);
        if (s == INVALID_SOCKET)
            continue;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_nConnections;
        }
        const BOOL noDelay = TRUE;  // split replies leave in separate segments
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
        // Runs on this same thread, so a client that is kept waiting in silence also holds up the
        // clients behind it until it leaves or Stop is called.
        Answer(s);
        closesocket(s);
    }
}

// Gives false when the client closes, on an error, or when Stop interrupts the wait. A count of 0
// succeeds without touching the socket, which suits requests with no body. Answer also uses it to
// wait for a client to leave, ignoring the result.
bool CCfgPeer::ReadExactly(SOCKET s, uint8_t* to, int n)
{
    int have = 0;
    while (have < n && !m_bStop) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval wait = {0, 50000};
        if (select(0, &readable, nullptr, nullptr, &wait) != 1)
            continue;
        const int got = recv(s, reinterpret_cast<char*>(to) + have, n - have, 0);
        if (got <= 0)
            return false;
        have += got;
    }
    return have == n;
}

void CCfgPeer::Answer(SOCKET s)
{
    uint8_t head[8];
    if (!ReadExactly(s, head, 8))
        return;
    tagCfgPeerRequest req;
    CByteReader r(head, sizeof(head));
    tagNetMsgHeader header = {};
    ReadNetMsgHeader(r, header);
    req.code = header.command;
    req.flags = header.status;
    sockaddr_in local = {};
    int localSize = sizeof(local);
    // Asked of the accepted socket, this gives the address the client actually reached, even when
    // the peer listens on every address.
    if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &localSize) == 0) {
        req.localAddress = ntohl(local.sin_addr.s_addr);
        req.localPort = ntohs(local.sin_port);
    }
    req.length = header.length;
    // Checked before the buffer is allocated. A longer request is dropped without an answer and
    // does not appear in Requests; exactly 65536 bytes still passes.
    if (req.length > kMaxRequestLength)
        return;
    std::vector<uint8_t> rest(req.length);
    if (!ReadExactly(s, rest.data(), static_cast<int>(rest.size())))
        return;
    if (req.code == REQ_DISCOVERY) {
        // Discovery carries no digests, so it counts as matching and its whole body is kept.
        req.digestsMatch = true;
        req.body = rest;
    } else if (rest.size() >= 32) {
        // The user digest comes first, then the password digest, 16 bytes each. A request with
        // fewer than 32 bytes after the header keeps digestsMatch false and an empty body, and so
        // ends in ERR_PASSWORD.
        const std::vector<uint8_t> user(rest.begin(), rest.begin() + 16);
        const std::vector<uint8_t> password(rest.begin() + 16, rest.begin() + 32);
        std::string account;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Copied under the lock because SetPassword can change it from another thread; the
            // digests are then computed outside the lock.
            account = m_strPassword;
        }
        req.digestsMatch = user == Digest(m_strUser) && password == Digest(account);
        req.body.assign(rest.begin() + 32, rest.end());
    }

    tagCfgPeerReply reply;
    Responder responder;
    bool queuedReply = false;
    bool silent = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(req);
        // Read before the SilentAfter check, so the request that triggers the silence is itself
        // still answered.
        silent = m_bSilent;
        if (silent)
            ++m_nSilentlyTaken;
        if (m_nSilentAfter != 0 && req.code == m_nSilentAfter) {
            m_bSilent = true;  // from the next request on
            m_nSilentAfter = 0;
        }
        // The digests were compared above, so this request passes with the old password and the
        // next one needs the new.
        if (req.digestsMatch && m_nChangeCode != 0 && req.code == m_nChangeCode) {
            m_strPassword = m_strNewPassword;
            m_nChangeCode = 0;
        }
        std::deque<tagCfgPeerReply>& queued = m_queued[req.code];
        queuedReply = !queued.empty();
        // Copied so that it can run without the lock. It may call Script or SetPassword, which
        // take the same non-recursive mutex and would deadlock otherwise.
        responder = m_responder;
    }
    if (silent) {
        // Taken, never answered, never acted on.
        uint8_t drain[64];
        ReadExactly(s, drain, sizeof(drain));  // returns when the client leaves
        return;
    }
    // A queued reply or a failed digest check skips the responder altogether.
    const bool answered = !queuedReply && req.digestsMatch && responder && responder(req, reply);
    if (!answered) {
        std::lock_guard<std::mutex> lock(m_lock);
        std::deque<tagCfgPeerReply>& queued = m_queued[req.code];
        auto found = m_scripts.find(req.code);
        // The order is queued reply, generic script, then script of the code. With none of them
        // the reply keeps its defaults: status 0 and no body.
        if (!queued.empty()) {
            reply = queued.front();
            queued.pop_front();
        } else if (const tagCfgPeerReply* generic = GenericScript(req)) {
            reply = *generic;
        } else if (found != m_scripts.end()) {
            reply = found->second;
        }
    }
    if (!req.digestsMatch) {
        // Starts from a fresh reply so that a script's body, close or silent setting does not
        // carry over into the refusal.
        reply = tagCfgPeerReply();
        reply.status = ERR_PASSWORD;
    }
    if (reply.close)
        return;
    if (reply.silent) {
        uint8_t drain[64];
        ReadExactly(s, drain, sizeof(drain));  // returns when the client leaves
        return;
    }

    const uint16_t code = reply.code ? reply.code : static_cast<uint16_t>(req.code + kCfgReplyOffset);
    // A scripted length may differ from the body: length 20 with a 10-byte body announces 20 bytes
    // and sends 10, which shows how a client copes with a reply cut short.
    const uint32_t length = reply.length < 0 ? static_cast<uint32_t>(reply.body.size()) : static_cast<uint32_t>(reply.length);
    std::vector<uint8_t> msg;
    CByteWriter replyHead = AppendWriter(msg, kNetMsgHeaderSize);
    PutNetMsgHeader(replyHead, tagNetMsgHeader{code, reply.status, length});
    msg.insert(msg.end(), reply.body.begin(), reply.body.end());

    std::vector<int> chunks = reply.chunks;
    if (chunks.empty())
        chunks.push_back(static_cast<int>(msg.size()));
    size_t at = 0;
    for (size_t i = 0; i < chunks.size() && at < msg.size(); ++i) {
        // The last chunk takes whatever is left: a 20-byte message with chunks 3, 5, 4 leaves as
        // 3, 5 and 12 bytes.
        const int n = i + 1 == chunks.size() ? static_cast<int>(msg.size() - at) : chunks[i];
        if (send(s, reinterpret_cast<const char*>(msg.data() + at), n, 0) != n)
            return;
        at += n;
        Sleep(20);  // let each piece arrive on its own
    }
    // Let the client read everything before the close.
    shutdown(s, SD_SEND);
    uint8_t drain[64];
    // Waits for the client to close its side, or for Stop, because closing a socket with unread
    // input can reset the connection and lose reply bytes still on their way.
    ReadExactly(s, drain, sizeof(drain));
}
