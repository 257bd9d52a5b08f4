#include "support/Gtest.h"

#include "brimlet/DstResource.h"
#include "moravel/windows/TimeZone.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PutLE32(std::vector<uint8_t>& image, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// An image with one rule in slot 1, used by zone 5.
std::vector<uint8_t> OneRuleImage(uint32_t count)
{
    std::vector<uint8_t> image(kDstImageSize);
    std::memcpy(image.data(), "Test Rule", 9);
    const uint32_t fields[] = {3, 0, 2, 0, 0, 0, 10, 0, 3, 0, 0, 0, 1, 30};
    for (size_t i = 0; i < 14; ++i)
        PutLE32(image, 64 + 4 * i, fields[i]);
    image[kDstZoneRulesOffset + 5] = 1;
    image[kDstZoneRulesOffset + 6] = 2;  // a rule the count does not hold
    PutLE32(image, kDstRuleCountOffset, count);
    return image;
}

class DstResourceTest : public ::testing::Test {
protected:
    void TearDown() override { ClearDstConfig(); }
};

TEST_F(DstResourceTest, CopiesRulesZonesAndCount)
{
    const auto image = OneRuleImage(1);
    ASSERT_EQ(LoadDstResource(image.data(), image.size()), 0);
    EXPECT_EQ(g_nDstRuleCount, 1);
    EXPECT_STREQ(g_DstRules[0].szName, "Test Rule");
    EXPECT_EQ(g_DstRules[0].nStartMonth, 3);
    EXPECT_EQ(g_DstRules[0].nEndHour, 3);
    EXPECT_EQ(g_DstRules[0].bUtc, 1);
    EXPECT_EQ(g_DstRules[0].nShift, 30);
    EXPECT_EQ(g_ZoneRule[5], 1);
    EXPECT_EQ(g_ZoneRule[6], 0) << "a zone may not point past the rules";
    EXPECT_EQ(g_ZoneRule[0], 0);
}

TEST_F(DstResourceTest, RefusesAShortImageAndLeavesNoRules)
{
    auto image = OneRuleImage(1);
    ASSERT_EQ(LoadDstResource(image.data(), image.size()), 0);
    EXPECT_EQ(LoadDstResource(image.data(), kDstImageSize - 1), -1);
    EXPECT_EQ(g_nDstRuleCount, 0);
    EXPECT_EQ(g_ZoneRule[5], 0);
    EXPECT_EQ(LoadDstResource(nullptr, kDstImageSize), -1);
}

// The image's fields are checked as a "dst.cfg" line's: one out of range
// empties its rule, and the zones naming it have no daylight saving; the
// rules beside it stay.
TEST_F(DstResourceTest, ARuleOutOfRangeIsLeftEmpty)
{
    const struct {
        const char* what;
        size_t field;  // 0..13: start month .. shift
        uint32_t value;
    } cases[] = {
        {"start hour", 2, 0x05000000}, {"end hour", 8, 24},           {"start minute", 3, 0x7FFFFFFF},
        {"end minute", 9, 60},         {"start month", 0, 13},        {"end month", 6, 0},
        {"start weekday", 5, 0x80000000}, {"end week", 10, 6},        {"start day", 1, 32},
        {"shift", 13, 1441},           {"shift", 13, 0xFFFFFFFF},     {"UTC flag", 12, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.value));
        auto image = OneRuleImage(2);
        // A second, sound rule in slot 2, named by zone 6.
        std::memcpy(image.data() + kDstRuleSlotSize, image.data(), kDstRuleSlotSize);
        PutLE32(image, 64 + 4 * c.field, c.value);
        ASSERT_EQ(LoadDstResource(image.data(), image.size()), 0);
        EXPECT_EQ(g_ZoneRule[5], 0) << "a zone names a rule out of range";
        EXPECT_EQ(g_DstRules[0].nShift, 0);
        EXPECT_EQ(g_ZoneRule[6], 2);
        EXPECT_EQ(g_DstRules[1].nShift, 30);
        // Nothing overflows while times are shown in the zone.
        for (int64_t t : {int64_t(0), int64_t(1719835200), int64_t(-1), INT64_MAX, INT64_MIN}) {
            EXPECT_EQ(GetDstOffset(t, 5), 0);
            GetDstOffset(t, 6);
        }
    }
}

TEST_F(DstResourceTest, BoundsTheRuleCountAndTerminatesNames)
{
    auto image = OneRuleImage(1000);
    std::memset(image.data(), 'x', 64);  // a name with no terminator
    ASSERT_EQ(LoadDstResource(image.data(), image.size()), 0);
    EXPECT_EQ(g_nDstRuleCount, kMaxDstRules);
    EXPECT_EQ(std::strlen(g_DstRules[0].szName), 63u);
}

}  // namespace
