// Sound for the playback engines' device tests: recorder audio frames (one
// ADPCM block each) of a 470 Hz tone at 8000 Hz, a silent frame that parts
// two plays on the device, and the checks of what the device received
// against the decoded tone at a volume. A play is the silent frame and
// three tone frames: the engines start the player on the third or fourth
// block, so a play is (nearly) all in the ring before the player starts.
// The session's device takes sound faster than real time; a play must not
// run dry while a busy machine holds up the thread delivering its frames.
#pragma once

#include "support/Gtest.h"

#include "moravel/media/Adpcm.h"
#include "moravel/media/AudioRing.h"
#include "support/SoundTap.h"
#include "tools/sample_archive/SampleMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Every frame, the silent one too, has the same length: the engines' ring
// takes its block size from the first frame.
constexpr int kToneFrameSamples = 2000;  // a quarter second
constexpr int kToneHz = 470;
constexpr int kToneSourceRate = 8000;
constexpr int kToneUpsampling = kDeviceRate / kToneSourceRate;
// A silent frame before each play keeps a quarter second of silence before
// its tone on the device, and a play at volume 0 lies between the two plays
// heard: half a second of silence parts two stretches. A busy machine that
// holds up the sound player's timer leaves shorter gaps inside a play
// (less than the player's buffer, a quarter second), which part its pieces.
constexpr size_t kToneGap = kDeviceRate / 2;
constexpr size_t kTonePieceGap = kDeviceRate / 1000;
// Where a piece is cut off, Wine's resampler rings for a few milliseconds
// on either side of the cut, below 2% of full scale but for its first
// samples: pieces are found above that level, and compared inside edges.
constexpr float kTonePieceSilence = 0.02f;
constexpr size_t kTonePieceEdge = kDeviceRate / 200;
// A piece starts where the one before it ended, give or take a few samples
// where the ringing crosses that level (in source samples).
constexpr size_t kToneFollowSlack = 40;
constexpr size_t kToneMaxJump = 12;
// The volumes of the engines' three plays: half, none, full.
constexpr int kTonePlayVolumes[] = {64, 0, kFullVolume};

inline std::vector<int16_t> DecodeToneFrame(const std::vector<uint8_t>& adpcm)
{
    std::vector<int16_t> out(static_cast<size_t>(AdpcmSamplesForBlock(adpcm.size())));
    tagAdpcmState state;
    AdpcmResetState(state);
    out.resize(static_cast<size_t>(
        AdpcmDecodeBlock(adpcm.data(), adpcm.size(), out.data(), static_cast<int>(out.size()), state)));
    return out;
}

struct CToneSound {
    std::vector<uint8_t> silentFrame;
    std::vector<std::vector<uint8_t>> toneFrames;
    std::vector<int16_t> decoded;  // the tone frames as the engines decode them

    // False when a frame does not decode into its samples, or the silent
    // frame into silence.
    bool Build(int frames)
    {
        const std::vector<int16_t> quiet(kToneFrameSamples, 0);
        silentFrame = EncodeAdpcmBlock(quiet.data(), kToneFrameSamples);
        if (DecodeToneFrame(silentFrame) != quiet)
            return false;
        for (int f = 0; f < frames; ++f) {
            const std::vector<int16_t> pcm = ToneSamples(kToneFrameSamples, kToneHz, f * kToneFrameSamples);
            toneFrames.push_back(EncodeAdpcmBlock(pcm.data(), kToneFrameSamples));
            const std::vector<int16_t> out = DecodeToneFrame(toneFrames.back());
            if (out.size() != static_cast<size_t>(kToneFrameSamples))
                return false;
            decoded.insert(decoded.end(), out.begin(), out.end());
        }
        return true;
    }

    // The tone as an engine plays it at a volume: each decoded sample
    // scaled by volume/128 and truncated, as a device float.
    std::vector<float> Scaled(int volume) const
    {
        std::vector<float> out;
        for (int16_t d : decoded)
            out.push_back(static_cast<float>(d * volume / kFullVolume) / 32768.0f);
        return out;
    }

    // Each stretch the device received is the whole tone at its volume, in
    // order, in pieces parted by the gaps a busy machine may leave: nothing
    // lost or played twice. Stopping on a drained ring drops what the sound
    // buffer still held (up to a quarter second), never more.
    void ExpectHeard(const CDeviceSound& heard, const std::vector<tagSoundStretch>& found,
                     const std::vector<int>& volumes) const
    {
        ASSERT_EQ(found.size(), volumes.size());
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("stretch " + std::to_string(i) + " at volume " + std::to_string(volumes[i]));
            const CDeviceSound::tagFollow f = Follow(heard, found[i], volumes[i]);
            SCOPED_TRACE(std::to_string(f.pieces) + " pieces");
            const std::vector<float> expected = Scaled(volumes[i]);
            float peak = 0;
            double energy = 0;
            for (float e : expected) {
                peak = std::max(peak, std::fabs(e));
                energy += static_cast<double>(e) * e;
            }
            const double rms = std::sqrt(energy / static_cast<double>(expected.size()));
            EXPECT_GE(f.covered, decoded.size() - kToneSourceRate / 4);
            EXPECT_GE(f.compared, decoded.size() / 2);
            EXPECT_LE(f.worstJump, kToneMaxJump);
            // Sample by sample: Wine's resampler smooths the ADPCM steps,
            // which leaves an error of about 5% of the level; a block lost
            // or repeated, or another volume, is far above that.
            EXPECT_LT(f.rmsError, 0.1 * rms);
            EXPECT_LT(f.maxError, 0.2 * peak);
            EXPECT_NEAR(f.peak, peak, 0.1 * peak);
            EXPECT_NEAR(f.rms, rms, 0.02 * rms);
        }
    }

    CDeviceSound::tagFollow Follow(const CDeviceSound& heard, const tagSoundStretch& s, int volume) const
    {
        return heard.Follow(heard.Pieces(s, kTonePieceGap, kTonePieceSilence), Scaled(volume), kToneUpsampling,
                            kToneFollowSlack, kTonePieceEdge);
    }

    // What the device received of the three plays at kTonePlayVolumes,
    // each after a silent frame: the first and the last play whole at their
    // volumes, half the level and the full one, in one opening of the
    // device; nothing of the play at volume 0, which with the silent frame
    // before the last play lies between the two stretches.
    void ExpectThreePlaysHeard(CSoundTap& tap) const
    {
        CDeviceSound heard;
        ASSERT_TRUE(tap.WaitForStretches(2, kToneGap, &heard)) << heard.Stretches(kToneGap).size() << " stretches";
        EXPECT_FALSE(heard.reopened);
        EXPECT_TRUE(heard.channelsEqual);
        const std::vector<tagSoundStretch> found = heard.Stretches(kToneGap);
        ExpectHeard(heard, found, {kTonePlayVolumes[0], kTonePlayVolumes[2]});
        ASSERT_EQ(found.size(), 2u);
        // Half the volume, half the level.
        EXPECT_NEAR(Follow(heard, found[0], kTonePlayVolumes[0]).rms / Follow(heard, found[1], kTonePlayVolumes[2]).rms,
                    0.5, 0.01);
        // The silence between the stretches is at least as long as what of
        // the silent play reached the device.
        EXPECT_GE(found[1].first - found[0].last,
                  (decoded.size() + kToneFrameSamples) * kToneUpsampling - kDeviceRate / 4);
    }
};
