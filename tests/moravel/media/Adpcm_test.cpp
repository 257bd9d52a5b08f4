/*
 * Checks the ADPCM block decoder sample by sample against a second decoder kept here, then at the
 * limits of its step table and buffers. Block builds a four-byte header (first sample, step index,
 * zero) followed by the codes, and both decoders turn the same bytes into samples. The header
 * supplies both starting values, so a block decodes without the one before it.
 */
#include "support/Gtest.h"

#include <cstring>
#include <vector>

#include "moravel/media/Adpcm.h"
#include "protocol/ByteWriter.h"

namespace {

// An independent IMA ADPCM reference written from the standard's text:
// all nibbles unpacked first, then one sample per nibble.
const int kSteps[89] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55,
    60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449,
    494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499,
    2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// The header sample counts as the first, so count - 1 codes are used; the caller must pass a count
// the block can fill.
std::vector<int16_t> Reference(const std::vector<uint8_t>& block, int count)
{
    std::vector<int> nibbles;
    for (size_t i = 4; i < block.size(); ++i) {
        // The low nibble plays first: 0x21 gives code 1, then code 2.
        nibbles.push_back(block[i] & 15);
        nibbles.push_back(block[i] >> 4);
    }
    int value = static_cast<int16_t>(block[0] * 256 + block[1]);
    int index = block[2] > 88 ? 88 : block[2];
    std::vector<int16_t> out = {static_cast<int16_t>(value)};
    for (int n = 0; n + 1 < count; ++n) {
        const int code = nibbles[static_cast<size_t>(n)];
        const int step = kSteps[index];
        // Each part is truncated by itself, which changes the sum: step 7 with code 7 gives 0 + 7
        // + 3 + 1 = 11, where 7 * 15 / 8 would give 13.
        int diff = step / 8 + ((code & 4) ? step : 0) + ((code & 2) ? step / 2 : 0) + ((code & 1) ? step / 4 : 0);
        value = (code & 8) ? value - diff : value + diff;
        // The next code builds on the clamped value, so the clamp belongs inside the loop.
        value = value > 32767 ? 32767 : value < -32768 ? -32768 : value;
        static const int adjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
        index += adjust[code & 7];
        index = index < 0 ? 0 : index > 88 ? 88 : index;
        out.push_back(static_cast<int16_t>(value));
    }
    return out;
}

std::vector<uint8_t> Block(int16_t first, uint8_t index, std::vector<uint8_t> codes)
{
    std::vector<uint8_t> b;
    CByteWriter head = AppendWriter(b, 4);
    head.PutU16(static_cast<uint16_t>(first));  // big-endian
    head.PutU8(index);                          // then a reserved zero byte
    b.insert(b.end(), codes.begin(), codes.end());
    return b;
}

TEST(Adpcm, DecodesLikeTheReference)
{
    std::vector<uint8_t> codes;
    uint32_t x = 12345;
    for (int i = 0; i < 252; ++i) {
        x = x * 1103515245 + 12345;
        // The fixed seed repeats the same codes on each run; the low bits of such a generator
        // cycle quickly, so higher ones are taken.
        codes.push_back(static_cast<uint8_t>(x >> 16));
    }
    for (int start : {0, -20000, 32000}) {
        for (uint8_t index : {0, 30, 88}) {
            const std::vector<uint8_t> block = Block(static_cast<int16_t>(start), index, codes);
            const int count = AdpcmSamplesForBlock(block.size());
            // 252 code bytes give 504 samples including the header's, so the last nibble stays
            // unused.
            ASSERT_EQ(count, 2 * 256 - 8);
            std::vector<int16_t> samples(static_cast<size_t>(count) + 4, 0x5555);
            tagAdpcmState state;
            AdpcmResetState(state);
            ASSERT_EQ(AdpcmDecodeBlock(block.data(), block.size(), samples.data(), count, state), count);
            const std::vector<int16_t> ref = Reference(block, count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(samples[static_cast<size_t>(i)], ref[static_cast<size_t>(i)]) << start << "/" << int(index) << " at " << i;
            EXPECT_EQ(samples[static_cast<size_t>(count)], 0x5555);  // nothing past count
            EXPECT_EQ(state.predictor, ref.back());
        }
    }
}

TEST(Adpcm, StepIndexStaysWithinTable)
{
    // Code 7 over and over drives the index up; code 0 drives it down.
    std::vector<int16_t> out(64);
    tagAdpcmState state;
    // Index 80 reaches 88 after one code. The samples run 0, 28666, then 90102 clamped to 32767.
    ASSERT_EQ(AdpcmDecodeBlock(Block(0, 80, std::vector<uint8_t>(30, 0x77)).data(), 34, out.data(), 60, state), 60);
    EXPECT_EQ(state.index, 88);
    EXPECT_EQ(out[59], 32767);  // clamped, not wrapped
    // The state still holds index 88 here. Without the header's 3, 59 steps down would end at 29,
    // not 0.
    ASSERT_EQ(AdpcmDecodeBlock(Block(0, 3, std::vector<uint8_t>(30, 0x00)).data(), 34, out.data(), 60, state), 60);
    EXPECT_EQ(state.index, 0);
    // A damaged header index is taken as 88.
    const std::vector<uint8_t> damaged = Block(100, 200, {0x12, 0x34});
    std::vector<uint8_t> clamped = damaged;
    clamped[2] = 88;
    int16_t a[4], b[4];
    ASSERT_EQ(AdpcmDecodeBlock(damaged.data(), damaged.size(), a, 4, state), 4);
    ASSERT_EQ(AdpcmDecodeBlock(clamped.data(), clamped.size(), b, 4, state), 4);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof(a)));
}

TEST(Adpcm, NeverReadsPastTheBlockNorWritesPastTheBuffer)
{
    const std::vector<uint8_t> block = Block(7, 10, {0x21, 0x43});
    std::vector<int16_t> out(100, 0x7777);
    tagAdpcmState state;
    // The block holds one header sample and four codes.
    EXPECT_EQ(AdpcmDecodeBlock(block.data(), block.size(), out.data(), 100, state), 5);
    EXPECT_EQ(out[5], 0x7777);
    EXPECT_EQ(AdpcmDecodeBlock(block.data(), block.size(), out.data(), 2, state), 2);
    // Three bytes cannot hold the header, so no sample comes out.
    EXPECT_EQ(AdpcmDecodeBlock(block.data(), 3, out.data(), 10, state), 0);
    EXPECT_EQ(AdpcmDecodeBlock(block.data(), block.size(), out.data(), 0, state), 0);
    // 1020 code bytes make 2040; the header sample is not added on top.
    EXPECT_EQ(AdpcmSamplesForBlock(1024), 2040);
    EXPECT_EQ(AdpcmSamplesForBlock(2), 0);
}

}  // namespace
