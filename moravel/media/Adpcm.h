// IMA ADPCM as the recorders send their sound (8000 Hz, mono). A block:
//   u16 first sample (signed, big-endian) | step index (0-88) | spare |
//   4-bit codes, two a byte, low nibble first.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kAdpcmHeaderSize = 4;
constexpr int kAdpcmMaxStepIndex = 88;

struct tagAdpcmState {
    int16_t predictor;
    uint8_t index;
    uint8_t spare;
};

void AdpcmResetState(tagAdpcmState& state);

// Decodes one block of blockSize bytes into at most `count` 16-bit samples
// and returns the samples written. Callers pass 2 x blockSize - 8 (one
// sample from the header, one per code but the last). The decoder never
// reads past the block nor writes past `count`; a step index above 88 in
// the header is taken as 88.
int AdpcmDecodeBlock(const uint8_t* block, size_t blockSize, int16_t* samples, int count, tagAdpcmState& state);

// Samples a block of n bytes decodes into as the callers use it.
inline int AdpcmSamplesForBlock(size_t blockSize)
{
    return blockSize >= kAdpcmHeaderSize ? static_cast<int>(2 * blockSize - 8) : 0;
}
