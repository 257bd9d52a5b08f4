// Recorder sound: ADPCM blocks decoded on their own and through the audio
// ring, with the sound player's fills (scaled by a volume) and resets in
// between. The decoder writes no more samples than asked for and a block
// holds; the ring never hands out more bytes than were queued, nor a block
// twice.
//
// Input: a volume byte, then steps: a step byte (bits 0-1: 0 decode a block
// of the length in the next two bytes, 1 fill as many bytes as the next two
// say, 2 reset, 3 decode without taking a block), followed by its data.
#include "FuzzSupport.h"

#include "moravel/media/Adpcm.h"
#include "moravel/media/AudioRing.h"

#include <algorithm>

namespace {

void CheckDecode(const uint8_t* block, size_t size, int count)
{
    CExactCopy exact(block, size);
    std::unique_ptr<int16_t[]> samples(new int16_t[size_t(std::max(count, 0))]);
    tagAdpcmState state;
    AdpcmResetState(state);
    const int n = AdpcmDecodeBlock(exact.data(), exact.size(), samples.get(), count, state);
    FUZZ_CHECK(n >= 0 && n <= std::max(count, 0));
    FUZZ_CHECK(size < size_t(kAdpcmHeaderSize) ? n == 0 : uint64_t(n) <= 2 * (size - kAdpcmHeaderSize) + 1);
    FUZZ_CHECK(state.index <= kAdpcmMaxStepIndex);
    if (n > 0)
        FUZZ_CHECK(samples[0] == static_cast<int16_t>((block[0] << 8) | block[1]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput in(data, size);
    const int volume = in.Byte();
    CAudioRing ring;
    FUZZ_CHECK(ring.Allocate());
    tagAdpcmState state;
    AdpcmResetState(state);
    while (in.remaining()) {
        const uint8_t step = in.Byte();
        switch (step & 3) {
        case 0:
        case 3: {
            const std::vector<uint8_t> block = in.Take(in.Word() % 3072);  // the ring cuts blocks at 2564 bytes
            CheckDecode(block.data(), block.size(), AdpcmSamplesForBlock(block.size()));
            CheckDecode(block.data(), block.size(), step >> 2);  // fewer samples than the block holds
            if ((step & 3) == 3)
                break;
            uint8_t* target = ring.GetFreeBlock();
            if (!target) {
                FUZZ_CHECK(ring.FilledBlocks() > 0);
                break;
            }
            CExactCopy exact(block);
            const int samples = ring.Decode(target, exact.data(), exact.size(), state);
            FUZZ_CHECK(samples >= 0 && samples <= kAudioBlockSamples);
            ring.MarkFilled(ring.AdvanceWrite());
            break;
        }
        case 1: {
            const int wanted = in.Word() % (2 * kAudioBlockBytes);
            std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(wanted)]);
            const int before = ring.QueuedBytes();
            const int written = ring.Fill(buffer.get(), wanted, volume);
            FUZZ_CHECK(written >= 0 && written <= wanted && written % 2 == 0);
            FUZZ_CHECK(written <= before && ring.QueuedBytes() == before - written);
            break;
        }
        case 2:
            ring.Reset();
            FUZZ_CHECK(ring.QueuedBytes() == 0 && ring.FilledBlocks() == 0);
            break;
        }
        FUZZ_CHECK(ring.FilledBlocks() <= kAudioBlocks && ring.QueuedBytes() >= 0);
        FUZZ_CHECK(ring.QueuedBytes() <= kAudioBlocks * kAudioBlockBytes);
    }

    // Scaling keeps a sample's sign and never grows it at volumes up to full.
    uint8_t source[64], scaled[64];
    for (size_t i = 0; i < sizeof source; ++i)
        source[i] = size ? data[i % size] : static_cast<uint8_t>(i);
    ScaleSamples(source, scaled, sizeof source, volume);
    for (int i = 0; i + 1 < 64; i += 2) {
        const int16_t a = static_cast<int16_t>(source[i] | (source[i + 1] << 8));
        const int16_t b = static_cast<int16_t>(scaled[i] | (scaled[i + 1] << 8));
        if (volume <= kFullVolume)
            FUZZ_CHECK(std::abs(b) <= std::abs(a) && (b == 0 || (a < 0) == (b < 0)));
    }
    ring.Release();
    return 0;
}
