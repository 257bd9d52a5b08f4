/*
 * Tests two families of date classes: CTime and CTimeSpan, which count whole seconds, and
 * COleDateTime and COleDateTimeSpan, which work in days held as a floating-point number.
 * LocalMktime gives both an independent reference through the C library, so local results are
 * checked without assuming a particular time zone.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include <ctime>

namespace {

// Turns local calendar fields into a time_t. tm counts years from 1900 and months from 0, so
// January 2005 goes in as 105 and 0.
time_t LocalMktime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies to that date.
    fields.tm_isdst = -1;
    return mktime(&fields);
}

TEST(Time, LocalFieldsRoundTrip)
{
    const CTime t(2005, 1, 1, 13, 45, 30);
    EXPECT_EQ(t.GetTime(), LocalMktime(2005, 1, 1, 13, 45, 30));
    EXPECT_EQ(t.GetYear(), 2005);
    EXPECT_EQ(t.GetMonth(), 1);
    EXPECT_EQ(t.GetDay(), 1);
    EXPECT_EQ(t.GetHour(), 13);
    EXPECT_EQ(t.GetMinute(), 45);
    EXPECT_EQ(t.GetSecond(), 30);
    // Days are numbered from Sunday as 1.
    EXPECT_EQ(t.GetDayOfWeek(), 7);  // a Saturday
    EXPECT_STREQ(t.Format("%Y-%m-%d %H:%M:%S"), "2005-01-01 13:45:30");
    SYSTEMTIME st;
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 2005);
    EXPECT_EQ(st.wHour, 13);
    EXPECT_EQ(CTime(st).GetTime(), t.GetTime());
}

TEST(Time, ArithmeticWithSpans)
{
    const CTime start(2004, 2, 28, 12, 0, 0);
    const CTime later = start + CTimeSpan(1, 2, 3, 4);
    EXPECT_EQ(later.GetDay(), 29);  // a leap year
    EXPECT_EQ(later.GetHour(), 14);
    const CTimeSpan span = later - start;
    // 86400 + 7200 + 180 + 4 = 93784 seconds; the getters below split that back into 1, 2, 3 and
    // 4.
    EXPECT_EQ(span.GetTotalSeconds(), 86400 + 2 * 3600 + 3 * 60 + 4);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_STREQ(span.Format("%D:%H:%M:%S %%"), "1:02:03:04 %");
    EXPECT_TRUE(start < later);
    EXPECT_EQ(later - span, start);
    // -90 seconds are -1.5 minutes, cut towards zero to -1.
    EXPECT_EQ(CTimeSpan(-90).GetTotalMinutes(), -1);
}

TEST(Time, GmtFormatIgnoresTheZone)
{
    // One day and 3661 seconds, that is 1 hour, 1 minute and 1 second, after the start of 1970.
    EXPECT_STREQ(CTime(86400 + 3661).FormatGmt("%Y-%m-%d %H:%M:%S"), "1970-01-02 01:01:01");
}

// date counts days from 30 December 1899, with the time of day as the fraction; dayOfWeek runs
// from 1 for Sunday, dayOfYear from 1.
struct OleCase {
    int year, month, day, hour, minute, second;
    double date;
    int dayOfWeek;
    int dayOfYear;
};

class OleDateTimeTable : public ::testing::TestWithParam<OleCase> {};

TEST_P(OleDateTimeTable, ConvertsFieldsAndDateBothWays)
{
    const OleCase& c = GetParam();
    const COleDateTime fromFields(c.year, c.month, c.day, c.hour, c.minute, c.second);
    ASSERT_EQ(fromFields.GetStatus(), COleDateTime::valid);
    EXPECT_DOUBLE_EQ(static_cast<DATE>(fromFields), c.date);
    const COleDateTime fromDate(c.date);
    EXPECT_EQ(fromDate.GetYear(), c.year);
    EXPECT_EQ(fromDate.GetMonth(), c.month);
    EXPECT_EQ(fromDate.GetDay(), c.day);
    EXPECT_EQ(fromDate.GetHour(), c.hour);
    EXPECT_EQ(fromDate.GetMinute(), c.minute);
    EXPECT_EQ(fromDate.GetSecond(), c.second);
    EXPECT_EQ(fromDate.GetDayOfWeek(), c.dayOfWeek);
    EXPECT_EQ(fromDate.GetDayOfYear(), c.dayOfYear);
}

// In -1.25 the whole part goes back one day to 29 December, while the fraction still counts
// forward from midnight: a quarter day is 06:00. The last two rows are the ends of the accepted
// range, in the years 100 and 9999.
INSTANTIATE_TEST_SUITE_P(Table, OleDateTimeTable,
    ::testing::Values(OleCase{1899, 12, 30, 0, 0, 0, 0.0, 7, 364}, OleCase{1899, 12, 30, 12, 0, 0, 0.5, 7, 364},
                      OleCase{1900, 1, 1, 0, 0, 0, 2.0, 2, 1}, OleCase{1899, 12, 29, 6, 0, 0, -1.25, 6, 363},
                      OleCase{2005, 1, 1, 0, 0, 0, 38353.0, 7, 1}, OleCase{2004, 12, 31, 18, 0, 0, 38352.75, 6, 366},
                      OleCase{100, 1, 1, 0, 0, 0, -657434.0, 6, 1}, OleCase{9999, 12, 31, 0, 0, 0, 2958465.0, 6, 365}));

TEST(OleDateTime, RefusesDatesThatDoNotExist)
{
    struct Bad {
        int year, month, day, hour, minute, second;
    };
    // Each row breaks one rule. 1900 is no leap year, since a century year has to be divisible by
    // 400, as 2000 below is.
    for (const Bad& b : {Bad{1900, 2, 29, 0, 0, 0}, Bad{2005, 13, 1, 0, 0, 0}, Bad{2005, 4, 31, 0, 0, 0},
                         Bad{2005, 1, 1, 24, 0, 0}, Bad{2005, 1, 1, 0, 60, 0}, Bad{99, 1, 1, 0, 0, 0},
                         Bad{10000, 1, 1, 0, 0, 0}, Bad{2005, 0, 1, 0, 0, 0}}) {
        COleDateTime date;
        EXPECT_EQ(date.SetDateTime(b.year, b.month, b.day, b.hour, b.minute, b.second), 1) << b.year << "-" << b.month;
        EXPECT_EQ(date.GetStatus(), COleDateTime::invalid);
        // An invalid date has no fields to give, so the getter answers -1.
        EXPECT_EQ(date.GetYear(), -1);
    }
    EXPECT_EQ(COleDateTime(2000, 2, 29, 0, 0, 0).GetStatus(), COleDateTime::valid);
}

TEST(OleDateTime, OrdersAndSubtractsAcrossTheEpoch)
{
    const COleDateTime before(1899, 12, 29, 18, 0, 0);  // -1.75
    const COleDateTime after(1899, 12, 30, 6, 0, 0);  // 0.25
    EXPECT_TRUE(before < after);
    // Subtracting the raw values would give 0.25 - (-1.75) = 2 days. As points on a straight time
    // line they are -0.25 and 0.25, half a day apart.
    EXPECT_DOUBLE_EQ((after - before).GetTotalHours(), 12.0);
    const COleDateTime moved = before + COleDateTimeSpan(0, 12, 0, 0);
    EXPECT_EQ(moved, after);
    const COleDateTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
}

TEST(OleDateTime, BrokenDownFieldsMatchTheCLibrary)
{
    // The way callers turn a date into a time_t: its fields through mktime.
    const COleDateTime date(2005, 1, 1, 0, 0, 0);
    EXPECT_EQ(LocalMktime(date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute(),
                          date.GetSecond()),
              LocalMktime(2005, 1, 1, 0, 0, 0));
    const time_t now = LocalMktime(2010, 6, 15, 8, 30, 5);
    const COleDateTime fromTime(now);
    EXPECT_EQ(fromTime.GetYear(), 2010);
    EXPECT_EQ(fromTime.GetHour(), 8);
    EXPECT_EQ(fromTime.GetSecond(), 5);
    EXPECT_STREQ(fromTime.Format("%d/%m/%Y %H:%M"), "15/06/2010 08:30");
    SYSTEMTIME st;
    ASSERT_TRUE(fromTime.GetAsSystemTime(st));
    // SYSTEMTIME counts weekdays from Sunday as 0, one less than GetDayOfWeek.
    EXPECT_EQ(st.wDayOfWeek, 2);  // a Tuesday
    EXPECT_EQ(COleDateTime(st), fromTime);
}

}  // namespace
