/*
 * Builds the caption in two passes: the mask's set bits are first gathered into flags, then the
 * flags are written out. Several bits with the same event therefore name it once, and alarms
 * appear in rising order whatever their place in the table.
 */
#include "brimlet/EventCaption.h"

namespace {
constexpr int kEventBits = 31;  // bit 31 is not an event
constexpr int kInputAlarms = 4;
}  // namespace

std::string FormatEventCaption(uint32_t eventMask, const uint32_t* codes, const char* motionText,
                               const char* alarmText)
{
    bool motion = false;
    bool alarm[kInputAlarms] = {};
    if (codes) {
        for (int i = 0; i < kEventBits; ++i) {
            if (!(eventMask & (1u << i)))
                continue;
            const uint32_t code = codes[i];
            if (code >= 0x1200 && code <= 0x12FF)
                motion = true;
            else if ((code & 0xFF00) == 0x1000 && code <= 0xFFFF && (code & 0xFF) < kInputAlarms)
                alarm[code & 0xFF] = true;
        }
    }
    std::string text;
    if (motion)
        text = motionText ? motionText : "";
    bool first = true;
    for (int k = 1; k <= kInputAlarms; ++k) {
        if (!alarm[k - 1])
            continue;
        if (first) {
            if (!text.empty())
                text += " , ";
            text += alarmText ? alarmText : "";
            text += ' ';
            first = false;
        } else {
            text += ',';
        }
        text += std::to_string(k);
    }
    return text;
}
