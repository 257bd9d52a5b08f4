#include "support/Gtest.h"

#include "moravel/windows/EventCodes.h"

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

// The icons and the caption read the same codes; they differ only in the
// input alarms above 4, which show the icon but are not named.
TEST(EventCodes, ClassifiesMotionAndInputAlarms)
{
    const struct {
        uint32_t code;
        bool motion, alarm;
        int captionInput;
    } cases[] = {
        {0x1200, true, false, 0},  {0x12FF, true, false, 0},  {0x1203, true, false, 0},
        {0x1000, false, true, 1},  {0x1003, false, true, 4},  {0x1004, false, true, 0},
        {0x10FF, false, true, 0},  {0x1100, false, false, 0}, {0x11FF, false, false, 0},
        {0x1300, false, false, 0}, {0x0FFF, false, false, 0}, {0x11000, false, false, 0},
        {0x101000, false, false, 0}, {0, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(IsMotionEventCode(c.code), c.motion);
        EXPECT_EQ(IsInputAlarmCode(c.code), c.alarm);
        EXPECT_EQ(CaptionAlarmInput(c.code), c.captionInput);
    }
}

TEST(EventCodes, IconsShowEveryInputAlarmAndMotion)
{
    uint32_t codes[kEventCodes] = {0x1000, 0x1203, 0x1007, 0x2000};
    codes[31] = 0x1200;
    const struct {
        uint32_t mask;
        bool motion, alarm;
    } cases[] = {
        {0, false, false},   {0x1, false, true},  {0x2, true, false},         {0x1 | 0x2, true, true},
        {0x4, false, true},  // input 8: an icon, though the caption names none
        {0x8, false, false}, {0x80000000u, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        const tagEventIcons icons = SelectEventIcons(codes, c.mask);
        EXPECT_EQ(icons.motion, c.motion);
        EXPECT_EQ(icons.alarm, c.alarm);
    }
    const tagEventIcons none = SelectEventIcons(nullptr, 0xFFFFFFFFu);
    EXPECT_FALSE(none.motion || none.alarm);
}

}  // namespace
