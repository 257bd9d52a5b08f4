// The event caption of a frame, as the still pictures carry it: which
// events its event mask names, read through the archive's event-code table
// (bit i of the mask stands for code i of the table).
#pragma once

#include <cstdint>
#include <string>

constexpr int kEventCodes = 32;

// Motion (codes 0x1200-0x12FF) first as `motionText`, then the input alarms
// 1 to 4 (codes 0x1000-0x1003) as "<alarmText> k" and ",k" for each further
// one, after " , " when motion precedes them: "Motion , Input Alarm 1,3".
// Empty when no bit names an event; a null table names none.
std::string FormatEventCaption(uint32_t eventMask, const uint32_t* codes, const char* motionText,
                               const char* alarmText);
