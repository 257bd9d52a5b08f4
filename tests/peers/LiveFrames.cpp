/*
 * Works out when a numbered picture was taken and which 16-bit index it carries, and wraps a
 * finished payload as a one-record video message.
 */
#include "peers/LiveFrames.h"

#include "peers/WireBuilder.h"
#include "solvik/DVrProtocol.h"
#include "solvik/FrameBlock.h"

tagLiveStamp LiveStamp(uint32_t start, int n, int fps)
{
    if (fps < 1)
        fps = 1;
    // Widened to 64 bits before the multiplication; picture 45 at 30 a second gives 1500000, which
    // splits into 1 second and 500000 microseconds.
    const int64_t us = static_cast<int64_t>(n) * 1000000 / fps;
    return {start + static_cast<uint32_t>(us / 1000000), static_cast<uint32_t>(us % 1000000)};
}

uint16_t LivePictureIndex(int n)
{
    return static_cast<uint16_t>(n & 0xFFFF);
}

std::vector<uint8_t> LiveVideoMessage(uint8_t channel, const tagLiveStamp& stamp, const std::vector<uint8_t>& payload)
{
    const uint16_t group = static_cast<uint16_t>((FRAME_VIDEO << 10) | channel);
    CWireBuilder body;
    body.U16(group).U16(1).U32(0);  // group word, one record, not a batch
    body.U16(group).U8(0).U8(0).U32(0);  // record: group word, two info bytes, event bits
    body.U32(stamp.seconds).U32(stamp.microseconds);
    body.U32(static_cast<uint32_t>(payload.size())).Bytes(payload);
    return CWireBuilder::Message(REQ_FRAME, 0, body.bytes());
}
