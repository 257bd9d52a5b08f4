// A network camera on loopback for tests: it speaks the camera's live
// protocol (requests 0x2001 to 0x2009, 0x2017, 0x2302; frames 0x2202) and
// its pan-tilt-zoom protocol on a port chosen at run time, answers as its
// script says, records every request, and lets a test push raw bytes or
// close connections. Each connection is served on a Win32 thread.
#pragma once

#include "framework/Framework.h"

#include "peers/LoopbackServer.h"
#include "protocol/WireFormat.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct tagCameraScript {
    // Live protocol.
    uint16_t startStatus = 0;     // reply 0x2102
    uint16_t changeStatus = 0;    // reply 0x2104
    uint16_t passwordStatus = 0;  // reply 0x2107
    std::string version1 = "CAM-HW-2.1";  // first 32-byte text of 0x2101
    std::string version2 = "CAM-SW-5.7";
    std::vector<uint8_t> versionBody;  // when not empty, sent in place of the two texts
    std::vector<uint8_t> chinfo = {1, 2, 3, 4, 5};  // sent as u16 length + bytes
    std::vector<uint8_t> noticeBody = {0, 0, 0, 3};  // body of 0x2108
    uint32_t installWord = 0x00010203;               // 0x2109
    uint16_t ptzInfoStatus = 0;
    std::vector<uint8_t> ptzInfoBody;                // body of 0x2117
    // Frames: after an accepted start one frame, then one more per 0x2302,
    // until the list is used up. Each entry is a size code; data bytes 14
    // and 15 of every frame come from frameByte14 / frameByte15.
    std::vector<uint8_t> frameSizeCodes;
    size_t frameDataSize = 200;
    uint8_t frameByte14 = 0;
    uint8_t frameByte15 = 0;

    // Pan-tilt-zoom protocol.
    uint16_t ptzLoginStatus = 0;    // reply 0x2110
    uint16_t ptzCommandStatus = 0;  // replies to every other pan-tilt-zoom request
    bool ptzIgnoredReplyAfterLogin = false;  // also send 0xE890 after the login reply

    // Behaviours.
    bool silent = false;            // receive and record, never answer
    bool splitSends = false;        // every message leaves in pieces 3, 5, rest
    uint16_t closeMidReplyTo = 0;   // for this request send half a reply, then close
    uint16_t closeAfterRequest = 0; // close when this request arrives, without answer
};

using tagCameraRequest = tagPeerRequest;

class CCameraPeer : public CLoopbackServer {
public:
    CCameraPeer();
    ~CCameraPeer();
    CCameraPeer(const CCameraPeer&) = delete;
    CCameraPeer& operator=(const CCameraPeer&) = delete;

    // Change before the client connects, or under Lock().
    tagCameraScript& Script() { return m_script; }

    // The last request with this command; false when there is none.
    bool LastRequest(uint16_t command, tagCameraRequest& out);
    int FramesSent();

    // Sends bytes on the newest connection in the given pieces (all at once
    // when empty), pausing between pieces.
    bool SendRaw(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces = {});

    // A 0x2202 frame message as the camera builds it: the 34-byte fixed
    // part with header length 32, then the data.
    static std::vector<uint8_t> FrameMessage(uint8_t sizeCode, const std::vector<uint8_t>& data, uint16_t status = 0,
                                             uint16_t headerLength = 32, uint32_t announcedLength = 0xFFFFFFFF);
    static std::vector<uint8_t> FrameData(size_t size, uint8_t byte14, uint8_t byte15, uint8_t seed);
    static std::vector<uint8_t> Reply(uint16_t request, uint16_t status, const std::vector<uint8_t>& body = {});

private:
    void Serve(Connection& session) override;
    bool Answer(Connection& session, const tagNetMsgHeader& header, const std::vector<uint8_t>& body);
    bool SendNextFrame(Connection& session);
    bool SendWhole(Connection& session, const std::vector<uint8_t>& message, bool split);

    tagCameraScript m_script;
    int m_framesSent = 0;
};
