// Recorder times travel as UTC seconds; the operator sees them in the
// recorder's local time. A recorder reports a zone index (0..73) and a
// daylight-saving flag: the index selects a fixed offset, and with the flag
// set the rule that "dst.cfg" gives the zone adds its shift inside its
// daylight-saving period.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/DeviceUtil.h"

constexpr int kZoneCount = 74;
constexpr int kMaxDstRules = 100;
constexpr int kMaxDstLine = 255;  // characters of a "dst.cfg" line that count

// Minutes east of UTC by zone index.
extern const int g_ZoneBias[kZoneCount];

struct DST_RULE {
    char szName[64];
    int32_t nStartMonth;    // 1..12
    int32_t nStartDay;      // 1..31, or 0: use week and weekday
    int32_t nStartHour;
    int32_t nStartMinute;
    int32_t nStartWeek;     // 1..5: the n-th such weekday (5: the last); 0: the last
    int32_t nStartWeekday;  // 0..6, Sunday = 0
    int32_t nEndMonth;
    int32_t nEndDay;
    int32_t nEndHour;
    int32_t nEndMinute;
    int32_t nEndWeek;
    int32_t nEndWeekday;
    int32_t bUtc;           // 1: start and end are UTC; 0: start in standard, end in daylight time
    int32_t nShift;         // minutes, 0..1440
};

// The rules read from "dst.cfg", in file order, and the rule (1-based, 0 for
// none) of each zone.
extern DST_RULE g_DstRules[kMaxDstRules];
extern int g_nDstRuleCount;
extern uint8_t g_ZoneRule[kZoneCount];

// Reads the text of "dst.cfg": rule lines "name:u-m,d,w,wd,h,mi-m,d,w,wd,h,mi-shift"
// up to a line starting with ';', then the zone line of 74 rule numbers.
// Returns 0, -2 when there is no zone line, -3 when the zone line does not
// hold exactly 74 numbers (what was read is used either way). Rules and
// zone entries are cleared first.
int ParseDstConfig(const char* text, size_t length);
// Forgets every rule (no zone has daylight saving).
void ClearDstConfig();

// Whether every field of a rule lies in its range (as "dst.cfg" lines are
// checked): months 1..12, days 0..31, weeks 0..5, weekdays 0..6, hours
// 0..23, minutes 0..59, UTC flag 0..1, shift 0..1440 minutes.
bool IsValidDstRule(const DST_RULE& rule);

// Zone offset in seconds; 0 for an index outside 0..73.
int GetZoneBias(int zone);
// The daylight-saving shift in seconds when t lies in the daylight-saving
// period of the zone's rule in t's year, else 0 (also for a rule whose
// fields are out of range).
int GetDstOffset(int64_t t, int zone);

// Calendar arithmetic (proleptic Gregorian, UTC): DaysFromCivil,
// CivilFromDays and TimeFromUtcFields come from the protocol core.
int DaysInMonth(int year, int month);
// 0..6 with Sunday 0; -1 when the date does not exist.
int WeekdayOf(int year, int month, int day);
// Day of the month of the week-th such weekday; week 0, and week 5 in a
// month that has only four of them, give the last one.
int NthWeekdayDay(int year, int month, int64_t week, int64_t weekday);
// The rule moment in local standard time of the zone, as UTC seconds.
int64_t RuleTime(int zone, int year, int64_t month, int64_t day, int64_t week, int64_t weekday, int64_t hour,
                 int64_t minute);
