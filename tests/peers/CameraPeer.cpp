#include "framework/Framework.h"

#include "peers/CameraPeer.h"

#include "peers/WireBuilder.h"
#include "tessaly/shell/protocol/ByteReader.h"

#include <algorithm>

namespace {
constexpr uint32_t kMaxRequestBody = 1 << 16;
constexpr uint16_t kReply = 0x100;
constexpr uint16_t kIgnoredPtzReply = 0xE890;
}  // namespace

struct CCameraPeer::Session {
    CCameraPeer* peer;
    SOCKET socket;
    int id;
    HANDLE thread = nullptr;
    std::mutex sendLock;
    volatile LONG open = 1;
};

CCameraPeer::CCameraPeer()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_changed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CCameraPeer::~CCameraPeer()
{
    Stop();
    CloseHandle(m_changed);
    WSACleanup();
}

bool CCameraPeer::Start()
{
    m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_listen == INVALID_SOCKET)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listen, 8) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_acceptThread = CreateThread(nullptr, 0, AcceptThread, this, 0, nullptr);
    return m_acceptThread != nullptr;
}

void CCameraPeer::Stop()
{
    if (InterlockedExchange(&m_stopping, 1))
        return;
    if (m_listen != INVALID_SOCKET) {
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
    }
    if (m_acceptThread) {
        WaitForSingleObject(m_acceptThread, INFINITE);
        CloseHandle(m_acceptThread);
        m_acceptThread = nullptr;
    }
    CloseAll();
    std::vector<Session*> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sessions.swap(m_sessions);
    }
    for (Session* session : sessions) {
        WaitForSingleObject(session->thread, INFINITE);
        CloseHandle(session->thread);
        delete session;
    }
}

DWORD WINAPI CCameraPeer::AcceptThread(void* self)
{
    auto* peer = static_cast<CCameraPeer*>(self);
    for (;;) {
        SOCKET client = accept(peer->m_listen, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return 0;  // the listening socket was closed
        BOOL noDelay = TRUE;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
        auto* session = new Session;
        session->peer = peer;
        session->socket = client;
        {
            std::lock_guard<std::mutex> lock(peer->m_mutex);
            if (peer->m_stopping) {
                closesocket(client);
                delete session;
                return 0;
            }
            peer->m_sessions.push_back(session);
            session->id = static_cast<int>(peer->m_sessions.size());
        }
        session->thread = CreateThread(nullptr, 0, SessionThread, session, 0, nullptr);
        SetEvent(peer->m_changed);
    }
}

DWORD WINAPI CCameraPeer::SessionThread(void* parameter)
{
    auto* session = static_cast<Session*>(parameter);
    session->peer->Serve(*session);
    {
        std::lock_guard<std::mutex> lock(session->sendLock);
        if (InterlockedExchange(&session->open, 0))
            closesocket(session->socket);
    }
    {
        std::lock_guard<std::mutex> lock(session->peer->m_mutex);
        ++session->peer->m_closed;
    }
    SetEvent(session->peer->m_changed);
    return 0;
}

namespace {
bool ReceiveExactly(SOCKET s, uint8_t* buffer, size_t n)
{
    size_t got = 0;
    while (got < n) {
        const int r = recv(s, reinterpret_cast<char*>(buffer + got), static_cast<int>(n - got), 0);
        if (r <= 0)
            return false;
        got += static_cast<size_t>(r);
    }
    return true;
}
}  // namespace

void CCameraPeer::Serve(Session& session)
{
    for (;;) {
        uint8_t head[kNetMsgHeaderSize];
        if (!ReceiveExactly(session.socket, head, sizeof(head)))
            return;
        CByteReader reader(head, sizeof(head));
        tagNetMsgHeader header = {};
        reader.GetU16(header.command);
        reader.GetU16(header.status);
        reader.GetU32(header.length);
        if (header.length > kMaxRequestBody)
            return;  // no camera request is this long
        std::vector<uint8_t> body(header.length);
        if (header.length && !ReceiveExactly(session.socket, body.data(), body.size()))
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back({session.id, header, body});
        }
        SetEvent(m_changed);
        if (!Answer(session, header, body))
            return;
    }
}

std::vector<uint8_t> CCameraPeer::Reply(uint16_t request, uint16_t status, const std::vector<uint8_t>& body)
{
    return CWireBuilder::Message(static_cast<uint16_t>(request + kReply), status, body);
}

std::vector<uint8_t> CCameraPeer::FrameData(size_t size, uint8_t byte14, uint8_t byte15, uint8_t seed)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(seed + i);
    if (size > 14)
        data[14] = byte14;
    if (size > 15)
        data[15] = byte15;
    return data;
}

std::vector<uint8_t> CCameraPeer::FrameMessage(uint8_t sizeCode, const std::vector<uint8_t>& data, uint16_t status,
                                               uint16_t headerLength, uint32_t announcedLength)
{
    CWireBuilder payload;
    payload.U16(headerLength).U32(0).U8(0x61).U8(sizeCode).U16(0).U8(0x62).U8(0).U8(0).U8(0x63);
    payload.U32(0x64646464).U32(0).U32(0);
    payload.U32(announcedLength == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : announcedLength);
    payload.U16(0).U16(0x6565);
    if (headerLength + 2u > 34u)
        payload.Fill(0, headerLength + 2u - 34u);
    payload.Bytes(data);
    return CWireBuilder::Message(0x2202, status, payload.bytes());
}

bool CCameraPeer::SendNextFrame(Session& session)
{
    std::vector<uint8_t> message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_framesSent >= static_cast<int>(m_script.frameSizeCodes.size()))
            return true;
        const uint8_t code = m_script.frameSizeCodes[m_framesSent];
        message = FrameMessage(code, FrameData(m_script.frameDataSize, m_script.frameByte14, m_script.frameByte15,
                                               static_cast<uint8_t>(m_framesSent)));
        ++m_framesSent;
    }
    return SendWhole(session, message, false);
}

bool CCameraPeer::Answer(Session& session, const tagNetMsgHeader& header, const std::vector<uint8_t>& body)
{
    (void)body;
    tagCameraScript script;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        script = m_script;
    }
    if (script.closeAfterRequest == header.command)
        return false;
    if (script.silent)
        return true;

    std::vector<uint8_t> reply;
    bool framesFollow = false;
    bool ignoredFollows = false;
    switch (header.command) {
    case 0x2001: {
        CWireBuilder b;
        b.Text(script.version1, 32).Text(script.version2, 32);
        reply = Reply(header.command, 0, script.versionBody.empty() ? b.bytes() : script.versionBody);
        break;
    }
    case 0x2002:
        reply = Reply(header.command, script.startStatus);
        framesFollow = script.startStatus == 0;
        break;
    case 0x2004:
        reply = Reply(header.command, script.changeStatus);
        break;
    case 0x2005:
        return true;  // the client closes at once
    case 0x2006: {
        CWireBuilder b;
        b.U16(static_cast<uint32_t>(script.chinfo.size())).Bytes(script.chinfo);
        reply = Reply(header.command, 0, b.bytes());
        break;
    }
    case 0x2007:
        reply = Reply(header.command, script.passwordStatus);
        break;
    case 0x2008:
        reply = Reply(header.command, 0, script.noticeBody);
        break;
    case 0x2009: {
        CWireBuilder b;
        b.U32(script.installWord);
        reply = Reply(header.command, 0, b.bytes());
        break;
    }
    case 0x2017:
        reply = Reply(header.command, script.ptzInfoStatus, script.ptzInfoBody);
        break;
    case 0x2302:
        return SendNextFrame(session);
    case 0x2010:
        reply = Reply(header.command, script.ptzLoginStatus);
        ignoredFollows = script.ptzIgnoredReplyAfterLogin;
        break;
    default:  // the pan-tilt-zoom commands
        reply = Reply(header.command, script.ptzCommandStatus);
        break;
    }
    if (script.closeMidReplyTo == header.command) {
        reply.resize(reply.size() > 8 ? reply.size() / 2 : 4);
        SendWhole(session, reply, false);
        return false;
    }
    if (!SendWhole(session, reply, script.splitSends))
        return false;
    if (ignoredFollows && !SendWhole(session, CWireBuilder::Message(kIgnoredPtzReply, 0, {}), false))
        return false;
    return !framesFollow || SendNextFrame(session);
}

bool CCameraPeer::SendWhole(Session& session, const std::vector<uint8_t>& message, bool split)
{
    std::lock_guard<std::mutex> lock(session.sendLock);
    if (!session.open)
        return false;
    std::vector<size_t> pieces;
    if (split && message.size() > 8)
        pieces = {3, 5, message.size() - 8};
    else
        pieces = {message.size()};
    size_t at = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            Sleep(30);  // lets the client see the pieces apart, as far as the stack allows
        size_t sent = 0;
        while (sent < pieces[i]) {
            const int n = send(session.socket, reinterpret_cast<const char*>(message.data() + at + sent),
                               static_cast<int>(pieces[i] - sent), 0);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        at += pieces[i];
    }
    return true;
}

std::vector<tagCameraRequest> CCameraPeer::Requests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int CCameraPeer::CountRequests(uint16_t command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
                                          [&](const tagCameraRequest& r) { return r.header.command == command; }));
}

bool CCameraPeer::LastRequest(uint16_t command, tagCameraRequest& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
        if (it->header.command == command) {
            out = *it;
            return true;
        }
    return false;
}

int CCameraPeer::Connections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_sessions.size());
}

int CCameraPeer::ClosedConnections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

int CCameraPeer::FramesSent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_framesSent;
}

bool CCameraPeer::WaitFor(DWORD guardMs, bool (CCameraPeer::*done)(int, uint16_t), int count, uint16_t command)
{
    const DWORD start = GetTickCount();
    while (!(this->*done)(count, command)) {
        if (GetTickCount() - start > guardMs)
            return false;
        WaitForSingleObject(m_changed, 50);
    }
    return true;
}

bool CCameraPeer::WaitForRequest(uint16_t command, int count, DWORD guardMs)
{
    return WaitFor(guardMs, &CCameraPeer::HasRequests, count, command);
}

bool CCameraPeer::WaitForConnections(int count, DWORD guardMs)
{
    return WaitFor(guardMs, &CCameraPeer::HasConnections, count, 0);
}

bool CCameraPeer::WaitForClosed(int count, DWORD guardMs)
{
    return WaitFor(guardMs, &CCameraPeer::HasClosed, count, 0);
}

bool CCameraPeer::SendRaw(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces)
{
    Session* session = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sessions.empty())
            return false;
        session = m_sessions.back();
    }
    std::lock_guard<std::mutex> lock(session->sendLock);
    if (!session->open)
        return false;
    const std::vector<size_t> cuts = pieces.empty() ? std::vector<size_t>{bytes.size()} : pieces;
    size_t at = 0;
    for (size_t i = 0; i < cuts.size() && at < bytes.size(); ++i) {
        if (i)
            Sleep(30);
        const size_t piece = std::min(cuts[i], bytes.size() - at);
        size_t sent = 0;
        while (sent < piece) {
            const int n = send(session->socket, reinterpret_cast<const char*>(bytes.data() + at + sent),
                               static_cast<int>(piece - sent), 0);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        at += piece;
    }
    return true;
}

void CCameraPeer::CloseAll()
{
    std::vector<Session*> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sessions = m_sessions;
    }
    for (Session* session : sessions) {
        std::lock_guard<std::mutex> lock(session->sendLock);
        if (InterlockedExchange(&session->open, 0)) {
            shutdown(session->socket, SD_BOTH);
            closesocket(session->socket);
        }
    }
}
