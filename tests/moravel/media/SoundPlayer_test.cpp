#include "framework/Framework.h"

#include "support/Gtest.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "moravel/media/Adpcm.h"
#include "moravel/media/SoundPlayer.h"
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

long SoundOutSize()
{
    const char* path = getenv("SUITE_SOUND_OUT");
    if (!path)
        return -1;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<long>(in.tellg()) : 0;
}

// What reached the sound device after `offset`: Wine's ALSA driver mixes
// to 32-bit float stereo, whatever the buffer's own format.
struct DeviceSound {
    size_t frames = 0;      // from the first to the last frame that is not silent
    int cycles = 0;         // rising zero crossings in that stretch
    size_t shortest = 0;    // frames between two rising crossings
    size_t longest = 0;
    float peak = 0;
    bool channelsEqual = true;
};

DeviceSound ReadDeviceSound(long offset)
{
    DeviceSound out;
    std::ifstream in(getenv("SUITE_SOUND_OUT"), std::ios::binary);
    in.seekg(offset - offset % 8);
    std::vector<float> samples;
    float pair[2];
    while (in.read(reinterpret_cast<char*>(pair), sizeof(pair))) {
        samples.push_back(pair[0]);
        if (pair[0] != pair[1])
            out.channelsEqual = false;
    }
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) > 1e-4f) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first > last)
        return out;
    out.frames = last - first + 1;
    // A crossing counts once the wave was clearly below zero, so the
    // codec's noise around zero does not count twice.
    size_t previous = 0;
    bool armed = false;
    for (size_t i = first; i <= last; ++i) {
        out.peak = std::max(out.peak, std::fabs(samples[i]));
        if (samples[i] < -0.02f)
            armed = true;
        if (armed && samples[i] >= 0) {
            armed = false;
            if (out.cycles > 0) {
                const size_t gap = i - previous;
                out.shortest = out.shortest ? std::min(out.shortest, gap) : gap;
                out.longest = std::max(out.longest, gap);
            }
            previous = i;
            ++out.cycles;
        }
    }
    return out;
}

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
    const long before = SoundOutSize();
    ASSERT_TRUE(player.Play());
    EXPECT_FALSE(player.IsStopped());
    // Wait for the source to run dry and the player to stop itself.
    for (int i = 0; i < 1000 && !player.IsStopped(); ++i)
        Sleep(10);
    EXPECT_TRUE(player.IsStopped());
    EXPECT_EQ(tone.next, tone.samples.size());
    EXPECT_GE(tone.zeroCalls, 1);
    player.Destroy();

    // The device received the tone at its level, in both channels, without
    // a phase jump. Its tail may be cut: stopping at the under-run drops
    // what the device still held (Wine keeps about one block there).
    ASSERT_GE(before, 0) << "SUITE_SOUND_OUT is not set";
    const DeviceSound heard = ReadDeviceSound(before);
    EXPECT_LE(heard.cycles, 471);
    EXPECT_GE(heard.cycles, 400);
    EXPECT_LE(heard.longest - heard.shortest, 3u) << heard.shortest << " to " << heard.longest;
    EXPECT_NEAR(heard.peak, 8000.0f / 32768.0f, 0.02f);
    EXPECT_TRUE(heard.channelsEqual);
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
