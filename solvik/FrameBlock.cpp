/*
 * Makes and ends frame blocks on the one heap ClientBlockHeap() returns, so a block allocated here
 * must also be released here, and packs upstream audio into its wire form.
 */
#include "solvik/FrameBlock.h"

#include "protocol/WireFormat.h"

#include <cstring>

bool IsDigiDec(const uint8_t* data, size_t length)
{
    uint32_t first = 0;
    // Low byte first, missing bytes as zero: three 0xFF bytes give 0x00FFFFFF, which counts as
    // tagged.
    for (size_t i = 0; i < 4; ++i)
        if (data && i < length)
            first |= uint32_t(data[i]) << (8 * i);
    return first != 0xFFFFFFFFu;
}

void FreeMpeg4List(tagMPEG4FRAME* list, const tagBlockHeap& heap)
{
    if (!list)
        return;
    // A null data pointer ends the walk, so an empty record still needs a block or later entries
    // would leak.
    for (tagMPEG4FRAME* entry = list; entry->data; ++entry)
        heap.release(entry->data);
    heap.release(list);
}

void* AllocFrameBlock(size_t bytes)
{
    // Asking for at least one byte keeps null meaning exhaustion only.
    return ClientBlockHeap().alloc(bytes ? bytes : 1);
}

void ReleaseFrameBlock(void* block)
{
    if (block)
        ClientBlockHeap().release(block);
}

void ReleaseFrameBatch(tagMPEG4FRAME* batch)
{
    FreeMpeg4List(batch, ClientBlockHeap());
}

FrameBlockPtr<uint8_t> CopyFrameData(const uint8_t* data, size_t length)
{
    FrameBlockPtr<uint8_t> copy(static_cast<uint8_t*>(AllocFrameBlock(length)));
    if (copy && data && length)
        std::memcpy(copy.get(), data, length);
    return copy;
}

int EncodeUpstreamAudio(uint8_t* buffer, int& offset, const tagETCFRAME& frame, int capacity)
{
    const uint16_t group = 0x10FF;  // kind 4, channel 0xFF
    const size_t n = frame.length;
    // Checked before any write, so a refusal leaves offset unmoved; 100 data bytes need 8 + 16 +
    // 100 = 124.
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
