#include "framework/Framework.h"

#include "support/Gtest.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "moravel/media/Adpcm.h"
#include "moravel/media/SoundPlayer.h"
#include "support/SoundTap.h"
#include "support/WindowCapture.h"
#include "tools/sample_archive/SampleMedia.h"

namespace {

struct ToneSource {
    std::vector<int16_t> samples;
    size_t next = 0;
    int calls = 0;
    int zeroCalls = 0;
};

int FillFromTone(void* user, uint8_t* destination, int maxBytes)
{
    ToneSource* t = static_cast<ToneSource*>(user);
    ++t->calls;
    const size_t left = t->samples.size() - t->next;
    const size_t take = std::min(left, static_cast<size_t>(maxBytes / 2));
    if (take == 0)
        ++t->zeroCalls;
    memcpy(destination, t->samples.data() + t->next, take * 2);
    t->next += take;
    return static_cast<int>(take * 2);
}

// Parts of the tone the device heard: a late timer tick leaves a gap of
// silence shorter than the player's buffer (a quarter second at most; a
// longer one would have replayed the buffer), while the sound played before
// and after the test is farther away.
constexpr size_t kPlayGap = kDeviceRate / 2;
constexpr size_t kPieceGap = kDeviceRate / 1000;
constexpr int kUpsampling = kDeviceRate / 8000;
// Where a piece is cut off, Wine's resampler rings for a few milliseconds
// on either side of the cut, below 2% of full scale but for its first
// samples: pieces are found above that level, and compared inside edges.
constexpr float kPieceSilence = 0.02f;
constexpr size_t kPieceEdge = kDeviceRate / 200;
// A piece starts where the one before it ended, give or take a few samples
// where the ringing crosses that level (in 8000 Hz samples); the first
// within 5 ms of the tone's start.
constexpr size_t kFollowSlack = 40;
constexpr size_t kMaxJump = 12;

// The window the player's device is bound to.
HWND SoundWindow()
{
    return CreateWindowA("STATIC", "sound", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// The recorders' sound as the player is given it: 8000 Hz 16-bit mono PCM.
WAVEFORMATEX RecorderSoundFormat()
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 16000;
    return format;
}

TEST(SoundPlayer, PlaysTheCallbacksSoundAndStopsOnUnderrun)
{
    HWND window = SoundWindow();
    ASSERT_NE(window, nullptr);
    const WAVEFORMATEX format = RecorderSoundFormat();
    CSoundPlayer refused;
    EXPECT_FALSE(refused.Create(nullptr, &format));
    EXPECT_FALSE(refused.Create(window, nullptr));
    EXPECT_FALSE(refused.IsCreated());
    CSoundPlayer player;
    ASSERT_TRUE(player.Create(window, &format));
    EXPECT_EQ(player.BlockSize(), 1024);
    ToneSource tone;
    // One second of a 470 Hz tone (a block of 64 ms is no whole number of
    // its periods, so a lost or repeated block shows as a phase jump),
    // through the ADPCM codec as recorders send it.
    for (int block = 0; block < 8; ++block) {
        const std::vector<int16_t> pcm = ToneSamples(1000, 470, block * 1000);
        const std::vector<uint8_t> adpcm = EncodeAdpcmBlock(pcm.data(), 1000);
        std::vector<int16_t> decoded(1000);
        tagAdpcmState state;
        ASSERT_EQ(AdpcmDecodeBlock(adpcm.data(), adpcm.size(), decoded.data(), 1000, state), 1000);
        tone.samples.insert(tone.samples.end(), decoded.begin(), decoded.end());
    }
    player.SetFillCallback(&tone, FillFromTone);
    CSoundTap tap;
    ASSERT_TRUE(tap.IsAvailable()) << "SUITE_SOUND_OUT is not set";
    ASSERT_TRUE(tap.Mark());
    ASSERT_TRUE(player.Play());
    EXPECT_FALSE(player.IsStopped());
    // The source runs dry and the player stops itself.
    EXPECT_TRUE(PumpUntil([&] { return player.IsStopped(); }, 30000));
    EXPECT_EQ(tone.next, tone.samples.size());
    EXPECT_GE(tone.zeroCalls, 1);
    CDeviceSound heard;
    ASSERT_TRUE(tap.WaitForStretches(1, kPlayGap, &heard)) << heard.Stretches(kPlayGap).size() << " stretches";
    player.Destroy();

    // The device received the tone once, in order, at its level, in both
    // channels: sample by sample, whatever gaps a busy machine left. Its
    // tail may be cut: stopping at the under-run drops what the device
    // still held (Wine keeps about one block there).
    EXPECT_FALSE(heard.reopened);
    EXPECT_TRUE(heard.channelsEqual);
    const std::vector<tagSoundStretch> found = heard.Stretches(kPlayGap);
    ASSERT_EQ(found.size(), 1u);
    std::vector<float> expected;
    double energy = 0;
    for (int16_t sample : tone.samples) {
        expected.push_back(sample / 32768.0f);
        energy += static_cast<double>(expected.back()) * expected.back();
    }
    const double rms = std::sqrt(energy / static_cast<double>(expected.size()));
    const float peak = 8000.0f / 32768.0f;
    const CDeviceSound::tagFollow f =
        heard.Follow(heard.Pieces(found[0], kPieceGap, kPieceSilence), expected, kUpsampling, kFollowSlack, kPieceEdge);
    SCOPED_TRACE(std::to_string(f.pieces) + " pieces");
    EXPECT_GE(f.covered, expected.size() - static_cast<size_t>(player.BlockSize() / 2));
    EXPECT_LE(f.worstJump, kMaxJump);
    EXPECT_GE(f.compared, expected.size() / 2);
    // Wine's resampler smooths the ADPCM steps: an error of about 5% of
    // the level. A block lost or repeated is far above that.
    EXPECT_LT(f.rmsError, 0.1 * rms);
    EXPECT_LT(f.maxError, 0.2 * peak);
    EXPECT_NEAR(f.peak, peak, 0.02f);
    DestroyWindow(window);
}

// A fill callback that takes its time: a tick is often in progress when
// the owner stops or destroys the player.
struct SlowSource {
    std::atomic<bool> destroyed{false};
    std::atomic<int> calls{0};
    std::atomic<int> late{0};  // calls that began or ended after Destroy returned
};

int FillSlowly(void* user, uint8_t* destination, int maxBytes)
{
    SlowSource* s = static_cast<SlowSource*>(user);
    if (s->destroyed)
        ++s->late;
    ++s->calls;
    Sleep(30);
    std::memset(destination, 0, static_cast<size_t>(maxBytes));
    if (s->destroyed)
        ++s->late;
    return maxBytes;
}

TEST(SoundPlayer, NoFillRunsOnceStopOrDestroyHasReturned)
{
    HWND window = SoundWindow();
    ASSERT_NE(window, nullptr);
    const WAVEFORMATEX format = RecorderSoundFormat();
    int late = 0, calls = 0;
    for (int round = 0; round < 12; ++round) {
        SlowSource source;
        {
            CSoundPlayer player;
            ASSERT_TRUE(player.Create(window, &format));
            player.SetFillCallback(&source, FillSlowly);
            ASSERT_TRUE(player.Play());
            // Let ticks run, then end the player at a point that moves
            // through the 30 ms of a fill from round to round.
            Sleep(40 + 7 * round);
            if (round % 3 == 1) {
                player.Stop();
                const int before = source.calls;
                Sleep(50);
                EXPECT_EQ(source.calls, before) << "a tick filled after Stop returned, round " << round;
                ASSERT_TRUE(player.Play());
                Sleep(20);
            }
            if (round % 3 == 2) {
                player.Destroy();
                source.destroyed = true;
            }
            // Otherwise the destructor ends it.
        }
        source.destroyed = true;
        Sleep(60);  // a fill still running would end in here
        late += source.late;
        calls += source.calls;
    }
    EXPECT_EQ(late, 0) << "fills that ran after the player was destroyed";
    EXPECT_GT(calls, 12);
    DestroyWindow(window);
}

}  // namespace
