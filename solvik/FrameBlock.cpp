#include "solvik/FrameBlock.h"

#include "solvik/DVrProtocol.h"
#include "protocol/ByteReader.h"
#include "protocol/WireFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// A little-endian word of the data; bytes the data does not hold are zero.
uint32_t DataWordLE(const uint8_t* data, size_t length, size_t at)
{
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        if (data && at + i < length)
            word |= uint32_t(data[at + i]) << (8 * i);
    return word;
}

template <class Frame>
void FillPictureFields(Frame& frame, const uint8_t* data, size_t length)
{
    frame.tagged = length ? IsDigiDec(data, length) : 0;
    const size_t at = frame.tagged ? 16 : 8;
    const uint32_t w0 = DataWordLE(data, length, at);
    const uint32_t w1 = DataWordLE(data, length, at + 4);
    const uint32_t w2 = DataWordLE(data, length, at + 8);
    if (!length)
        return;  // an entry without data keeps every picture field 0
    frame.picWord0 = w0;
    frame.picLow16 = w1 & 0xFFFF;
    frame.sizeCode = static_cast<uint8_t>((w1 >> 16) & 3);
    frame.picBits = static_cast<uint8_t>(w2 & 0x1F);
    frame.ntsc = (w1 & (1u << 19)) ? 0 : 1;
    frame.bit22 = (w1 >> 22) & 1;
    frame.bit23 = (w1 >> 23) & 1;
    frame.mode2 = ((w1 >> 24) & 3) == 2 ? 1 : 0;
    frame.bit26 = (w1 >> 26) & 1;
    frame.bit5 = (w2 >> 5) & 1;
    frame.keyFrame = (w2 & 0x40) ? 0 : 1;
    frame.bit7Clear = (w2 & 0x80) ? 0 : 1;
    frame.picByte1 = (w2 >> 8) & 0xFF;
    frame.picHigh16 = static_cast<uint16_t>(w2 >> 16);
}

// Reads a video record after its group word. `data` is where the data goes
// (inline block) or null for a list entry, which gets its own block.
template <class Frame>
bool ReadVideoRecord(CByteReader& reader, Frame& frame, uint8_t* inlineData, const tagBlockHeap& heap,
                     uint8_t** ownData)
{
    uint32_t micro = 0, n = 0;
    reader.GetU8(frame.infoByte1);
    reader.GetU8(frame.infoByte2);
    reader.GetU32(frame.gopNumber);
    reader.GetU32(frame.seconds);
    reader.GetU32(micro);
    reader.GetU32(n);
    const uint8_t* source = reader.Take(n);
    if (!reader.ok())
        return false;
    frame.milliseconds = micro / 1000;
    const size_t kept = std::min<size_t>(n, kMaxVideoData);
    uint8_t* target = inlineData;
    if (!inlineData && kept) {
        target = static_cast<uint8_t*>(heap.alloc(kept));
        if (!target)
            return false;
        *ownData = target;
    }
    if (kept)
        std::memcpy(target, source, kept);
    frame.length = static_cast<uint32_t>(kept);
    FillPictureFields(frame, kept ? target : nullptr, kept);
    return true;
}

bool ReadEtcRecord(CByteReader& reader, tagETCFRAME& frame, bool keepInfo2)
{
    uint8_t info2 = 0;
    uint32_t n = 0;
    reader.GetU8(frame.infoByte1);
    reader.GetU8(info2);
    reader.GetU32(frame.seconds);
    reader.GetU32(frame.subSeconds);
    reader.GetU32(n);
    const uint8_t* source = reader.Take(n);
    if (!reader.ok())
        return false;
    if (keepInfo2)
        frame.infoByte2 = info2;
    const size_t kept = std::min<size_t>(n, kMaxEtcData);
    if (kept)
        std::memcpy(frame.data, source, kept);
    frame.length = static_cast<uint32_t>(kept);
    return true;
}

bool DecodeBatch(uint16_t group, uint16_t count, CByteReader& reader, const tagBlockHeap& heap, IFrameSink& sink)
{
    auto* list = static_cast<tagMPEG4FRAME*>(heap.alloc(sizeof(tagMPEG4FRAME) * (size_t(count) + 1)));
    if (!list)
        return false;
    bool ok = true;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t recordGroup = 0;
        if (!reader.GetU16(recordGroup)) {
            ok = false;
            break;
        }
        if (recordGroup != group)
            break;  // the list ends at the first foreign record
        tagMPEG4FRAME& entry = list[i];
        entry.kind = GroupKind(group);
        entry.marker = GroupFlag(group);
        entry.channel = GroupChannel(group);
        if (!ReadVideoRecord(reader, entry, nullptr, heap, &entry.data)) {
            // The list keeps what was read; this entry is cleared to end it.
            heap.release(entry.data);
            std::memset(&entry, 0, sizeof(entry));
            ok = false;
            break;
        }
    }
    sink.OnFrame(static_cast<uint16_t>(FRAME_GOP), list);
    return ok;
}

}  // namespace

bool IsDigiDec(const uint8_t* data, size_t length)
{
    uint32_t first = 0;
    for (size_t i = 0; i < 4; ++i)
        if (data && i < length)
            first |= uint32_t(data[i]) << (8 * i);
    return first != 0xFFFFFFFFu;
}

void FreeMpeg4List(tagMPEG4FRAME* list, const tagBlockHeap& heap)
{
    if (!list)
        return;
    for (tagMPEG4FRAME* entry = list; entry->data || entry->channel; ++entry)
        heap.release(entry->data);
    heap.release(list);
}

bool DecodeFrameMessage(FrameClient client, uint16_t status, const uint8_t* body, size_t length,
                        const tagBlockHeap& heap, IFrameSink& sink)
{
    const bool playback = client == FrameClient::Playback;
    if (status != 0 && (playback || status != ST_VIDEO_LOSS)) {
        sink.OnFrameStatus(status);
        return true;
    }
    CByteReader reader(body, length);
    uint16_t group = 0, count = 0;
    uint32_t batch = 0;
    reader.GetU16(group);
    reader.GetU16(count);
    reader.GetU32(batch);
    if (!reader.ok())
        return false;
    if (status == ST_VIDEO_LOSS && count == 0) {
        sink.OnFrameStatus(ST_VIDEO_LOSS);
        return true;
    }
    const uint32_t kind = GroupKind(group);
    if (playback && ((kind == FRAME_VIDEO && batch == 1) || kind == FRAME_GOP))
        return DecodeBatch(group, count, reader, heap, sink);

    for (uint16_t i = 0; i < count; ++i) {
        uint16_t recordGroup = 0;
        if (!reader.GetU16(recordGroup))
            return false;
        void* block = nullptr;
        if (kind == FRAME_AUDIO || kind == FRAME_TEXT || kind == FRAME_LOG) {
            auto* frame = static_cast<tagETCFRAME*>(heap.alloc(sizeof(tagETCFRAME)));
            if (!frame)
                return false;
            frame->kind = kind;
            frame->channel = GroupChannel(group);
            frame->marker = GroupFlag(group);
            block = frame;
            if (!ReadEtcRecord(reader, *frame, playback && kind == FRAME_LOG)) {
                heap.release(frame);
                return false;
            }
        } else if (kind == FRAME_VIDEO) {
            auto* frame = static_cast<tagVIDEOFRAME*>(heap.alloc(sizeof(tagVIDEOFRAME)));
            if (!frame)
                return false;
            frame->kind = kind;
            frame->channel = GroupChannel(group);
            frame->marker = GroupFlag(group);
            block = frame;
            if (!ReadVideoRecord(reader, *frame, frame->data, heap, nullptr)) {
                heap.release(frame);
                return false;
            }
        } else {
            return true;  // a kind this client does not take ends the message
        }
        if (recordGroup == group)
            sink.OnFrame(static_cast<uint16_t>(kind), block);
        else
            heap.release(block);
    }
    return true;
}

int EncodeUpstreamAudio(uint8_t* buffer, int& offset, const tagETCFRAME& frame, int capacity)
{
    const uint16_t group = 0x10FF;  // kind 4, channel 0xFF
    const size_t n = frame.length;
    if (n > kMaxEtcData || static_cast<size_t>(capacity) < kFrameBodyHead + kEtcRecordHead + n)
        return 0;
    const int start = offset;
    PutU16(buffer, offset, group);
    PutU16(buffer, offset, 1);
    PutU32(buffer, offset, 0);
    PutU16(buffer, offset, group);
    PutU8(buffer, offset, 0);
    PutU8(buffer, offset, 0);
    PutU32(buffer, offset, frame.seconds);
    PutU32(buffer, offset, frame.subSeconds);
    PutU32(buffer, offset, static_cast<uint32_t>(n));
    PutBytes(buffer, offset, frame.data, static_cast<int>(n));
    return offset - start;
}
