// What the live program makes of a recorder's log and text blocks, and how
// its event panel describes, times and filters the records: the parts of
// the event and text streams that need no window.
#pragma once

#include "moravel/media/EventList.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One text frame of a recorder's text input, as the event panel keeps it.
struct tagTEXTITEM {
    int32_t recorder;  // row of the recorder
    uint8_t channel;   // 255: none
    double time;       // seconds + microseconds * 0.000001 of the frame (UTC)
    uint32_t stamp;    // arrival in the panel's text list, seconds
    int32_t lines;
    char text[2052];   // lines separated by '\n'
    tagTEXTITEM* next;
};

constexpr size_t kMaxEventText = sizeof(tagEVENTITEM::text) - 1;  // 261
constexpr size_t kExtraTextBytes = 12;

// The event records of one log block, one per log record in order
// (heap blocks the caller owns). Each record's extra records (extra length
// / 16 of them, 4 bytes unused and 12 of text each) give its text; texts
// stop at the event's 261 characters and at the block's end, and the next
// record follows the extra records. Category 4 for codes 0x6000..0x60FF.
std::vector<tagEVENTITEM*> MakeLogEvents(const uint8_t* data, size_t size, int recorder);

// A new text record of a text frame's bytes (at most 2048 taken): CR, LF
// and zero bytes end lines; a last line without its end counts; a final
// line end is dropped.
tagTEXTITEM* MakeTextItem(int recorder, uint8_t channel, uint32_t seconds, uint32_t microseconds,
                          const uint8_t* data, size_t length);

// The row of the event-kind table (kContentDescriptions) that describes a
// code, or -1: kinds 0x40..0x5F are never shown, other unknown kinds have
// no row.
int EventKindRow(uint32_t code);

// The time text of an event in the recorder's local time: "hh:mm:ss" and
// the zone's bias (" + hh:mm", " - hh:mm", or "   00:00" for none), and
// " DST" when the recorder keeps daylight saving and its rule shifts that
// moment (by the rule's own shift). The text view's form leaves out a zero
// bias and marks daylight saving " DST ". False before 1970.
bool FormatEventTime(double time, int zone, bool dstFlag, bool textView, char* out, size_t size);

// Kind filters of the event panel: 0 all, 1 motion, 2 input alarm, 3
// errors (category 2), 4 status (category 3), 5 text.
bool PassesKindFilter(int filter, const tagEVENTITEM& item);
