/*
 * Checks that the daylight-saving table linked into the test program as a Windows resource loads
 * into the global rule tables. One test looks the resource up directly and checks its size; the
 * others go through LoadDstResourceFromModule, then read the globals or ask GetDstOffset. Because
 * the tables are global, the fixture clears them after each test.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "brimlet/DstResource.h"
#include "brimlet/DstResourceLoader.h"
#include "moravel/windows/TimeZone.h"

#include <string>

namespace {

class DstResourceLoaderTest : public ::testing::Test {
protected:
    void TearDown() override { ClearDstConfig(); }
};

TEST_F(DstResourceLoaderTest, ResourceHasTheTypeNumberLanguageAndSize)
{
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceExA(self, "MY_DST", MAKEINTRESOURCEA(146), MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN));
    ASSERT_NE(found, nullptr) << "MY_DST 146 in language 1042";
    // (1 << 10) | 0x12 gives 1024 + 18 = 1042, the number in the failure message above.
    EXPECT_EQ(MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), 1042);
    EXPECT_EQ(SizeofResource(self, found), kDstImageSize);
}

TEST_F(DstResourceLoaderTest, LoadsThe36Rules)
{
    ASSERT_EQ(LoadDstResourceFromModule(GetModuleHandleA(nullptr)), 0);
    EXPECT_EQ(g_nDstRuleCount, 36);
    // An entry of g_ZoneRule is a rule's position counted from 1, and 0 means no rule: zone 3
    // holds 1, so its rule is g_DstRules[0].
    EXPECT_EQ(g_ZoneRule[3], 1);
    EXPECT_STREQ(g_DstRules[g_ZoneRule[3] - 1].szName, "Alaska");
    EXPECT_EQ(g_ZoneRule[0], 0);
    EXPECT_STREQ(g_DstRules[35].szName, "Auckland");
    EXPECT_EQ(g_DstRules[35].nEndWeek, 3);
    EXPECT_STREQ(g_DstRules[36].szName, "");

    // Rules by zone, with their fields as the rule table gives them.
    struct Case {
        int zone;
        const char* name;
        int start[6];
        int end[6];
    } cases[] = {
        {3, "Alaska", {4, 0, 2, 0, 1, 0}, {10, 0, 2, 0, 0, 0}},
        {16, "Santiago", {10, 0, 0, 0, 2, 0}, {3, 0, 0, 0, 2, 0}},
        {20, "Greenland", {3, 0, 22, 0, 0, 6}, {10, 0, 23, 0, 0, 6}},
        {41, "Tehran", {3, 21, 0, 0, 0, 0}, {9, 23, 0, 0, 0, 0}},
        {37, "Baghdad", {4, 1, 3, 0, 0, 0}, {10, 1, 4, 0, 0, 0}},
        {71, "Auckland", {10, 0, 2, 0, 1, 0}, {3, 0, 3, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        // This must stop the test, not just record a failure: with 0 the next line would index
        // g_DstRules[-1].
        ASSERT_GT(g_ZoneRule[c.zone], 0) << c.zone;
        const DST_RULE& r = g_DstRules[g_ZoneRule[c.zone] - 1];
        EXPECT_STREQ(r.szName, c.name);
        const int start[6] = {r.nStartMonth, r.nStartDay, r.nStartHour, r.nStartMinute, r.nStartWeek, r.nStartWeekday};
        const int end[6] = {r.nEndMonth, r.nEndDay, r.nEndHour, r.nEndMinute, r.nEndWeek, r.nEndWeekday};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(start[i], c.start[i]) << c.name << " start field " << i;
            EXPECT_EQ(end[i], c.end[i]) << c.name << " end field " << i;
        }
        EXPECT_EQ(r.bUtc, 0);
        EXPECT_EQ(r.nShift, 60);
    }
    int zonesWithRules = 0;
    for (int zone = 0; zone < kZoneCount; ++zone)
        zonesWithRules += g_ZoneRule[zone] ? 1 : 0;
    EXPECT_EQ(zonesWithRules, 36);
}

TEST_F(DstResourceLoaderTest, Zone3KeepsDaylightTimeInSummerOnly)
{
    ASSERT_EQ(LoadDstResourceFromModule(GetModuleHandleA(nullptr)), 0);
    // Zone 3's rule runs from April to October with a shift of 60 minutes, so July gives 60 * 60 =
    // 3600 seconds and January 0.
    EXPECT_EQ(GetDstOffset(TimeFromUtcFields(2006, 7, 1, 0, 0, 0), 3), 3600);
    EXPECT_EQ(GetDstOffset(TimeFromUtcFields(2006, 1, 1, 0, 0, 0), 3), 0);
    EXPECT_EQ(GetDstOffset(TimeFromUtcFields(2006, 7, 1, 0, 0, 0), 0), 0);
}

TEST_F(DstResourceLoaderTest, ModuleWithoutTheResourceLoadsNothing)
{
    // kernel32.dll is loaded in every Win32 process, so the handle is valid and -1 comes from the
    // missing resource.
    EXPECT_EQ(LoadDstResourceFromModule(GetModuleHandleA("kernel32.dll")), -1);
    EXPECT_EQ(g_nDstRuleCount, 0);
}

}  // namespace
