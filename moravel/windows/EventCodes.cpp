/*
 * Turns an event mask into icon flags or a caption. Both SelectEventIcons and FormatEventCaption
 * walk the mask with ForEachEvent, which looks up the code of each set bit and hands it to a
 * lambda that sorts it with the code tests. No state is kept between calls.
 */
#include "moravel/windows/EventCodes.h"

namespace {
constexpr int kEventBits = 31;  // bit 31 is not an event
constexpr int kCaptionInputs = 4;

// Calls `mark` with the code of every event bit set in the mask.
template <class Mark>
void ForEachEvent(const uint32_t* codes, uint32_t eventMask, Mark mark)
{
    if (!codes)
        return;
    for (int i = 0; i < kEventBits; ++i)
        if (eventMask & (1u << i))
            mark(codes[i]);
}
}  // namespace

bool IsMotionEventCode(uint32_t code)
{
    return code >= 0x1200 && code <= 0x12FF;
}

bool IsInputAlarmCode(uint32_t code)
{
    // The shift keeps all higher bits, so 0x1003 matches but 0x11003 does not.
    return (code >> 8) == 0x10;
}

int CaptionAlarmInput(uint32_t code)
{
    // 0x1002 gives input 3; 0x1004 would be input 5 and gives 0.
    const int input = static_cast<int>(code & 0xFF) + 1;
    return IsInputAlarmCode(code) && input <= kCaptionInputs ? input : 0;
}

tagEventIcons SelectEventIcons(const uint32_t* codes, uint32_t eventMask)
{
    tagEventIcons icons;
    ForEachEvent(codes, eventMask, [&](uint32_t code) {
        if (IsInputAlarmCode(code))
            icons.alarm = true;
        else if (IsMotionEventCode(code))
            icons.motion = true;
    });
    return icons;
}

std::string FormatEventCaption(uint32_t eventMask, const uint32_t* codes, const char* motionText,
                               const char* alarmText)
{
    bool motion = false;
    // Indexed by input number, so an input named by two bits appears once and the numbers come out
    // in ascending order.
    bool alarm[kCaptionInputs + 1] = {};
    ForEachEvent(codes, eventMask, [&](uint32_t code) {
        if (IsMotionEventCode(code))
            motion = true;
        else
            alarm[CaptionAlarmInput(code)] = true;  // slot 0: not named
    });
    std::string text;
    if (motion)
        text = motionText ? motionText : "";
    bool first = true;
    for (int k = 1; k <= kCaptionInputs; ++k) {
        if (!alarm[k])
            continue;
        // Only the first input brings the alarm text: inputs 2 and 4 without motion give the text
        // followed by " 2,4".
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
