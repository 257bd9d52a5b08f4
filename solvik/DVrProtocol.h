// The recorder's live (0x20xx), playback (0x40xx) and pan-tilt-zoom
// protocols: request and reply codes, status codes, the messages the
// clients post to their owners, the queued request record with its two
// encoders and release routines, and the result records of the replies.
//
// Every message is a tagNetMsgHeader and a big-endian body. A reply carries
// the request code + 0x100. Credentials travel only as MD4 digests.
#pragma once

#include "solvik/BlockHeap.h"
#include "solvik/shared/NetCodes.h"
#include "solvik/shared/PtzWire.h"
#include "protocol/ByteReader.h"

#include <cstddef>
#include <cstdint>

// ---- request codes --------------------------------------------------------
constexpr uint16_t REQ_LIVE_VERSION = 0x2001;
constexpr uint16_t REQ_LIVE_LOGOUT = 0x2005;
constexpr uint16_t REQ_RELAY = 0x2008;
constexpr uint16_t REQ_LIVE_CONTENTS = 0x2012;
constexpr uint16_t REQ_ADD_SERVICE = 0x2013;
constexpr uint16_t REQ_MODIFY_SERVICE = 0x2014;
constexpr uint16_t REQ_DELETE_SERVICE = 0x2015;
constexpr uint16_t REQ_LIVE_LOGIN = 0x2016;
constexpr uint16_t REQ_KEEPALIVE = 0x2017;  // live and pan-tilt-zoom
constexpr uint16_t REQ_PTZ_INFO = 0x20E0;
constexpr uint16_t REQ_FRAME = 0x2203;  // frame message; upstream audio from the client
constexpr uint16_t REQ_FRAME_ACK = 0x2302;
constexpr uint16_t FRAME_ACK_CODE = 0x2202;  // the acknowledged code in 0x2302

constexpr uint16_t REQ_PB_LOGIN = 0x4001;
constexpr uint16_t REQ_PB_VERSION = 0x4005;
constexpr uint16_t REQ_PB_DELETE = 0x4008;
constexpr uint16_t REQ_PB_LOGOUT = 0x4009;
constexpr uint16_t REQ_PB_HDDSTATUS = 0x400C;
constexpr uint16_t REQ_PB_CONTENTS = 0x400D;
constexpr uint16_t REQ_PB_LOG = 0x400E;
constexpr uint16_t REQ_PB_PLAYCTRL = 0x4010;
constexpr uint16_t REQ_PB_REGIONSIZE = 0x4011;
constexpr uint16_t REQ_PB_KEEPALIVE = 0x4012;

constexpr uint16_t REQ_PTZ_PRESS = 0xE011;
constexpr uint16_t REQ_PTZ_REPEAT = 0xE012;
constexpr uint16_t REQ_PTZ_RELEASE = 0xE013;
constexpr uint16_t REQ_PTZ_PRESET = 0xE014;
constexpr uint16_t REQ_PTZ_AUX = 0xE090;

constexpr uint16_t kReplyOffset = 0x100;
constexpr uint16_t ReplyOf(uint16_t request) { return static_cast<uint16_t>(request + kReplyOffset); }

// ---- messages to the owner of the playback client -----------------------
constexpr unsigned WM_PB_DATA = kWmUser + 20;
constexpr unsigned WM_PB_LOGIN = kWmUser + 21;
constexpr unsigned WM_PB_VERSION = kWmUser + 22;
constexpr unsigned WM_PB_CONTENTS = kWmUser + 23;
constexpr unsigned WM_PB_HDDSTATUS = kWmUser + 24;
constexpr unsigned WM_PB_POSITION = kWmUser + 25;
constexpr unsigned WM_PB_REGIONSIZE = kWmUser + 26;

// ---- sizes ----------------------------------------------------------------
constexpr int kLiveSendBufferSize = 3072;  // the live worker encodes into this
constexpr int kPBSendBufferSize = 128;     // the playback worker encodes into this
constexpr int kMaxUpstreamAudio = 3040;    // data bytes that fit the live buffer
constexpr int kMaxPlayChannels = 92;       // channel bytes that fit the playback buffer
constexpr int kVideoParmSize = 12;

// ---- caller records -------------------------------------------------------
// Passed to the recorder unchanged; the meaning is the recorder's.
struct tagReqVideoParm {
    uint8_t bytes[4];
    uint32_t word1;
    uint32_t word2;
};
static_assert(sizeof(tagReqVideoParm) == 12, "tagReqVideoParm is 12 bytes");

struct tagReqServiceItem {
    uint16_t content;       // kind in bits 15..10, flag bit 9, channel bits 7..0
    uint16_t parmLength;    // set by the library: 12 for video, else 0
    tagReqVideoParm* parm;  // video parameters (serviceType 3)
};

struct tagReqServiceParm {
    uint32_t serviceType;  // 1 audio, 2 text, 3 video, 7 log
    uint32_t count;
    tagReqServiceItem* items;
};

struct tagPBCtrlParm {
    uint32_t command;
    uint32_t speed;
    uint32_t windowStart;
    uint32_t windowEnd;
    uint32_t position;  // -1: the current one
    uint32_t flags;     // bit 30 asks for sound
    uint32_t channelCount;
    uint8_t* channels;  // one byte per channel number
};

// ---- the queued request ---------------------------------------------------
struct tagETCFRAME;

struct tagDVrReqMsg {
    uint16_t command;
    uint16_t status;  // header status word (the slow-link value in logins)
    uint32_t length;  // not used: the encoder computes it
    union {
        UserInfoParm user;  // logins, version, content list
        uint32_t relayBits;
        struct {
            uint32_t serviceType;
            uint32_t count;
            tagReqServiceItem* items;  // heap copy, each with its own parm copy
        } service;
        tagETCFRAME* audio;  // heap copy of the caller's block
        uint16_t ackCode;
        struct {
            uint32_t from;
            uint32_t to;
        } range;
        tagPBCtrlParm play;  // channels: heap copy padded to a multiple of 4
        uint8_t raw[68];
    } body;
};

// A zero-filled request record on the C heap, released by FreeLiveMsg or
// FreePBMsg. Null when memory is exhausted.
tagDVrReqMsg* NewReqMsg(uint16_t command, uint16_t status = 0);

// Encode one request at buffer + offset; offset moves past it. Return the
// length written, or 0 for a code the encoder does not know or a request
// that would not fit in `capacity` bytes from offset.
int MarshallLiveMsg(uint8_t* buffer, int& offset, const tagDVrReqMsg* request,
                    int capacity = kLiveSendBufferSize);
int MarshallPBMsg(uint8_t* buffer, int& offset, const tagDVrReqMsg* request,
                  int capacity = kPBSendBufferSize);
// The encoded length of a request, 0 when unknown (used to refuse a request
// that its worker's send buffer cannot hold).
int LiveMsgLength(const tagDVrReqMsg* request);
int PBMsgLength(const tagDVrReqMsg* request);

// Release a request and what it owns; null is ignored.
void FreeLiveMsg(tagDVrReqMsg* request);
void FreePBMsg(tagDVrReqMsg* request);

// Builders shared by the clients. Null on exhausted memory; the service and
// play-control builders also refuse what the send buffer could not hold.
tagDVrReqMsg* NewLoginMsg(uint16_t command, const UserInfoParm& user, uint32_t slowLink);
tagDVrReqMsg* NewServiceMsg(uint16_t command, const tagReqServiceParm& parm);
tagDVrReqMsg* NewPlayCtrlMsg(const tagPBCtrlParm& parm);

// ---- result records (heap blocks the receiver frees) ----------------------
struct tagPBVersion {
    char text1[16];
    char text2[16];
};
static_assert(sizeof(tagPBVersion) == 32, "tagPBVersion is 32 bytes");

struct tagPBHddStatus {
    uint32_t diskSize;     // word 0, thousands of bytes
    uint32_t freeSpace;    // word 1
    uint32_t firstTime;    // word 2, first recorded time (seconds)
    uint32_t firstTimeUs;  // word 3, always 0
    uint32_t lastTime;     // word 4, last recorded time (seconds)
    uint32_t lastTimeUs;   // word 5, always 0
    uint32_t startTime;    // word 6
    uint32_t recordCount;  // word 7, 0 when nothing is recorded
    uint16_t timeZone;
    uint16_t dstFlag;
};
static_assert(sizeof(tagPBHddStatus) == 36, "tagPBHddStatus is 36 bytes");

struct tagContentItem {
    uint16_t word;     // content word as the recorder sends it
    uint32_t kind;     // bits 15..10
    uint32_t flag;     // bit 9
    uint8_t channel;   // bits 7..0
    uint16_t length;   // data bytes
    uint8_t* data;     // heap copy, null when length is 0
};

constexpr int kEventCodeCount = 32;

struct tagPBContentList {
    uint16_t firstWord;  // carried unchanged (the recorder's channel count)
    uint16_t count;
    uint32_t events[kEventCodeCount];
    tagContentItem* items;
};

struct tagPtzInfoEntry1 {
    char name[24];
    uint8_t value;
};
struct tagPtzInfoEntry2 {
    char name[24];
    uint8_t value;
    uint32_t extra;
};
// The entries' sizes on the wire.
constexpr size_t kPtzInfoEntry1Size = 24 + 1;
constexpr size_t kPtzInfoEntry2Size = 24 + 1 + 4;

struct tagPtzInfo {
    uint8_t count1;
    tagPtzInfoEntry1* entries1;  // null when count1 is 0
    uint8_t count2;
    tagPtzInfoEntry2* entries2;  // null when count2 is 0
};

// Reply decoders over one message body (after the header). Each reads
// through a checked reader and returns null / false when the body does not
// hold what its counts and lengths announce.
bool DecodeLoginReply(const uint8_t* body, size_t length, uint16_t& timeZone, uint16_t& dstFlag);
tagPBVersion* DecodePBVersion(const uint8_t* body, size_t length, const tagBlockHeap& heap);
tagPBHddStatus* DecodeHddStatus(const uint8_t* body, size_t length, const tagBlockHeap& heap);
tagPBContentList* DecodeContentList(const uint8_t* body, size_t length, const tagBlockHeap& heap);
// The entries of a content-list reply, `count` of them from the reader's
// position: per entry a u16 stream key and a u16 extra length followed by
// that many bytes, which get a block of their own. No array for a count of
// 0. False, with nothing left allocated, when the body ends early or the
// heap is exhausted.
bool DecodeContentItems(CByteReader& reader, uint16_t count, const tagBlockHeap& heap, tagContentItem*& items);
// The disk-status reply: the recorder's six u32 (words 3 and 5, the
// microseconds, stay zero) or, with `micros`, all eight; then the zone and
// the daylight flag as two u16.
tagPBHddStatus* DecodeHddStatusWords(const uint8_t* body, size_t length, const tagBlockHeap& heap, bool micros);

// The head of a content-list reply into a new list record of the client's
// own form: first word, entry count and the entries. The count is checked
// against the body first (4 bytes an entry at least, `tailBytes` after the
// entries) so that nothing is allocated for a count the body cannot hold.
template <class List>
List* DecodeContentHead(CByteReader& reader, size_t tailBytes, const tagBlockHeap& heap)
{
    uint16_t firstWord = 0, count = 0;
    reader.GetU16(firstWord);
    reader.GetU16(count);
    if (!reader.ok() || static_cast<size_t>(count) * 4 + tailBytes > reader.remaining())
        return nullptr;
    auto* list = static_cast<List*>(heap.alloc(sizeof(List)));
    if (!list)
        return nullptr;
    list->firstWord = firstWord;
    if (!DecodeContentItems(reader, count, heap, list->items)) {
        heap.release(list);
        return nullptr;
    }
    list->count = count;
    return list;
}
bool DecodeTwoWords(const uint8_t* body, size_t length, uint32_t& first, uint32_t& second);
// Each table holds the entries the body holds, at most its count; null
// only on exhausted memory.
tagPtzInfo* DecodePtzInfo(const uint8_t* body, size_t length, const tagBlockHeap& heap);

// Free a result record with everything it points to; null is ignored.
void FreeContentList(tagPBContentList* list, const tagBlockHeap& heap);
void FreeContentItems(tagContentItem* items, uint16_t count, const tagBlockHeap& heap);
void FreePtzInfo(tagPtzInfo* info, const tagBlockHeap& heap);
