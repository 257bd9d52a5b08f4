// What an export reads of the blocks a recorder sends: the first and last
// records of a log block (to write each block once), and the samples of an
// audio block within the export's decoding buffer. Both stay inside the
// block's data whatever its lengths say.
#pragma once

#include "moravel/media/Adpcm.h"
#include "solvik/FrameBlock.h"

#include <cstddef>
#include <cstdint>

// The first and last records of a log block, to know a block written
// already.
struct tagLogBlockKey {
    uint32_t firstSeconds = 0, lastSeconds = 0;
    uint16_t firstMillis = 0, lastMillis = 0;
    uint16_t firstChannel = 0, lastChannel = 0;
    uint32_t firstCode = 0, lastCode = 0;
    bool operator==(const tagLogBlockKey& o) const;
};
// Walks a block's records (16 bytes and their extra length each) within
// its data size. False when no whole record lies in it.
bool FindLogBlockEnds(const uint8_t* data, uint32_t size, tagLogBlockKey& key);

// At most this many bytes of decoded sound come of one audio block.
constexpr size_t kExportAudioBuffer = 10240;
constexpr int kExportAudioSamples = static_cast<int>(kExportAudioBuffer / sizeof(int16_t));
// Decodes an audio block into at most kExportAudioSamples samples: a block
// longer than 2564 bytes gives the samples that fit. The samples written.
int DecodeExportAudio(const tagETCFRAME& block, int16_t (&pcm)[kExportAudioSamples], tagAdpcmState& state);

