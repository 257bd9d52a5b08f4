/*
 * Plays one archive file to a single client over a loopback TCP connection, answering as a
 * recorder would. Start opens the file, resets the play state and starts a thread; that thread
 * accepts the client and then repeats a short cycle of log block, play pass and socket work until
 * Stop or a broken connection ends it. Requests mostly just change the command, cursor and channel
 * list, and the next play pass acts on them. Outgoing messages pass through QueueReply, which
 * either queues them for the socket or hands frames to the owner's callback. The play state has no
 * lock, so it belongs to the thread while that runs.
 */
#include "framework/Framework.h"

#include "moravel/media/ArchiveServer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "moravel/media/FrameTag.h"
#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"
#include "solvik/FrameBlock.h"
#include "protocol/WireFormat.h"

namespace {

constexpr size_t kReceiveBuffer = 8192;
// A play pass gives up after about this many entries, so that requests and Stop are still seen
// during a long stretch with nothing to send.
constexpr int kWalkLimit = 1000;
constexpr int kLongScan = 500;
constexpr int64_t kGopSearchLimit = 20000;  // entries searched for a GOP's key frame
constexpr uint32_t kAudioFlag = 1u << 30;
constexpr uint32_t kNoPosition = 0xFFFFFFFF;

bool IsVideo(const tagARCHIVEINDEX& e)
{
    return IsVideoKind(StreamKeyKind(e.streamKey));
}

// Sets the carried mark of a video payload: the client decodes the frame
// without showing it.
void MarkCarried(uint8_t* payload, uint32_t size)
{
    uint8_t control = 0;
    // The tag test must agree with the offset GetVideoControlByte used, or the bit would land in
    // another byte. A payload too short for the control byte stays as it is.
    if (GetVideoControlByte(payload, size, control))
        payload[HasFrameTag(payload, size) ? 24 : 16] |= kControlCarried;
}

// Hands the blocks of one frame message to the owner's callback.
class CCallbackSink : public IFrameSink {
public:
    CCallbackSink(void* owner, CArchiveServer::FrameCallback callback) : m_pOwner(owner), m_pfn(callback) {}
    void OnFrame(uint16_t code, void* block) override { m_pfn(m_pOwner, code, block); }
    void OnFrameStatus(uint16_t) override {}

private:
    void* m_pOwner;
    CArchiveServer::FrameCallback m_pfn;
};

}  // namespace

// The size of m_payload doubles as the largest picture accepted: SendGop and SendFrame both refuse
// an entry that exceeds it.
CArchiveServer::CArchiveServer() : m_cache(kCacheEntries), m_recv(kReceiveBuffer), m_payload(kMaxVideoData)
{
}

CArchiveServer::~CArchiveServer()
{
    // The thread works on this object, so it must have ended before the members are destroyed.
    Stop();
}

// Wall-clock time in seconds since 1970 with fractions, made from the system's count of
// 100-nanosecond steps since 1601. Play passes use it only for differences between two moments.
double CArchiveServer::Now()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t t = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (static_cast<double>(t) - 116444736000000000.0) / 10000000.0;
}

// Returns the port to connect to, or -1. A server whose thread has ended by itself still holds the
// handle, so Stop must be called before it can be started again. When the archive cannot be
// opened, m_nOpenError keeps the reason.
int CArchiveServer::Start(const char* path, bool& needsPassword)
{
    needsPassword = false;
    if (m_hThread || !path)
        return -1;
    const std::string full = path;
    const size_t slash = full.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? "" : full.substr(0, slash);
    const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    m_nOpenError = m_archive.Open(folder.c_str(), name.c_str(), 1, 0, 0);
    if (m_nOpenError != 0)
        return -1;
    needsPassword = IsPasswordProtected(m_archive.Header().passwordDigest);

    WSADATA wsa;
    if (!m_bWinsock) {
        if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
            return -1;
        m_bWinsock = true;
    }
    const int port = OpenListenSocket();
    if (port < 0)
        return -1;

    // Command 48 is neither 1 nor 17, so nothing is played until the client asks for it. Until
    // then channels 1 to 4 are selected and the audio flag is set.
    m_nCommand = 48;
    m_nSpeed = 1;
    m_nPosition = 0;
    m_nFlags = 0xFFFFFFFF;
    m_nChannelCount = 4;
    m_nChannelBytes = 4;
    for (int i = 0; i < kServerPlayChannels; ++i)
        m_channels[i] = static_cast<uint8_t>(i + 1);
    m_nCursor = m_nSavedCursor = 0;
    m_bReposition = false;
    m_playTime = m_lastReport = m_baseMedia = m_baseWall = m_lastResync = 0;
    m_bStarted = m_bLagging = false;
    m_nDropped = 0;
    for (int c = 0; c < kChannels; ++c) {
        // -1 means that no frame was missed, while as a GOP number it matches no entry. The first
        // dependent frame of a channel therefore counts as needing its key frame.
        m_missed[c] = -1;
        m_lastKeyGop[c] = -1;
        m_lastKeyTime[c] = m_lastSentTime[c] = 0;
    }
    for (int c = 0; c <= kBatchChannels; ++c) {
        m_batchGop[c] = -1;
        m_batchStart[c] = m_batchEnd[c] = m_lastShown[c] = 0;
    }
    m_bLogDone = true;
    m_nRecv = 0;
    m_bLoggedIn = false;
    m_nCached = 0;

    // The flag is raised before the thread exists; otherwise Run could find it at 0 and leave at
    // once.
    InterlockedExchange(&m_bRun, 1);
    m_hThread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    if (!m_hThread) {
        InterlockedExchange(&m_bRun, 0);
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
        return -1;
    }
    return port;
}

int CArchiveServer::OpenListenSocket()
{
    m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_listen == INVALID_SOCKET)
        return -1;
    u_long nonBlocking = 1;
    BOOL reuse = TRUE;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // Binding to the loopback address keeps the server reachable from this computer only.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;  // the system picks the port
    int length = sizeof(address);
    if (ioctlsocket(m_listen, FIONBIO, &nonBlocking) != 0 ||
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof(reuse)) != 0 ||
        bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_listen, 5) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
        return -1;
    }
    // With port 0 the real number is known only after bind, which is why getsockname has to come
    // last in the chain above. The result is in host byte order.
    return ntohs(address.sin_port);
}

// The flag is cleared first and the thread waited for, because it uses the sockets without a lock;
// only then are they closed. The wait can last about a second while the thread is still waiting
// for a client. Calling this on the server's own thread, for instance from the frame callback,
// would wait forever. A second call finds nothing left to release.
void CArchiveServer::Stop()
{
    InterlockedExchange(&m_bRun, 0);
    if (m_hThread) {
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    if (m_client != INVALID_SOCKET) {
        closesocket(m_client);
        m_client = INVALID_SOCKET;
    }
    if (m_listen != INVALID_SOCKET) {
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
    }
    if (m_bWinsock) {
        WSACleanup();
        m_bWinsock = false;
    }
}

DWORD WINAPI CArchiveServer::ThreadProc(void* self)
{
    try {
        static_cast<CArchiveServer*>(self)->Run();
    } catch (...) {
        // Nothing may leave the thread; the connection simply ends.
    }
    return 0;
}

void CArchiveServer::Run()
{
    // Wait for the one client in one-second slices, so that Stop is seen.
    for (DWORD waited = 0; m_bRun && m_client == INVALID_SOCKET; ++waited) {
        if (waited >= kAcceptWaitSeconds)
            break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_listen, &readable);
        timeval second = {1, 0};
        if (select(0, &readable, nullptr, nullptr, &second) > 0)
            m_client = accept(m_listen, nullptr, nullptr);
    }
    // One client only: the port is no longer served from here on, and
    // after an hour without a client it is closed unserved.
    closesocket(m_listen);
    // Marking the socket as closed keeps Stop from closing the same handle again.
    m_listen = INVALID_SOCKET;
    if (m_client == INVALID_SOCKET)
        return;
    u_long nonBlocking = 1;
    ioctlsocket(m_client, FIONBIO, &nonBlocking);
    BOOL noDelay = TRUE;
    setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));

    // Each turn sends at most one log block and makes one play pass, so a log transfer and
    // playback advance side by side. Requests read later in the turn take effect in the next one.
    while (m_bRun) {
        SendLogBlock();
        PlayPump();
        fd_set readable, writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(m_client, &readable);
        // Writability is asked for only when something is queued. An idle socket is almost always
        // writable, and select would then return at once and keep the loop spinning.
        if (!m_sendList.empty())
            FD_SET(m_client, &writable);
        // Waiting at most one millisecond gives the play pass a fine enough clock to release
        // frames on time.
        timeval ms = {0, 1000};
        if (select(0, &readable, &writable, nullptr, &ms) < 0)
            break;
        if (FD_ISSET(m_client, &readable) && !Receive())
            break;
        if (FD_ISSET(m_client, &writable) && !m_sendList.empty() && !SendPending())
            break;
    }
    // The list and its frame count have to be cleared together, since the count limits what play
    // may queue.
    m_sendList.clear();
    m_nQueuedFrames = 0;
    closesocket(m_client);  // the peer sees the end; no second client is served
    m_client = INVALID_SOCKET;
}

// False ends the connection. One read may bring several messages or part of one: complete ones are
// handled in order and the rest stays at the front of the buffer. Example: 30 bytes with a body
// length of 16 make one message of 24 bytes, and the remaining 6 are moved down to wait for more.
bool CArchiveServer::Receive()
{
    if (m_nRecv >= m_recv.size())
        return false;
    const int got = recv(m_client, reinterpret_cast<char*>(m_recv.data() + m_nRecv),
                         static_cast<int>(m_recv.size() - m_nRecv), 0);
    if (got == 0)
        return false;
    if (got < 0)
        return WSAGetLastError() == WSAEWOULDBLOCK;
    m_nRecv += static_cast<size_t>(got);
    while (m_nRecv >= kNetMsgHeaderSize) {
        tagNetMsgHeader head = {};
        CByteReader header(m_recv.data(), m_nRecv);
        ReadNetMsgHeader(header, head);
        const uint32_t body = head.length;
        // The length is compared before the header size is added, so a value near 0xFFFFFFFF
        // cannot wrap in the sum below.
        if (body > m_recv.size() - kNetMsgHeaderSize)
            return false;  // a message that cannot fit the buffer ends the connection
        const size_t total = kNetMsgHeaderSize + body;
        if (m_nRecv < total)
            break;
        HandleRequest(head.command, m_recv.data() + kNetMsgHeaderSize, body);
        std::memmove(m_recv.data(), m_recv.data() + total, m_nRecv - total);
        m_nRecv -= total;
    }
    return true;
}

// Sends from the front of the list until it is empty or the socket takes no more. An item sent in
// part keeps its progress in `sent` and goes on from there when the socket is next writable. False
// means a real socket error.
bool CArchiveServer::SendPending()
{
    while (!m_sendList.empty()) {
        SendItem& item = m_sendList.front();
        const int n = send(m_client, reinterpret_cast<const char*>(item.bytes.data() + item.sent),
                           static_cast<int>(item.bytes.size() - item.sent), 0);
        if (n < 0)
            return WSAGetLastError() == WSAEWOULDBLOCK;
        item.sent += static_cast<size_t>(n);
        if (item.sent < item.bytes.size())
            return true;
        UnlinkSendItem();
    }
    return true;
}

// `frame` marks the messages counted in m_nQueuedFrames, by which play holds back for a slow
// client. Replies, GOP lists and carried frames are queued without being counted.
void CArchiveServer::AppendSendItem(std::vector<uint8_t> message, bool frame)
{
    SendItem item;
    item.bytes = std::move(message);
    item.frame = frame;
    m_sendList.push_back(std::move(item));
    if (frame)
        ++m_nQueuedFrames;
}

void CArchiveServer::UnlinkSendItem()
{
    if (m_sendList.empty())
        return;
    if (m_sendList.front().frame)
        --m_nQueuedFrames;
    m_sendList.pop_front();
}

std::vector<uint8_t> CArchiveServer::DiskStatusReply()
{
    const tagARCHIVEHEADER& h = m_archive.Header();
    DiskStatusInfo d;
    d.fileSize = m_archive.FileSize();
    d.firstTime = h.firstVideoTime;
    d.lastTime = h.lastVideoTime;
    d.nfsTime = h.nfsTime;
    d.entryCount = h.indexCount;
    d.timeZoneIndex = h.timeZoneIndex;
    d.dstFlag = h.dstFlag;
    return BuildDiskStatusReply(d);
}

// With a callback set, frame messages are decoded and delivered right here, on the calling thread.
// They never enter the send list, so they do not raise the queued-frame count; other replies still
// go to the socket.
void CArchiveServer::QueueReply(std::vector<uint8_t> message, bool frame)
{
    uint16_t command = 0;
    CByteReader header(message.data(), message.size());
    if (m_pfnFrameCallback && message.size() >= kNetMsgHeaderSize && header.GetU16(command) &&
        command == PB_FRAME_MESSAGE) {
        // Decoded by the recorder client's own codec, so the owner gets
        // exactly the blocks a recorder connection would give it.
        CCallbackSink sink(m_pOwner, m_pfnFrameCallback);
        DecodeFrameMessage(FrameClient::Playback, 0, message.data() + kNetMsgHeaderSize,
                           message.size() - kNetMsgHeaderSize, ClientBlockHeap(), sink);
        return;
    }
    AppendSendItem(std::move(message), frame);
}

// A login must succeed before anything else is answered; earlier requests are dropped without a
// reply. A later login that fails gets a refusal but does not take the first one back.
void CArchiveServer::HandleRequest(uint16_t command, const uint8_t* body, uint32_t length)
{
    const tagARCHIVEHEADER& h = m_archive.Header();
    if (command == PB_REQ_LOGIN) {
        uint8_t user[16], password[16];
        // The user name is not compared: the file holds only a password.
        const bool ok = ParseLoginRequest(body, length, user, password) &&
                        std::memcmp(password, h.passwordDigest, 16) == 0;
        if (ok)
            m_bLoggedIn = true;
        QueueReply(BuildLoginReply(ok, h.timeZoneIndex, h.dstFlag), false);
        return;
    }
    if (!m_bLoggedIn)
        return;
    switch (command) {
    case PB_REQ_VERSION:
        QueueReply(BuildVersionReply(), false);
        break;
    case PB_REQ_LOGOUT:
        QueueReply(BuildMessage(PB_REQ_LOGOUT + PB_REPLY_OFFSET, 0, nullptr, 0), false);
        break;
    case PB_REQ_HDD_STATUS:
        QueueReply(DiskStatusReply(), false);
        break;
    case PB_REQ_CONTENTS: {
        const std::vector<uint16_t>& keys = m_archive.StreamKeys();
        // A recorder always sends 32 content words and clients expect them:
        // a file that holds fewer is padded with zeros.
        std::vector<uint32_t> words = m_archive.ContentWords();
        if (words.size() < kContentListWords)
            words.resize(kContentListWords, 0);
        QueueReply(BuildContentListReply(static_cast<uint16_t>(m_archive.VideoStreamCount()), keys.data(), keys.size(),
                                    words.data(), words.size()),
              false);
        break;
    }
    case PB_REQ_LOG: {
        uint32_t from = 0, to = 0;
        // The reply only announces whether there is a log to send. The records follow from
        // SendLogBlock in later turns of the loop.
        const uint16_t status = ParseTimeRange(body, length, from, to) ? SetLogRange(from, to) : kStatusNoData;
        QueueReply(BuildMessage(PB_REQ_LOG + PB_REPLY_OFFSET, status, nullptr, 0), false);
        break;
    }
    case PB_REQ_PLAY_CTRL: {
        PlayControlRequest request;
        if (!ParsePlayControl(body, length, request)) {
            QueueReply(BuildPositionMessage(kStatusNoData, static_cast<uint32_t>(m_playTime), 0), false);
            break;
        }
        const uint16_t status = SetPlayControl(request);
        // SetPlayControl runs first because it may change m_playTime. The reply repeats the
        // requested time, not the time of the entry that was found for it.
        const uint32_t position =
            request.position == kNoPosition ? static_cast<uint32_t>(m_playTime) : request.position;
        QueueReply(BuildPositionMessage(status, position, 0), false);
        break;
    }
    case PB_REQ_REGION_SIZE:
        ReplyRegionSize(body, length);
        break;
    default:
        break;  // keep-alive and anything else: no reply
    }
}

// Measures the recording between two times. The start looks for the first entry at or after it and
// the end for the last one at or before it; both results can lie just outside the index, hence the
// range checks. Example: entries 10 and 40 at offsets 1,000,000 and 4,000,000 give 3000 kilobytes
// and 30 frames.
void CArchiveServer::ReplyRegionSize(const uint8_t* body, uint32_t length)
{
    uint32_t from = 0, to = 0;
    int64_t a = -1, b = -1;
    tagARCHIVEINDEX ea, eb;
    uint8_t reply[8] = {};
    const int64_t count = m_archive.Header().indexCount;
    const bool ok = ParseTimeRange(body, length, from, to) && m_archive.FindFrame(from, a, true) &&
                    m_archive.FindFrame(to, b, false) && a >= 0 && a < count && b >= 0 && b < count &&
                    GetIndexEntry(a, ea) && GetIndexEntry(b, eb);
    if (!ok) {
        // A time outside the file's video: nothing to measure.
        QueueReply(BuildMessage(PB_REQ_REGION_SIZE + PB_REPLY_OFFSET, kStatusNoData, reply, sizeof(reply)), false);
        return;
    }
    // When both times fall into a gap, the start's entry can come after the end's; the differences
    // are then 0 instead of wrapping.
    const uint64_t bytes = eb.offset > ea.offset ? eb.offset - ea.offset : 0;
    CByteWriter w(reply, sizeof(reply));
    w.PutU32(static_cast<uint32_t>(bytes / 1000));       // kilobytes
    w.PutU32(static_cast<uint32_t>(b > a ? b - a : 0));  // frames
    QueueReply(BuildMessage(PB_REQ_REGION_SIZE + PB_REPLY_OFFSET, 0, reply, sizeof(reply)), false);
}

// Keeps one window of the index in memory and reloads it around the wanted entry, so that walks in
// either direction mostly stay inside it. The window is shifted to the file's edge when the entry
// is near the start or the end. The false for an index outside the file is also what stops several
// of the walks below.
bool CArchiveServer::GetIndexEntry(int64_t index, tagARCHIVEINDEX& entry)
{
    const int64_t count = m_archive.Header().indexCount;
    if (index < 0 || index >= count)
        return false;
    if (index < m_nCacheFirst || index >= m_nCacheFirst + m_nCached) {
        int64_t first = index - kCacheEntries / 2;
        if (index < kCacheEntries / 2)
            first = 0;
        else if (count - index < kCacheEntries / 2)
            first = std::max<int64_t>(0, count - kCacheEntries);
        int64_t n = kCacheEntries;
        if (!m_archive.ReadIndex(first, n, m_cache.data())) {
            // The failed read may have overwritten part of the buffer, so none of it counts as
            // loaded any more.
            m_nCached = 0;
            return false;
        }
        m_nCacheFirst = first;
        m_nCached = n;
    }
    entry = m_cache[static_cast<size_t>(index - m_nCacheFirst)];
    return true;
}

bool CArchiveServer::IsSelected(int channel) const
{
    if (channel <= 0 || channel >= kChannels)
        return false;  // the tables hold channels 1 to 63
    for (int i = 0; i < m_nChannelBytes; ++i)
        if (m_channels[i] == channel)
            return true;
    return false;
}

// Takes over a play request; the next pass acts on it. Play resumes from the saved cursor unless a
// position is given. A position without any frame returns before the channel list is touched,
// though command, speed and flags are stored by then.
uint16_t CArchiveServer::SetPlayControl(const PlayControlRequest& r)
{
    m_nCommand = r.command;
    m_nSpeed = r.speed;
    m_nPosition = r.position;
    m_nFlags = r.flags;
    m_nCursor = m_nSavedCursor;
    if (r.position != kNoPosition) {
        // Commands 17 and 18 run backward, so they look for the last entry at or before the time;
        // the others take the first one at or after it. If that finds nothing, the opposite search
        // is tried.
        const bool atOrAfter = r.command != 17 && r.command != 18;
        int64_t index = 0;
        bool found = m_archive.FindFrame(r.position, index, atOrAfter);
        if (!found) {
            m_nCursor = m_nSavedCursor;
            found = m_archive.FindFrame(r.position, index, !atOrAfter);
        }
        if (!found)
            return kStatusNoData;
        m_nCursor = index;
        m_playTime = r.position;
        m_bReposition = true;
    }
    const int rounded = std::min(kServerPlayChannels, (r.channelBytes + 3) / 4 * 4);
    uint8_t channels[kServerPlayChannels];
    std::memset(channels, 0xFF, sizeof(channels));
    std::memcpy(channels, r.channels, static_cast<size_t>(r.channelBytes));
    // The two single-step commands need StepFrame every time, even if nothing else changed. A new
    // channel list needs it too, so that the new channels get a picture. The comparison covers the
    // 0xFF padding: 5 channel bytes are compared as 8.
    if (r.command == 2 || r.command == 18 || std::memcmp(channels, m_channels, static_cast<size_t>(rounded)) != 0)
        m_bReposition = true;
    std::memcpy(m_channels, channels, sizeof(m_channels));
    m_nChannelBytes = r.channelBytes;
    m_nChannelCount = 0;
    for (int i = 0; i < m_nChannelBytes; ++i)
        if (m_channels[i] != 0xFF)
            ++m_nChannelCount;
    // Both bases at zero mean that the play clock is not set; PlayPaced starts it at the next
    // frame it meets.
    m_baseMedia = m_baseWall = 0;
    m_bStarted = false;
    // After a jump back the old times would lie ahead of the new frames, and SendFrame would take
    // these as too close to the last shown one and hide them.
    for (int c = 1; c <= kBatchChannels; ++c)
        m_lastShown[c] = 0;
    m_bLagging = false;
    return 0;
}

void CArchiveServer::EndOfData()
{
    QueueReply(BuildPositionMessage(kStatusNoData, static_cast<uint32_t>(m_playTime), 0), false);
    // Command 48 stops the play passes until the client sends a new request, so the end is
    // reported once.
    m_nCommand = 48;
}

// A dependent frame can be decoded only after its own key frame and without a gap since. Example:
// after a key frame of GOP 7, frames of GOP 7 need nothing more until one is skipped, which sets
// m_missed. Channels beyond the tables always count as needing it.
bool CArchiveServer::NeedsKeyFrame(const tagARCHIVEINDEX& e) const
{
    const int ch = StreamKeyChannel(e.streamKey);
    if (ch >= kChannels)
        return true;
    return !(m_missed[ch] == -1 && m_lastKeyGop[ch] == e.gop);
}

// Gives the client what it needs before a dependent frame: the frame's group from its key frame
// on. True means that the group was sent or had been already; the callers then send the frame
// itself with SendFrame. False means that no usable group was found.
bool CArchiveServer::SendGop(int64_t index, const tagARCHIVEINDEX& e)
{
    const int ch = StreamKeyChannel(e.streamKey);
    if (ch <= 0 || ch >= kChannels)
        return false;
    const double t = EntryTime(e);
    // GOP numbers come from five bits and repeat after 31, so the number alone proves nothing; the
    // time must also lie within the list sent last.
    if (ch <= kBatchChannels && m_batchGop[ch] == e.gop && t >= m_batchStart[ch] && t <= m_batchEnd[ch])
        return true;
    tagARCHIVEINDEX x;
    int64_t key = -1;
    for (int64_t i = index; i >= 0 && index - i <= kGopSearchLimit; --i) {
        if (!GetIndexEntry(i, x))
            return false;
        if (x.streamKey == e.streamKey && x.keyFrame && x.gop == e.gop) {
            key = i;
            break;
        }
    }
    if (key < 0)
        return false;
    // The group's members from its key frame: at least up to the frame
    // asked for, and the whole batch list when the group has that many.
    std::vector<int64_t> members;
    std::vector<tagARCHIVEINDEX> entries;
    int target = -1;  // the asked frame's place among the members
    const int64_t count = m_archive.Header().indexCount;
    for (int64_t i = key; i < count && i - key <= kGopSearchLimit; ++i) {
        if (members.size() >= static_cast<size_t>(kMaxGopBatch) && target >= 0)
            break;
        if (!GetIndexEntry(i, x))
            break;
        if (x.streamKey != e.streamKey)
            continue;
        // A key frame with another GOP number opens the next group, so this one is complete.
        if (i != key && x.keyFrame && x.gop != e.gop)
            break;
        if (i == index)
            target = static_cast<int>(members.size());
        members.push_back(i);
        entries.push_back(x);
    }
    // Read every member's payload; a member that cannot be read ends the
    // group there. The frames before the asked one must all be there, or
    // the client's decoder would be fed a gap.
    std::vector<std::vector<uint8_t>> payloads;
    for (size_t m = 0; m < entries.size(); ++m) {
        // The size is the file's word: bounded by the largest picture and
        // by the frame data area before anything is allocated for it.
        if (entries[m].size > m_payload.size() || !m_archive.HoldsFrameData(entries[m])) {
            // Cutting the entries here keeps them the same length as the payloads, which are used
            // side by side below.
            entries.resize(m);
            break;
        }
        std::vector<uint8_t> p(entries[m].size);
        if (!m_archive.ReadFrameData(entries[m], p.data(), static_cast<uint32_t>(p.size()))) {
            entries.resize(m);
            break;
        }
        payloads.push_back(std::move(p));
    }
    // For a frame at place 5 the five entries 0 to 4 must be there. The frame itself may be
    // absent, since the caller reads and sends it separately.
    if (entries.empty() || (target >= 0 && static_cast<int>(entries.size()) < target))
        return false;
    const size_t inBatch = std::min(entries.size(), static_cast<size_t>(kMaxGopBatch));
    SendGopBatch(ch, entries.data(), payloads.data(), inBatch);
    if (target > kMaxGopBatch - 1) {
        // A group longer than the batch list: the pictures from the batch's
        // last one up to the asked frame follow as frames the client
        // decodes without showing. The batch's last picture comes again
        // first, so that the client decodes the batch before the frames
        // after it.
        for (int m = kMaxGopBatch - 1; m < target; ++m)
            QueueCarriedFrame(entries[static_cast<size_t>(m)], payloads[static_cast<size_t>(m)]);
        // The range now reaches to the last frame sent, so a request for one of these frames is
        // not answered with the list again.
        if (ch <= kBatchChannels)
            m_batchEnd[ch] = EntryTime(entries[static_cast<size_t>(target - 1)]);
    }
    return true;
}

// Needs at least one entry, since the first and last set the range that SendGop checks. Clearing
// m_missed and noting the key frame's GOP lets the following frames of this group go out without
// another list.
void CArchiveServer::SendGopBatch(int ch, const tagARCHIVEINDEX* entries, const std::vector<uint8_t>* payloads,
                                  size_t n)
{
    std::vector<const uint8_t*> pointers;
    for (size_t m = 0; m < n; ++m)
        pointers.push_back(payloads[m].data());
    if (ch <= kBatchChannels) {
        m_batchGop[ch] = entries[0].gop;
        m_batchStart[ch] = EntryTime(entries[0]);
        m_batchEnd[ch] = EntryTime(entries[n - 1]);
    }
    m_missed[ch] = -1;
    m_lastKeyGop[ch] = entries[0].gop;
    m_lastKeyTime[ch] = EntryTime(entries[0]);
    QueueReply(BuildGopListMessage(entries, pointers.data(), n), false);
}

// The payload is taken by value, so setting the mark leaves the caller's bytes unchanged.
void CArchiveServer::QueueCarriedFrame(const tagARCHIVEINDEX& e, std::vector<uint8_t> payload)
{
    MarkCarried(payload.data(), e.size);
    QueueReply(BuildVideoFrameMessage(e, payload.data()), false);
}

// Sends one entry and returns whether the client will show it; false covers both an unreadable
// entry and a carried picture. It sets m_nCursor to this very entry, so callers that play on must
// move the cursor afterwards.
bool CArchiveServer::SendFrame(int64_t index, const tagARCHIVEINDEX& e)
{
    if (e.size > m_payload.size() || !m_archive.ReadFrameData(e, m_payload.data(), static_cast<uint32_t>(m_payload.size())))
        return false;
    const double t = EntryTime(e);
    bool shown = true;
    std::vector<uint8_t> message;
    if (IsVideo(e)) {
        const int ch = StreamKeyChannel(e.streamKey);
        uint8_t control = 0;
        const bool hasControl = GetVideoControlByte(m_payload.data(), e.size, control);
        shown = !(hasControl && (control & kControlCarried));
        if (ch < kChannels)
            m_lastSentTime[ch] = t;
        // In forward play at normal speed with several channels, each channel shows at most 20
        // pictures a second. Example: of frames at 0.00, 0.04 and 0.08 seconds the second is
        // marked as carried and the third is shown. The marked one is still sent because later
        // pictures may depend on it.
        if (shown && m_nCommand == 1 && m_nSpeed == 1 && m_nChannelCount > 1 && ch >= 1 && ch <= kBatchChannels) {
            if (t - m_lastShown[ch] < 0.05) {
                // Too close to the channel's last shown frame: the client
                // steps over it.
                MarkCarried(m_payload.data(), e.size);
                shown = false;
            } else {
                m_lastShown[ch] = t;
            }
        }
        if (e.keyFrame && ch < kChannels) {
            m_missed[ch] = -1;
            m_lastKeyGop[ch] = e.gop;
            m_lastKeyTime[ch] = t;
            if (ch >= 1 && ch <= kBatchChannels) {
                m_batchGop[ch] = e.gop;
                // A range of a single moment: only the key frame counts as delivered, so a later
                // frame of the group still gets the list if one was missed.
                m_batchStart[ch] = m_batchEnd[ch] = t;
            }
        }
        message = BuildVideoFrameMessage(e, m_payload.data());
    } else {
        message = BuildOtherFrameMessage(e, m_payload.data());
    }
    m_nCursor = index;
    m_playTime = t;
    // The position is reported every two seconds of recording times the speed: at speed 4 after 8
    // seconds, which is about every two seconds for the viewer. The absolute difference makes this
    // work for backward play too.
    const double step = (m_nSpeed == 0 || m_nSpeed == 130) ? 2.0 : 2.0 * m_nSpeed;
    if (std::fabs(std::floor(m_playTime) - std::floor(m_lastReport)) >= step) {
        m_nSavedCursor = index;
        m_lastReport = m_playTime;
        QueueReply(BuildPositionMessage(kStatusPosition, static_cast<uint32_t>(m_playTime), 0), false);
    }
    QueueReply(std::move(message), true);
    m_nSavedCursor = index;
    return shown;
}

// True lets the caller go on to the next entry, even if this one was passed over. False ends its
// pass, and the cursor is then already where play resumes, so the caller must not move it.
bool CArchiveServer::TrySendFrame(int64_t index, const tagARCHIVEINDEX& e, int direction)
{
    if (m_nQueuedFrames >= kMaxQueuedFrames) {
        // The cursor stays on this entry, which is tried again when the client has taken some
        // frames.
        m_nCursor = index;
        return false;
    }
    if (m_nDropped > 5) {
        // After a run of drops only key frames go out until play catches up.
        if (e.keyFrame) {
            SendFrame(index, e);
            m_nDropped = 0;
        }
        return true;
    }
    if (e.keyFrame || !NeedsKeyFrame(e)) {
        SendFrame(index, e);
        m_nDropped = 0;
        return true;
    }
    if (SendGop(index, e)) {
        SendFrame(index, e);
        return true;
    }
    // A frame whose group cannot be sent is stepped over; staying on it would stop play here for
    // good.
    m_nCursor = index + direction;
    return false;
}

// False only when the frame's group could not be supplied. An entry that cannot be read gives true
// with `shown` false, so the caller looks further.
bool CArchiveServer::StepOne(int64_t index, const tagARCHIVEINDEX& e, bool& shown)
{
    shown = false;
    if (!e.keyFrame && NeedsKeyFrame(e) && !SendGop(index, e))
        return false;
    shown = SendFrame(index, e);
    return true;
}

void CArchiveServer::StepFrame()
{
    // Cleared before the walk, so that one request leads to one search, whatever its outcome.
    m_bReposition = false;
    tagARCHIVEINDEX e;
    bool shown = false;
    if (m_nCommand == 2 || m_nCommand == 18) {
        const int direction = m_nCommand == 2 ? 1 : -1;
        // The walk starts beside the cursor, so the current picture is not repeated. Carried
        // pictures on the way are sent, because the decoder needs them, but only a shown one
        // completes the step.
        int64_t i = m_nCursor + direction;
        for (int n = 0; n < kWalkLimit && GetIndexEntry(i, e); ++n, i += direction) {
            if (!IsVideo(e) || !IsSelected(StreamKeyChannel(e.streamKey)))
                continue;
            if (!StepOne(i, e, shown)) {
                EndOfData();
                return;
            }
            if (shown)
                return;
        }
        EndOfData();
        return;
    }
    if (m_nCommand == 48 || m_nCommand == 64) {
        // Every selected channel gets its picture (the walk used to end
        // at the first picture shown, and the other panes stayed blank). A
        // channel is done once a picture of it is shown, or when the group
        // its frame needs cannot be found; the others go on.
        const double target = m_nPosition == kNoPosition ? m_playTime : m_nPosition;
        bool done[kChannels] = {};
        int doneCount = 0;
        for (int direction : {1, -1}) {
            // SendFrame moves the cursor, so the backward walk starts below the last entry the
            // forward one sent. Channels already done are passed over.
            for (int64_t i = direction == 1 ? m_nCursor : m_nCursor - 1; GetIndexEntry(i, e); i += direction) {
                // Only pictures near the wanted time are used: for 100.7 the entries of seconds 98
                // to 102 qualify, and the first one beyond them ends the walk.
                if (std::fabs(double(e.seconds) - std::floor(target)) > 2)
                    break;
                const int channel = StreamKeyChannel(e.streamKey);
                if (!IsVideo(e) || !IsSelected(channel) || done[channel])
                    continue;
                // A carried picture does not finish its channel; the walk goes on to one that is
                // shown.
                if (StepOne(i, e, shown) && !shown)
                    continue;
                done[channel] = true;
                if (++doneCount >= m_nChannelCount)
                    return;
            }
        }
    }
}

void CArchiveServer::PlayPump()
{
    // For commands 1 and 17 this only clears the flag, and play goes on below from the cursor.
    if (m_bReposition)
        StepFrame();
    if (m_nQueuedFrames >= kMaxQueuedFrames)
        return;
    if (m_nCommand != 1 && m_nCommand != 17)
        return;
    const int64_t count = m_archive.Header().indexCount;
    if (m_nCursor < 0 || m_nCursor >= count) {
        // The cursor is brought back into the index, so that a later request starts from a valid
        // entry; an empty index gives 0.
        m_nCursor = m_nCursor < 0 ? 0 : std::max<int64_t>(0, count - 1);
        EndOfData();
        return;
    }
    const int direction = m_nCommand == 1 ? 1 : -1;
    const double factor = m_nSpeed == 130 ? 0.5 : double(m_nSpeed);
    const double now = Now();
    // Every five seconds a lagging play gets another chance: dependent frames are allowed again
    // and the clock restarts at the next frame, which drops the delay built up so far.
    if (now - m_lastResync > 5) {
        m_lastResync = now;
        if (m_bLagging) {
            m_bLagging = false;
            m_baseMedia = m_baseWall = 0;
        }
    }
    int examined = 0;
    if (m_nSpeed == 0)
        PlayUnpaced(direction, examined);
    else
        PlayPaced(direction, factor, now, examined);
    // After a long stretch the client is told the new position, so that its time display follows.
    // Command 48 means that EndOfData has just reported the end.
    if (examined >= kLongScan && m_nCommand != 48) {
        tagARCHIVEINDEX e;
        if (GetIndexEntry(std::min(std::max<int64_t>(m_nCursor, 0), count - 1), e))
            m_playTime = EntryTime(e);
        m_nSavedCursor = m_nCursor;
        QueueReply(BuildPositionMessage(kStatusPosition, static_cast<uint32_t>(m_playTime), 1), false);
    }
}

// Speed 0 has no clock: frames go out as fast as the queue takes them. Without m_bBulk a pass ends
// after one selected picture; with it the pass goes on until the queue is full or an entry that is
// not video was handled.
void CArchiveServer::PlayUnpaced(int direction, int& examined)
{
    const int64_t count = m_archive.Header().indexCount;
    tagARCHIVEINDEX e;
    int withoutVideo = 0;
    for (int64_t i = m_nCursor; i >= 0 && i < count; i += direction) {
        if (!GetIndexEntry(i, e)) {
            EndOfData();
            return;
        }
        ++examined;
        // Worked out before the entry is sent but acted on afterwards, so the last entry still
        // goes out before the end is reported.
        const bool atEnd = (direction > 0 && i == count - 1) || (direction < 0 && i == 0);
        bool endPass = false;
        if (IsVideo(e)) {
            if (IsSelected(StreamKeyChannel(e.streamKey))) {
                withoutVideo = 0;
                if (!TrySendFrame(i, e, direction))
                    return;  // the cursor is set where play resumes
                m_nCursor = i + direction;
                endPass = !m_bBulk || m_nQueuedFrames >= kMaxQueuedFrames;
            } else {
                m_nCursor = i + direction;
                ++withoutVideo;
            }
        } else {
            ++withoutVideo;
            if (StreamKeyKind(e.streamKey) != KIND_AUDIO || (m_nFlags & kAudioFlag))
                SendFrame(i, e);
            m_nCursor = i + direction;
            endPass = true;
        }
        if (atEnd) {
            EndOfData();
            return;
        }
        if (endPass || withoutVideo >= kWalkLimit)
            return;
    }
}

// Releases frames by comparing their time with a clock that runs at `factor` times wall time from
// the base pair. A frame ahead of the clock ends the pass and waits, one close to it is sent, and
// one behind it is dropped. The cursor always names the entry to look at in the next pass.
void CArchiveServer::PlayPaced(int direction, double factor, double now, int& examined)
{
    const int64_t count = m_archive.Header().indexCount;
    // In this mode only key frames are sent, which need no other picture and let play keep up. It
    // is fixed for the whole pass, so a lag noticed below takes effect in the next one.
    const bool skip = m_bLagging || (m_nChannelCount > 1 && factor > 1);
    const bool forward = direction > 0;
    tagARCHIVEINDEX e;
    int sent = 0;
    int dropped = 0;
    for (int64_t i = m_nCursor; i >= 0 && i < count && examined < kWalkLimit; i += direction) {
        if (!GetIndexEntry(i, e)) {
            EndOfData();
            return;
        }
        ++examined;
        const bool atEnd = (forward && i == count - 1) || (!forward && i == 0);
        const double t = EntryTime(e);
        const int ch = StreamKeyChannel(e.streamKey);
        if (IsVideo(e)) {
            if (skip && !e.keyFrame) {
                m_nCursor = i + direction;
            } else if (!IsSelected(ch)) {
                if (ch < kChannels)
                    m_missed[ch] = i;
                m_nCursor = i + direction;
            } else {
                if (m_baseMedia == 0 && m_baseWall == 0) {
                    m_baseMedia = t;
                    m_baseWall = now;
                }
                // Example: with the base at media time 1000 and wall time 50, a pass at 51.5 with
                // factor 4 has 6 seconds elapsed, so the target is 1006 forward or 994 backward.
                const double elapsed = (now - m_baseWall) * factor;
                const double target = forward ? m_baseMedia + elapsed : m_baseMedia - elapsed;
                if (!m_bStarted) {
                    m_bStarted = true;
                    if (!TrySendFrame(i, e, direction))
                        return;
                    m_nCursor = i + direction;
                    ++sent;
                } else {
                    // With a forward target of 1006 and factor 4, a frame at 1006.05 waits, one at
                    // 1005.90 is sent and one at 1005.80 is late.
                    const bool early = forward ? t > target + 0.02 : t < target - 0.02;
                    const bool onTime = forward ? t >= target - 0.04 * factor : t <= target + 0.02;
                    if (early) {
                        m_nCursor = i;
                        const double ahead = std::trunc(target - t);
                        // A gap of 8 seconds or more in the recording is not waited out: the next
                        // pass restarts the clock at this frame and sends it.
                        if (ahead >= 8 || ahead <= -8)
                            m_baseMedia = m_baseWall = 0;
                        return;
                    }
                    if (onTime) {
                        if (!TrySendFrame(i, e, direction))
                            return;
                        m_nCursor = i + direction;
                        ++sent;
                    } else {
                        if (ch < kChannels)
                            m_missed[ch] = i;
                        m_nCursor = i + direction;
                        const double behind = forward ? target - t : t - target;
                        if ((forward && behind >= 0.2) || (!forward && behind >= 0.5))
                            m_bLagging = true;
                        if (!skip) {
                            // Limits the drops of one pass to the factor times the number of
                            // channels: at normal speed with 4 channels the fifth late frame ends
                            // it. m_nDropped goes on counting across passes and makes TrySendFrame
                            // wait for a key frame after more than five.
                            if (dropped >= static_cast<int>(factor) * m_nChannelCount)
                                return;
                            ++dropped;
                            ++m_nDropped;
                        }
                    }
                }
            }
        } else if (StreamKeyKind(e.streamKey) == KIND_AUDIO) {
            if (m_nFlags & kAudioFlag) {
                if (m_baseMedia == 0 && m_baseWall == 0) {
                    m_baseMedia = t;
                    m_baseWall = now;
                }
                // Audio ahead of the clock holds back everything behind it, since the cursor stays
                // on it.
                if (t > m_baseMedia + (now - m_baseWall) + 0.02) {
                    m_nCursor = i;
                    return;
                }
                SendFrame(i, e);
            }
            m_nCursor = i + direction;
        } else {
            // Entries that are neither video nor audio have no pacing of their own and go out as
            // soon as the walk reaches them.
            SendFrame(i, e);
            m_nCursor = i + direction;
        }
        if (atEnd) {
            EndOfData();
            return;
        }
        // A normal pass sends about one picture per channel and then returns to the socket; in
        // key-frame mode the walk goes on, as few entries qualify.
        if (!skip && sent >= m_nChannelCount)
            return;
        if (m_nQueuedFrames >= kMaxQueuedFrames)
            return;
    }
}

// Times outside the recording are replaced by its first or last video time, so a range that is too
// wide simply means the whole log.
uint16_t CArchiveServer::SetLogRange(uint32_t from, uint32_t to)
{
    const tagARCHIVEHEADER& h = m_archive.Header();
    if (from < h.firstVideoTime || from > h.lastVideoTime)
        from = h.firstVideoTime;
    if (to < h.firstVideoTime || to > h.lastVideoTime)
        to = h.lastVideoTime;
    // Any transfer still running is ended first; if the search below fails, no blocks of the old
    // range follow.
    m_bLogDone = true;
    uint64_t start = 0, end = 0;
    if (h.logSize == 0 || !m_archive.FindLogOffset(from, start, false) || !m_archive.FindLogOffset(to, end, true))
        return kStatusNoData;
    m_logStart = m_logCurrent = start;
    m_logEnd = end;
    m_bLogDone = start >= end;  // nothing between them: no block
    return 0;
}

void CArchiveServer::SendLogBlock()
{
    if (m_bLogDone)
        return;
    // The buffer has room for kLogBlockRoom slots, the limit given to the reader, while
    // kLogBlockSlots are asked for.
    std::vector<uint8_t> slots(size_t(kLogBlockRoom) * kLogRecordSize);
    int count = kLogBlockSlots;
    if (!m_archive.ReadLogRecords(m_logCurrent, slots.data(), count, kLogBlockRoom) || count <= 0) {
        m_bLogDone = true;
        return;
    }
    m_logCurrent += uint64_t(count) * kLogRecordSize;
    // Blocks are not cut at the end of the range, so the final one may pass it; reaching or
    // passing the end marks it as the last for the client.
    const bool last = m_logCurrent >= m_logEnd;
    QueueReply(BuildLogBlockMessage(slots.data(), static_cast<size_t>(count), last), false);
    if (last)
        m_bLogDone = true;
}
