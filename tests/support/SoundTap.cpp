/*
 * Reads the raw frames a sound device appends to a file and measures the sound in them. CSoundTap
 * takes the file's path from the environment; Mark sets the read position and empties m_heard, and
 * Read and WaitFor then go through Update, which appends new left-channel samples to it.
 * CDeviceSound works on those samples alone: Stretches and Pieces cut them at silences into
 * inclusive index ranges, which Peak, Rms, RisingCrossings, Match and Follow measure. Mark belongs
 * after the device is opened and before playing, because sample 0 is the first one read after the
 * mark.
 */
#include "framework/Framework.h"

#include "support/SoundTap.h"
#include "support/WindowCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two channels of 4-byte floats make 8 bytes; reads and the read position go in whole frames.
constexpr size_t kFrameBytes = kDeviceChannels * sizeof(float);

}  // namespace

std::vector<tagSoundStretch> CDeviceSound::Stretches(size_t gap, float silence) const
{
    std::vector<tagSoundStretch> out;
    bool open = false;
    tagSoundStretch current;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) <= silence)
            continue;
        // A stretch is closed by the next loud sample, not by the silence itself. With last = 2
        // and i = 5 the difference is 3, so the two silent samples part the stretches at gap 2 but
        // not at gap 3.
        if (open && i - current.last > gap) {
            out.push_back(current);
            open = false;
        }
        if (!open) {
            current.first = i;
            open = true;
        }
        current.last = i;
    }
    // No later loud sample closes the final stretch, so it is added here, however little silence
    // follows it.
    if (open)
        out.push_back(current);
    return out;
}

std::vector<tagSoundStretch> CDeviceSound::CompleteStretches(size_t gap, float silence) const
{
    std::vector<tagSoundStretch> out = Stretches(gap, silence);
    // Only the last stretch can still be growing: each earlier one is
    // followed by a gap of silence already.
    if (!out.empty() && After(out.back()) < gap)
        out.pop_back();
    return out;
}

// The stretch may reach past the samples read; the part beyond them is left out.
float CDeviceSound::Peak(const tagSoundStretch& s) const
{
    float peak = 0;
    for (size_t i = s.first; i <= s.last && i < samples.size(); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

float CDeviceSound::Peak() const
{
    // The empty case is taken first because size() - 1 would wrap around to a huge index.
    return samples.empty() ? 0.0f : Peak({0, samples.size() - 1});
}

// Divides by the samples actually visited, not by Length(), so a stretch running past the end is
// averaged over what exists, and one wholly outside gives 0.
double CDeviceSound::Rms(const tagSoundStretch& s) const
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = s.first; i <= s.last && i < samples.size(); ++i, ++n)
        sum += static_cast<double>(samples[i]) * samples[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

int CDeviceSound::RisingCrossings(const tagSoundStretch& s, float hysteresis) const
{
    int crossings = 0;
    bool armed = false;
    for (size_t i = s.first; i <= s.last && i < samples.size(); ++i) {
        if (samples[i] < -hysteresis)
            armed = true;
        if (armed && samples[i] >= 0) {
            armed = false;
            ++crossings;
        }
    }
    return crossings;
}

// Tries each offset around the stretch's start and keeps the one with the smallest mean squared
// error. A result with compared == 0 means nothing was measured, so its zero errors are no sign of
// a good fit.
CDeviceSound::tagMatch CDeviceSound::Match(const tagSoundStretch& s, const std::vector<float>& expected, int factor,
                                           size_t slack) const
{
    tagMatch best;
    if (factor <= 0 || expected.empty() || s.last >= samples.size())
        return best;
    const size_t step = static_cast<size_t>(factor);
    double bestSum = -1;
    // Clamped at 0, since the unsigned subtraction would wrap for a stretch near the beginning.
    const size_t from = s.first > slack ? s.first - slack : 0;
    for (size_t offset = from; offset <= s.first + slack && offset <= s.last; ++offset) {
        // Keeps the last compared sample within the stretch: with 12 device samples left after the
        // offset and step 6, n is at most 3 (distances 0, 6 and 12).
        const size_t n = std::min(expected.size(), (s.last - offset) / step + 1);
        double sum = 0;
        double worst = 0;
        for (size_t k = 0; k < n; ++k) {
            const double d = static_cast<double>(samples[offset + k * step]) - expected[k];
            sum += d * d;
            worst = std::max(worst, std::fabs(d));
        }
        // Fewer compared samples must not win by themselves: compare means.
        const double mean = n ? sum / static_cast<double>(n) : 0;
        if (n && (bestSum < 0 || mean < bestSum)) {
            bestSum = mean;
            best.offset = offset;
            best.compared = n;
            best.rmsError = std::sqrt(mean);
            best.maxError = worst;
        }
    }
    return best;
}

// Parts by the same rule as Stretches, but extends the last entry of the result in place. Silence
// at the edges of `within` is trimmed off.
std::vector<tagSoundStretch> CDeviceSound::Pieces(const tagSoundStretch& within, size_t gap, float silence) const
{
    std::vector<tagSoundStretch> out;
    for (size_t i = within.first; i <= within.last && i < samples.size(); ++i) {
        if (std::fabs(samples[i]) <= silence)
            continue;
        if (out.empty() || i - out.back().last > gap)
            out.push_back({i, i});
        else
            out.back().last = i;
    }
    return out;
}

// Walks the pieces in order, carrying in `next` the expected sample that should come now. Each
// piece is laid at every start within `slack` of it and at each of the `factor` phases; slack 40
// and factor 6 make 81 * 6 = 486 layings. The best one fixes `next` for the following piece, so an
// earlier choice shifts the later searches.
CDeviceSound::tagFollow CDeviceSound::Follow(const std::vector<tagSoundStretch>& pieces,
                                             const std::vector<float>& expected, int factor, size_t slack,
                                             size_t edge) const
{
    tagFollow out;
    if (factor <= 0)
        return out;
    const long long step = factor;
    const long long count = static_cast<long long>(expected.size());
    const auto expectedAt = [&](long long k) { return k >= 0 && k < count ? expected[static_cast<size_t>(k)] : 0.0f; };
    long long next = 0;  // the sample of `expected` the next piece should start with
    double sumSquares = 0;
    double sumErrors = 0;
    for (const tagSoundStretch& s : pieces) {
        // An invalid range ends the walk; the totals cover the pieces before it.
        if (s.last >= samples.size() || s.last < s.first)
            break;
        // Compared: the device samples inside the edges that carry one of
        // the buffer's samples (every factor-th from `phase`).
        const size_t from = s.first + edge;
        // A piece ending before `edge` gets 0 here, which lies below `from`, so nothing in it is
        // compared.
        const size_t to = s.last >= edge ? s.last - edge : 0;
        long long bestStart = next;
        size_t bestPhase = s.first;
        double bestMean = -1;
        double bestWorst = 0;
        for (long long start = next - static_cast<long long>(slack); start <= next + static_cast<long long>(slack);
             ++start) {
            // expected[start] lies on device sample `phase`.
            for (size_t phase = s.first; phase < s.first + static_cast<size_t>(step); ++phase) {
                double sum = 0;
                double worst = 0;
                size_t n = 0;
                size_t t = phase;
                // Moves up to the first sample at or after `from` that is still a whole number of
                // steps from `phase`: phase 2, from 15 and step 6 give 2 + 18 = 20.
                if (t < from)
                    t += (from - t + static_cast<size_t>(step) - 1) / static_cast<size_t>(step) * static_cast<size_t>(step);
                for (; t <= to; t += static_cast<size_t>(step), ++n) {
                    const double d = static_cast<double>(samples[t]) -
                                     expectedAt(start + static_cast<long long>(t - phase) / step);
                    sum += d * d;
                    worst = std::max(worst, std::fabs(d));
                }
                // bestMean is negative until a laying has compared something. On equal means the
                // earlier laying stays.
                if (n && (bestMean < 0 || sum / static_cast<double>(n) < bestMean)) {
                    bestMean = sum / static_cast<double>(n);
                    bestWorst = worst;
                    bestStart = start;
                    bestPhase = phase;
                }
            }
        }
        if (bestMean >= 0) {
            // The chosen laying's samples, for the totals.
            size_t t = bestPhase;
            // The same rounding as in the search, so the totals cover exactly the samples the
            // chosen laying was judged by.
            if (t < from)
                t += (from - t + static_cast<size_t>(step) - 1) / static_cast<size_t>(step) * static_cast<size_t>(step);
            for (; t <= to; t += static_cast<size_t>(step)) {
                const double d = static_cast<double>(samples[t]) -
                                 expectedAt(bestStart + static_cast<long long>(t - bestPhase) / step);
                sumErrors += d * d;
                sumSquares += static_cast<double>(samples[t]) * samples[t];
                out.peak = std::max(out.peak, std::fabs(samples[t]));
                ++out.compared;
            }
            out.maxError = std::max(out.maxError, bestWorst);
        } else {
            bestStart = next;  // too short to compare: taken as following on
        }
        // The first piece has no predecessor, so its shift is not counted as a jump.
        if (out.pieces > 0)
            out.worstJump = std::max(out.worstJump, static_cast<size_t>(std::llabs(bestStart - next)));
        // A piece on device samples 0 to 2999 with phase 0 and step 6 carries expected samples 0
        // to 499, so the next should start at 500; starting at 505 is a jump of 5.
        next = bestStart + static_cast<long long>(s.last - bestPhase) / step + 1;
        ++out.pieces;
    }
    // A last piece may run past the end of `expected`, so the result is held within 0 and its
    // size.
    out.covered = static_cast<size_t>(std::max<long long>(0, std::min(next, count)));
    if (out.compared) {
        out.rmsError = std::sqrt(sumErrors / static_cast<double>(out.compared));
        out.rms = std::sqrt(sumSquares / static_cast<double>(out.compared));
    }
    return out;
}

CSoundTap::CSoundTap()
{
    // An unset and an empty variable both leave m_path empty, which IsAvailable reports as FALSE.
    const char* path = std::getenv("SUITE_SOUND_OUT");
    if (path && *path)
        m_path = path;
}

long long CSoundTap::FileSize() const
{
    struct stat st;
    if (m_path.empty() || stat(m_path.c_str(), &st) != 0)
        return 0;
    return static_cast<long long>(st.st_size);
}

bool CSoundTap::IsDeviceOpen() const
{
    struct stat target;
    if (m_path.empty() || stat(m_path.c_str(), &target) != 0)
        return false;
    // Every process of the user is visible in /proc; the device's file is
    // one of its open descriptors.
    bool open = false;
    DIR* processes = opendir("/proc");
    if (!processes)
        return false;
    while (!open) {
        const dirent* p = readdir(processes);
        if (!p)
            break;
        if (p->d_name[0] < '0' || p->d_name[0] > '9')
            continue;
        const std::string folder = std::string("/proc/") + p->d_name + "/fd";
        DIR* descriptors = opendir(folder.c_str());
        if (!descriptors)
            continue;
        while (const dirent* d = readdir(descriptors)) {
            struct stat st;
            // stat follows the descriptor's link, and device plus inode identify the file whatever
            // path it was opened by.
            if (d->d_name[0] != '.' && stat((folder + "/" + d->d_name).c_str(), &st) == 0 &&
                st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
                open = true;
                break;
            }
        }
        closedir(descriptors);
    }
    closedir(processes);
    return open;
}

bool CSoundTap::Mark()
{
    m_mark = FileSize();
    // The device appends whole frames; a mark inside a frame (another
    // process's partial write) starts at the next whole one.
    const long long frame = static_cast<long long>(kFrameBytes);
    // Rounds up to a frame boundary: 20 bytes become 24. m_mark keeps the unrounded size.
    m_readTo = (m_mark + frame - 1) / frame * frame;
    m_heard = CDeviceSound();
    return IsDeviceOpen();
}

void CSoundTap::Update() const
{
    if (m_path.empty())
        return;
    FILE* file = std::fopen(m_path.c_str(), "rb");
    if (!file)
        return;
    // Once set, the flag stops further reading until Mark replaces m_heard.
    if (fseeko(file, 0, SEEK_END) == 0 && ftello(file) < m_readTo)
        m_heard.reopened = true;
    // Only what the device appended since the last read is read.
    if (!m_heard.reopened && fseeko(file, static_cast<off_t>(m_readTo), SEEK_SET) == 0) {
        std::vector<float> chunk(4096 * kDeviceChannels);
        for (;;) {
            // fread counts whole frames, so a partly written one at the end does not advance
            // m_readTo and is read again next time.
            const size_t frames = std::fread(chunk.data(), kFrameBytes, 4096, file);
            for (size_t f = 0; f < frames; ++f) {
                const float left = chunk[f * kDeviceChannels];
                m_heard.samples.push_back(left);
                if (chunk[f * kDeviceChannels + 1] != left)
                    m_heard.channelsEqual = false;
            }
            m_readTo += static_cast<long long>(frames * kFrameBytes);
            if (frames < 4096)
                break;
        }
    }
    std::fclose(file);
}

// Returns everything heard since the mark, not just what this call added.
CDeviceSound CSoundTap::Read() const
{
    Update();
    return m_heard;
}

bool CSoundTap::WaitFor(const std::function<bool(const CDeviceSound&)>& done, CDeviceSound* last,
                        DWORD maxMilliseconds) const
{
    // No file size is negative, so the first poll always reads and asks `done`, even when the file
    // is empty.
    long long size = -1;
    bool met = false;
    PumpUntil([&] {
        // Read again only when the device wrote more.
        const long long now = FileSize();
        // `done` is asked again only after the size changes, so it should depend on the sound
        // alone and not on time or outside state.
        if (now != size) {
            size = now;
            Update();
            met = done(m_heard);
        }
        return met;
    }, maxMilliseconds);
    // Filled on a timeout too, so the caller can report what was heard.
    if (last)
        *last = m_heard;
    return met;
}

bool CSoundTap::WaitForStretches(size_t count, size_t gap, CDeviceSound* last, DWORD maxMilliseconds) const
{
    // Counts finished stretches at the default silence level; one still being written does not end
    // the wait early.
    return WaitFor([&](const CDeviceSound& sound) { return sound.CompleteStretches(gap).size() >= count; }, last,
                   maxMilliseconds);
}
