/*
 * Plays the camera's side of a loopback connection from a script. For each connection Serve loops:
 * it reads a header and the body that header announces, passes both to Record, and lets Answer
 * pick a scripted reply by command number. A false result from Answer ends the loop. Frames come
 * from the script one at a time, the first after an accepted 0x2002 and one more for each 0x2302.
 * The script, the request list and the frame count are used under m_mutex, while each connection's
 * sendLock keeps messages from mixing on the wire.
 */
#include "framework/Framework.h"

#include "peers/CameraPeer.h"

#include "peers/WireBuilder.h"
#include "protocol/ByteReader.h"
#include "protocol/WireFormat.h"

#include <algorithm>

namespace {
constexpr uint32_t kMaxRequestBody = 1 << 16;
constexpr uint16_t kReply = 0x100;
constexpr uint16_t kIgnoredPtzReply = 0xE890;
}  // namespace

CCameraPeer::CCameraPeer() : CLoopbackServer(true) {}

CCameraPeer::~CCameraPeer()
{
    // Needed here because Serve and this class's members are already gone when the base destructor
    // runs.
    Stop();
}

namespace {
// TCP may hand over a message in parts, so this loops until n bytes are in. A closed connection
// (0) and an error (negative) both give false, even if some bytes had arrived.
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

void CCameraPeer::Serve(Connection& session)
{
    for (;;) {
        uint8_t head[kNetMsgHeaderSize];
        if (!ReceiveExactly(session.socket, head, sizeof(head)))
            return;
        CByteReader reader(head, sizeof(head));
        tagNetMsgHeader header = {};
        ReadNetMsgHeader(reader, header);
        // Checked before the body is allocated, since the length comes straight off the wire.
        // Exactly 65536 still passes.
        if (header.length > kMaxRequestBody)
            return;  // no camera request is this long
        std::vector<uint8_t> body(header.length);
        if (header.length && !ReceiveExactly(session.socket, body.data(), body.size()))
            return;
        // Comes before Answer, so a request is recorded even when the script then stays silent or
        // closes the connection.
        Record(session, header, body);
        if (!Answer(session, header, body))
            return;
    }
}

// A reply carries the request's number plus 0x100, so 0x2001 is answered by 0x2101.
std::vector<uint8_t> CCameraPeer::Reply(uint16_t request, uint16_t status, const std::vector<uint8_t>& body)
{
    return CWireBuilder::Message(static_cast<uint16_t>(request + kReply), status, body);
}

std::vector<uint8_t> CCameraPeer::FrameData(size_t size, uint8_t byte14, uint8_t byte15, uint8_t seed)
{
    std::vector<uint8_t> data(size);
    // The pattern counts up from seed and wraps at 256: seed 254 gives 254, 255, 0, 1. Bytes 14
    // and 15 are then overwritten if the data reaches that far.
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
    // 0xFFFFFFFF stands for the true data size; another value lets the announced length disagree
    // with the data sent.
    payload.U32(announcedLength == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : announcedLength);
    payload.U16(0).U16(0x6565);
    // The fields above take 34 bytes including the 2-byte headerLength, which does not count
    // itself. So 32 needs no padding and 40 adds 8 bytes; a value below 32 changes only the
    // announced number, not the layout.
    if (headerLength + 2u > 34u)
        payload.Fill(0, headerLength + 2u - 34u);
    payload.Bytes(data);
    return CWireBuilder::Message(0x2202, status, payload.bytes());
}

bool CCameraPeer::SendNextFrame(Connection& session)
{
    std::vector<uint8_t> message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A used-up script is not an error: nothing is sent and the connection stays open.
        if (m_framesSent >= static_cast<int>(m_script.frameSizeCodes.size()))
            return true;
        const uint8_t code = m_script.frameSizeCodes[m_framesSent];
        // The frame's index is the seed, so consecutive frames carry different data.
        message = FrameMessage(code, FrameData(m_script.frameDataSize, m_script.frameByte14, m_script.frameByte15,
                                               static_cast<uint8_t>(m_framesSent)));
        ++m_framesSent;
    }
    return SendWhole(session, message, false);
}

bool CCameraPeer::Answer(Connection& session, const tagNetMsgHeader& header, const std::vector<uint8_t>& body)
{
    (void)body;
    // Works on a copy, so one answer follows one state of the script and m_mutex is not held
    // during slow sends.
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
        // Only an accepted start is followed by a frame the client did not ask for.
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
        // Cuts the reply short before closing: 40 bytes become 20, and 8 or fewer become 4.
        // Commands that returned inside the switch never get here.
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

bool CCameraPeer::SendWhole(Connection& session, const std::vector<uint8_t>& message, bool split)
{
    // Held across all pieces and pauses, so SendRaw on another thread cannot put bytes in the
    // middle of a message.
    std::lock_guard<std::mutex> lock(session.sendLock);
    if (!session.open)
        return false;
    std::vector<size_t> pieces;
    // A 20-byte message goes out as 3, 5 and 12 bytes. At 8 bytes or fewer nothing would be left
    // for the third piece, so it goes whole.
    if (split && message.size() > 8)
        pieces = {3, 5, message.size() - 8};
    else
        pieces = {message.size()};
    size_t at = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            Sleep(30);  // lets the client see the pieces apart, as far as the stack allows
        if (!SendAll(session.socket, message.data() + at, pieces[i]))
            return false;
        at += pieces[i];
    }
    return true;
}

bool CCameraPeer::LastRequest(uint16_t command, tagCameraRequest& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Searches from the back, so the latest of several equal commands wins. Without a match, out
    // is left untouched.
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
        if (it->header.command == command) {
            out = *it;
            return true;
        }
    return false;
}

// The count rises before the frame is sent, so it can run slightly ahead of what the client has
// received.
int CCameraPeer::FramesSent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_framesSent;
}

// Sends arbitrary bytes on the newest connection, outside the request and reply cycle; false if
// there is none or it is closed.
bool CCameraPeer::SendRaw(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces)
{
    Connection* session = Newest();
    if (!session)
        return false;
    std::lock_guard<std::mutex> lock(session->sendLock);
    if (!session->open)
        return false;
    const std::vector<size_t> cuts = pieces.empty() ? std::vector<size_t>{bytes.size()} : pieces;
    size_t at = 0;
    for (size_t i = 0; i < cuts.size() && at < bytes.size(); ++i) {
        if (i)
            Sleep(30);
        // The last piece is trimmed to what remains: 10 bytes with pieces 4 and 20 go out as 4 and
        // 6. Pieces that add up to less leave the tail unsent, and the result is still true.
        const size_t piece = std::min(cuts[i], bytes.size() - at);
        if (!SendAll(session->socket, bytes.data() + at, piece))
            return false;
        at += piece;
    }
    return true;
}
