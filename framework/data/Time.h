// CTime: a moment in whole seconds since 1970-01-01 00:00 UTC, shown in
// local time unless a Gmt form is asked for.
#pragma once

#include "framework/data/TimeSpan.h"

class CTime {
public:
    static CTime GetCurrentTime();

    CTime() = default;
    CTime(time_t time) : m_time(time) {}  // NOLINT: seconds convert
    // Local time; dst < 0 lets the C library decide daylight saving. A
    // moment it cannot represent gives -1.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    CTime(const SYSTEMTIME& time, int dst = -1);
    CTime(const FILETIME& time, int dst = -1);

    time_t GetTime() const { return m_time; }
    struct tm* GetLocalTm(struct tm* out) const;
    struct tm* GetGmtTm(struct tm* out) const;
    BOOL GetAsSystemTime(SYSTEMTIME& out) const;

    int GetYear() const;
    int GetMonth() const;  // 1..12
    int GetDay() const;  // 1..31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 Sunday .. 7 Saturday

    // strftime formats.
    CString Format(LPCSTR format) const;
    CString FormatGmt(LPCSTR format) const;

    CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
    CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTimeSpan()); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan span)
    {
        m_time += span.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan span)
    {
        m_time -= span.GetTimeSpan();
        return *this;
    }
    bool operator==(CTime other) const { return m_time == other.m_time; }
    bool operator!=(CTime other) const { return m_time != other.m_time; }
    bool operator<(CTime other) const { return m_time < other.m_time; }
    bool operator>(CTime other) const { return m_time > other.m_time; }
    bool operator<=(CTime other) const { return m_time <= other.m_time; }
    bool operator>=(CTime other) const { return m_time >= other.m_time; }

private:
    int LocalField(int tm::*field) const;

    time_t m_time = 0;
};
