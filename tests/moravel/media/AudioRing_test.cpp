/*
 * Checks a playback ring that decodes ADPCM frames into PCM blocks and hands them out as
 * volume-scaled bytes. Synthetic frames go in through the same steps the player takes: get a free
 * block, decode into it, advance the write position, mark it filled. Fill then drains the queue,
 * and its bytes are compared with a direct decode of the same frames. The decoder state is passed
 * from frame to frame by the caller, while block size, queue counts and read offset live in the
 * ring.
 */
#include "support/Gtest.h"

#include "moravel/media/Adpcm.h"
#include "moravel/media/AudioRing.h"
#include "protocol/ByteWriter.h"

#include <cstring>
#include <vector>

namespace {

// An ADPCM block of n data bytes: start sample, step index 20, codes that
// climb and fall so the samples are not all alike.
std::vector<uint8_t> AdpcmBlock(size_t n, int16_t start = 1000)
{
    // Four bytes are header and each later byte holds two samples, so n bytes decode to (n - 4) *
    // 2 samples: 504 gives 1000. The fourth header byte stays zero.
    std::vector<uint8_t> block(n);
    CByteWriter head(block.data(), block.size());
    head.PutU16(static_cast<uint16_t>(start));  // big-endian
    head.PutU8(20);
    for (size_t i = 4; i < n; ++i)
        block[i] = static_cast<uint8_t>((i / 8) % 2 ? 0x33 : 0xBB);
    return block;
}

std::vector<int16_t> Reference(const std::vector<uint8_t>& block, int count)
{
    // Decodes from a zeroed state, while the ring's frames share one running state. The two agree
    // because each block's header sets the start sample and step index anew. The final resize
    // trims the result to the samples really decoded.
    std::vector<int16_t> samples(count);
    tagAdpcmState state = {};
    samples.resize(AdpcmDecodeBlock(block.data(), block.size(), samples.data(), count, state));
    return samples;
}

std::vector<int16_t> AsSamples(const uint8_t* bytes, int n)
{
    // The ring's output is little-endian, unlike the start sample in the block header. An odd last
    // byte is dropped.
    std::vector<int16_t> out(n / 2);
    for (int i = 0; i < n / 2; ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

// Decodes one frame into the ring as the playback thread does.
bool Push(CAudioRing& ring, const std::vector<uint8_t>& frame, tagAdpcmState& state)
{
    // A full ring yields no block; the frame is then not decoded and the state stays as it was.
    uint8_t* block = ring.GetFreeBlock();
    if (!block)
        return false;
    ring.Decode(block, frame.data(), frame.size(), state);
    ring.MarkFilled(ring.AdvanceWrite());
    return true;
}

TEST(AudioRing, FirstFrameFixesTheBlockSize)
{
    CAudioRing ring;
    ASSERT_TRUE(ring.Allocate());
    tagAdpcmState state = {};
    const auto first = AdpcmBlock(504);  // 1000 samples
    const auto longer = AdpcmBlock(1004, -500);  // 2000 samples
    ASSERT_TRUE(Push(ring, first, state));
    // 1000 samples of two bytes each. The longer second frame would need 4000 bytes but is held to
    // the same 2000.
    EXPECT_EQ(ring.BlockBytes(), 2000);
    ASSERT_TRUE(Push(ring, longer, state));
    EXPECT_EQ(ring.BlockBytes(), 2000);
    EXPECT_EQ(ring.QueuedBytes(), 4000);
    EXPECT_EQ(ring.QueuedBlocks(), 2);

    std::vector<uint8_t> out(8000, 0xAA);
    EXPECT_EQ(ring.Fill(out.data(), 8000, kFullVolume), 4000);
    // The second block gives only the first 1000 of its 2000 samples.
    const auto heard = AsSamples(out.data(), 4000);
    auto expected = Reference(first, 1000);
    const auto second = Reference(longer, 1000);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(out[4000], 0xAA) << "nothing written beyond the returned count";
    EXPECT_EQ(ring.QueuedBytes(), 0);
    EXPECT_EQ(ring.QueuedBlocks(), 0);
    EXPECT_EQ(ring.FilledBlocks(), 0);
}

TEST(AudioRing, AFrameLongerThanABlockIsCutAtTheBlock)
{
    CAudioRing ring;
    ASSERT_TRUE(ring.Allocate());
    tagAdpcmState state = {};
    // 6000 data bytes would decode to 11992 samples; a block holds 5120.
    const auto frame = AdpcmBlock(6000);
    // These blocks are decoded but never marked filled, so the samples are read straight from the
    // block rather than through Fill.
    uint8_t* block = ring.GetFreeBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(ring.Decode(block, frame.data(), frame.size(), state), kAudioBlockSamples);
    EXPECT_EQ(ring.BlockBytes(), kAudioBlockBytes);
    EXPECT_EQ(AsSamples(block, kAudioBlockBytes), Reference(frame, kAudioBlockSamples));
    // 2564 bytes is the largest frame that fits whole.
    uint8_t* next = ring.GetFreeBlock();
    EXPECT_EQ(ring.Decode(next, frame.data(), 2564, state), kAudioBlockSamples);
}

TEST(AudioRing, FullRingHasNoFreeBlockUntilOneIsPlayed)
{
    CAudioRing ring;
    ASSERT_TRUE(ring.Allocate());
    tagAdpcmState state = {};
    const auto frame = AdpcmBlock(104);  // 200 samples, 400 bytes
    for (int i = 0; i < kAudioBlocks; ++i)
        ASSERT_TRUE(Push(ring, frame, state)) << "block " << i;
    EXPECT_EQ(ring.FilledBlocks(), kAudioBlocks);
    EXPECT_EQ(ring.GetFreeBlock(), nullptr);
    std::vector<uint8_t> out(400);
    // 400 bytes is exactly one block, and only a block read to its end becomes free again.
    EXPECT_EQ(ring.Fill(out.data(), 400, kFullVolume), 400);
    EXPECT_NE(ring.GetFreeBlock(), nullptr);
    ring.Reset();
    EXPECT_EQ(ring.FilledBlocks(), 0);
    EXPECT_EQ(ring.QueuedBytes(), 0);
    EXPECT_EQ(ring.QueuedBlocks(), 0);
    EXPECT_EQ(ring.Fill(out.data(), 400, kFullVolume), 0);
}

TEST(AudioRing, FillAcrossBlocksKeepsTheReadOffset)
{
    CAudioRing ring;
    ASSERT_TRUE(ring.Allocate());
    tagAdpcmState state = {};
    const auto a = AdpcmBlock(104, 100), b = AdpcmBlock(104, -100);
    ASSERT_TRUE(Push(ring, a, state));
    ASSERT_TRUE(Push(ring, b, state));
    std::vector<uint8_t> out(800);
    // Odd sizes from the player: whole samples only.
    EXPECT_EQ(ring.Fill(out.data(), 300, kFullVolume), 300);
    EXPECT_EQ(ring.ReadIndex(), 0);
    EXPECT_EQ(ring.Fill(out.data() + 300, 301, kFullVolume), 300);
    EXPECT_EQ(ring.ReadIndex(), 1);
    EXPECT_EQ(ring.Fill(out.data() + 600, 500, kFullVolume), 200);
    auto expected = Reference(a, 200);
    const auto second = Reference(b, 200);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(AsSamples(out.data(), 800), expected);
}

TEST(AudioRing, VolumeScalesTruncatesAndClips)
{
    // The result is in * volume / 128, rounded toward zero: -3 * 64 / 128 is -1.5 and gives -1,
    // where an arithmetic shift would give -2. Above 128 it amplifies and must saturate: 30000 *
    // 163 / 128 is 38203, clipped to 32767.
    struct Case {
        int16_t in;
        int volume;
        int16_t out;
    } cases[] = {
        {-3, 64, -1},       {3, 64, 1},          {1000, 64, 500},  {-32768, 64, -16384},
        {1234, 128, 1234},  {-32768, 128, -32768}, {32767, 0, 0},   {-5, 0, 0},
        {30000, 163, 32767}, {-30000, 163, -32768}, {100, 163, 127},
    };
    for (const Case& c : cases) {
        uint8_t in[2];
        CByteWriter(in, sizeof(in)).PutLE16(static_cast<uint16_t>(c.in));
        // Prefilled with a nonzero pattern so that a volume of 0 has to write silence, not merely
        // skip the output.
        uint8_t out[2] = {0x55, 0x55};
        ScaleSamples(in, out, 2, c.volume);
        EXPECT_EQ(static_cast<int16_t>(out[0] | (out[1] << 8)), c.out) << c.in << " at " << c.volume;
    }
}

TEST(AudioRing, NothingHappensBeforeAllocation)
{
    CAudioRing ring;
    uint8_t out[16];
    EXPECT_EQ(ring.GetFreeBlock(), nullptr);
    EXPECT_EQ(ring.Fill(out, 16, kFullVolume), 0);
    EXPECT_EQ(ring.QueuedBlocks(), 0);
}

}  // namespace
