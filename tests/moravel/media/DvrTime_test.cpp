/*
 * Checks a recorder's offset from UTC and the text of its times against one hand-made daylight
 * saving rule. SetUp and SetZone fill the global rule table and g_DvrStatus, from which the bias
 * and format functions work, so TearDown clears both for the tests that follow.
 */
#include "support/Gtest.h"

#include "moravel/media/DvrTime.h"
#include "moravel/windows/TimeZone.h"

#include <cstring>
#include <string>

namespace {

class DvrTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDstConfig();
        // Zone 3 (UTC-9) with a rule from the first Sunday of April to the
        // last Sunday of October, 02:00 local.
        DST_RULE& rule = g_DstRules[0];
        std::strcpy(rule.szName, "Alaska");
        rule.nStartMonth = 4;
        rule.nStartHour = 2;
        rule.nStartWeek = 1;
        rule.nEndMonth = 10;
        rule.nEndHour = 2;
        // In minutes: it adds 3600 seconds to the bias in July.
        rule.nShift = 60;
        // Rule numbers count from 1, so 1 means g_DstRules[0].
        g_ZoneRule[3] = 1;
        g_nDstRuleCount = 1;
    }
    void TearDown() override
    {
        ClearDstConfig();
        g_DvrStatus = {};
    }
    static void SetZone(int zone, int dst)
    {
        // The zone is in the low 16 bits and the daylight flag above them: zone 3 with the flag is
        // 0x00010003.
        g_DvrStatus.zoneWord = static_cast<uint32_t>(zone) | (static_cast<uint32_t>(dst) << 16);
        g_DvrStatus.zoneBias = GetZoneBias(zone);
    }
    static std::string Format(int64_t t)
    {
        char text[kDvrTimeTextSize];
        FormatDvrTime(text, t);
        return text;
    }
};

const int64_t kJuly = TimeFromUtcFields(2005, 7, 1, 12, 0, 0);
const int64_t kJanuary = TimeFromUtcFields(2005, 1, 15, 12, 0, 0);

TEST_F(DvrTimeTest, BiasIsZoneBiasPlusShiftOnlyWithTheFlag)
{
    SetZone(3, 1);
    EXPECT_EQ(GetDvrTimeBias(kJuly), -9 * 3600 + 3600);
    EXPECT_EQ(GetDvrTimeBias(kJanuary), -9 * 3600);
    SetZone(3, 0);
    EXPECT_EQ(GetDvrTimeBias(kJuly), -9 * 3600);
    SetZone(24, 1);  // UTC, no rule
    EXPECT_EQ(GetDvrTimeBias(kJuly), 0);
}

TEST_F(DvrTimeTest, FormatsInTheRecordersLocalTime)
{
    SetZone(3, 1);
    EXPECT_EQ(Format(kJuly), "2005.07.01 04:00:00");
    EXPECT_EQ(Format(kJanuary), "2005.01.15 03:00:00");
    SetZone(24, 0);
    EXPECT_EQ(Format(TimeFromUtcFields(1999, 12, 31, 23, 59, 59)), "1999.12.31 23:59:59");
}

TEST_F(DvrTimeTest, LocalTimeBefore1970IsTimeError)
{
    SetZone(3, 0);
    // 3600 - 32400 is below zero, while 9 * 3600 below gives exactly 0, which is still a valid
    // time.
    EXPECT_EQ(Format(3600), "Time Error");
    EXPECT_EQ(Format(9 * 3600), "1970.01.01 00:00:00");
}

}  // namespace
