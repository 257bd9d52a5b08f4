#include "framework/Framework.h"

#include "support/Gtest.h"

#include <dsound.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/SoundTap.h"
#include "support/WindowCapture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSourceRate = 8000;
constexpr size_t kGap = kDeviceRate / 100;  // 10 ms of silence parts two plays

// 50 ms of silence, then the tone: two plays in a row stay apart.
constexpr int kLeadIn = kSourceRate / 20;

std::vector<int16_t> Tone(int count, int frequency, int amplitude)
{
    std::vector<int16_t> out(kLeadIn + count);
    for (int i = 0; i < count; ++i)
        out[kLeadIn + i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * frequency * i / kSourceRate)));
    return out;
}

// Wine's DirectSound as the player: one static buffer of 8000 Hz 16-bit
// mono played once to its end.
class CDirectPlayer {
public:
    bool Open()
    {
        window = CreateWindowA("STATIC", "tap", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        return window && SUCCEEDED(DirectSoundCreate(nullptr, &sound, nullptr)) &&
               SUCCEEDED(sound->SetCooperativeLevel(window, DSSCL_PRIORITY));
    }
    bool PlayToEnd(const std::vector<int16_t>& samples)
    {
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = kSourceRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = 2 * kSourceRate;
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
        desc.dwBufferBytes = static_cast<DWORD>(samples.size() * 2);
        desc.lpwfxFormat = &format;
        IDirectSoundBuffer* buffer = nullptr;
        if (FAILED(sound->CreateSoundBuffer(&desc, &buffer, nullptr)))
            return false;
        void* p = nullptr;
        DWORD n = 0;
        bool played = false;
        if (SUCCEEDED(buffer->Lock(0, desc.dwBufferBytes, &p, &n, nullptr, nullptr, 0))) {
            memcpy(p, samples.data(), n);
            buffer->Unlock(p, n, nullptr, 0);
            played = SUCCEEDED(buffer->Play(0, 0, 0)) && PumpUntil([&] {
                DWORD status = 0;
                return SUCCEEDED(buffer->GetStatus(&status)) && !(status & DSBSTATUS_PLAYING);
            }, 20000);
        }
        buffer->Release();
        return played;
    }
    void Close()
    {
        if (sound)
            sound->Release();
        sound = nullptr;
        if (window)
            DestroyWindow(window);
        window = nullptr;
    }
    ~CDirectPlayer() { Close(); }

    HWND window = nullptr;
    IDirectSound* sound = nullptr;
};

TEST(SoundTap, FindsEachPlayedToneCompleteAtTheDeviceRateAndLevel)
{
    CSoundTap tap;
    ASSERT_TRUE(tap.IsAvailable()) << "SUITE_SOUND_OUT is not set";
    CDirectPlayer player;
    ASSERT_TRUE(player.Open());
    ASSERT_TRUE(tap.Mark());
    // A quarter second each: 400 Hz at half scale, then 500 Hz at a
    // quarter.
    struct {
        int frequency, amplitude;
    } const tones[] = {{400, 16384}, {500, 8192}};
    for (const auto& t : tones)
        ASSERT_TRUE(player.PlayToEnd(Tone(kSourceRate / 4, t.frequency, t.amplitude)));
    CDeviceSound heard;
    ASSERT_TRUE(tap.WaitForStretches(2, kGap, &heard)) << heard.Stretches(kGap).size() << " stretches";
    EXPECT_FALSE(heard.reopened);
    EXPECT_TRUE(heard.channelsEqual);
    const std::vector<tagSoundStretch> found = heard.Stretches(kGap);
    ASSERT_EQ(found.size(), 2u);
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        // Six device frames for each sample; the resampler's filter rings
        // a few milliseconds past either end.
        EXPECT_NEAR(static_cast<double>(found[i].Length()), kDeviceRate / 4.0, kDeviceRate / 100.0);
        EXPECT_NEAR(heard.RisingCrossings(found[i], 0.01f), tones[i].frequency / 4, 1);
        EXPECT_NEAR(heard.Peak(found[i]), tones[i].amplitude / 32768.0f, 0.002f);
        EXPECT_NEAR(heard.Rms(found[i]), tones[i].amplitude / 32768.0 / std::sqrt(2.0), 0.005);
    }
    EXPECT_GE(heard.After(found[1]), kGap);
}

TEST(SoundTap, MarksOnlyWhileTheDeviceIsOpen)
{
    CSoundTap tap;
    ASSERT_TRUE(tap.IsAvailable()) << "SUITE_SOUND_OUT is not set";
    {
        CDirectPlayer first;
        ASSERT_TRUE(first.Open());
        // The running device writes silence.
        ASSERT_TRUE(PumpUntil([&] { return tap.FileSize() > 0; }, 20000));
        EXPECT_TRUE(tap.IsDeviceOpen());
        EXPECT_TRUE(tap.Mark());
        EXPECT_FALSE(tap.Read().reopened);
    }
    // With the device closed a mark is refused: the next open would
    // truncate the file under it.
    EXPECT_FALSE(tap.IsDeviceOpen());
    EXPECT_FALSE(tap.Mark());
    CDirectPlayer second;
    ASSERT_TRUE(second.Open());
    EXPECT_TRUE(tap.IsDeviceOpen());
    EXPECT_TRUE(tap.Mark());
}

TEST(SoundTap, StretchesArePartedBySilenceAndOnlyFinishedOnesAreComplete)
{
    CDeviceSound sound;
    // sound 3, silence 2, sound 2, silence 5, sound 1, silence 1
    sound.samples = {0.5f, -0.5f, 0.25f, 0, 0, 0.1f, 0.1f, 0, 0, 0, 0, 0, -0.75f, 0};
    const std::vector<tagSoundStretch> parted = sound.Stretches(2);
    ASSERT_EQ(parted.size(), 3u);
    EXPECT_EQ(parted[0].first, 0u);
    EXPECT_EQ(parted[0].last, 2u);
    EXPECT_EQ(parted[1].first, 5u);
    EXPECT_EQ(parted[2].first, 12u);
    EXPECT_FLOAT_EQ(sound.Peak(parted[0]), 0.5f);
    EXPECT_FLOAT_EQ(sound.Peak(), 0.75f);
    // A gap of 3 joins the first two stretches.
    EXPECT_EQ(sound.Stretches(3).size(), 2u);
    // The last stretch has one silent sample after it: not complete yet.
    EXPECT_EQ(sound.CompleteStretches(2).size(), 2u);
    EXPECT_EQ(sound.CompleteStretches(1).size(), 3u);
    EXPECT_NEAR(sound.Rms(parted[1]), 0.1, 1e-6);
    EXPECT_EQ(sound.RisingCrossings(parted[0], 0.1f), 1);
}

// A played sound as the device would hold it: each sample of a buffer at a
// sixth of the device's rate held for six device samples, with gaps of
// silence and the cuts given.
struct tagPlayed {
    std::vector<float> expected;
    CDeviceSound heard;

    tagPlayed()
    {
        for (int i = 0; i < 1000; ++i)
            expected.push_back(0.25f * static_cast<float>(std::sin(2 * kPi * 470 * (i + 0.5) / kSourceRate)));
    }
    void Play(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i)
            heard.samples.insert(heard.samples.end(), 6, i < expected.size() ? expected[i] : 0.25f);
    }
    void Gap() { heard.samples.insert(heard.samples.end(), 300, 0.0f); }
    CDeviceSound::tagFollow Follow() const
    {
        return heard.Follow(heard.Stretches(12), expected, 6, 40, 0);
    }
};

TEST(SoundTap, FollowsASoundPlayedInPiecesAndFindsWhatWasLostOrRepeated)
{
    {
        SCOPED_TRACE("whole, with two gaps");
        tagPlayed p;
        p.Gap();
        p.Play(0, 300);
        p.Gap();
        p.Play(300, 700);
        p.Gap();
        p.Play(700, 1000);
        p.Gap();
        const CDeviceSound::tagFollow f = p.Follow();
        EXPECT_EQ(f.pieces, 3u);
        EXPECT_EQ(f.covered, 1000u);
        EXPECT_EQ(f.compared, 1000u);
        EXPECT_EQ(f.worstJump, 0u);
        EXPECT_LT(f.maxError, 1e-6);
        EXPECT_NEAR(f.peak, 0.25f, 0.001f);
        EXPECT_NEAR(f.rms, 0.25 / std::sqrt(2.0), 0.002);
    }
    {
        SCOPED_TRACE("the tail cut");
        tagPlayed p;
        p.Play(0, 500);
        p.Gap();
        p.Play(500, 900);
        p.Gap();
        const CDeviceSound::tagFollow f = p.Follow();
        EXPECT_EQ(f.covered, 900u);
        EXPECT_LT(f.maxError, 1e-6);
    }
    {
        SCOPED_TRACE("a part played twice");
        tagPlayed p;
        p.Play(0, 500);
        p.Gap();
        p.Play(400, 1000);
        EXPECT_GT(p.Follow().maxError, 0.1);
    }
    {
        SCOPED_TRACE("a part lost at a gap");
        tagPlayed p;
        p.Play(0, 500);
        p.Gap();
        p.Play(600, 1000);
        // A tone fits itself again a whole number of periods on: the loss
        // shows as what the pieces cover, a hundred samples short.
        const CDeviceSound::tagFollow f = p.Follow();
        EXPECT_LT(f.covered, 950u);
        EXPECT_GT(f.covered, 850u);
    }
    {
        SCOPED_TRACE("a few samples lost at a gap");
        tagPlayed p;
        p.Play(0, 500);
        p.Gap();
        p.Play(505, 1000);
        const CDeviceSound::tagFollow f = p.Follow();
        EXPECT_LT(f.maxError, 1e-6);
        EXPECT_EQ(f.worstJump, 5u);
    }
    {
        SCOPED_TRACE("sound after the end");
        tagPlayed p;
        p.Play(0, 1100);
        EXPECT_GT(p.Follow().maxError, 0.1);
    }
}

}  // namespace
