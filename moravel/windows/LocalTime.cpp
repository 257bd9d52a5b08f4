/*
 * Converts between seconds since 1970 and the PC's wall clock with the C library's zone rules; the
 * way out goes through LocalTm and the way back through mktime.
 */
#include "moravel/windows/LocalTime.h"

#include "moravel/windows/TimeZone.h"

#include <ctime>

namespace {

bool LocalTm(int64_t t, struct tm& out)
{
    time_t v = static_cast<time_t>(t);
    return localtime_r(&v, &out) != nullptr;
}

}  // namespace

int GetLocalUtcOffset(int64_t t)
{
    struct tm local;
    if (!LocalTm(t, local))
        return 0;
    // Reading the local fields as if they were UTC and taking t away leaves the offset: one hour
    // east of UTC, 13:00 minus 12:00 gives 3600.
    const int64_t asUtc = TimeFromUtcFields(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                            local.tm_min, local.tm_sec);
    return static_cast<int>(asUtc - t);
}

tagLocalFields LocalFieldsOf(int64_t t)
{
    struct tm local;
    if (!LocalTm(t, local))
        return {1970, 1, 1, 0, 0, 0};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

int64_t TimeOfLocalFields(const tagLocalFields& f)
{
    struct tm local = {};
    local.tm_year = f.year - 1900;
    local.tm_mon = f.month - 1;
    local.tm_mday = f.day;
    local.tm_hour = f.hour;
    local.tm_min = f.minute;
    local.tm_sec = f.second;
    // A negative flag lets mktime find out whether daylight saving applies; 0 would put summer
    // times an hour late.
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}
