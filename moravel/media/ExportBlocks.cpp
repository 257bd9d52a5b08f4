#include "moravel/media/ExportBlocks.h"

#include "moravel/media/ArchiveFormat.h"
#include "protocol/ByteReader.h"

#include <algorithm>

bool tagLogBlockKey::operator==(const tagLogBlockKey& o) const
{
    return firstSeconds == o.firstSeconds && firstMillis == o.firstMillis && firstChannel == o.firstChannel &&
           firstCode == o.firstCode && lastSeconds == o.lastSeconds && lastMillis == o.lastMillis &&
           lastChannel == o.lastChannel && lastCode == o.lastCode;
}

bool FindLogBlockEnds(const uint8_t* data, uint32_t size, tagLogBlockKey& key)
{
    if (!data)
        return false;
    bool any = false;
    // Each record is 16 bytes and its extra length; the walk stops at the
    // data size, so an extra length that runs past it reads nothing more.
    for (uint64_t at = 0; at + kLogRecordSize <= size;) {
        CByteReader r(data + at, kLogRecordSize);
        uint32_t seconds = 0, code = 0;
        uint16_t millis = 0, extra = 0, channel = 0;
        uint8_t reserved = 0, category = 0;
        r.GetU32(seconds);
        r.GetU16(millis);
        r.GetU16(extra);
        r.GetU8(reserved);
        r.GetU8(category);
        r.GetU16(channel);
        r.GetU32(code);
        if (!any) {
            key.firstSeconds = seconds;
            key.firstMillis = millis;
            key.firstChannel = channel;
            key.firstCode = code;
        }
        key.lastSeconds = seconds;
        key.lastMillis = millis;
        key.lastChannel = channel;
        key.lastCode = code;
        any = true;
        at += kLogRecordSize + static_cast<uint64_t>(extra);
    }
    return any;
}

int DecodeExportAudio(const tagETCFRAME& block, int16_t (&pcm)[kExportAudioSamples], tagAdpcmState& state)
{
    const size_t size = std::min<size_t>(block.length, kMaxEtcData);
    const int count = std::min(AdpcmSamplesForBlock(size), kExportAudioSamples);
    return AdpcmDecodeBlock(block.data, size, pcm, count, state);
}

