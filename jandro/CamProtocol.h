// The network camera's live protocol: request and reply codes, the records
// a caller hands to the camera client, the queued request, the frame slot,
// the request encoder and the reply parsers.
//
// Every message is a tagNetMsgHeader (u16 command, u16 status, u32 length of
// the rest, big-endian) and a big-endian body; a reply carries the request
// code + 0x100, a request always status 0. Credentials travel as MD4
// digests, a new password scrambled with ScrambleField16.
#pragma once

#include "solvik/shared/NetCodes.h"

#include <cstddef>
#include <cstdint>

namespace jandro {

// ---- codes ----------------------------------------------------------------
constexpr uint16_t REQ_CAM_VERSION = 0x2001;
constexpr uint16_t REQ_CAM_START = 0x2002;
constexpr uint16_t REQ_CAM_CHANGE = 0x2004;
constexpr uint16_t REQ_CAM_STOP = 0x2005;
constexpr uint16_t REQ_CAM_CHINFO = 0x2006;
constexpr uint16_t REQ_CAM_PASSWORD = 0x2007;
constexpr uint16_t REQ_CAM_DOUT = 0x2008;
constexpr uint16_t REQ_CAM_INSTALL_INFO = 0x2009;
constexpr uint16_t REQ_CAM_PTZ_INFO = 0x2017;
constexpr uint16_t REQ_CAM_ACK = 0x2302;   // "send the next frame"
constexpr uint16_t CAM_FRAME = 0x2202;     // frame message; the code 0x2302 acknowledges
constexpr uint16_t kCamReplyOffset = 0x100;
constexpr uint16_t CamReplyOf(uint16_t request) { return static_cast<uint16_t>(request + kCamReplyOffset); }

constexpr int kDefaultCamPort = 8001;

// Messages of the camera client to its owner, besides the shared ones.
constexpr unsigned WM_CAM_TIMEOUT = kWmUser + 7;  // the client's own watchdog report
constexpr unsigned WM_CAM_ACK = kWmUser + 9;
constexpr unsigned WM_CAM_INSTALL_INFO = kWmUser + 14;
constexpr unsigned WM_CAM_VERSION = kWmUser + 15;

// ---- caller records -------------------------------------------------------
// The stream start record. Not the recorder library's record of this name.
struct tagReqServiceParm {
    uint32_t ownerKind;  // nonzero: the owner is a thread, else a window
    uint32_t owner;      // window handle or thread id
    char address[20];    // dotted IPv4 text, zero-terminated
    char user[16];       // zero-padded
    char password[16];   // zero-padded
    uint8_t channel;
    uint8_t unused;      // 0 on the wire
    uint8_t settingA;
    uint8_t settingB;
    uint32_t settingC;
    uint32_t settingD;
    uint16_t settingE;
    uint8_t padding[2];
};
static_assert(sizeof(tagReqServiceParm) == 76, "tagReqServiceParm is 76 bytes");
static_assert(offsetof(tagReqServiceParm, address) == 8, "address at 8");
static_assert(offsetof(tagReqServiceParm, user) == 28, "user at 28");
static_assert(offsetof(tagReqServiceParm, password) == 44, "password at 44");
static_assert(offsetof(tagReqServiceParm, channel) == 60, "channel at 60");
static_assert(offsetof(tagReqServiceParm, settingC) == 64, "setting C at 64");
static_assert(offsetof(tagReqServiceParm, settingE) == 72, "setting E at 72");

// The stream change record: bytes 60 to 75 of the start record.
struct tagReqChangeParm {
    uint8_t channel;
    uint8_t unused;
    uint8_t settingA;
    uint8_t settingB;
    uint32_t settingC;
    uint32_t settingD;
    uint16_t settingE;
    uint8_t padding[2];
};
static_assert(sizeof(tagReqChangeParm) == 16, "tagReqChangeParm is 16 bytes");
constexpr size_t kChangePartOffset = offsetof(tagReqServiceParm, channel);

struct tagReqPasswordParm {
    char unused[20];  // not sent
    char user[16];
    char oldPassword[16];
    char newPassword[16];
};
static_assert(sizeof(tagReqPasswordParm) == 68, "tagReqPasswordParm is 68 bytes");

// Two 32-byte texts. The version reply sends them in the other order.
struct tagONLINEVERSION2 {
    char text1[32];
    char text2[32];
};
static_assert(sizeof(tagONLINEVERSION2) == 64, "tagONLINEVERSION2 is 64 bytes");

// The channel information of a camera: a length and that many bytes. A
// reply announcing more than the record holds is refused.
constexpr size_t kChInfoMaxData = 2046;
struct tagCHINFOSET {
    uint16_t length;
    uint8_t data[kChInfoMaxData];
};
static_assert(sizeof(tagCHINFOSET) == 2048, "tagCHINFOSET is 2048 bytes");

// The pan-tilt-zoom information: a result the receiver releases with
// FreeCamPtzInfo (the record and its two arrays).
struct tagCamPreset {
    uint32_t number;
    char name[24];
};
static_assert(sizeof(tagCamPreset) == 28, "tagCamPreset is 28 bytes");
struct tagCamPtzEntry {
    uint32_t value1;
    uint32_t value2;
    char name[24];
};
static_assert(sizeof(tagCamPtzEntry) == 32, "tagCamPtzEntry is 32 bytes");
struct tagCamPtzInfo {
    uint32_t presetCount;
    tagCamPreset* presets;     // null when the count is 0
    uint32_t entryCount;
    tagCamPtzEntry* entries;   // null when the count is 0
};

// ---- the queued request ---------------------------------------------------
struct tagOnLineMsgType {
    uint16_t command;
    uint16_t reserved1;  // neither set nor read
    uint32_t reserved2;
    union {
        tagReqServiceParm start;      // 0x2002
        tagReqChangeParm change;      // 0x2004
        UserInfoParm user;            // 0x2001, 0x2006
        tagReqPasswordParm password;  // 0x2007
        uint32_t value;               // 0x2008, 0x2017
        uint16_t ackCode;             // 0x2302
        uint8_t raw[76];
    } body;
};
static_assert(sizeof(tagOnLineMsgType) == 84, "tagOnLineMsgType is 84 bytes");
static_assert(offsetof(tagOnLineMsgType, body) == 8, "body at 8");

// Every call queues with this priority; the queue does not order by it.
constexpr int MSG_PRIORITY = 1;

// A zeroed request on the C heap, null when memory is exhausted. Released
// by FreeOnLineMsg, which wipes it first (it may hold credentials).
tagOnLineMsgType* NewOnLineMsg(uint16_t command);
tagOnLineMsgType* CopyOnLineMsg(const tagOnLineMsgType& request);
void FreeOnLineMsg(tagOnLineMsgType* request);
// Requests made and not yet released, for leak checks.
int OnLineMsgsOutstanding();

// A buffer this long holds any encoded request.
constexpr int kCamMaxRequest = 64;
// Encodes one request into buffer; returns its length, 0 for an unknown
// command or a buffer too short.
int MarshallCamMsg(const tagOnLineMsgType& request, uint8_t* buffer, int capacity);

// Overwrites a buffer so that the compiler keeps the stores.
void WipeBytes(void* data, size_t n);

// ---- frames ---------------------------------------------------------------
constexpr size_t kFrameDataMax = 131072;
constexpr int kFrameSlots = 6;

// One slot of the client's frame ring; lent to the owner with WM_DVR_FRAME
// and written again six frames later.
struct tagOnLineFrame {
    uint8_t frameByte6;   // payload offset 6
    uint8_t sizeCode;     // payload offset 7
    uint8_t pad1[2];
    uint32_t is60Hz;      // bit 3 of data byte 14 clear
    uint32_t rotated;     // low two bits of data byte 15 equal 2
    uint16_t width;
    uint16_t height;
    uint8_t frameByte10;  // payload offset 10
    uint8_t frameByte13;  // payload offset 13
    uint8_t pad2[2];
    uint32_t frameWord14; // payload offset 14
    uint8_t pad3[8];
    uint32_t dataLength;
    uint16_t frameWord32; // payload offset 32
    uint8_t pad4[2];
    uint8_t data[kFrameDataMax];
};
static_assert(sizeof(tagOnLineFrame) == 131112, "tagOnLineFrame is 131112 bytes");
static_assert(offsetof(tagOnLineFrame, is60Hz) == 4, "flag at 4");
static_assert(offsetof(tagOnLineFrame, width) == 12, "width at 12");
static_assert(offsetof(tagOnLineFrame, frameByte10) == 16, "byte at 16");
static_assert(offsetof(tagOnLineFrame, frameWord14) == 20, "word at 20");
static_assert(offsetof(tagOnLineFrame, dataLength) == 32, "length at 32");
static_assert(offsetof(tagOnLineFrame, frameWord32) == 36, "word at 36");
static_assert(offsetof(tagOnLineFrame, data) == 40, "data at 40");

// The fixed part of a frame payload; the data start at H + 2 or here,
// whichever is later.
constexpr size_t kFrameFixedHeader = 34;

// Picture size of a size code: 60 Hz and 50 Hz heights. False (and 0 x 0)
// for a code above 4.
bool CamPictureSize(uint8_t sizeCode, bool is60Hz, uint16_t& width, uint16_t& height);

// Fills a slot from the body of a 0x2202 message. Nothing is read past the
// body: fixed fields it lacks read as 0, the data copy never starts past it
// and never exceeds what it holds or the slot.
void ParseCamFrame(const uint8_t* body, size_t length, tagOnLineFrame& slot);

// ---- other replies --------------------------------------------------------
// The first 32-byte text goes to text2, the second to text1. Bytes the body
// lacks read as 0; true when it held both texts.
bool ParseCamVersion(const uint8_t* body, size_t length, tagONLINEVERSION2& out);
// u16 n and n bytes; false (out untouched) when the body or the record
// cannot hold n.
bool ParseChInfoSet(const uint8_t* body, size_t length, tagCHINFOSET& out);
// Counts are cut to the entries the body holds before anything is
// allocated. Null only when memory is exhausted.
tagCamPtzInfo* ParseCamPtzInfo(const uint8_t* body, size_t length);
void FreeCamPtzInfo(tagCamPtzInfo* info);
// The u32 of an install-information or notice reply; false unless the
// body is exactly four bytes.
bool ParseCamWord(const uint8_t* body, size_t length, uint32_t& out);

}  // namespace jandro
