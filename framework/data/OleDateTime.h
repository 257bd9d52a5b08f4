// COleDateTime: a date and time as an OLE DATE, days since 1899-12-30
// with the time of day as the fraction (before that day the whole part
// counts backwards while the fraction still counts forwards from
// midnight). Valid from year 100 to 9999, to the second.
#pragma once

#include "framework/data/String.h"

#include <ctime>

class COleDateTimeSpan {
public:
    COleDateTimeSpan() = default;
    explicit COleDateTimeSpan(double days) : m_span(days) {}
    COleDateTimeSpan(LONG days, int hours, int minutes, int seconds);

    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24; }
    double GetTotalMinutes() const { return m_span * 24 * 60; }
    double GetTotalSeconds() const { return m_span * 24 * 60 * 60; }
    // Whole days, and the parts within a day, rounded to the second.
    LONG GetDays() const;
    LONG GetHours() const;
    LONG GetMinutes() const;
    LONG GetSeconds() const;

    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const { return COleDateTimeSpan(m_span + other.m_span); }
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const { return COleDateTimeSpan(m_span - other.m_span); }
    bool operator==(const COleDateTimeSpan& other) const { return m_span == other.m_span; }
    bool operator<(const COleDateTimeSpan& other) const { return m_span < other.m_span; }

    double m_span = 0;

private:
    LONGLONG RoundedSeconds() const;
};

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    static COleDateTime GetCurrentTime();

    COleDateTime() = default;
    COleDateTime(DATE date) : m_dt(date) {}  // NOLINT: converts like the DATE it is
    COleDateTime(int year, int month, int day, int hour, int minute, int second);
    COleDateTime(const SYSTEMTIME& time);
    COleDateTime(time_t time);  // shown in local time
    COleDateTime(const FILETIME& time);  // as given, no zone conversion

    // 0 when the fields make a valid date, else 1 and the status invalid.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    operator DATE() const { return m_dt; }

    // Each part, or -1 when the date is not valid.
    int GetYear() const;
    int GetMonth() const;  // 1..12
    int GetDay() const;  // 1..31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 Sunday .. 7 Saturday
    int GetDayOfYear() const;  // 1..366
    BOOL GetAsSystemTime(SYSTEMTIME& out) const;

    // strftime formats; an empty text for a date that is not valid.
    CString Format(LPCSTR format) const;

    COleDateTimeSpan operator-(const COleDateTime& other) const;
    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& other) const;
    bool operator>(const COleDateTime& other) const { return other < *this; }
    bool operator<=(const COleDateTime& other) const { return !(other < *this); }
    bool operator>=(const COleDateTime& other) const { return !(*this < other); }

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;

private:
    struct Fields {
        int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
    };
    bool Split(Fields& out) const;
};
