// The playback protocol as the local archive server speaks it: parsing the
// requests a playback client sends and building the replies and frame
// messages. Every message is an 8-byte big-endian header (command, status,
// body length) and a big-endian body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "moravel/media/ArchiveFormat.h"

enum ArchiveServerCommand : uint16_t {
    PB_REQ_LOGIN = 0x4001,
    PB_REQ_VERSION = 0x4005,
    PB_REQ_LOGOUT = 0x4009,
    PB_REQ_HDD_STATUS = 0x400C,
    PB_REQ_CONTENTS = 0x400D,
    PB_REQ_LOG = 0x400E,
    PB_REQ_PLAY_CTRL = 0x4010,
    PB_REQ_REGION_SIZE = 0x4011,
    PB_REPLY_OFFSET = 0x100,
    PB_FRAME_MESSAGE = 0x2203,
};

constexpr uint16_t kStatusAuthFailed = 0xF301;
constexpr uint16_t kStatusNoData = 0xF312;
constexpr uint16_t kStatusPosition = 0xF313;
constexpr int kServerPlayChannels = 64;
constexpr uint32_t kGopListMarker = 1;

struct PlayControlRequest {
    uint32_t command = 0;
    uint32_t speed = 0;
    uint32_t windowStart = 0;
    uint32_t windowEnd = 0;
    uint32_t position = 0;       // 0xFFFFFFFF keeps the current one
    uint32_t flags = 0;          // bit 30: send audio
    uint32_t channelCount = 0;   // as sent
    int channelBytes = 0;        // bytes kept in channels (at most 64)
    uint8_t channels[kServerPlayChannels] = {};
};

// Each parser takes the body after the header and fails when it is short.
bool ParseLoginRequest(const uint8_t* body, size_t size, uint8_t userDigest[16], uint8_t passwordDigest[16]);
bool ParseTimeRange(const uint8_t* body, size_t size, uint32_t& from, uint32_t& to);
// Channel bytes beyond the first 64 are read past and dropped.
bool ParsePlayControl(const uint8_t* body, size_t size, PlayControlRequest& out);

std::vector<uint8_t> BuildMessage(uint16_t command, uint16_t status, const uint8_t* body, size_t size);
std::vector<uint8_t> BuildLoginReply(bool accepted, uint16_t timeZoneIndex, uint16_t dstFlag);
std::vector<uint8_t> BuildVersionReply();
struct DiskStatusInfo {
    uint64_t fileSize = 0;
    uint32_t firstTime = 0;
    uint32_t lastTime = 0;
    uint32_t nfsTime = 0;
    uint32_t entryCount = 0;
    uint16_t timeZoneIndex = 0;
    uint16_t dstFlag = 0;
};
std::vector<uint8_t> BuildDiskStatusReply(const DiskStatusInfo& info);
std::vector<uint8_t> BuildContentListReply(uint16_t videoStreams, const uint16_t* keys, size_t keyCount,
                                           const uint32_t* words, size_t wordCount);
std::vector<uint8_t> BuildPositionMessage(uint16_t status, uint32_t seconds, uint32_t flag);

// Frame messages (command 0x2203, status 0).
// The video frame record's head: stream key, attributes A and B, header
// word, seconds, microseconds, payload size.
void PackFrameHeader(std::vector<uint8_t>& out, const tagARCHIVEINDEX& entry);
// The record's head and its payload.
void AppendVideoFrameRecord(std::vector<uint8_t>& out, const tagARCHIVEINDEX& entry, const uint8_t* payload);
std::vector<uint8_t> BuildVideoFrameMessage(const tagARCHIVEINDEX& entry, const uint8_t* payload);
std::vector<uint8_t> BuildOtherFrameMessage(const tagARCHIVEINDEX& entry, const uint8_t* payload);
// One GOP-list message of n video records; payloads[i] holds entries[i].size bytes.
std::vector<uint8_t> BuildGopListMessage(const tagARCHIVEINDEX* entries, const uint8_t* const* payloads, size_t n);
// A log block: `slots` raw 16-byte slots as stored.
std::vector<uint8_t> BuildLogBlockMessage(const uint8_t* slots, size_t slotCount, bool last);
