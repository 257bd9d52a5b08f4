/*
 * Turns a zone index and the text of the daylight-saving configuration into offsets in seconds.
 * ParseDstConfig clears the global tables, fills the rules line by line and then links each zone
 * to a rule number. GetDstOffset follows that link, builds the rule's start and end for the year
 * of the given time and tests whether the time lies between them. The zone line must come after
 * the rules, because its numbers are checked against the count of rules already read.
 */
#include "moravel/windows/TimeZone.h"

#include <cstring>

// The position is the zone index that a recorder reports, so equal offsets must not be merged or
// the entries sorted.
const int g_ZoneBias[kZoneCount] = {
    -720, -660, -600, -540, -480, -420, -420, -360, -360, -360, -360, -300, -300,
    -300, -240, -240, -240, -210, -180, -180, -180, -120, -60,  -60,  0,    0,
    60,   60,   60,   60,   60,   120,  120,  120,  120,  120,  120,  180,  180,
    180,  180,  210,  240,  240,  270,  300,  300,  330,  345,  360,  360,  360,
    390,  420,  420,  480,  480,  480,  480,  480,  540,  540,  540,  570,  570,
    600,  600,  600,  600,  600,  660,  720,  720,  780,
};

DST_RULE g_DstRules[kMaxDstRules];
int g_nDstRuleCount = 0;
// A byte is enough, as rule numbers end at kMaxDstRules, 100.
uint8_t g_ZoneRule[kZoneCount];

namespace {

bool IsLeapYear(int year)
{
    // 2000 is a leap year through the 400 rule, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

// A cursor over one line of the file.
struct CLineScanner {
    const char* p;
    const char* end;

    void SkipSpaces()
    {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
    }
    // An unsigned decimal number; values too large for the checks below
    // are kept just above any limit rather than wrapping.
    bool Unsigned(int32_t& out)
    {
        SkipSpaces();
        if (p >= end || *p < '0' || *p > '9')
            return false;
        int64_t value = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            // The largest value that still grows is 99999999, giving at most 999999999, which fits
            // in 32 bits. "12345678901" stops at 123456789, far above the largest limit, 1440.
            if (value < 100000000)
                value = value * 10 + (*p - '0');
            // Digits that no longer count are still consumed, so the separator check that follows
            // sees the right character.
            ++p;
        }
        out = static_cast<int32_t>(value);
        return true;
    }
    bool Signed(int32_t& out)
    {
        SkipSpaces();
        bool negative = false;
        if (p < end && (*p == '-' || *p == '+')) {
            negative = *p == '-';
            ++p;
        }
        if (!Unsigned(out))
            return false;
        // Cannot overflow, since Unsigned never exceeds 999999999.
        if (negative)
            out = -out;
        return true;
    }
    // Skips no spaces itself: "1, 2" is accepted because the number reader skips them, "1 ,2" is
    // not.
    bool Literal(char c)
    {
        if (p >= end || *p != c)
            return false;
        ++p;
        return true;
    }
};

bool ParseRule(const char* line, size_t length, DST_RULE& rule)
{
    // The line must contain a colon; ParseDstConfig checks that before calling.
    const char* colon = static_cast<const char*>(memchr(line, ':', length));
    memset(&rule, 0, sizeof(rule));
    size_t nameLength = static_cast<size_t>(colon - line);
    // A longer name is cut to 63 characters; the cleared last byte ends the string.
    if (nameLength > sizeof(rule.szName) - 1)
        nameLength = sizeof(rule.szName) - 1;
    memcpy(rule.szName, line, nameLength);

    CLineScanner s{colon + 1, line + length};
    // Lists the fields in the order of the text, which differs from the struct: week and weekday
    // come before the hour.
    int32_t* const fields[14] = {
        &rule.bUtc,
        &rule.nStartMonth, &rule.nStartDay, &rule.nStartWeek, &rule.nStartWeekday,
        &rule.nStartHour, &rule.nStartMinute,
        &rule.nEndMonth, &rule.nEndDay, &rule.nEndWeek, &rule.nEndWeekday,
        &rule.nEndHour, &rule.nEndMinute,
        &rule.nShift,
    };
    // Separators after each number: "u-m,d,w,wd,h,mi-m,d,w,wd,h,mi-shift".
    const char separators[14] = {'-', ',', ',', ',', ',', ',', '-', ',', ',', ',', ',', ',', '-', 0};
    for (int i = 0; i < 14; ++i) {
        if (!s.Unsigned(*fields[i]))
            return false;
        // The last entry is 0, so whatever follows the shift on the line is ignored.
        if (separators[i] != 0 && !s.Literal(separators[i]))
            return false;
    }
    return IsValidDstRule(rule);
}

// Reads the zone line; 0 when exactly 74 numbers, else -3.
int ParseZoneLine(const char* line, size_t length)
{
    CLineScanner s{line, line + length};
    for (int zone = 0; zone < kZoneCount; ++zone) {
        int32_t rule;
        if (!s.Signed(rule))
            return -3;
        // A negative number or one without a rule means no daylight saving and is no error: with 3
        // rules read, 4 is stored as 0.
        g_ZoneRule[zone] = (rule < 0 || rule > g_nDstRuleCount) ? 0 : static_cast<uint8_t>(rule);
        if (!s.Literal(','))
            return zone == kZoneCount - 1 ? 0 : -3;
    }
    return -3;  // a comma after the 74th number: more follow
}

// Splits the text into lines of at most kMaxDstLine characters; the rest
// of a longer line is dropped.
class CLineReader {
public:
    CLineReader(const char* text, size_t length) : m_p(text), m_pEnd(text + length) {}
    // The line points into the caller's text and has no terminator, so it must be used with its
    // length. A last line without a newline is still returned.
    bool Next(const char*& line, size_t& length)
    {
        if (m_p >= m_pEnd)
            return false;
        const char* start = m_p;
        while (m_p < m_pEnd && *m_p != '\n')
            ++m_p;
        length = static_cast<size_t>(m_p - start);
        if (m_p < m_pEnd)
            ++m_p;
        // The carriage return goes before the cut to kMaxDstLine, so it doesn't count as a
        // character.
        if (length > 0 && start[length - 1] == '\r')
            --length;
        if (length > kMaxDstLine)
            length = kMaxDstLine;
        line = start;
        return true;
    }

private:
    const char* m_p;
    const char* m_pEnd;
};

}  // namespace

bool IsValidDstRule(const DST_RULE& rule)
{
    return InRange(rule.bUtc, 0, 1) && InRange(rule.nShift, 0, 1440) &&
           InRange(rule.nStartMonth, 1, 12) && InRange(rule.nEndMonth, 1, 12) &&
           InRange(rule.nStartDay, 0, 31) && InRange(rule.nEndDay, 0, 31) &&
           InRange(rule.nStartWeek, 0, 5) && InRange(rule.nEndWeek, 0, 5) &&
           InRange(rule.nStartWeekday, 0, 6) && InRange(rule.nEndWeekday, 0, 6) &&
           InRange(rule.nStartHour, 0, 23) && InRange(rule.nEndHour, 0, 23) &&
           InRange(rule.nStartMinute, 0, 59) && InRange(rule.nEndMinute, 0, 59);
}

void ClearDstConfig()
{
    g_nDstRuleCount = 0;
    memset(g_DstRules, 0, sizeof(g_DstRules));
    memset(g_ZoneRule, 0, sizeof(g_ZoneRule));
}

int ParseDstConfig(const char* text, size_t length)
{
    ClearDstConfig();
    CLineReader lines(text, length);
    const char* line;
    size_t n;
    for (;;) {
        if (!lines.Next(line, n))
            return -2;
        if (g_nDstRuleCount == kMaxDstRules)
            break;  // the line after the last rule slot is dropped
        // Tested before the colon, so a divider line that contains one is not read as a rule.
        if (n > 0 && line[0] == ';')
            break;
        // Lines without a colon are skipped. Rule numbers count accepted rules: if the second of
        // three is invalid, the third becomes rule 2.
        if (memchr(line, ':', n) == nullptr)
            continue;
        // An invalid line leaves its slot to the next one.
        if (ParseRule(line, n, g_DstRules[g_nDstRuleCount]))
            ++g_nDstRuleCount;
        else
            memset(&g_DstRules[g_nDstRuleCount], 0, sizeof(DST_RULE));
    }
    if (!lines.Next(line, n))
        return -2;
    return ParseZoneLine(line, n);
}

int GetZoneBias(int zone)
{
    if (zone < 0 || zone >= kZoneCount)
        return 0;
    // The table holds minutes: zone 0 gives -720 * 60 = -43200.
    return g_ZoneBias[zone] * 60;
}

int DaysInMonth(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int WeekdayOf(int year, int month, int day)
{
    if (day < 1 || day > DaysInMonth(year, month))
        return -1;
    int64_t days = DaysFromCivil(year, month, day);
    int64_t weekday = (days + 4) % 7;  // 1970-01-01 was a Thursday
    // Days before 1970 can leave a negative remainder: day -5 gives -1, which becomes 6, a
    // Saturday.
    return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

int NthWeekdayDay(int year, int month, int64_t week, int64_t weekday)
{
    int first = WeekdayOf(year, month, 1);
    if (first < 0)
        return 1;
    // The second modulo keeps the distance in 0..6. March 2024 began on a Friday (5), so for
    // Sunday (0) the distance is 2 and the first one is the 3rd.
    int f = 1 + static_cast<int>(((weekday - first) % 7 + 7) % 7);
    int last = f;
    while (last + 7 <= DaysInMonth(year, month))
        last += 7;
    if (week < 1 || week > 5)
        return last;
    // A fifth such weekday that the month does not have is its last one,
    // as "last Sunday" rules are written with week 5.
    int day = f + 7 * static_cast<int>(week - 1);
    return day > last ? last : day;
}

int64_t RuleTime(int zone, int year, int64_t month, int64_t day, int64_t week, int64_t weekday, int64_t hour,
                 int64_t minute)
{
    // A fixed day wins; week and weekday count just when day is 0.
    const int64_t d = day > 0 ? day
                              : (month >= 1 && month <= 12 ? NthWeekdayDay(year, static_cast<int>(month), week, weekday) : 1);
    // Subtracting the offset turns local time into UTC: 02:00 in a zone 60 minutes east is 01:00
    // UTC.
    return TimeFromUtcFields(year, month, d, hour, minute, 0) - GetZoneBias(zone);
}

int GetDstOffset(int64_t t, int zone)
{
    if (zone < 0 || zone >= kZoneCount)
        zone = 0;
    int r = g_ZoneRule[zone];
    if (r == 0 || g_nDstRuleCount == 0 || r > g_nDstRuleCount)
        return 0;
    // Rule numbers start at 1, array slots at 0.
    const DST_RULE& rule = g_DstRules[r - 1];
    if (!IsValidDstRule(rule))
        return 0;

    int year, month, day;
    // The year comes from the UTC date of t, rounded down for times before 1970.
    CivilFromDays(t / 86400 - (t % 86400 < 0 ? 1 : 0), year, month, day);
    int64_t start = RuleTime(zone, year, rule.nStartMonth, rule.nStartDay, rule.nStartWeek,
                             rule.nStartWeekday, rule.nStartHour, rule.nStartMinute);
    int64_t end = RuleTime(zone, year, rule.nEndMonth, rule.nEndDay, rule.nEndWeek,
                           rule.nEndWeekday, rule.nEndHour, rule.nEndMinute);
    const int64_t shift = int64_t(rule.nShift) * 60;
    if (rule.bUtc) {
        // RuleTime has treated the fields as local time; adding the offset back leaves them as
        // UTC.
        start += GetZoneBias(zone);
        end += GetZoneBias(zone);
    } else {
        // For a zone at +60 with a 60-minute shift, an end at 03:00 is 02:00 UTC after RuleTime
        // and 01:00 UTC after this step.
        end -= shift;  // the end is given in daylight time
    }
    // When the start comes later in the year than the end, as in the southern hemisphere, the
    // period wraps over New Year: with October to April, January is inside and July outside. The
    // end moment itself is outside.
    bool inside = start < end ? (t >= start && t < end) : (t >= start || t < end);
    return inside ? static_cast<int>(shift) : 0;
}
