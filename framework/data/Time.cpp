/*
 * Turns calendar fields and system times into one count of seconds and back again. The field
 * constructors go through MakeLocal, while the getters and formatters split m_time afresh on each
 * call into a struct the caller owns. No broken-down time is cached, so nothing needs refreshing
 * when m_time changes.
 */
#include "framework/Framework.h"

#include <ctime>

namespace {

// Seconds between 1601-01-01 (FILETIME) and 1970-01-01.
constexpr LONGLONG kFileTimeEpochSeconds = 11644473600LL;
constexpr LONGLONG kFileTimeTicksPerSecond = 10000000LL;

time_t MakeLocal(int year, int month, int day, int hour, int minute, int second, int dst)
{
    // mktime counts years from 1900 and months from 0, and it carries fields that are out of
    // range: month 13 of 2023 becomes tm_mon 12, which is January 2024.
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = dst;
    return mktime(&fields);
}

CString FormatTm(LPCSTR format, const struct tm* fields)
{
    if (!fields || !format || !*format)
        return CString();
    char text[256];
    // strftime returns 0 when the result and its terminator do not fit, and text is then
    // unspecified. Building the string from n gives an empty string in that case.
    const size_t n = strftime(text, sizeof(text), format, fields);
    return CString(text, static_cast<int>(n));
}

}  // namespace

CTime CTime::GetCurrentTime()
{
    return CTime(time(nullptr));
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
    : m_time(MakeLocal(year, month, day, hour, minute, second, dst))
{
}

CTime::CTime(const SYSTEMTIME& time, int dst)
    : CTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, dst)
{
}

CTime::CTime(const FILETIME& time, int dst)
{
    // A file time is UTC; the moment is taken through local time as a
    // caller that built it from local fields would.
    FILETIME local;
    SYSTEMTIME fields;
    // The fallback divides the 100-nanosecond ticks down to seconds and shifts the epoch:
    // 116444736000000000 ticks make 11644473600 seconds, which becomes 0.
    if (FileTimeToLocalFileTime(&time, &local) && FileTimeToSystemTime(&local, &fields))
        *this = CTime(fields, dst);
    else
        m_time = static_cast<time_t>(
            ((static_cast<LONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / kFileTimeTicksPerSecond -
            kFileTimeEpochSeconds);
}

struct tm* CTime::GetLocalTm(struct tm* out) const
{
    return out ? localtime_r(&m_time, out) : nullptr;
}

struct tm* CTime::GetGmtTm(struct tm* out) const
{
    return out ? gmtime_r(&m_time, out) : nullptr;
}

// Leaves out untouched when the conversion fails.
BOOL CTime::GetAsSystemTime(SYSTEMTIME& out) const
{
    struct tm fields;
    if (!GetLocalTm(&fields))
        return FALSE;
    out.wYear = static_cast<WORD>(fields.tm_year + 1900);
    out.wMonth = static_cast<WORD>(fields.tm_mon + 1);
    // Both sides count from Sunday as 0, so this needs no shift, unlike GetDayOfWeek.
    out.wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    out.wDay = static_cast<WORD>(fields.tm_mday);
    out.wHour = static_cast<WORD>(fields.tm_hour);
    out.wMinute = static_cast<WORD>(fields.tm_min);
    out.wSecond = static_cast<WORD>(fields.tm_sec);
    out.wMilliseconds = 0;
    return TRUE;
}

int CTime::LocalField(int tm::*field) const
{
    // A failed conversion yields 0 before the callers add their offsets, so GetYear then gives
    // 1900 and GetMonth gives 1.
    struct tm fields;
    return GetLocalTm(&fields) ? fields.*field : 0;
}

int CTime::GetYear() const
{
    return LocalField(&tm::tm_year) + 1900;
}

int CTime::GetMonth() const
{
    return LocalField(&tm::tm_mon) + 1;
}

int CTime::GetDay() const
{
    return LocalField(&tm::tm_mday);
}

int CTime::GetHour() const
{
    return LocalField(&tm::tm_hour);
}

int CTime::GetMinute() const
{
    return LocalField(&tm::tm_min);
}

int CTime::GetSecond() const
{
    return LocalField(&tm::tm_sec);
}

int CTime::GetDayOfWeek() const
{
    return LocalField(&tm::tm_wday) + 1;
}

CString CTime::Format(LPCSTR format) const
{
    struct tm fields;
    return FormatTm(format, GetLocalTm(&fields));
}

CString CTime::FormatGmt(LPCSTR format) const
{
    struct tm fields;
    return FormatTm(format, GetGmtTm(&fields));
}
