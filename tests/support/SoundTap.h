// What the test session's sound device received. tools/wine-session points
// ALSA's default device at a file plugin that appends every frame Wine's
// driver hands it to the raw file named by $SUITE_SOUND_OUT. Wine mixes
// every buffer, whatever its own format, into 32-bit float stereo at
// 48000 Hz (an 8000 Hz buffer is resampled six times up) and keeps the
// device running with silence while nothing plays.
//
// Opening the device (DirectSoundCreate, in any process) truncates the
// file, so a test opens its player first and marks where the file ends
// after that, then plays. The device's writes reach the file late, by a
// varying time: the test waits (pumping messages) until what it played is
// complete in the file. A stretch of sound is complete once the device has
// written silence after it; the device writes frames in order, so a later
// stretch also completes every earlier one (a play at volume 0 is found
// between the stretches around it). ctest gives each test a device and
// file of its own (cmake/Suite.cmake), so no other test reopens the file.
#pragma once

#include "framework/Framework.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

constexpr int kDeviceRate = 48000;
constexpr int kDeviceChannels = 2;
// Below this a float sample counts as silence (one 16-bit step is 3e-5).
constexpr float kDeviceSilence = 1e-4f;

// One stretch of sound: samples [first, last] are not silence at either end;
// no run of `gap` silent samples lies inside.
struct tagSoundStretch {
    size_t first = 0;
    size_t last = 0;
    size_t Length() const { return last - first + 1; }
};

// The frames written after a mark, left channel (the device's channels
// carry the same sound for a mono buffer; `channelsEqual` says whether
// every frame did).
struct CDeviceSound {
    std::vector<float> samples;
    bool channelsEqual = true;
    // The file is shorter than the mark: the device was opened again after
    // it, and what was marked is gone. (Seen only until the device has
    // written past the mark again: a test marks while its player is open.)
    bool reopened = false;

    // Stretches of sound parted by at least `gap` silent samples.
    std::vector<tagSoundStretch> Stretches(size_t gap, float silence = kDeviceSilence) const;
    // Stretches followed by at least `gap` written samples of silence: what
    // the device has finished writing.
    std::vector<tagSoundStretch> CompleteStretches(size_t gap, float silence = kDeviceSilence) const;
    // Samples after `last` up to the end of what was read.
    size_t After(const tagSoundStretch& s) const { return samples.size() - 1 - s.last; }

    float Peak(const tagSoundStretch& s) const;
    float Peak() const;  // over everything read
    double Rms(const tagSoundStretch& s) const;
    // Rising zero crossings, counted once the wave was below -hysteresis,
    // so noise around zero does not count twice.
    int RisingCrossings(const tagSoundStretch& s, float hysteresis) const;
    // Lays `expected` (samples of a buffer at kDeviceRate / factor, scaled
    // to +-1) over the stretch where it fits best, within `slack` device
    // samples of the stretch's start, and measures the difference at every
    // factor-th device sample (where the resampled wave passes through the
    // buffer's own samples) up to the stretch's end.
    struct tagMatch {
        size_t offset = 0;      // device sample of expected[0]
        size_t compared = 0;    // expected samples compared
        double rmsError = 0;
        double maxError = 0;
    };
    tagMatch Match(const tagSoundStretch& s, const std::vector<float>& expected, int factor, size_t slack) const;

    // The stretches inside `within`, parted by at least `gap` silent samples.
    std::vector<tagSoundStretch> Pieces(const tagSoundStretch& within, size_t gap,
                                        float silence = kDeviceSilence) const;
    // What a listener hears of a sound played once, in order, by a player
    // that a busy machine may hold up: pieces parted by gaps of silence, in
    // which nothing is lost or played twice. Lays each piece over `expected`
    // (as Match) where the piece before it ended, give or take `slack`
    // samples of `expected` (the first where `expected` begins), and
    // compares it whole, beyond either end of `expected` with silence. The
    // resampler's filter rings where a piece is cut off, so `edge` device
    // samples at either end of each piece are left out of the comparison.
    struct tagFollow {
        size_t pieces = 0;
        size_t covered = 0;    // samples of `expected` up to the last piece's end
        size_t compared = 0;   // samples of `expected` compared
        size_t worstJump = 0;  // samples of `expected` between a piece's start and the previous one's end
        double rmsError = 0;   // over every compared sample
        double maxError = 0;
        double rms = 0;        // of the device's compared samples
        float peak = 0;
    };
    tagFollow Follow(const std::vector<tagSoundStretch>& pieces, const std::vector<float>& expected, int factor,
                     size_t slack, size_t edge) const;
};

class CSoundTap {
public:
    CSoundTap();

    // FALSE outside the test session (no $SUITE_SOUND_OUT).
    bool IsAvailable() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    // The file's size in bytes (0 when it does not exist yet).
    long long FileSize() const;
    // TRUE while some process holds the file open: the device is open.
    bool IsDeviceOpen() const;
    // Later reads start where the file ends now. FALSE when the device is
    // not open: opening it would truncate the file under the mark (the
    // mark is still set, at the file's end).
    bool Mark();
    long long MarkOffset() const { return m_mark; }

    // Every whole frame written after the mark.
    CDeviceSound Read() const;
    // Reads, pumping this thread's messages, until `done` holds for what
    // was read or the upper bound (a guard against a broken player, not a
    // speed check) runs out. `last` receives the last read.
    bool WaitFor(const std::function<bool(const CDeviceSound&)>& done, CDeviceSound* last = nullptr,
                 DWORD maxMilliseconds = 30000) const;
    // Waits until at least `count` stretches of sound are complete.
    bool WaitForStretches(size_t count, size_t gap, CDeviceSound* last = nullptr,
                          DWORD maxMilliseconds = 30000) const;

private:
    // Appends what the device wrote since the last read to m_heard.
    void Update() const;

    std::string m_path;
    long long m_mark = 0;
    mutable long long m_readTo = 0;
    mutable CDeviceSound m_heard;
};
