/*
 * Turns camera requests into wire messages and reply bodies into records. A request is made zeroed
 * by NewOnLineMsg, filled in, encoded by MarshallCamMsg and given back to FreeOnLineMsg, while one
 * atomic counter follows how many are still out. The parsers take a body without its message
 * header and hold the lengths the camera announces against the bytes that are there.
 * ParseCamPtzInfo allocates its result; the others fill a record of the caller.
 */
#include "jandro/CamProtocol.h"

#include "solvik/shared/PtzWire.h"
#include "protocol/ByteReader.h"
#include "protocol/DeviceUtil.h"
#include "protocol/WireFormat.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace jandro {

namespace {

std::atomic<int> g_outstanding{0};

// Two 16-byte digests and 14 bytes of settings make 46. The longest request is the password one: 8
// bytes of header and 48 of payload, 56 of the 64 in kCamMaxRequest.
constexpr int kStartPayload = 2 * 16 + 14;
constexpr int kChangePayload = 14;
constexpr int kPasswordPayload = 3 * 16;

// Must match what MarshallCamMsg writes for the same command, since its one capacity check relies
// on this number. 0 means a bare header, -1 an unknown command.
int PayloadLength(uint16_t command)
{
    switch (command) {
    case REQ_CAM_VERSION:
    case REQ_CAM_CHINFO:
        return 2 * 16;
    case REQ_CAM_START:
        return kStartPayload;
    case REQ_CAM_CHANGE:
        return kChangePayload;
    case REQ_CAM_STOP:
    case REQ_CAM_INSTALL_INFO:
        return 0;
    case REQ_CAM_PASSWORD:
        return kPasswordPayload;
    case REQ_CAM_DOUT:
    case REQ_CAM_PTZ_INFO:
        return 4;
    case REQ_CAM_ACK:
        return 2;
    default:
        return -1;
    }
}

// Channel, a zero byte and settings A to E, as in the change record.
void PutStreamSettings(uint8_t* buffer, int& offset, const tagReqChangeParm& settings)
{
    PutU8(buffer, offset, settings.channel);
    PutU8(buffer, offset, 0);
    PutU8(buffer, offset, settings.settingA);
    PutU8(buffer, offset, settings.settingB);
    PutU32(buffer, offset, settings.settingC);
    PutU32(buffer, offset, settings.settingD);
    PutU16(buffer, offset, settings.settingE);
}

// Works because the change record repeats the layout of the start record from channel on; a field
// moved in one must move in the other.
tagReqChangeParm ChangePartOf(const tagReqServiceParm& start)
{
    tagReqChangeParm part;
    std::memcpy(&part, reinterpret_cast<const uint8_t*>(&start) + kChangePartOffset, sizeof(part));
    return part;
}

}  // namespace

void WipeBytes(void* data, size_t n)
{
    volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < n; ++i)
        p[i] = 0;
}

tagOnLineMsgType* NewOnLineMsg(uint16_t command)
{
    auto* request = static_cast<tagOnLineMsgType*>(std::calloc(1, sizeof(tagOnLineMsgType)));
    if (request) {
        request->command = command;
        ++g_outstanding;
    }
    return request;
}

tagOnLineMsgType* CopyOnLineMsg(const tagOnLineMsgType& request)
{
    // Allocating through NewOnLineMsg counts the copy too, so it needs its own FreeOnLineMsg.
    tagOnLineMsgType* copy = NewOnLineMsg(request.command);
    if (copy)
        std::memcpy(copy, &request, sizeof(request));
    return copy;
}

void FreeOnLineMsg(tagOnLineMsgType* request)
{
    if (!request)
        return;
    WipeBytes(request, sizeof(*request));
    std::free(request);
    --g_outstanding;
}

int OnLineMsgsOutstanding()
{
    return g_outstanding.load();
}

int MarshallCamMsg(const tagOnLineMsgType& request, uint8_t* buffer, int capacity)
{
    const int payload = PayloadLength(request.command);
    // Checked before the first write, because the Put calls below are given no capacity. A start
    // request needs 8 + 46 = 54 bytes.
    if (payload < 0 || capacity < kNetMsgHeaderSize + payload)
        return 0;
    int offset = 0;
    BeginMessage(buffer, offset, request.command, 0);
    const auto& body = request.body;
    switch (request.command) {
    case REQ_CAM_VERSION:
    case REQ_CAM_CHINFO:
        PutFieldDigests(buffer, offset, body.user.user, body.user.password);
        break;
    case REQ_CAM_START:
        PutFieldDigests(buffer, offset, body.start.user, body.start.password);
        PutStreamSettings(buffer, offset, ChangePartOf(body.start));
        break;
    case REQ_CAM_CHANGE:
        PutStreamSettings(buffer, offset, body.change);
        break;
    case REQ_CAM_PASSWORD: {
        PutFieldDigests(buffer, offset, body.password.user, body.password.oldPassword);
        // The camera takes the new password only in the scrambled form.
        char scrambled[16];
        // ScrambleField16 works in place and the request is const, so a local copy is scrambled
        // and then wiped from the stack.
        std::memcpy(scrambled, body.password.newPassword, sizeof(scrambled));
        ScrambleField16(scrambled);
        PutBytes(buffer, offset, scrambled, sizeof(scrambled));
        WipeBytes(scrambled, sizeof(scrambled));
        break;
    }
    case REQ_CAM_DOUT:
    case REQ_CAM_PTZ_INFO:
        PutU32(buffer, offset, body.value);
        break;
    case REQ_CAM_ACK:
        PutU16(buffer, offset, body.ackCode);
        break;
    // Reached by the stop and install-information commands only; unknown codes have already
    // returned 0.
    default:  // no payload
        break;
    }
    return EndMessage(buffer, 0, offset);
}

bool CamPictureSize(uint8_t sizeCode, bool is60Hz, uint16_t& width, uint16_t& height)
{
    struct Size {
        uint16_t width, height60, height50;
    };
    // Indexed by size code: code 3 at 50 Hz gives 720 x 288.
    static const Size kSizes[] = {{92, 60, 72}, {180, 121, 144}, {360, 243, 288}, {720, 243, 288}, {720, 486, 576}};
    if (sizeCode >= sizeof(kSizes) / sizeof(kSizes[0])) {
        width = height = 0;
        return false;
    }
    width = kSizes[sizeCode].width;
    height = is60Hz ? kSizes[sizeCode].height60 : kSizes[sizeCode].height50;
    return true;
}

void ParseCamFrame(const uint8_t* body, size_t length, tagOnLineFrame& slot)
{
    // The fixed part; a field the body lacks reads as 0.
    uint8_t fixed[kFrameFixedHeader] = {};
    std::memcpy(fixed, body, std::min(length, kFrameFixedHeader));
    // Reading the zero-padded copy means no read below can run short. The order of the reads is
    // the layout: dataLength sits at offset 26 and word32 at 32, and the unused variables only
    // step over bytes.
    CByteReader reader(fixed, sizeof(fixed));
    uint16_t headerLength = 0, unused16 = 0, word32 = 0;
    uint32_t unused32 = 0, word14 = 0, dataLength = 0;
    uint8_t byte6 = 0, sizeCode = 0, byte10 = 0, byte13 = 0, unused8 = 0;
    reader.GetU16(headerLength);
    reader.GetU32(unused32);
    reader.GetU8(byte6);
    reader.GetU8(sizeCode);
    reader.GetU16(unused16);
    reader.GetU8(byte10);
    reader.GetU8(unused8);
    reader.GetU8(unused8);
    reader.GetU8(byte13);
    reader.GetU32(word14);
    reader.GetU32(unused32);
    reader.GetU32(unused32);
    reader.GetU32(dataLength);
    reader.GetU16(unused16);
    reader.GetU16(word32);

    // Clears only the 40 bytes before data. The data area keeps bytes of an earlier frame, so just
    // the first dataLength bytes count.
    std::memset(&slot, 0, offsetof(tagOnLineFrame, data));
    slot.frameByte6 = byte6;
    slot.sizeCode = sizeCode;
    slot.frameByte10 = byte10;
    slot.frameByte13 = byte13;
    slot.frameWord14 = word14;
    slot.frameWord32 = word32;

    // The data start behind the frame's own header, never inside the fixed
    // part, and never past the message.
    const size_t start = std::max(static_cast<size_t>(headerLength) + 2, kFrameFixedHeader);
    size_t copy = 0;
    // Without this test, length - start would wrap for a short body. With headerLength 40, a body
    // of 1000 bytes and 2000 announced, start is 42 and 958 bytes are copied.
    if (start < length)
        copy = std::min({static_cast<size_t>(dataLength), length - start, kFrameDataMax});
    if (copy)
        std::memcpy(slot.data, body + start, copy);
    slot.dataLength = static_cast<uint32_t>(copy);

    // Bytes 14 and 15 of the data carry the picture's field rate and
    // rotation; a frame too short to hold them counts them as 0.
    const uint8_t byte14 = copy > 14 ? slot.data[14] : 0;
    const uint8_t byte15 = copy > 15 ? slot.data[15] : 0;
    // A clear bit means 60 Hz, so a frame with under 15 data bytes counts as 60 Hz and not
    // rotated.
    slot.is60Hz = (byte14 & 0x08) ? 0 : 1;
    slot.rotated = (byte15 & 0x03) == 2 ? 1 : 0;
    CamPictureSize(sizeCode, slot.is60Hz != 0, slot.width, slot.height);
}

bool ParseCamVersion(const uint8_t* body, size_t length, tagONLINEVERSION2& out)
{
    std::memset(&out, 0, sizeof(out));
    // A body of 40 bytes gives 32 to text2 and 8 to text1, and returns false with out filled. A
    // text that uses its full 32 bytes has no terminating zero.
    const size_t first = std::min(length, sizeof(out.text2));
    std::memcpy(out.text2, body, first);
    if (length > sizeof(out.text2))
        std::memcpy(out.text1, body + sizeof(out.text2), std::min(length - sizeof(out.text2), sizeof(out.text1)));
    return length >= sizeof(out);
}

bool ParseChInfoSet(const uint8_t* body, size_t length, tagCHINFOSET& out)
{
    CByteReader reader(body, length);
    uint16_t n = 0;
    // The room is measured after n has been read, so a 12-byte body can hold an n up to 10. An n
    // of 0 is accepted.
    if (!reader.GetU16(n) || n > reader.remaining() || n > kChInfoMaxData)
        return false;
    out.length = n;
    reader.GetBytes(out.data, n);
    return reader.ok();
}

tagCamPtzInfo* ParseCamPtzInfo(const uint8_t* body, size_t length)
{
    auto* info = static_cast<tagCamPtzInfo*>(std::calloc(1, sizeof(tagCamPtzInfo)));
    if (!info)
        return nullptr;
    CByteReader reader(body, length);
    uint32_t count = 0;
    if (reader.GetU32(count)) {
        // A preset takes 4 + 24 = 28 bytes on the wire as in memory, so 60 bytes left cut a count
        // of 1000 to 2. After such a cut fewer than 28 bytes remain, too few for a count and a
        // 32-byte entry, so the entry list stays empty.
        count = static_cast<uint32_t>(std::min<size_t>(count, reader.remaining() / sizeof(tagCamPreset)));
        if (count) {
            info->presets = static_cast<tagCamPreset*>(std::calloc(count, sizeof(tagCamPreset)));
            if (!info->presets) {
                // calloc left the array pointers null, so a half-built record can go through the
                // normal release.
                FreeCamPtzInfo(info);
                return nullptr;
            }
            info->presetCount = count;
            for (uint32_t i = 0; i < count; ++i) {
                reader.GetU32(info->presets[i].number);
                reader.GetBytes(info->presets[i].name, sizeof(info->presets[i].name));
            }
        }
    }
    count = 0;
    if (reader.GetU32(count)) {
        count = static_cast<uint32_t>(std::min<size_t>(count, reader.remaining() / sizeof(tagCamPtzEntry)));
        if (count) {
            info->entries = static_cast<tagCamPtzEntry*>(std::calloc(count, sizeof(tagCamPtzEntry)));
            if (!info->entries) {
                FreeCamPtzInfo(info);
                return nullptr;
            }
            info->entryCount = count;
            for (uint32_t i = 0; i < count; ++i) {
                reader.GetU32(info->entries[i].value1);
                reader.GetU32(info->entries[i].value2);
                reader.GetBytes(info->entries[i].name, sizeof(info->entries[i].name));
            }
        }
    }
    return info;
}

void FreeCamPtzInfo(tagCamPtzInfo* info)
{
    if (!info)
        return;
    std::free(info->presets);
    std::free(info->entries);
    std::free(info);
}

bool ParseCamWord(const uint8_t* body, size_t length, uint32_t& out)
{
    // A longer body is refused too, unlike in the other parsers.
    if (length != 4)
        return false;
    CByteReader reader(body, length);
    return reader.GetU32(out);
}

}  // namespace jandro
