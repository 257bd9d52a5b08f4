// CTimeSpan: a signed length of time in whole seconds.
#pragma once

#include "framework/data/String.h"

#include <ctime>

// Holds nothing but the seconds; days, hours and the rest are worked out on demand, so arithmetic
// and comparison need no carrying between parts.
class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(time_t seconds) : m_timeSpan(seconds) {}  // NOLINT: seconds convert
    CTimeSpan(LONG days, int hours, int minutes, int seconds);

    // Integer division drops the fraction toward zero, so both 86399 and -86399 seconds count as 0
    // days.
    LONGLONG GetDays() const { return m_timeSpan / 86400; }
    LONGLONG GetTotalHours() const { return m_timeSpan / 3600; }
    LONGLONG GetTotalMinutes() const { return m_timeSpan / 60; }
    LONGLONG GetTotalSeconds() const { return m_timeSpan; }
    // The parts within a day (and hour, minute).
    int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
    // Whole minutes less those in whole hours: 93784 seconds are 1563 minutes and 26 hours, which
    // leaves 3.
    int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
    // In a negative span the parts are negative or zero as well: -90 seconds give -1 minute and
    // -30 seconds.
    int GetSeconds() const { return static_cast<int>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    // The raw count, which CTime adds to or subtracts from its own seconds.
    time_t GetTimeSpan() const { return m_timeSpan; }

    // %D days, %H hours, %M minutes, %S seconds, %% a percent sign.
    CString Format(LPCSTR format) const;

    CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(m_timeSpan + other.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(m_timeSpan - other.m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan other)
    {
        m_timeSpan += other.m_timeSpan;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan other)
    {
        m_timeSpan -= other.m_timeSpan;
        return *this;
    }
    bool operator==(CTimeSpan other) const { return m_timeSpan == other.m_timeSpan; }
    bool operator!=(CTimeSpan other) const { return m_timeSpan != other.m_timeSpan; }
    bool operator<(CTimeSpan other) const { return m_timeSpan < other.m_timeSpan; }
    bool operator>(CTimeSpan other) const { return m_timeSpan > other.m_timeSpan; }
    bool operator<=(CTimeSpan other) const { return m_timeSpan <= other.m_timeSpan; }
    bool operator>=(CTimeSpan other) const { return m_timeSpan >= other.m_timeSpan; }

private:
    time_t m_timeSpan = 0;
};
