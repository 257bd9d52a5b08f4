// The events a frame's event mask names, read through the archive's
// event-code table (bit i of the mask stands for code i of the table; bit
// 31 is no event). Motion is a code from 0x1200 to 0x12FF; an input alarm
// is a code whose high byte is 0x10, its low byte + 1 the input number.
// The picture's icons show any input alarm; the caption of a still picture
// names inputs 1 to 4 only.
#pragma once

#include <cstdint>
#include <string>

constexpr int kEventCodes = 32;

bool IsMotionEventCode(uint32_t code);
bool IsInputAlarmCode(uint32_t code);
// The input number 1..4 a caption names; 0 for any other code, an input
// alarm above 4 included.
int CaptionAlarmInput(uint32_t code);

// Which of the two event icons of the picture a mask selects.
struct tagEventIcons {
    bool motion = false;
    bool alarm = false;
};
tagEventIcons SelectEventIcons(const uint32_t* codes, uint32_t eventMask);

// Motion first as `motionText`, then the named inputs as "<alarmText> k"
// and ",k" for each further one, after " , " when motion precedes them:
// "Motion , Input Alarm 1,3". Empty when no bit names an event; a null
// table names none.
std::string FormatEventCaption(uint32_t eventMask, const uint32_t* codes, const char* motionText,
                               const char* alarmText);
