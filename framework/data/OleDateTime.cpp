/*
 * Converts between calendar fields and OLE DATE values, and does date arithmetic to the second.
 * Because a DATE is not linear before its day 0, the work goes through a count of linear seconds:
 * SetDateTime validates fields and builds the DATE from that count, and Split takes it apart again
 * for the getters, GetAsSystemTime and Format. Differences, sums and comparisons use the same
 * count. An invalid status or a year out of range makes Split fail, which the getters report as
 * -1.
 */
#include "framework/Framework.h"

#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
// DATE's day 0, 1899-12-30, counted from 1970-01-01.
constexpr LONGLONG kDateEpochFromUnix = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d)
{
    // The year is taken to begin in March, so that a leap day falls at its end; January and
    // February belong to the year before.
    y -= m <= 2;
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year; (153 * k + 2) / 5 gives the days before month k, with March as
    // 0. For 1970-01-01, k is 10 and the result 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 the days from 0000-03-01 to
    // 1970-01-01. That date gives 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, int& year, int& month, int& day)
{
    z += 719468;
    // Rounds the era down for negative day counts too, so that doe stays within 0..146096.
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365; otherwise the last days of the 400 years
    // would spill into a year too many.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Reverses the month formula: day 306 gives (5 * 306 + 2) / 153 = 10, which is January, and
    // the year then moves up by one.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<LONGLONG>(yoe) + era * 400 + (month <= 2));
}

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// A DATE as seconds on one straight line (DATE itself runs backwards in
// whole days before 1899-12-30).
LONGLONG LinearSeconds(DATE date)
{
    // The fraction counts forwards even in negative dates: -1.25 is 06:00 on 1899-12-29, so it
    // becomes -86400 + 21600 = -64800. Rounding up to a full 86400 seconds carries into the next
    // day by itself.
    const double days = std::trunc(date);
    const double fraction = std::fabs(date - days);
    return static_cast<LONGLONG>(days) * 86400 + std::llround(fraction * kSecondsPerDay);
}

DATE DateFromLinearSeconds(LONGLONG seconds)
{
    LONGLONG days = seconds / 86400;
    LONGLONG rest = seconds % 86400;
    // Division truncates towards zero, so a negative rest borrows a day: -64800 becomes day -1
    // with 21600 seconds, written as -1 - 0.25 = -1.25.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const double fraction = static_cast<double>(rest) / kSecondsPerDay;
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

}  // namespace

COleDateTimeSpan::COleDateTimeSpan(LONG days, int hours, int minutes, int seconds)
    : m_span(days + (hours + (minutes + seconds / 60.0) / 60.0) / 24.0)
{
}

LONGLONG COleDateTimeSpan::RoundedSeconds() const
{
    // The parts are all taken from this one rounded count, so they agree with each other and a
    // binary fraction just under a whole second does not lose it.
    return std::llround(m_span * kSecondsPerDay);
}

LONG COleDateTimeSpan::GetDays() const
{
    // Truncates towards zero, as the other parts do, so a negative span has negative parts: -1.5
    // days gives -1 day and -12 hours.
    return static_cast<LONG>(RoundedSeconds() / 86400);
}

LONG COleDateTimeSpan::GetHours() const
{
    return static_cast<LONG>(RoundedSeconds() / 3600 % 24);
}

LONG COleDateTimeSpan::GetMinutes() const
{
    return static_cast<LONG>(RoundedSeconds() / 60 % 60);
}

LONG COleDateTimeSpan::GetSeconds() const
{
    return static_cast<LONG>(RoundedSeconds() % 60);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    return COleDateTime(time(nullptr));
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const SYSTEMTIME& time)
{
    // The milliseconds and the day of the week in the structure are ignored.
    SetDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

COleDateTime::COleDateTime(time_t time)
{
    struct tm fields;
    if (!localtime_r(&time, &fields)) {
        m_status = invalid;
        return;
    }
    SetDateTime(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                fields.tm_sec);
}

COleDateTime::COleDateTime(const FILETIME& time)
{
    SYSTEMTIME fields;
    if (FileTimeToSystemTime(&time, &fields))
        *this = COleDateTime(fields);
    else
        m_status = invalid;
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The month is checked before DaysInMonth uses it as a table index, so the order of these
    // tests matters.
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59) {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    // Subtracting the negative offset moves the origin to 1899-12-30: 1970-01-01 becomes 0 +
    // 25569.
    const LONGLONG days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                          kDateEpochFromUnix;
    m_dt = DateFromLinearSeconds(days * 86400 + hour * 3600 + minute * 60 + second);
    m_status = valid;
    return 0;
}

bool COleDateTime::Split(Fields& out) const
{
    // NaN and infinity are turned away before the conversion to integers, which has no defined
    // result for them.
    if (m_status != valid || !std::isfinite(m_dt))
        return false;
    const LONGLONG seconds = LinearSeconds(m_dt);
    LONGLONG days = seconds / 86400;
    LONGLONG rest = seconds % 86400;
    // Moves times before day 0 to the day they belong to, so that the rest counts forwards from
    // midnight.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const LONGLONG unixDays = days + kDateEpochFromUnix;
    CivilFromDays(unixDays, out.year, out.month, out.day);
    if (out.year < kMinYear || out.year > kMaxYear)
        return false;
    out.hour = static_cast<int>(rest / 3600);
    out.minute = static_cast<int>(rest / 60 % 60);
    out.second = static_cast<int>(rest % 60);
    // 1970-01-01 was a Thursday.
    out.dayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7) + 1;
    // Both day numbers share one origin, so their difference is the zero-based day of the year.
    out.dayOfYear = static_cast<int>(unixDays - DaysFromCivil(out.year, 1, 1)) + 1;
    return true;
}

int COleDateTime::GetYear() const
{
    Fields f;
    // The fields are uninitialised until Split succeeds, so they are read only then; the other
    // getters follow the same pattern.
    return Split(f) ? f.year : -1;
}

int COleDateTime::GetMonth() const
{
    Fields f;
    return Split(f) ? f.month : -1;
}

int COleDateTime::GetDay() const
{
    Fields f;
    return Split(f) ? f.day : -1;
}

int COleDateTime::GetHour() const
{
    Fields f;
    return Split(f) ? f.hour : -1;
}

int COleDateTime::GetMinute() const
{
    Fields f;
    return Split(f) ? f.minute : -1;
}

int COleDateTime::GetSecond() const
{
    Fields f;
    return Split(f) ? f.second : -1;
}

int COleDateTime::GetDayOfWeek() const
{
    Fields f;
    return Split(f) ? f.dayOfWeek : -1;
}

int COleDateTime::GetDayOfYear() const
{
    Fields f;
    return Split(f) ? f.dayOfYear : -1;
}

BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& out) const
{
    Fields f;
    if (!Split(f))
        return FALSE;
    out.wYear = static_cast<WORD>(f.year);
    out.wMonth = static_cast<WORD>(f.month);
    // SYSTEMTIME counts from Sunday as 0, Fields from Sunday as 1.
    out.wDayOfWeek = static_cast<WORD>(f.dayOfWeek - 1);
    out.wDay = static_cast<WORD>(f.day);
    out.wHour = static_cast<WORD>(f.hour);
    out.wMinute = static_cast<WORD>(f.minute);
    out.wSecond = static_cast<WORD>(f.second);
    out.wMilliseconds = 0;
    return TRUE;
}

CString COleDateTime::Format(LPCSTR format) const
{
    Fields f;
    if (!Split(f) || !format || !*format)
        return CString();
    struct tm fields = {};
    fields.tm_year = f.year - 1900;
    fields.tm_mon = f.month - 1;
    fields.tm_mday = f.day;
    fields.tm_hour = f.hour;
    fields.tm_min = f.minute;
    fields.tm_sec = f.second;
    // strftime does not derive the weekday or the day of the year from the date, so both are
    // filled in for formats that print them.
    fields.tm_wday = f.dayOfWeek - 1;
    fields.tm_yday = f.dayOfYear - 1;
    // A negative value means that it is not known whether daylight saving time applies.
    fields.tm_isdst = -1;
    char text[256];
    // The result is 0 when the text does not fit the buffer with its zero, and the caller then
    // gets an empty string.
    const size_t n = strftime(text, sizeof(text), format, &fields);
    return CString(text, static_cast<int>(n));
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    // Subtracting raw DATEs would go wrong across day 0: from -1.25 to 0.5 is 43200 + 64800 =
    // 108000 seconds, or 1.25 days, not 1.75.
    return COleDateTimeSpan(static_cast<double>(LinearSeconds(m_dt) - LinearSeconds(other.m_dt)) / kSecondsPerDay);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    COleDateTime result(DateFromLinearSeconds(LinearSeconds(m_dt) + std::llround(span.GetTotalSeconds())));
    // The constructor from DATE leaves the status valid, so the operand's status has to be carried
    // over.
    result.m_status = m_status;
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    return *this + COleDateTimeSpan(-span.m_span);
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    // Two dates are equal when they fall on the same rounded second, even if their DATE values
    // differ slightly.
    return m_status == other.m_status && LinearSeconds(m_dt) == LinearSeconds(other.m_dt);
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    // Raw DATEs would sort wrongly within a day before day 0: -1.75 (18:00) is later than -1.25
    // (06:00).
    return LinearSeconds(m_dt) < LinearSeconds(other.m_dt);
}
