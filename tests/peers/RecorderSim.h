// A recorder on loopback for tests: it speaks the live, playback and
// pan-tilt-zoom protocols on a port chosen at run time, answers requests as
// its script says, records every request it receives, and lets a test push
// raw bytes to a client or close a connection. Each connection is served on
// a Win32 thread of its own.
#pragma once

#include "framework/Framework.h"

#include "peers/LiveFrames.h"
#include "peers/LoopbackServer.h"
#include "solvik/DVrProtocol.h"
#include "protocol/WireFormat.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct tagSimContentItem {
    uint16_t word;
    std::vector<uint8_t> data;
};

// How the simulated recorder answers. Change it before the client connects
// (or under Lock() while it runs).
struct tagSimScript {
    uint16_t loginStatus = 0;     // live and playback logins
    uint16_t ptzLoginStatus = 0;
    uint16_t ptzCommandStatus = 0;
    uint16_t serviceStatus = 0;   // replies 0x2113 / 0x2114 / 0x2115
    uint16_t relayStatus = 0;     // a refused relay request is answered without the relay word
    int64_t relayReplyBits = -1;  // the relay word of a reply; -1: the request's own word
    uint16_t timeZone = 9;
    uint16_t dstFlag = 1;
    std::string version1 = "HW-1.20";
    std::string version2 = "SW-3.45";
    uint16_t contentFirstWord = 16;
    std::vector<tagSimContentItem> content = {{0x0C01, {}}, {0x0402, {1, 2, 3}}};
    std::vector<uint32_t> events = std::vector<uint32_t>(32, 0);
    uint32_t hdd[6] = {1000000, 250000, 0x60000000, 0x60010000, 0x5FFF0000, 1234};
    uint32_t regionSize[2] = {4096, 17};
    int framesPerService = 0;    // frames sent after an accepted add-service
    bool framePerAck = false;    // send the next of them only on a frame acknowledgement
    int framesPerMessage = 1;    // records per frame message
    size_t videoDataSize = 600;  // data bytes of each video record
    // When set, the video frames after an add-service carry these payloads
    // (frame f the payload f modulo their count) in place of generated data.
    std::vector<std::vector<uint8_t>> videoPayloads;
    int logFrames = 0;           // log frames before the end of a log search
    // Log blocks answering every log search, each the data of one log frame
    // (runs of 16-byte records, LogRecord); the last carries the end flag.
    // When set they take the place of logFrames.
    std::vector<std::vector<uint8_t>> logBlocks;
    int playBatch = 0;           // video records in one batch after a play control
    // Frame messages sent after a play control at speed 0 (unpaced, as an
    // export or a check asks), then, with unpacedEnd, the end of the data
    // (ST_NO_DATA); without it the recorder falls silent.
    std::vector<std::vector<uint8_t>> unpacedPlay;
    bool unpacedEnd = false;
    // The pause between the frame messages of an unpaced play, as a
    // recorder reading its disk takes time for each (0: none).
    DWORD unpacedGapMs = 0;
    bool replyKeepAlive = false;

    // Behaviours.
    bool silent = false;            // receive and record, never answer
    DWORD replyDelayMs = 0;         // answer late
    bool splitSends = false;        // every message leaves in pieces 3, 5, rest/2, rest
    uint16_t closeMidReplyTo = 0;   // for this request send half a reply, then close
    uint16_t closeAfterRequest = 0; // close when this request arrives, without answer
    uint16_t closeAfterReplyTo = 0; // answer this request whole, then close at once
    bool stopReading = false;       // after answering the login, read nothing more (the
                                    // connection stays open until the simulator stops)

    // Live video: after an accepted video service the channel streams one
    // record per frame message at liveFps, its data made by
    // liveVideo(channel, n) (a recorder payload: tag, sub-header, picture),
    // liveFrames of them (-1: until the connection ends). Each record is
    // stamped LiveStamp(kLiveStart, n, liveFps); the payload's sub-header
    // holds, as a recorder's does, the picture time in seconds and the
    // picture index LivePictureIndex(n). With liveDropAfter >= 0 the
    // recorder drops the connection after that many.
    std::function<std::vector<uint8_t>(uint8_t channel, int n)> liveVideo;
    int liveFps = 30;
    int liveFrames = -1;
    int liveDropAfter = -1;

    // Live audio, text and log: after an accepted add-service of one of
    // these kinds, the frame messages serviceFrames(kind, channel) gives
    // are sent on that connection, in order.
    std::function<std::vector<std::vector<uint8_t>>(uint32_t kind, uint8_t channel)> serviceFrames;

    // Played video: with playVideo set, a still request (command 64) is
    // answered with one frame of every channel it names at its position,
    // and a play request with playFrames frames a channel, one a second from
    // there (the position of a play that names none is the last one asked).
    // playVideo(channel, seconds, n) makes frame n's recorder payload.
    std::function<std::vector<uint8_t>(uint8_t channel, uint32_t seconds, int n)> playVideo;
    int playFrames = 10;

    // A recording kept as a recorder keeps it (takes the place of
    // playVideo): from recordStart, recordFps pictures a second on every
    // channel, picture k of a channel made by recordedVideo(channel, k); a
    // group of pictures is recordGroup pictures long, its first a key frame
    // (the payload's key flag, group number and, in the index word, the
    // low 16 bits of its second picture word, the picture's index in its
    // group are the callback's to write). Answers as a recorder does: a
    // request that lands between key frames (a still, a step, play from a
    // position) first gets the group up to that picture as one batch
    // (frame kind 19) per channel, then the picture; play sends
    // recordPlayPictures pictures a channel from there. A step (2, 18) and
    // a still or play from where it stands (-1) go on from the last
    // picture sent.
    std::function<std::vector<uint8_t>(uint8_t channel, uint32_t picture)> recordedVideo;
    uint32_t recordStart = 0;
    uint32_t recordSeconds = 0;
    int recordFps = 1;
    int recordGroup = 30;
    int recordPlayPictures = 5;
};

using tagSimRequest = tagPeerRequest;

class CRecorderSim : public CLoopbackServer {
public:
    CRecorderSim();
    ~CRecorderSim();
    CRecorderSim(const CRecorderSim&) = delete;
    CRecorderSim& operator=(const CRecorderSim&) = delete;

    tagSimScript& Script() { return m_script; }

    // Sends bytes on the newest connection, in the given pieces (all at once
    // when empty), pausing between pieces so they arrive as separate
    // receives as far as the stack allows.
    bool SendRaw(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces = {});
    // Sends a message on the newest open connection that was granted a
    // service of this kind (1 audio, 2 text, 7 log); false when none.
    bool SendToService(uint32_t kind, const std::vector<uint8_t>& bytes);
    // Connections granted a service of this kind so far.
    int ServiceConnections(uint32_t kind);
    // A live log frame of one block of records (no end flag).
    static std::vector<uint8_t> LiveLogMessage(const std::vector<uint8_t>& records, uint32_t seconds);
    // A live audio frame of one block of bytes on a channel.
    static std::vector<uint8_t> AudioFrameMessage(uint8_t channel, uint32_t seconds, const std::vector<uint8_t>& block);

    // Frame messages as a recorder builds them.
    static std::vector<uint8_t> VideoFrameMessage(uint8_t channel, int records, uint32_t seconds, size_t dataSize,
                                                  bool tagged = false, uint16_t status = 0, bool batch = false);
    // One video record per payload, each as the recorder's data of a frame.
    // With batch, the records come as one group-of-pictures batch.
    static std::vector<uint8_t> VideoPayloadMessage(uint8_t channel, const std::vector<std::vector<uint8_t>>& payloads,
                                                    uint32_t seconds, bool batch = false);
    // A log frame of one block of records; last marks the end of the answer.
    static std::vector<uint8_t> LogBlockMessage(const std::vector<uint8_t>& records, bool last);
    // A text frame of the given bytes on a channel at seconds + microseconds.
    static std::vector<uint8_t> TextFrameMessage(uint8_t channel, uint32_t seconds, uint32_t microseconds,
                                                 const std::vector<uint8_t>& text);
    // Appends one 16-byte log record (big-endian) to a block.
    static void LogRecord(std::vector<uint8_t>& block, uint32_t seconds, uint16_t milliseconds, uint8_t channel,
                          uint32_t code, uint8_t category = 0, uint16_t extraLength = 0);
    static std::vector<uint8_t> EtcFrameMessage(uint32_t kind, uint8_t channel, int records, uint32_t seconds,
                                                size_t dataSize, uint16_t status = 0, uint8_t infoByte2 = 0);
    static std::vector<uint8_t> Reply(uint16_t request, uint16_t status, const std::vector<uint8_t>& body = {});
    // Processor time the live video senders spent so far (a benchmark in the
    // same process takes it out of its own).
    double LiveCpuSeconds() const { return m_liveCpu100ns * 1e-7; }

private:
    struct Session : Connection {
        std::vector<std::vector<uint8_t>> held;  // frames waiting for acknowledgements
        std::vector<HANDLE> live;                // live video senders, ended with the session
        volatile LONG liveStop = 0;
        uint32_t playPosition = 0;               // the last play position asked for
        int64_t picture = -1;                    // the recording's last picture sent (recordedVideo)
    };
    struct LiveJob {
        CRecorderSim* sim;
        Session* session;
        uint8_t channel;
        tagSimScript script;
    };
    static DWORD WINAPI LiveThread(void* job);
    void ServeRequests(Session& session);
    Connection* NewConnection() override { return new Session; }
    void Serve(Connection& connection) override;
    void Answer(Session& session, const tagNetMsgHeader& header, const std::vector<uint8_t>& body);
    bool SendWhole(Session& session, const std::vector<uint8_t>& message, bool split);
    // The frame messages answering a play control of the recording.
    void AnswerRecordedPlay(Session& session, const tagSimScript& script, uint32_t command, uint32_t position,
                            const std::vector<uint8_t>& channels, std::vector<std::vector<uint8_t>>& out);
    // Batches (batch = true) or frames of the given pictures of one channel.
    static std::vector<uint8_t> RecordedMessage(const tagSimScript& script, uint8_t channel, int64_t first,
                                                int64_t last, bool batch);

    tagSimScript m_script;
    std::atomic<int64_t> m_liveCpu100ns{0};
    std::vector<std::pair<uint32_t, Session*>> m_serviceSessions;  // under m_mutex
};
