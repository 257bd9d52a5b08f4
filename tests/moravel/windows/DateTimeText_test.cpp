/*
 * Checks how times in seconds since 1970 become text, under a date and a time format chosen for
 * the whole process. The fixture sets up the format tables, and each test picks formats with
 * SetDateTimeFormats before formatting, because most formatting calls read that shared choice
 * instead of taking it as an argument. Caption times and FormatUtc are checked apart from it, as
 * they take their form from the caller. Shifted times that fall before 1970 must give an error
 * text.
 */
#include "support/Gtest.h"
#include "moravel/windows/DateTimeText.h"

#include <cstring>
#include <string>

namespace {

// Code page 936 bytes of the Chinese formats.
#define YEAR "\xC4\xEA"
// Kept as separate literals because a hex escape takes every hex digit that follows. Written as
// one literal, the digits of "03" after the year bytes would be read as part of the escape.
#define MONTH "\xD4\xC2"
#define DAY "\xC8\xD5"
#define HOUR "\x95\x72"
#define MINUTE "\xB7\xD6"
#define SECOND "\xC3\xEB"
// The leading space belongs to the text, so it separates it from whatever comes before, be that
// the time or the date.
#define MORNING " \xCE\xE7\xC7\xB0"
#define AFTERNOON " \xCE\xE7\xE1\xE1"

// Seconds since 1970 in UTC; the name spells out the date and time.
constexpr int64_t k20231114_221320 = 1700000000;
constexpr int64_t k20240305_130509 = 1709643909;
constexpr int64_t k20240305_123000 = 1709641800;

// The zone is in minutes and dst adds one hour: t = 0 with 540 and 1 gives 10:00:00.
struct TimeCase {
    int dateFormat;
    int timeFormat;
    int64_t t;
    int zone;
    int dst;
    const char* expected;
};

class DateTimeText : public ::testing::Test {
protected:
    void SetUp() override { SetupTimeFormats(1); }
    // The chosen formats are global, so they are put back to the first entries for the next test.
    void TearDown() override { SetDateTimeFormats(0, 0); }

    static std::string Time(const TimeCase& c)
    {
        // Must come before FormatTimeText, which has no format argument and uses the current
        // choice.
        SetDateTimeFormats(c.dateFormat, c.timeFormat);
        char out[kDateTextSize];
        FormatTimeText(out, c.t, c.zone, c.dst);
        return out;
    }
};

TEST_F(DateTimeText, FormatsTimesInEveryTableEntry)
{
    // Between them the rows use date formats 0 to 14 and time formats 0 to 5. The 12-hour rows
    // include both ends of the clock: hour 0 shows as 12 AM and hour 12 as 12 PM.
    const TimeCase cases[] = {
        {3, 0, 0, 0, 0, "1970-01-01 00:00:00"},
        {0, 0, k20231114_221320, 0, 0, "2023/11/14 22:13:20"},
        {1, 1, k20231114_221320, 0, 0, "11/14/2023 10:13:20 PM"},
        {2, 2, k20231114_221320, 0, 0, "14/11/2023 PM 10:13:20"},
        {4, 0, k20231114_221320, 0, 0, "11-14-2023 22:13:20"},
        {5, 0, k20231114_221320, 0, 0, "14-11-2023 22:13:20"},
        {6, 0, k20231114_221320, 0, 0, "2023 Nov 14 22:13:20"},
        {7, 0, k20231114_221320, 0, 0, "Nov 14 2023 22:13:20"},
        {8, 0, k20231114_221320, 0, 0, "14 Nov 2023 22:13:20"},
        {9, 0, k20231114_221320, 0, 0, "2023 November 14 22:13:20"},
        {10, 0, k20231114_221320, 0, 0, "November 14 2023 22:13:20"},
        {11, 1, 12 * 3600, 0, 0, "01 January 1970 12:00:00 PM"},
        {11, 1, 30, 0, 0, "01 January 1970 12:00:30 AM"},
        // Zone minutes and the daylight hour move the shown time.
        {3, 0, k20231114_221320, 120, 0, "2023-11-15 00:13:20"},
        {3, 0, k20231114_221320, -60, 1, "2023-11-14 22:13:20"},
        {3, 0, 0, 540, 1, "1970-01-01 10:00:00"},
        // The zone is a signed 16-bit number: 0xFFFF is one minute west.
        {3, 0, 60, 0xFFFF, 0, "1970-01-01 00:00:00"},
        {3, 0, 0, -60, 0, "Time Error"},
        {3, 0, 3599, 0, 0, "1970-01-01 00:59:59"},
        // Chinese forms.
        {12, 3, k20240305_130509, 0, 0, "2024" YEAR "03" MONTH "05" DAY " 13" HOUR "05" MINUTE "09" SECOND},
        {13, 4, k20240305_130509, 0, 0, "03" MONTH "05" DAY "2024" YEAR " 01" HOUR "05" MINUTE "09" SECOND AFTERNOON},
        {14, 5, k20240305_130509, 0, 0, "05" DAY "03" MONTH "2024" YEAR AFTERNOON " 01" HOUR "05" MINUTE "09" SECOND},
        // 12:30 still takes the morning text.
        {3, 4, k20240305_123000, 0, 0, "2024-03-05 12" HOUR "30" MINUTE "00" SECOND MORNING},
        {3, 5, k20240305_123000 - 12 * 3600, 0, 0, "2024-03-05" MORNING " 12" HOUR "30" MINUTE "00" SECOND},
    };
    for (const TimeCase& c : cases)
        EXPECT_EQ(Time(c), c.expected) << "DateFormat " << c.dateFormat << " TimeFormat " << c.timeFormat
                                       << " t " << c.t;
}

TEST_F(DateTimeText, DateTextIsTheDateAlone)
{
    // Time format 1 is chosen to show that none of it gets into the date text.
    SetDateTimeFormats(3, 1);
    char out[kDateTextSize];
    FormatDateText(out, k20231114_221320, 0, 0);
    EXPECT_STREQ(out, "2023-11-14");
    // Ten seconds moved one minute west is -50, before 1970.
    FormatDateText(out, 10, -1, 0);
    EXPECT_STREQ(out, "Time Error");
}

TEST_F(DateTimeText, MillisecondsFollowTheSeconds)
{
    char out[kDateTextSize];
    SetDateTimeFormats(3, 0);
    // Milliseconds are padded to three digits, so 7 gives .007.
    FormatTimeTextMs(out, 0, 7, 0, 0);
    EXPECT_STREQ(out, "1970-01-01 00:00:00.007");
    SetDateTimeFormats(3, 1);
    FormatTimeTextMs(out, k20231114_221320, 999, 0, 0);
    // In this form the milliseconds come after the PM, unlike the Chinese form below.
    EXPECT_STREQ(out, "2023-11-14 10:13:20 PM.999");
    // The afternoon text of the Chinese 12-hour form is kept after them.
    SetDateTimeFormats(3, 4);
    FormatTimeTextMs(out, k20240305_130509, 123, 0, 0);
    EXPECT_STREQ(out, "2024-03-05 01" HOUR "05" MINUTE "09" SECOND ".123" AFTERNOON);
}

TEST_F(DateTimeText, RegistryValuesOutsideTheTablesTakeTheFirstEntry)
{
    // 15 and 6 are the first indexes past the two tables.
    const int bad[][2] = {{15, 0}, {-1, 0}, {0, 6}, {0, -3}, {1000000, 1000000}};
    for (const auto& values : bad) {
        SetDateTimeFormats(values[0], values[1]);
        char out[kDateTextSize];
        FormatTimeText(out, k20231114_221320, 0, 0);
        EXPECT_STREQ(out, "2023/11/14 22:13:20") << values[0] << " " << values[1];
    }
    // Each value is checked by itself: the bad date falls back to 0 and the good time format 2
    // stays.
    SetDateTimeFormats(16, 2);
    EXPECT_EQ(CurrentDateFormat(), 0);
    EXPECT_EQ(CurrentTimeFormat(), 2);
}

TEST_F(DateTimeText, SetupOfOtherLanguagesChangesNothing)
{
    // A copy of the characters, so the later comparison would notice an entry changed in place.
    std::string before = DateFormatEntry(12);
    SetupTimeFormats(0);
    SetupTimeFormats(2);
    EXPECT_EQ(before, DateFormatEntry(12));
    // An index outside the table gives an empty string and not null, which EXPECT_STREQ tells
    // apart.
    EXPECT_STREQ(DateFormatEntry(15), "");
    EXPECT_STREQ(TimeFormatEntry(-1), "");
}

// The captions' fixed form: the frame's zone and daylight saving applied,
// the date separated as the caller asks, whatever the chosen formats.
TEST_F(DateTimeText, CaptionTimeShowsTheFramesLocalTime)
{
    SetDateTimeFormats(5, 4);  // a chosen form the captions must not follow
    // The daylight flag both adds an hour and appends DST: 22:13:20 less 300 minutes is 17:13:20,
    // shown as 18:13:20 DST.
    const struct {
        int64_t t;
        int zone;
        int dst;
        char separator;
        const char* text;
    } cases[] = {
        {0, 0, 0, '.', "1970.01.01 00:00:00"},
        {951782400, 0, 0, '.', "2000.02.29 00:00:00"},
        {1700000000, 540, 0, '.', "2023.11.15 07:13:20"},
        {1700000000, -300, 1, '.', "2023.11.14 18:13:20 DST"},
        {1700000000, 60, 0, '/', "2023/11/14 23:13:20"},
        {1700000000, 0, 1, '.', "2023.11.14 23:13:20 DST"},
        {100, -2, 0, '.', "Time Error"},                   // the shifted time before 1970
        {int32_t(0x80000000u), 0, 0, '/', "Time Error"},   // a picture time that is negative
        {-60, 2, 0, '/', "Time Error"},                    // even when the zone would lift it
        {0, 0xFFFF, 0, '/', "Time Error"},                 // the zone is a signed 16-bit number
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCaptionTime(c.t, c.zone, c.dst, c.separator), c.text) << c.t << " " << c.zone;
}

TEST(FormatUtc, NeverWritesPastItsRoom)
{
    char out[8];
    // The filler makes a write past the given room visible.
    memset(out, 'z', sizeof(out));
    // The room of 6 includes the terminator: five characters fit, and the result counts those, not
    // the ten of the full date.
    size_t n = FormatUtc(out, 6, "%Y-%m-%d", 0);
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(out, "1970-");
    EXPECT_EQ(out[6], 'z');
}

TEST(FormatUtc, NamesTheWeekday)
{
    // The last two rows are the day after one leap day and a leap day itself, where a slip in the
    // day count would show.
    const struct {
        int64_t t;
        const char* text;
    } cases[] = {{0, "01.Thu"}, {86400 * 3, "04.Sun"}, {1709251200, "01.Fri"}, {951782400, "29.Tue"}};
    for (const auto& c : cases) {
        char out[16];
        FormatUtc(out, sizeof(out), "%d.%a", c.t);
        EXPECT_STREQ(out, c.text) << c.t;
    }
}

TEST(FormatUtc, HandlesLeapDaysAndCenturies)
{
    // The 2100 value is above the signed 32-bit limit tested in the last row, so the time must
    // stay 64 bits wide throughout.
    const struct {
        int64_t t;
        const char* expected;
    } cases[] = {
        {951782400, "2000-02-29"},   // a leap century
        {4107542400, "2100-03-01"},  // 2100 has no 29 February
        {1709164800, "2024-02-29"},
        {2147483647, "2038-01-19"},
    };
    for (const auto& c : cases) {
        char out[32];
        FormatUtc(out, sizeof(out), "%Y-%m-%d", c.t);
        EXPECT_STREQ(out, c.expected);
    }
}

}  // namespace
