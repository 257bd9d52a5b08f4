/*
 * Plays the recorder's side of the message protocol from a script set by the test. ServeRequests
 * cuts the received bytes into messages, logs them and passes them to Answer, which gathers the
 * replies in a list and sends them in order. Live video runs on threads of its own, and tests push
 * further messages through SendToService and SendRaw. These senders share a session's sendLock, so
 * messages do not mix on the wire. The frame builders write a message head of group word, record
 * count and batch flag, followed by the records.
 */
#include "framework/Framework.h"

#include "peers/RecorderSim.h"

#include "peers/LiveFrames.h"
#include "peers/WireBuilder.h"
#include "solvik/FrameBlock.h"
#include "solvik/shared/MsgAssembler.h"
#include "protocol/ByteReader.h"

#include <algorithm>
#include <cstdint>
#include <memory>

CRecorderSim::CRecorderSim() : CLoopbackServer(false) {}

CRecorderSim::~CRecorderSim()
{
    // By the time the base destructor runs, this class's Serve and its script are gone, so the
    // connection threads must have ended here.
    Stop();
}

void CRecorderSim::Serve(Connection& connection)
{
    Session& session = static_cast<Session&>(connection);
    ServeRequests(session);
    // The live senders stop with the connection: the session they send on
    // lives until this thread ends.
    InterlockedExchange(&session.liveStop, 1);
    // The list is filled by Answer on this same thread, so it is read without a lock.
    for (HANDLE thread : session.live) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    session.live.clear();
}

void CRecorderSim::ServeRequests(Session& session)
{
    CMsgAssembler assembler(1 << 20);
    for (;;) {
        const int n = recv(session.socket, reinterpret_cast<char*>(assembler.FreeSpace()),
                           static_cast<int>(std::min<size_t>(assembler.FreeRoom(), 65536)), 0);
        if (n <= 0)
            return;
        assembler.Commit(static_cast<size_t>(n));
        // One receive may bring several messages or only part of one, so this takes out whole
        // messages until more bytes are needed.
        for (;;) {
            tagNetMsgHeader header;
            const uint8_t* body = nullptr;
            const CMsgAssembler::Next next = assembler.NextMessage(header, body);
            // Returning ends Serve, and ConnectionThread then closes the socket.
            if (next == CMsgAssembler::Next::Oversized || next == CMsgAssembler::Next::NoMemory)
                return;
            if (next == CMsgAssembler::Next::NeedMore)
                break;
            std::vector<uint8_t> copy(body, body + header.length);
            bool silent;
            uint16_t closeOn;
            DWORD delay;
            bool stopReading;
            {
                // Only the settings needed before the answer are read here. Answer copies the
                // whole script after the delay, so a change made while this thread sleeps still
                // shapes the reply.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back({session.id, header, copy});
                silent = m_script.silent;
                closeOn = m_script.closeAfterRequest;
                delay = m_script.replyDelayMs;
                stopReading = m_script.stopReading;
            }
            Signal();
            // The request is already logged and signalled, so a test can wait for it although the
            // client sees only a closed connection. Zero means no such command.
            if (closeOn && header.command == closeOn)
                return;
            if (silent)
                continue;
            if (delay)
                Sleep(delay);
            Answer(session, header, copy);
            // The login has been answered by now. The loop polls open, which CloseAll clears, so
            // Stop can still end this thread.
            if (stopReading && (header.command == REQ_LIVE_LOGIN || header.command == REQ_PB_LOGIN)) {
                // A recorder that stalls: whatever the client sends fills
                // the buffers between them.
                while (session.open)
                    Sleep(20);
                return;
            }
        }
    }
}

bool CRecorderSim::SendWhole(Session& session, const std::vector<uint8_t>& message, bool split)
{
    std::vector<size_t> pieces;
    // The cuts fall inside the 8-byte header, right after it and in the middle of the body: 108
    // bytes go out as 3, 5, 50 and 50. A message of 8 bytes or fewer goes out whole.
    if (split && message.size() > 8) {
        const size_t rest = message.size() - 8;
        pieces = {3, 5, rest / 2, rest - rest / 2};
    } else {
        pieces = {message.size()};
    }
    // Held over the pieces and the pauses between them, so that no other thread's message lands in
    // between and the socket is not closed halfway.
    std::lock_guard<std::mutex> lock(session.sendLock);
    size_t at = 0;
    for (size_t piece : pieces) {
        if (!session.open)
            return false;
        if (!SendAll(session.socket, message.data() + at, piece))
            return false;
        at += piece;
        if (pieces.size() > 1)
            Sleep(20);  // lets the client see the pieces as separate receives
    }
    return true;
}

std::vector<uint8_t> CRecorderSim::Reply(uint16_t request, uint16_t status, const std::vector<uint8_t>& body)
{
    return CWireBuilder::Message(ReplyOf(request), status, body);
}

std::vector<uint8_t> CRecorderSim::VideoFrameMessage(uint8_t channel, int records, uint32_t seconds,
                                                     size_t dataSize, bool tagged, uint16_t status, bool batch)
{
    // The kind sits above bit 10 and the channel in the low bits; a kind of 2 with channel 3 would
    // give 2051. The other builders form the word the same way.
    const uint16_t group = static_cast<uint16_t>((FRAME_VIDEO << 10) | channel);
    CWireBuilder body;
    body.U16(group).U16(static_cast<uint32_t>(records)).U32(batch ? 1 : 0);
    for (int i = 0; i < records; ++i) {
        CWireBuilder data;
        // A tagged payload opens with the 0x5A fill in place of the two fixed words.
        if (tagged)
            data.Fill(0x5A, 16);
        else
            data.U32(0xFFFFFFFF).U32(0);
        data.LE32(seconds + i).LE32(0).LE32(0);  // 352x240, key frame
        // The filler bytes equal their own offset modulo 256. A dataSize smaller than the opening
        // fields has no effect, and the size written below is the real one.
        while (data.size() < dataSize)
            data.U8(static_cast<uint8_t>(data.size()));
        // Record i is a second and a millisecond later than the one before: with seconds at 1000,
        // record 2 is stamped 1002 s and 2000 us. The event bits carry i.
        body.U16(group).U8(0).U8(0).U32(static_cast<uint32_t>(i)).U32(seconds + i).U32(i * 1000u);
        body.U32(static_cast<uint32_t>(data.size())).Bytes(data.bytes());
    }
    return CWireBuilder::Message(REQ_FRAME, status, body.bytes());
}

std::vector<uint8_t> CRecorderSim::VideoPayloadMessage(uint8_t channel,
                                                       const std::vector<std::vector<uint8_t>>& payloads,
                                                       uint32_t seconds, bool batch)
{
    const uint16_t group = static_cast<uint16_t>((FRAME_VIDEO << 10) | channel);
    CWireBuilder body;
    body.U16(group).U16(static_cast<uint32_t>(payloads.size())).U32(batch ? 1 : 0);
    for (size_t i = 0; i < payloads.size(); ++i) {
        // The payloads go in unchanged, one second apart, with the position in the list as event
        // bits. An empty list gives a message with a record count of 0.
        body.U16(group).U8(0).U8(0).U32(static_cast<uint32_t>(i)).U32(seconds + static_cast<uint32_t>(i)).U32(0);
        body.U32(static_cast<uint32_t>(payloads[i].size())).Bytes(payloads[i]);
    }
    return CWireBuilder::Message(REQ_FRAME, 0, body.bytes());
}

namespace {

// Adds the kernel and user time of the calling thread, so it must be called on the thread being
// measured. A failed query counts as 0.
int64_t ThreadCpu100ns()
{
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user))
        return 0;
    // The time comes as two 32-bit halves; a high half of 1 and a low half of 5 make 4294967301.
    auto value = [](const FILETIME& t) { return static_cast<int64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
    return value(kernel) + value(user);
}

}  // namespace

DWORD WINAPI CRecorderSim::LiveThread(void* param)
{
    // Once the thread runs, the job is its to delete; Answer deletes it only when the thread could
    // not be created.
    std::unique_ptr<LiveJob> job(static_cast<LiveJob*>(param));
    Session& session = *job->session;
    const tagSimScript& script = job->script;
    const int fps = std::max(1, script.liveFps);
    int64_t spent = ThreadCpu100ns();
    const DWORD begun = GetTickCount();
    // A negative liveFrames streams until the connection closes or Serve sets liveStop. Both flags
    // are looked at before each picture, so a stop takes effect after the current send and sleep.
    for (int n = 0; (script.liveFrames < 0 || n < script.liveFrames) && session.open && !session.liveStop; ++n) {
        const std::vector<uint8_t> payload = script.liveVideo(job->channel, n);
        // Each record is stamped with the moment its picture was taken.
        const tagLiveStamp stamp = LiveStamp(kLiveStart, n, fps);
        if (!job->sim->SendWhole(session, LiveVideoMessage(job->channel, stamp, payload), false))
            break;
        // Tested after the send, so 3 closes the connection behind the third picture, and 0 has
        // the same effect as 1.
        if (script.liveDropAfter >= 0 && n + 1 >= script.liveDropAfter) {
            std::lock_guard<std::mutex> lock(session.sendLock);
            if (InterlockedExchange(&session.open, 0))
                closesocket(session.socket);
            break;
        }
        // The recorder's pace, not a check of the client's: picture n + 1
        // goes out when it is taken, however long sending n took.
        const int64_t due = static_cast<int64_t>(n + 1) * 1000 / fps;
        // Time is measured from the start of the stream, so delays do not add up. At 25 a second
        // the second picture is due at 40 ms and the third at 80; a late one goes out without a
        // sleep.
        const int64_t now = static_cast<int64_t>(GetTickCount() - begun);
        if (due > now)
            Sleep(static_cast<DWORD>(due - now));
        // Added in each round, so the total can be followed while the stream is still running.
        job->sim->m_liveCpu100ns += ThreadCpu100ns() - spent;
        spent = ThreadCpu100ns();
    }
    // The breaks above leave before the addition in the loop, so the remaining time is added here.
    job->sim->m_liveCpu100ns += ThreadCpu100ns() - spent;
    return 0;
}

std::vector<uint8_t> CRecorderSim::LogBlockMessage(const std::vector<uint8_t>& records, bool last)
{
    const uint16_t group = static_cast<uint16_t>(FRAME_LOG << 10);
    CWireBuilder body;
    body.U16(group).U16(1).U32(0);
    // Unlike a video record, this one has no word of event bits: seconds, microseconds and size
    // follow the info bytes directly. The second info byte is 1 on the last block, which tells the
    // client that the log is complete.
    body.U16(group).U8(0).U8(last ? 1 : 0).U32(0).U32(0).U32(static_cast<uint32_t>(records.size())).Bytes(records);
    return CWireBuilder::Message(REQ_FRAME, 0, body.bytes());
}

std::vector<uint8_t> CRecorderSim::LiveLogMessage(const std::vector<uint8_t>& records, uint32_t seconds)
{
    const uint16_t group = static_cast<uint16_t>(FRAME_LOG << 10);
    CWireBuilder body;
    body.U16(group).U16(1).U32(0);
    // Same layout as a log block, but stamped with a time and without the mark of a last block.
    body.U16(group).U8(0).U8(0).U32(seconds).U32(0).U32(static_cast<uint32_t>(records.size())).Bytes(records);
    return CWireBuilder::Message(REQ_FRAME, 0, body.bytes());
}

std::vector<uint8_t> CRecorderSim::AudioFrameMessage(uint8_t channel, uint32_t seconds,
                                                     const std::vector<uint8_t>& block)
{
    const uint16_t group = static_cast<uint16_t>((FRAME_AUDIO << 10) | channel);
    CWireBuilder body;
    body.U16(group).U16(1).U32(0);
    // Audio uses the short record form of the log messages, without event bits, and adds the
    // channel to the group word.
    body.U16(group).U8(0).U8(0).U32(seconds).U32(0).U32(static_cast<uint32_t>(block.size())).Bytes(block);
    return CWireBuilder::Message(REQ_FRAME, 0, body.bytes());
}

std::vector<uint8_t> CRecorderSim::TextFrameMessage(uint8_t channel, uint32_t seconds, uint32_t microseconds,
                                                    const std::vector<uint8_t>& text)
{
    const uint16_t group = static_cast<uint16_t>((FRAME_TEXT << 10) | channel);
    CWireBuilder body;
    body.U16(group).U16(1).U32(0);
    // Text keeps the microseconds given by the caller, where the audio and live log builders write
    // 0.
    body.U16(group).U8(0).U8(0).U32(seconds).U32(microseconds).U32(static_cast<uint32_t>(text.size())).Bytes(text);
    return CWireBuilder::Message(REQ_FRAME, 0, body.bytes());
}

void CRecorderSim::LogRecord(std::vector<uint8_t>& block, uint32_t seconds, uint16_t milliseconds, uint8_t channel,
                             uint32_t code, uint8_t category, uint16_t extraLength)
{
    CWireBuilder r;
    // Appends one 16-byte entry, so repeated calls build up a block for LogBlockMessage. Only the
    // length of the extra data is written; its bytes are for the caller to append.
    r.U32(seconds).U16(milliseconds).U16(extraLength).U8(0).U8(category).U8(0).U8(channel).U32(code);
    block.insert(block.end(), r.bytes().begin(), r.bytes().end());
}

std::vector<uint8_t> CRecorderSim::EtcFrameMessage(uint32_t kind, uint8_t channel, int records, uint32_t seconds,
                                                   size_t dataSize, uint16_t status, uint8_t infoByte2)
{
    const uint16_t group = static_cast<uint16_t>((kind << 10) | channel);
    CWireBuilder body;
    body.U16(group).U16(static_cast<uint32_t>(records)).U32(0);
    for (int i = 0; i < records; ++i) {
        body.U16(group).U8(0).U8(infoByte2).U32(seconds + i).U32(i).U32(static_cast<uint32_t>(dataSize));
        // Byte b of record i is b + i modulo 256, so record 2 begins 2, 3, 4 and the records of a
        // message can be told apart.
        for (size_t b = 0; b < dataSize; ++b)
            body.U8(static_cast<uint8_t>(b + i));
    }
    return CWireBuilder::Message(REQ_FRAME, status, body.bytes());
}

void CRecorderSim::Answer(Session& session, const tagNetMsgHeader& header, const std::vector<uint8_t>& body)
{
    tagSimScript script;
    {
        // Working on a copy lets the script's callbacks, the sleeps and the sends run without
        // m_mutex, while the test is free to change the script.
        std::lock_guard<std::mutex> lock(m_mutex);
        script = m_script;
    }
    std::vector<std::vector<uint8_t>> out;
    size_t pacedFrom = SIZE_MAX;  // the messages from here on are an unpaced play's frames
    auto contentList = [&] {
        CWireBuilder b;
        b.U16(script.contentFirstWord).U16(static_cast<uint32_t>(script.content.size()));
        for (const tagSimContentItem& item : script.content)
            b.U16(item.word).U16(static_cast<uint32_t>(item.data.size())).Bytes(item.data);
        // The list ends with exactly 32 event words: missing ones are written as 0, and any beyond
        // 32 are left out.
        for (size_t i = 0; i < 32; ++i)
            b.U32(i < script.events.size() ? script.events[i] : 0);
        return b.bytes();
    };
    CByteReader reader(body.data(), body.size());
    switch (header.command) {
    case REQ_LIVE_LOGIN:
    case REQ_PB_LOGIN:
        out.push_back(Reply(header.command, script.loginStatus,
                            CWireBuilder().U16(script.timeZone).U16(script.dstFlag).bytes()));
        break;
    case REQ_LIVE_VERSION:
        // The version and content replies repeat the login status, and their bodies are sent
        // whatever its value.
        out.push_back(Reply(header.command, script.loginStatus,
                            CWireBuilder().Text(script.version1, 32).Text(script.version2, 32).bytes()));
        break;
    case REQ_LIVE_CONTENTS:
    case REQ_PB_CONTENTS:
        out.push_back(Reply(header.command, script.loginStatus, contentList()));
        break;
    case REQ_LIVE_LOGOUT:
    case REQ_PB_LOGOUT:
    case REQ_PTZ_LOGOUT:
    case REQ_PB_DELETE:
        out.push_back(Reply(header.command, 0));
        break;
    case REQ_KEEPALIVE:
    case REQ_PB_KEEPALIVE:
        if (script.replyKeepAlive)
            out.push_back(Reply(header.command, 0));
        break;
    case REQ_RELAY: {
        uint32_t bits = 0;
        reader.GetU32(bits);
        // A scripted status replaces the relay answer. Otherwise the bits asked for are echoed,
        // unless relayReplyBits is 0 or more and overrides them.
        if (script.relayStatus)
            out.push_back(Reply(header.command, script.relayStatus));
        else
            out.push_back(Reply(header.command, 0,
                                CWireBuilder()
                                    .U32(script.relayReplyBits >= 0 ? static_cast<uint32_t>(script.relayReplyBits) : bits)
                                    .bytes()));
        break;
    }
    case REQ_ADD_SERVICE:
    case REQ_MODIFY_SERVICE:
    case REQ_DELETE_SERVICE: {
        // Queued first, so the status goes out ahead of the frames gathered below. Changing or
        // deleting a service gets nothing more, and neither does an add with a nonzero status.
        out.push_back(Reply(header.command, script.serviceStatus));
        if (header.command != REQ_ADD_SERVICE || script.serviceStatus != 0)
            break;
        uint32_t count = 0;
        reader.GetU32(count);
        // An item is a content word, a parameter length and that many bytes, which are skipped.
        // The check of the reader ends the loop when the count promises more than the body holds.
        for (uint32_t i = 0; i < count && reader.ok(); ++i) {
            uint16_t content = 0, parmLength = 0;
            reader.GetU16(content);
            reader.GetU16(parmLength);
            reader.Skip(parmLength);
            const uint32_t kind = GroupKind(content);
            if (kind != FRAME_VIDEO) {
                // Noted here so that SendToService can find the session. Connections are deleted
                // only in Stop, so the pointer stays valid after the socket has closed.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_serviceSessions.emplace_back(kind, &session);
            }
            if (kind != FRAME_VIDEO && script.serviceFrames)
                for (std::vector<uint8_t>& frame : script.serviceFrames(kind, GroupChannel(content)))
                    out.push_back(std::move(frame));
            if (kind == FRAME_VIDEO && script.liveVideo) {
                auto* job = new LiveJob{this, &session, GroupChannel(content), script};
                HANDLE thread = CreateThread(nullptr, 0, LiveThread, job, 0, nullptr);
                if (thread)
                    session.live.push_back(thread);
                else
                    delete job;
            }
            for (int f = 0; f < script.framesPerService; ++f) {
                // The messages follow each other in time: with 5 records in each, message 2 starts
                // at 1010, right after the 1009 that ends message 1.
                const uint32_t seconds = 1000 + f * script.framesPerMessage;
                // Kinds other than video get filler records. Video takes the script's payloads in
                // turn, so with three of them message 4 carries payload 1; without payloads the
                // frames are generated.
                std::vector<uint8_t> frame =
                    kind != FRAME_VIDEO ? EtcFrameMessage(kind, GroupChannel(content), script.framesPerMessage, seconds, 32)
                    : script.videoPayloads.empty()
                        ? VideoFrameMessage(GroupChannel(content), script.framesPerMessage, seconds, script.videoDataSize)
                        : VideoPayloadMessage(GroupChannel(content),
                                              {script.videoPayloads[size_t(f) % script.videoPayloads.size()]}, seconds);
                // With one frame in flight the rest wait for acknowledgements.
                if (script.framePerAck && f > 0)
                    session.held.push_back(std::move(frame));
                else
                    out.push_back(std::move(frame));
            }
        }
        break;
    }
    case REQ_PB_VERSION:
        // The texts are 16 bytes wide here, against 32 in the live version reply.
        out.push_back(Reply(header.command, 0,
                            CWireBuilder().Text(script.version1, 16).Text(script.version2, 16).bytes()));
        break;
    case REQ_PB_HDDSTATUS: {
        CWireBuilder b;
        for (uint32_t word : script.hdd)
            b.U32(word);
        b.U16(script.timeZone).U16(script.dstFlag);
        out.push_back(Reply(header.command, 0, b.bytes()));
        break;
    }
    case REQ_PB_LOG:
        // Given log blocks take the place of generated frames. Either way the last message is
        // marked and a no-data reply closes the list, even when there was nothing to send.
        for (size_t i = 0; i < script.logBlocks.size(); ++i)
            out.push_back(LogBlockMessage(script.logBlocks[i], i + 1 == script.logBlocks.size()));
        for (int i = 0; i < (script.logBlocks.empty() ? script.logFrames : 0); ++i)
            out.push_back(EtcFrameMessage(FRAME_LOG, 0, 1, 2000 + i, 16 * 4, 0, i + 1 == script.logFrames ? 1 : 0));
        out.push_back(Reply(header.command, ST_NO_DATA));
        break;
    case REQ_PB_REGIONSIZE:
        out.push_back(Reply(header.command, 0, CWireBuilder().U32(script.regionSize[0]).U32(script.regionSize[1]).bytes()));
        break;
    case REQ_PB_PLAYCTRL: {
        uint32_t words[6] = {};
        for (uint32_t& w : words)
            reader.GetU32(w);
        uint32_t padded = 0;
        uint8_t channel = 1;
        // Despite its name, this word is used as the number of channel bytes that follow. The
        // first byte is read here, and channel stays 1 when there are none.
        reader.GetU32(padded);
        if (padded)
            reader.GetU8(channel);
        out.push_back(Reply(header.command, ST_POSITION, CWireBuilder().U32(words[4]).U32(1).bytes()));
        if (script.playBatch > 0)
            out.push_back(VideoFrameMessage(channel, script.playBatch, words[4], script.videoDataSize, false, 0, true));
        // Remembers where the frames begin, behind the position reply and an optional batch, so
        // that the pauses below apply to them alone.
        if (words[1] == 0 && words[0] == 1)
            pacedFrom = out.size();
        if (words[1] == 0 && words[0] == 1 && (!script.unpacedPlay.empty() || script.unpacedEnd)) {
            for (const auto& message : script.unpacedPlay)
                out.push_back(message);
            if (script.unpacedEnd)
                out.push_back(Reply(header.command, ST_NO_DATA));
        }
        if (script.recordedVideo) {
            std::vector<uint8_t> played;
            // Channels outside 1 to 16 are left out, yet their bytes are still read to reach the
            // next one. At most 16 bytes are taken.
            if (padded && channel >= 1 && channel <= 16)
                played.push_back(channel);
            for (uint32_t i = 1; i < padded && i < 16; ++i) {
                uint8_t more = 0;
                if (reader.GetU8(more) && more >= 1 && more <= 16)
                    played.push_back(more);
            }
            AnswerRecordedPlay(session, script, words[0], words[4], played, out);
        } else if (script.playVideo) {
            // 0xFFFFFFFF keeps the position set by an earlier request on this session.
            if (words[4] != 0xFFFFFFFFu)
                session.playPosition = words[4];
            std::vector<uint8_t> played;
            if (padded)
                played.push_back(channel);
            for (uint32_t i = 1; i < padded && i < 16; ++i) {
                uint8_t more = 0;
                if (reader.GetU8(more) && more >= 1 && more <= 16)
                    played.push_back(more);
            }
            const int frames = words[0] == 64 ? 1 : script.playFrames;  // 64: show the picture and stop
            // The channels take turns within a second: two frames of channels 1 and 2 go out as 1,
            // 2 at the position and 1, 2 a second later.
            for (int n = 0; n < frames; ++n)
                for (uint8_t c : played) {
                    const uint32_t seconds = session.playPosition + static_cast<uint32_t>(n);
                    out.push_back(VideoPayloadMessage(c, {script.playVideo(c, seconds, n)}, seconds));
                }
        }
        break;
    }
    case REQ_PTZ_LOGIN:
        out.push_back(Reply(header.command, script.ptzLoginStatus));
        break;
    case REQ_PTZ_INFO: {
        CWireBuilder b;
        b.U8(2).Text("Preset 1", 24).U8(1).Text("Preset 2", 24).U8(2);
        b.U8(1).Text("Tour", 24).U8(3).U32(30);
        out.push_back(Reply(header.command, 0, b.bytes()));
        break;
    }
    case REQ_PTZ_PRESS:
    case REQ_PTZ_REPEAT:
    case REQ_PTZ_RELEASE:
    case REQ_PTZ_PRESET:
    case REQ_PTZ_AUX:
        out.push_back(Reply(header.command, script.ptzCommandStatus));
        break;
    case REQ_FRAME_ACK:
        // One acknowledgement releases one held frame, oldest first. Of four frames for a single
        // service, the first went out with the reply and three acknowledgements bring the rest.
        if (!session.held.empty()) {
            out.push_back(std::move(session.held.front()));
            session.held.erase(session.held.begin());
        }
        break;
    default:
        break;  // upstream audio needs no answer
    }

    for (size_t m = 0; m < out.size(); ++m) {
        const std::vector<uint8_t>& message = out[m];
        // The first paced frame goes out at once and the pause comes before each later one. For
        // other requests pacedFrom is SIZE_MAX, so this does not apply.
        if (script.unpacedGapMs && m > pacedFrom)
            Sleep(script.unpacedGapMs);
        // Sends half of the first message and closes, dropping whatever else was queued, so the
        // client is left with a message cut short.
        if (script.closeMidReplyTo && header.command == script.closeMidReplyTo) {
            std::vector<uint8_t> half(message.begin(), message.begin() + message.size() / 2);
            SendWhole(session, half, false);
            Sleep(20);
            // Taken only now because SendWhole locks the same mutex itself and has released it on
            // return.
            std::lock_guard<std::mutex> lock(session.sendLock);
            if (InterlockedExchange(&session.open, 0))
                closesocket(session.socket);
            return;
        }
        if (!SendWhole(session, message, script.splitSends))
            return;
    }
    // Reached after the whole answer has been sent. With open cleared, SendWhole refuses to send
    // anything more on this session.
    if (script.closeAfterReplyTo && header.command == script.closeAfterReplyTo) {
        std::lock_guard<std::mutex> lock(session.sendLock);
        if (InterlockedExchange(&session.open, 0))
            closesocket(session.socket);
    }
}

std::vector<uint8_t> CRecorderSim::RecordedMessage(const tagSimScript& script, uint8_t channel, int64_t first,
                                                   int64_t last, bool batch)
{
    const uint16_t group = static_cast<uint16_t>((FRAME_VIDEO << 10) | channel);
    const int fps = std::max(1, script.recordFps);
    CWireBuilder body;
    // Both ends are included, so first must not be greater than last: pictures 20 to 23 make 4
    // records.
    body.U16(group).U16(static_cast<uint32_t>(last - first + 1)).U32(batch ? 1 : 0);
    for (int64_t k = first; k <= last; ++k) {
        const std::vector<uint8_t> payload = script.recordedVideo(channel, static_cast<uint32_t>(k));
        const uint32_t seconds = script.recordStart + static_cast<uint32_t>(k / fps);
        // At 25 a second picture 60 is stamped 2 s and 400000 us after the start. The frame length
        // is divided out first, which keeps the product below 1000000.
        const uint32_t micro = static_cast<uint32_t>(k % fps) * (1000000u / static_cast<uint32_t>(fps));
        // The record's group word carries the picture's index in its group.
        body.U16(group).U8(0).U8(0).U32(static_cast<uint32_t>(k % std::max(1, script.recordGroup)));
        body.U32(seconds).U32(micro).U32(static_cast<uint32_t>(payload.size())).Bytes(payload);
    }
    return CWireBuilder::Message(REQ_FRAME, 0, body.bytes());
}

void CRecorderSim::AnswerRecordedPlay(Session& session, const tagSimScript& script, uint32_t command,
                                      uint32_t position, const std::vector<uint8_t>& channels,
                                      std::vector<std::vector<uint8_t>>& out)
{
    const int fps = std::max(1, script.recordFps);
    const int group = std::max(1, script.recordGroup);
    const int64_t count = static_cast<int64_t>(script.recordSeconds) * fps;
    // Without a recording or a usable channel, the client gets only what Answer has already
    // queued.
    if (count <= 0 || channels.empty())
        return;
    int64_t k;
    // A position is turned into a picture number: 2 seconds into a recording at 25 a second is
    // picture 50. 0xFFFFFFFF stays at the last picture sent, or takes picture 0 when there was
    // none.
    if (position != 0xFFFFFFFFu)
        k = (static_cast<int64_t>(position) - script.recordStart) * fps;
    else
        k = session.picture < 0 ? 0 : session.picture;
    // Command 2 steps one picture forward and 18 one back, counted from the picture just found.
    if (command == 2)
        k += 1;
    else if (command == 18)
        k -= 1;
    // Outside the recording the answer is no data, and the session keeps its last picture for the
    // next step.
    if (k < 0 || k >= count) {
        out.push_back(Reply(REQ_PB_PLAYCTRL, ST_NO_DATA, CWireBuilder().U32(position).U32(0).bytes()));
        return;
    }
    // Between key frames: the group up to the picture first, as a batch.
    const int64_t key = k - k % group;
    const bool between = k != key;
    // A step to the picture right after the last one sent needs no batch, since the client already
    // has the pictures it builds on.
    const bool forwardStep = command == 2 && session.picture == k - 1;
    if (between && !forwardStep)
        for (uint8_t c : channels)
            out.push_back(RecordedMessage(script, c, key, k, true));
    const int pictures = command == 1 ? std::max(1, script.recordPlayPictures) : command == 17 ? 1 : 1;
    int64_t last = k;
    // Picture k goes out on its own here even when a batch has just ended with it. Play stops at
    // the end: from 98 of 100 pictures, a run of 5 sends only 98 and 99.
    for (int n = 0; n < pictures && k + n < count; ++n) {
        last = k + n;
        for (uint8_t c : channels)
            out.push_back(RecordedMessage(script, c, last, last, false));
    }
    // The next step or a play without a position starts from here.
    session.picture = last;
}

bool CRecorderSim::SendToService(uint32_t kind, const std::vector<uint8_t>& bytes)
{
    Session* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Searched from the newest entry back, passing over closed sessions, so a client that has
        // reconnected is reached on its latest connection.
        for (auto it = m_serviceSessions.rbegin(); it != m_serviceSessions.rend() && !target; ++it)
            if (it->first == kind && it->second->open)
                target = it->second;
    }
    // Sent after m_mutex is released, so a slow client does not hold up the log. The result is
    // false when no open session has this kind.
    return target && SendWhole(*target, bytes, false);
}

int CRecorderSim::ServiceConnections(uint32_t kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    // Counts services added, not open sockets: closed sessions stay in the list, and a session
    // that added the kind twice counts twice.
    for (const auto& entry : m_serviceSessions)
        n += entry.first == kind ? 1 : 0;
    return n;
}

bool CRecorderSim::SendRaw(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces)
{
    auto* session = static_cast<Session*>(Newest());
    if (!session)
        return false;
    if (pieces.empty())
        return SendWhole(*session, bytes, false);
    std::lock_guard<std::mutex> lock(session->sendLock);
    size_t at = 0;
    for (size_t piece : pieces) {
        // A piece longer than what is left is cut down: 10 bytes with pieces 4 and 100 go out as 4
        // and 6.
        piece = std::min(piece, bytes.size() - at);
        if (!SendAll(session->socket, bytes.data() + at, piece))
            return false;
        at += piece;
        Sleep(20);
    }
    // False when the pieces add up to less than the buffer, as the remaining bytes were not sent.
    return at == bytes.size();
}
