/*
 * Converts between recorder time and the recorder's wall clock, and formats recorder times as
 * text. The functions ending in Of work on a status passed in, and their shorter namesakes hand
 * them g_DvrStatus. Going to the wall clock just adds a bias, but that bias depends on the time
 * sought, so the way back searches for it in TimeOfClockReading.
 */
#include "moravel/media/DvrTime.h"

#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/TimeZone.h"

#include <cstring>

tagDvrStatus g_DvrStatus = {};

int GetDvrTimeBias(int64_t t)
{
    return GetDvrTimeBiasOf(g_DvrStatus, t);
}

int GetDvrTimeBiasOf(const tagDvrStatus& status, int64_t t)
{
    int bias = status.zoneBias;
    if (DvrDstFlag(status))
        bias += GetDstOffset(t, DvrZoneIndex(status));
    return bias;
}

int64_t DvrWallClock(int64_t t)
{
    return DvrWallClockOf(g_DvrStatus, t);
}

int64_t DvrWallClockOf(const tagDvrStatus& status, int64_t t)
{
    return t + GetDvrTimeBiasOf(status, t);
}

int64_t DvrTimeOfWallClock(int64_t w)
{
    return DvrTimeOfWallClockOf(g_DvrStatus, w);
}

int64_t DvrTimeOfWallClockOf(const tagDvrStatus& status, int64_t w)
{
    return TimeOfClockReading(w, status.zoneBias, [&status](int64_t t) { return GetDvrTimeBiasOf(status, t); });
}

int64_t TimeOfClockReading(int64_t w, int standardBias, const std::function<int(int64_t)>& bias)
{
    // Each bias in force within half a day of the reading names one
    // candidate; a candidate is the answer when its own bias reads w.
    const int64_t standard = w - standardBias;
    int64_t best = 0, skipped = 0;
    bool found = false, haveSkipped = false;
    for (int64_t probe = standard - 43200; probe <= standard + 43200; probe += 1800) {
        const int64_t candidate = w - bias(probe);
        const int64_t reads = candidate + bias(candidate);
        // With biases of -14400 before and -18000 after the clock goes back, a repeated reading w
        // has candidates w + 14400 and w + 18000. Both read w, and the smaller one is kept.
        if (reads == w && (!found || candidate < best)) {
            best = candidate;
            found = true;
        } else if (!found && reads > w && (!haveSkipped || candidate < skipped)) {
            // For a skipped reading no candidate reads w. The one made with the bias before the
            // change reads later than w, for instance by 3600, and is kept here; the other reads
            // earlier and is passed over.
            skipped = candidate;
            haveSkipped = true;
        }
    }
    if (found)
        return best;
    return haveSkipped ? skipped : standard;
}

void FormatDvrTime(char out[kDvrTimeTextSize], int64_t t)
{
    const int64_t local = t + GetDvrTimeBias(t);
    if (local < 0) {
        std::strcpy(out, "Time Error");
        return;
    }
    FormatUtc(out, kDvrTimeTextSize, "%Y.%m.%d %H:%M:%S", local);
}

void FormatDvrTimeIn(char out[kDvrTimeTextSize], const char* format, int64_t t)
{
    if (t < 0) {
        std::strcpy(out, "Time Error");
        return;
    }
    const int64_t local = t + GetDvrTimeBias(t);
    FormatUtc(out, kDvrTimeTextSize, format, local < 0 ? 0 : local);
}
