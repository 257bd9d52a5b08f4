// Where the archive playback program's built-in playback client reads and
// writes the playback protocol differently from the recorder client: the
// disk status is read whole (both microsecond words of the local server's
// 36-byte reply), the content table holds up to 64 words, and the encoder
// also knows the password change 0x4006, whose new password travels
// scrambled. Everything else is the recorder client's codec.
#pragma once

#include "solvik/DVrProtocol.h"
#include "solvik/ReplyDispatch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brimlet {

constexpr uint16_t REQ_PB_PASSWORD = 0x4006;
constexpr int kContentTableWords = 64;

struct tagPBContentList {
    uint16_t firstWord;
    uint16_t count;
    uint32_t events[kContentTableWords];  // words the reply does not hold stay 0
    tagContentItem* items;
};

// The 36-byte disk status: eight u32 into words 0 to 7, then two u16.
tagPBHddStatus* DecodeHddStatus(const uint8_t* body, size_t length, const tagBlockHeap& heap);
// First word, entry count, entries (key, extra length, extra bytes), then
// as many table words as follow, at most 64.
tagPBContentList* DecodeContentList(const uint8_t* body, size_t length, const tagBlockHeap& heap);
void FreeContentList(tagPBContentList* list, const tagBlockHeap& heap);

// The password change: user and old password go as digests, the new
// password field scrambled. The record keeps the three fields in its body.
tagDVrReqMsg* NewPasswordChangeMsg(const char* user, const char* oldPassword, const char* newPassword);
int PBMsgLength(const tagDVrReqMsg* request);
// Releases a request; a password change's fields are wiped first.
void FreePBMsg(tagDVrReqMsg* request);
int MarshallPBMsg(uint8_t* buffer, int& offset, const tagDVrReqMsg* request, int capacity = kPBSendBufferSize);

// The local archive server's disk-status reply 0x410C (status 0, 36 bytes).
struct tagLocalDiskStatus {
    uint64_t fileSize;     // bytes; the reply carries it in thousands
    uint32_t firstTime;    // first video frame, or the archive's first time
    uint32_t firstMicros;  // 0 without a video frame
    uint32_t lastTime;
    uint32_t lastMicros;
    uint32_t startTime;    // the header's start-time word, or the first time when it is 0
    uint32_t entryCount;
    uint16_t timeZone;
    uint16_t dstFlag;
};
std::vector<uint8_t> BuildLocalDiskStatusReply(const tagLocalDiskStatus& status);

// The archive's name as the window title shows it: the path's last
// component (behind the last backslash) without its last four characters.
void ArchiveNameFromPath(const char* path, char out[512]);

bool DispatchPBMessage(const tagNetMsgHeader& header, const uint8_t* body, size_t length, const tagBlockHeap& heap,
                       IOwnerSink& owner);

}  // namespace brimlet
