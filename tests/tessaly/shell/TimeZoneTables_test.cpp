// The two time-zone tables as the program carries them: sizes, the
// recorders' 74 offsets in order and one group per distinct offset.
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "moravel/windows/TimeZone.h"
#include "tessaly/shell/TimeZoneTables.h"

#include <cstring>
#include <string>

namespace {

TEST(TimeZoneTables, CopiedFromTheProgramsResources)
{
    ASSERT_TRUE(LoadTimeZoneTables(GetModuleHandleA(nullptr)));
    // Offsets are in seconds: -43200 is twelve hours behind GMT and 46800 thirteen ahead.
    EXPECT_EQ(g_TimeZones[0].offset, -43200);
    EXPECT_EQ(g_TimeZones[kTimeZoneCount - 1].offset, 46800);
    for (int i = 0; i < kTimeZoneCount; ++i) {
        EXPECT_EQ(g_TimeZones[i].index, static_cast<uint32_t>(i));
        // The recorders' table counts minutes, hence the factor: -720 there must be -43200 here.
        EXPECT_EQ(g_TimeZones[i].offset, g_ZoneBias[i] * 60) << "zone " << i << " is the recorders' zone " << i;
        EXPECT_EQ(std::strncmp(g_TimeZones[i].name, "(GMT", 4), 0) << g_TimeZones[i].name;
        EXPECT_EQ(g_TimeZones[i].name[203], 0);
    }
    // Below the lowest offset, so the first group passes the strict comparison too. Being strict,
    // it also rules out two groups with the same offset.
    int previous = -100000;
    for (int i = 0; i < kTimeZoneGroupCount; ++i) {
        EXPECT_EQ(g_TimeZoneGroups[i].index, static_cast<uint32_t>(i));
        EXPECT_GT(g_TimeZoneGroups[i].offset, previous) << "one group per offset, in order";
        previous = g_TimeZoneGroups[i].offset;
        int zones = 0;
        // Counts the zones that share this group's offset. None would mean a group without a zone;
        // several must show as names joined by a slash.
        for (int z = 0; z < kTimeZoneCount; ++z)
            zones += g_TimeZones[z].offset == g_TimeZoneGroups[i].offset;
        EXPECT_GE(zones, 1);
        if (zones > 1)
            EXPECT_NE(std::strchr(g_TimeZoneGroups[i].name, '/'), nullptr) << g_TimeZoneGroups[i].name;
    }
}

TEST(TimeZoneTables, ModuleWithoutThemLeavesTheTablesEmpty)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    EXPECT_FALSE(LoadTimeZoneTables(kernel));
    // Once the test above has filled the tables in the same process, these checks hold only if the
    // failed load clears them.
    EXPECT_EQ(g_TimeZones[kTimeZoneCount - 1].offset, 0);
    EXPECT_EQ(g_TimeZoneGroups[0].name[0], 0);
}

}  // namespace
