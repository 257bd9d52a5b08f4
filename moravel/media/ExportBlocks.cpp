/*
 * Examines blocks for export: it derives a key from the first and last records of a log block,
 * comparable field by field, and decodes an audio block to samples.
 */
#include "moravel/media/ExportBlocks.h"

#include "moravel/media/ArchiveFormat.h"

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
        // With 40 bytes of data and a first record whose extra length is 10, the next would start
        // at 26 and need 42, so the walk ends and that record is both first and last. The key is
        // untouched when no record decodes.
        tagLOGRECORD r;
        if (!DecodeLogRecord(data + at, kLogRecordSize, r))
            break;
        if (!any) {
            key.firstSeconds = r.seconds;
            key.firstMillis = r.millis;
            key.firstChannel = r.channel;
            key.firstCode = r.eventCode;
        }
        key.lastSeconds = r.seconds;
        key.lastMillis = r.millis;
        key.lastChannel = r.channel;
        key.lastCode = r.eventCode;
        any = true;
        at += kLogRecordSize + static_cast<uint64_t>(r.extraLength);
    }
    return any;
}

int DecodeExportAudio(const tagETCFRAME& block, int16_t (&pcm)[kExportAudioSamples], tagAdpcmState& state)
{
    // The block's stated length is capped before the sample count is derived from it, and the
    // count is then capped to what pcm holds.
    const size_t size = std::min<size_t>(block.length, kMaxEtcData);
    const int count = std::min(AdpcmSamplesForBlock(size), kExportAudioSamples);
    return AdpcmDecodeBlock(block.data, size, pcm, count, state);
}

