/*
 * Turns one compressed block into 16-bit samples. The block header supplies both the first sample
 * and the step index, so a block decodes without its predecessor. The state is written at the end
 * and is not read on entry. From the header on, each 4-bit code moves a running predictor by a
 * fraction of the current step and then selects the next step through the two tables.
 */
#include "moravel/media/Adpcm.h"

#include "protocol/ByteReader.h"

namespace {

const int16_t kStepTable[kAdpcmMaxStepIndex + 1] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Small codes (0-3) lower the step index by one, large ones (4-7) raise it by 2 to 8. Bit 3 is the
// sign and does not affect the step, hence two equal halves.
const int8_t kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

}  // namespace

void AdpcmResetState(tagAdpcmState& state)
{
    state.predictor = 0;
    state.index = 0;
}

int AdpcmDecodeBlock(const uint8_t* block, size_t blockSize, int16_t* samples, int count, tagAdpcmState& state)
{
    if (!block || !samples || count <= 0 || blockSize < kAdpcmHeaderSize)
        return 0;
    // Two codes a byte plus the header's sample: a 256-byte block holds 504 codes, so count is cut
    // to at most 505.
    const size_t codes = 2 * (blockSize - kAdpcmHeaderSize);
    if (static_cast<size_t>(count) > codes + 1)
        count = static_cast<int>(codes + 1);

    CByteReader header(block, blockSize);
    uint16_t first = 0;
    uint8_t firstIndex = 0;
    header.GetU16(first);  // the first sample, big-endian
    header.GetU8(firstIndex);
    int predictor = static_cast<int16_t>(first);
    int index = firstIndex > kAdpcmMaxStepIndex ? kAdpcmMaxStepIndex : firstIndex;
    int step = kStepTable[index];
    samples[0] = static_cast<int16_t>(predictor);

    for (int n = 1; n < count; ++n) {
        const uint8_t byte = block[kAdpcmHeaderSize + (n - 1) / 2];
        const int code = (n - 1) % 2 == 0 ? (byte & 0x0F) : (byte >> 4);
        // The index moves now, but step keeps its old value until the loop's end, because this
        // code is scaled by the step before it. With index 0 and code 7 the difference is 0 + 7 +
        // 3 + 1 = 11; the index becomes 8 and the next step 16.
        index += kIndexTable[code];
        if (index < 0)
            index = 0;
        else if (index > kAdpcmMaxStepIndex)
            index = kAdpcmMaxStepIndex;
        int diff = step >> 3;
        if (code & 4)
            diff += step;
        if (code & 2)
            diff += step >> 1;
        if (code & 1)
            diff += step >> 2;
        predictor += (code & 8) ? -diff : diff;
        if (predictor > 32767)
            predictor = 32767;
        else if (predictor < -32768)
            predictor = -32768;
        samples[n] = static_cast<int16_t>(predictor);
        step = kStepTable[index];
    }
    state.predictor = static_cast<int16_t>(predictor);
    state.index = static_cast<uint8_t>(index);
    return count;
}
