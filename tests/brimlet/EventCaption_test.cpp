#include "support/Gtest.h"

#include "brimlet/EventCaption.h"

#include <string>

namespace {

TEST(EventCaption, NamesMotionAndTheInputAlarmsOfTheMask)
{
    // Code table of an archive: bit 0 alarm 1, bit 1 motion of camera 4,
    // bit 2 alarm 3, bit 3 alarm 2, bit 4 alarm with low byte 7, bit 5 a
    // code that is neither, bit 31 motion (not an event bit).
    uint32_t codes[kEventCodes] = {0x1000, 0x1203, 0x1002, 0x1001, 0x1007, 0x2000};
    codes[31] = 0x1200;
    const struct {
        uint32_t mask;
        const char* text;
    } cases[] = {
        {0, ""},
        {0x2, "Motion"},
        {0x1, "Input Alarm 1"},
        {0x1 | 0x2, "Motion , Input Alarm 1"},
        {0x1 | 0x2 | 0x4, "Motion , Input Alarm 1,3"},
        {0x4 | 0x8, "Input Alarm 2,3"},
        {0x10 | 0x20, ""},
        {0x80000000u, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(FormatEventCaption(c.mask, codes, "Motion", "Input Alarm"), c.text);
    }
}

TEST(EventCaption, NoTableNamesNoEvent)
{
    EXPECT_EQ(FormatEventCaption(0xFFFFFFFFu, nullptr, "Motion", "Input Alarm"), "");
}

}  // namespace
