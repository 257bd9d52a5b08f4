// The export's reading of log and audio blocks, under the sanitizers in
// the native build: lengths that run past a block read nothing past it.
#include "support/Gtest.h"

#include "moravel/media/ExportBlocks.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One 16-byte log record, big-endian, as recorders send them.
void Record(std::vector<uint8_t>& block, uint32_t seconds, uint16_t millis, uint16_t extra, uint8_t channel,
            uint32_t code)
{
    const uint8_t r[16] = {uint8_t(seconds >> 24), uint8_t(seconds >> 16), uint8_t(seconds >> 8), uint8_t(seconds),
                           uint8_t(millis >> 8),   uint8_t(millis),        uint8_t(extra >> 8),   uint8_t(extra),
                           0,                      0,                      0,                     channel,
                           uint8_t(code >> 24),    uint8_t(code >> 16),    uint8_t(code >> 8),    uint8_t(code)};
    block.insert(block.end(), r, r + 16);
}

TEST(ExportLogBlock, TheWalkStopsAtTheDataSize)
{
    std::vector<uint8_t> block;
    Record(block, 100, 1, 0, 1, 0x1200);
    Record(block, 200, 2, 0xFFFF, 2, 0x1001);  // its extra length runs far past the block
    Record(block, 300, 3, 0, 3, 0x1002);
    // Exactly the block's bytes on the heap, so that a read past them is
    // seen by the address sanitizer.
    std::unique_ptr<uint8_t[]> data(new uint8_t[block.size()]);
    std::memcpy(data.get(), block.data(), block.size());
    tagLogBlockKey key;
    ASSERT_TRUE(FindLogBlockEnds(data.get(), static_cast<uint32_t>(block.size()), key));
    EXPECT_EQ(key.firstSeconds, 100u);
    EXPECT_EQ(key.firstChannel, 1);
    EXPECT_EQ(key.firstCode, 0x1200u);
    EXPECT_EQ(key.lastSeconds, 200u);
    EXPECT_EQ(key.lastMillis, 2);
    EXPECT_FALSE(FindLogBlockEnds(data.get(), 15, key)) << "no whole record";
    EXPECT_FALSE(FindLogBlockEnds(nullptr, 64, key));
}

TEST(ExportLogBlock, BlocksWithTheSameEndsAreTheSame)
{
    std::vector<uint8_t> a, b;
    Record(a, 100, 1, 0, 1, 0x1200);
    Record(a, 200, 2, 0, 2, 0x1001);
    b = a;
    tagLogBlockKey ka, kb;
    ASSERT_TRUE(FindLogBlockEnds(a.data(), 32, ka));
    ASSERT_TRUE(FindLogBlockEnds(b.data(), 32, kb));
    EXPECT_TRUE(ka == kb);
    b[31] ^= 1;  // the last record's event code
    ASSERT_TRUE(FindLogBlockEnds(b.data(), 32, kb));
    EXPECT_FALSE(ka == kb);
}

TEST(ExportAudio, ABlockLongerThanTheBufferGivesWhatFits)
{
    auto block = std::make_unique<tagETCFRAME>();
    std::memset(block.get(), 0, sizeof(tagETCFRAME));
    block->kind = FRAME_AUDIO;
    const struct {
        uint32_t length;
        int samples;
    } cases[] = {{256, 504}, {2564, 5120}, {2566, kExportAudioSamples}, {4000, kExportAudioSamples},
                 {kMaxEtcData + 100, kExportAudioSamples}};
    for (const auto& c : cases) {
        block->length = c.length;
        std::memset(block->data, 0x37, sizeof(block->data));
        int16_t pcm[kExportAudioSamples + 16];
        for (int16_t& v : pcm)
            v = 0x5A5A;
        tagAdpcmState state;
        AdpcmResetState(state);
        EXPECT_EQ(DecodeExportAudio(*block, reinterpret_cast<int16_t(&)[kExportAudioSamples]>(pcm), state), c.samples)
            << c.length;
        for (int i = kExportAudioSamples; i < kExportAudioSamples + 16; ++i)
            EXPECT_EQ(pcm[i], 0x5A5A) << "written past the buffer at " << i;
    }
}

}  // namespace
