/*
 * Checks the daylight-saving configuration parser, the calendar arithmetic under it and the
 * offsets looked up from the result. A configuration is text: rule lines, a ";" line, then one
 * line with a rule number for each zone. Parsing fills the global tables g_DstRules,
 * g_nDstRuleCount and g_ZoneRule, and GetDstOffset goes from a zone to its rule number and on to
 * the rule. Rule numbers count from 1 and 0 means no rule, so number 1 is g_DstRules[0]. Because
 * the tables are global, a test must parse or fill them before it asks for an offset, and they are
 * cleared after each test.
 */
#include "support/Gtest.h"
#include "moravel/windows/TimeZone.h"

#include <cstring>
#include <string>

namespace {

int Parse(const std::string& text)
{
    return ParseDstConfig(text.data(), text.size());
}

// A zone line pointing zones to rules; every other zone has none.
std::string ZoneLine(std::initializer_list<std::pair<int, int>> entries, int count = kZoneCount)
{
    // The spare entries let a test ask for a line longer than the table; entries not named stay 0.
    int rules[kZoneCount + 8] = {};
    for (auto [zone, rule] : entries)
        rules[zone] = rule;
    // Commas stand only between numbers, because the parser reports a trailing one as an error.
    std::string line;
    for (int i = 0; i < count; ++i)
        line += (i ? "," : "") + std::to_string(rules[i]);
    return line + "\n";
}

class TimeZoneTest : public ::testing::Test {
protected:
    void TearDown() override { ClearDstConfig(); }
};

TEST_F(TimeZoneTest, ZoneBiasFromTheTable)
{
    // Biases are in seconds: zone 0 is twelve hours west and zone 73 thirteen hours east. Zones 17
    // and 48 are not whole hours (-3:30 and +5:45). Numbers outside the table, such as -1 and 74,
    // give 0.
    const int cases[][2] = {
        {24, 0}, {0, -43200}, {73, 46800}, {74, 0}, {-1, 0}, {17, -210 * 60}, {48, 345 * 60}, {1000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetZoneBias(c[0]), c[1]) << "zone " << c[0];
}

TEST_F(TimeZoneTest, CalendarHelpers)
{
    // Weekdays count from Sunday as 0, so Thursday is 4; a date that does not exist gives -1.
    EXPECT_EQ(WeekdayOf(1970, 1, 1), 4);
    EXPECT_EQ(WeekdayOf(2024, 2, 29), 4);
    EXPECT_EQ(WeekdayOf(2026, 2, 1), 0);
    EXPECT_EQ(WeekdayOf(2023, 2, 29), -1);
    EXPECT_EQ(WeekdayOf(2024, 4, 31), -1);
    EXPECT_EQ(WeekdayOf(2024, 13, 1), -1);
    EXPECT_EQ(WeekdayOf(2024, 1, 0), -1);
    EXPECT_EQ(TimeFromUtcFields(2024, 3, 31, 1, 0, 0), 1711846800);
    // One second before 1970 is a true result of -1, so callers cannot take that value as a
    // failure.
    EXPECT_EQ(TimeFromUtcFields(1969, 12, 31, 23, 59, 59), -1);
    int y, m, d;
    // Negative day numbers must round down: day -1 is 31 December 1969.
    CivilFromDays(-1, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 19691231);
}

TEST_F(TimeZoneTest, NthWeekdayOfMonth)
{
    // Week 0 means the last such weekday of the month. March 2024 starts on a Friday, so its first
    // Sunday is the 3rd, week 2 is 3 + 7 = 10 and week 5 is the 31st.
    struct {
        int year, month, week, weekday, day;
    } cases[] = {
        {2024, 3, 1, 0, 3},   {2024, 3, 2, 0, 10},  {2024, 3, 4, 0, 24}, {2024, 3, 5, 0, 31},
        {2024, 3, 0, 0, 31},  {2024, 10, 0, 0, 27}, {2024, 10, 1, 2, 1}, {2024, 2, 0, 4, 29},
        // February 2026 has four Sundays: week 5 is the last of them, not 1 March.
        {2026, 2, 5, 0, 22},  {2026, 2, 0, 0, 22},  {2026, 2, 4, 0, 22}, {2026, 2, 1, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NthWeekdayDay(c.year, c.month, c.week, c.weekday), c.day)
            << c.year << "-" << c.month << " week " << c.week << " weekday " << c.weekday;
}

TEST_F(TimeZoneTest, EuropeanRuleInUtc)
{
    // The fields are a UTC flag, then month, day, week, weekday, hour and minute of the start, the
    // same six for the end, and the shift in minutes. Here that is the last Sunday of March to the
    // last Sunday of October, at 01:00 UTC.
    ASSERT_EQ(Parse("EU:1-3,0,0,0,1,0-10,0,0,0,1,0-60\n;\n" + ZoneLine({{24, 1}, {26, 1}, {31, 1}})), 0);
    ASSERT_EQ(g_nDstRuleCount, 1);
    EXPECT_STREQ(g_DstRules[0].szName, "EU");
    const int64_t start = 1711846800;  // 2024-03-31 01:00 UTC
    const int64_t end = 1729990800;    // 2024-10-27 01:00 UTC
    const int64_t july = 1719835200, january = 1705276800;
    // With the UTC flag set, zones with different biases change at the same instant. The start
    // second already has the shift and the end second no longer has it.
    for (int zone : {24, 26, 31}) {
        EXPECT_EQ(GetDstOffset(july, zone), 3600) << zone;
        EXPECT_EQ(GetDstOffset(january, zone), 0) << zone;
        EXPECT_EQ(GetDstOffset(start - 1, zone), 0) << zone;
        EXPECT_EQ(GetDstOffset(start, zone), 3600) << zone;
        EXPECT_EQ(GetDstOffset(end - 1, zone), 3600) << zone;
        EXPECT_EQ(GetDstOffset(end, zone), 0) << zone;
    }
    EXPECT_EQ(GetDstOffset(july, 25), 0) << "a zone without a rule";
    EXPECT_EQ(GetDstOffset(july, 74), 0) << "outside the table counts as zone 0";
}

TEST_F(TimeZoneTest, LocalRuleEndsInDaylightTime)
{
    // US-style: second Sunday of March 02:00 standard to first Sunday of
    // November 02:00 daylight, zone 11 (UTC-5).
    ASSERT_EQ(Parse("US:0-3,0,2,0,2,0-11,0,1,0,2,0-60\n;\n" + ZoneLine({{11, 1}})), 0);
    // Without the UTC flag the times are read on the zone's own clock. The start, 02:00 at UTC-5,
    // is 07:00 UTC; the end is read on the shifted clock, so 02:00 at UTC-4 is 06:00 UTC. Leaving
    // out the shift would end it an hour late.
    const int64_t start = 1710054000;  // 2024-03-10 07:00 UTC
    const int64_t end = 1730613600;    // 2024-11-03 06:00 UTC (02:00 EDT)
    EXPECT_EQ(GetDstOffset(start - 1, 11), 0);
    EXPECT_EQ(GetDstOffset(start, 11), 3600);
    EXPECT_EQ(GetDstOffset(end - 1, 11), 3600);
    EXPECT_EQ(GetDstOffset(end, 11), 0);
}

TEST_F(TimeZoneTest, SouthernRuleSpansTheNewYear)
{
    // The start month comes after the end month, so daylight time covers both ends of the calendar
    // year; a plain "start <= t < end" within one year would never hold.
    ASSERT_EQ(Parse("AU:0-10,0,1,0,2,0-3,0,0,0,3,0-60\n;\n" + ZoneLine({{65, 1}})), 0);
    EXPECT_EQ(GetDstOffset(1705276800, 65), 3600);  // 2024-01-15
    EXPECT_EQ(GetDstOffset(1731628800, 65), 3600);  // 2024-11-15
    EXPECT_EQ(GetDstOffset(1718409600, 65), 0);     // 2024-06-15
}

TEST_F(TimeZoneTest, WeekFiveInAMonthWithFourSundays)
{
    ASSERT_EQ(Parse("W5:1-2,0,5,0,2,0-11,0,0,0,2,0-30\n;\n" + ZoneLine({{24, 1}})), 0);
    const int64_t lastSunday = 1771725600;  // 2026-02-22 02:00 UTC
    EXPECT_EQ(GetDstOffset(lastSunday - 1, 24), 0);
    EXPECT_EQ(GetDstOffset(lastSunday, 24), 1800);
    // 25 February would still have no shift if week 5 had run over into 1 March.
    EXPECT_EQ(GetDstOffset(lastSunday + 3 * 86400, 24), 1800);
}

TEST_F(TimeZoneTest, FixedDayRule)
{
    // A day other than 0 names a fixed date instead of a weekday. Zone 0 is twelve hours from UTC,
    // yet the change comes at 00:00 UTC because of the flag.
    ASSERT_EQ(Parse("D:1-4,15,0,0,0,0-9,15,0,0,0,0-120\n;\n" + ZoneLine({{0, 1}})), 0);
    EXPECT_EQ(GetDstOffset(TimeFromUtcFields(2025, 4, 15, 0, 0, 0), 0), 7200);
    EXPECT_EQ(GetDstOffset(TimeFromUtcFields(2025, 4, 14, 23, 59, 59), 0), 0);
    EXPECT_EQ(GetDstOffset(TimeFromUtcFields(2025, 9, 15, 0, 0, 0), 0), 0);
}

TEST_F(TimeZoneTest, ConfigResults)
{
    const std::string rule = "EU:1-3,0,0,0,1,0-10,0,0,0,1,0-60\n";
    // -2 is a text that ends before its zone line, -3 a zone line that is malformed or has the
    // wrong number of entries.
    EXPECT_EQ(Parse(""), -2);
    EXPECT_EQ(Parse(rule), -2);
    EXPECT_EQ(Parse(rule + ";\n"), -2);
    EXPECT_EQ(Parse(rule + ";\n" + ZoneLine({{24, 1}})), 0);
    // Line ends with a carriage return are accepted; the "1" replaces the first zone's 0.
    EXPECT_EQ(Parse(rule + ";\r\n" + "1" + ZoneLine({}, kZoneCount).substr(1)), 0);
    std::string trailingComma = ZoneLine({});
    trailingComma.insert(trailingComma.size() - 1, ",");
    EXPECT_EQ(Parse(rule + ";\n" + trailingComma), -3);
    EXPECT_EQ(Parse(rule + ";\n" + ZoneLine({}, kZoneCount + 1)), -3);
    EXPECT_EQ(Parse(rule + ";\n" + "1,x,1\n"), -3);
}

TEST_F(TimeZoneTest, ShortZoneLineIsReportedButUsed)
{
    // -3 does not mean the tables were left alone: the 73 numbers read are stored, and the last
    // zone keeps 0.
    EXPECT_EQ(Parse("EU:1-3,0,0,0,1,0-10,0,0,0,1,0-60\n;\n" + ZoneLine({{0, 1}, {72, 1}}, 73)), -3);
    EXPECT_EQ(g_ZoneRule[0], 1);
    EXPECT_EQ(g_ZoneRule[72], 1);
    EXPECT_EQ(g_ZoneRule[73], 0);
    EXPECT_EQ(GetDstOffset(1719835200, 72), 3600);
}

TEST_F(TimeZoneTest, InvalidRuleLinesLeaveTheirSlot)
{
    const std::string text =
        "comment without a colon\n"
        "BAD:1-13,0,0,0,1,0-10,0,0,0,1,0-60\n"       // month 13
        "SHORT:1-3,0,0,0,1,0-10,0,0,0,1\n"           // 13 numbers
        "NEG:1-3,0,0,0,1,0-10,0,0,-1,1,0-60\n"       // a sign where a number goes
        "SHIFT:1-3,0,0,0,1,0-10,0,0,0,1,0-1441\n"    // shift above a day
        "GOOD:0-4,1,0,0,0,0-9,1,0,0,0,0-60\n"
        "ALSO:1-3,0,0,0,1,0-10,0,0,0,1,0-60\n"
        ";\n" +
        ZoneLine({{0, 2}, {1, 3}, {2, -1}, {3, 1}});
    // Rejected rule lines take no slot and do not change the result. Rule numbers therefore count
    // accepted rules, not lines: GOOD is 1 and ALSO is 2.
    EXPECT_EQ(Parse(text), 0);
    ASSERT_EQ(g_nDstRuleCount, 2);
    EXPECT_STREQ(g_DstRules[0].szName, "GOOD");
    EXPECT_EQ(g_DstRules[0].nStartMonth, 4);
    EXPECT_STREQ(g_DstRules[1].szName, "ALSO");
    EXPECT_EQ(g_ZoneRule[0], 2);
    EXPECT_EQ(g_ZoneRule[1], 0) << "a rule number above the count";
    EXPECT_EQ(g_ZoneRule[2], 0) << "a negative rule number";
    EXPECT_EQ(g_ZoneRule[3], 1);
}

TEST_F(TimeZoneTest, AtMostHundredRules)
{
    // The text has no ";" line: R0 to R99 fill the table, and R100 is read in the separator's
    // place.
    std::string text;
    for (int i = 0; i < 101; ++i)
        text += "R" + std::to_string(i) + ":1-3,0,0,0,1,0-10,0,0,0,1,0-60\n";
    // The line after the 100th rule is dropped; the next one is the zone line.
    text += ZoneLine({{5, 100}});
    EXPECT_EQ(Parse(text), 0);
    EXPECT_EQ(g_nDstRuleCount, kMaxDstRules);
    EXPECT_EQ(g_ZoneRule[5], 100);
}

TEST_F(TimeZoneTest, LongNamesAreCutAndLongLinesDoNotOverflow)
{
    std::string name(100, 'n');
    std::string longLine = "X:" + std::string(400, '1') + "\n";
    // The overlong line is no rule, and the rule on the line after it must still be found.
    EXPECT_EQ(Parse(longLine + name + ":1-3,0,0,0,1,0-10,0,0,0,1,0-60\n;\n" + ZoneLine({})), 0);
    ASSERT_EQ(g_nDstRuleCount, 1);
    // 63 characters of the name remain, followed by the terminator.
    EXPECT_EQ(std::string(g_DstRules[0].szName), std::string(63, 'n'));
}

TEST_F(TimeZoneTest, NoRulesNoDaylightSaving)
{
    // A text without rules is valid, but rule number 1 is then above the count of 0 and is stored
    // as 0.
    EXPECT_EQ(Parse(";\n" + ZoneLine({{24, 1}})), 0);
    EXPECT_EQ(g_ZoneRule[24], 0);
    EXPECT_EQ(GetDstOffset(1719835200, 24), 0);
}

}  // namespace

namespace {

TEST_F(TimeZoneTest, GarbageNeverReadsOutsideTheText)
{
    // Every prefix of a real file, and bytes of every value: the parser
    // stays inside the text it was given (the sanitizers watch).
    std::string text = "EU:1-3,0,0,0,1,0-10,0,0,0,1,0-60\n;\n" + ZoneLine({{24, 1}});
    for (size_t n = 0; n <= text.size(); ++n) {
        // Each prefix gets a string of its own, so a read past its length is not hidden by the
        // rest of the text.
        std::string prefix = text.substr(0, n);
        int result = ParseDstConfig(prefix.data(), prefix.size());
        EXPECT_TRUE(result == 0 || result == -2 || result == -3) << n;
    }
    std::string noise;
    // 7919 is odd, so any 256 steps in a row yield every byte value once, and the noise is the
    // same on every run.
    for (int i = 0; i < 4096; ++i)
        noise += static_cast<char>((i * 7919) & 0xFF);
    int result = ParseDstConfig(noise.data(), noise.size());
    EXPECT_TRUE(result == -2 || result == -3);
    EXPECT_LE(g_nDstRuleCount, kMaxDstRules);
}

// A rule that reached the table without its range check (a damaged image
// written over it) gives no shift, and no sum of its fields overflows.
TEST_F(TimeZoneTest, ARuleOutOfRangeGivesNoShiftAndNoOverflow)
{
    // 0x05000000 fits in 32 bits, but not once multiplied by 60; the next two are the largest and
    // smallest 32-bit values, and 1441 is one minute more than a day.
    const int32_t huge[] = {0x05000000, 0x7FFFFFFF, -0x7FFFFFFF - 1, -1, 1441};
    for (int32_t v : huge) {
        for (int field = 0; field < 14; ++field) {
            SCOPED_TRACE(std::to_string(field) + ": " + std::to_string(v));
            ClearDstConfig();
            DST_RULE rule = {};
            int32_t* fields[] = {&rule.nStartMonth, &rule.nStartDay, &rule.nStartHour, &rule.nStartMinute,
                                 &rule.nStartWeek,  &rule.nStartWeekday, &rule.nEndMonth, &rule.nEndDay,
                                 &rule.nEndHour,    &rule.nEndMinute, &rule.nEndWeek,  &rule.nEndWeekday,
                                 &rule.bUtc,        &rule.nShift};
            // A valid local rule in the order of the pointers above, which is not the order of the
            // text: last Sunday of March 02:00 to last Sunday of October 03:00, shifted 60
            // minutes.
            const int32_t sound[14] = {3, 0, 2, 0, 0, 0, 10, 0, 3, 0, 0, 0, 0, 60};
            for (int i = 0; i < 14; ++i)
                *fields[i] = sound[i];
            *fields[field] = v;
            // Written straight into the tables, because the parser would reject such a rule.
            g_DstRules[0] = rule;
            g_nDstRuleCount = 1;
            g_ZoneRule[24] = 1;
            // A changed field may still leave the rule valid, so an offset of 0 is demanded only
            // where it does not; the lookup runs either way to exercise the sums.
            const bool valid = IsValidDstRule(rule);
            for (int64_t t : {int64_t(1719835200), int64_t(0), INT64_MAX, INT64_MIN}) {
                const int offset = GetDstOffset(t, 24);
                if (!valid)
                    EXPECT_EQ(offset, 0);
            }
        }
    }
    // The calendar sums take any field without overflowing.
    EXPECT_EQ(TimeFromUtcFields(1970, 1, 1, 0x05000000, 0, 0), int64_t(0x05000000) * 3600);
    // The product is far beyond 32 bits, so the fields must be widened before they are multiplied.
    EXPECT_EQ(TimeFromUtcFields(1970, 1, 1, 0, 0x7FFFFFFF, 0), int64_t(0x7FFFFFFF) * 60);
    // A month out of range means nothing, but is no overflow either.
    volatile int64_t days = DaysFromCivil(2000, 0x7FFFFFFF, 0x7FFFFFFF);
    (void)days;
    // A week above the range counts as the last one and the weekday is taken modulo 7: 0x7FFFFFFF
    // leaves 1, the last Monday.
    EXPECT_EQ(NthWeekdayDay(2024, 3, 0x7FFFFFFF, 0x7FFFFFFF), NthWeekdayDay(2024, 3, 0, 0x7FFFFFFF % 7));
}

}  // namespace
