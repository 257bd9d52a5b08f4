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
