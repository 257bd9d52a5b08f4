/*
 * Turns the bytes of a recorder's log and text blocks into heap records, and sorts, filters and
 * times such records for display. The functions share no state. The two makers hand raw pointers
 * to the caller, who must free them; the others only read their arguments, except that the time
 * text is written into the caller's buffer.
 */
#include "quillon/LiveEvents.h"

#include "moravel/media/ArchiveFormat.h"
#include "moravel/media/TextEntry.h"
#include "moravel/windows/TimeZone.h"
#include "quillon/PollContent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

std::vector<tagEVENTITEM*> MakeLogEvents(const uint8_t* data, size_t size, int recorder)
{
    std::vector<tagEVENTITEM*> out;
    size_t at = 0;
    // A tail shorter than one record ends the loop, and a null block gives an empty list.
    while (data && at + kLogRecordSize <= size) {
        tagLOGRECORD r{};
        if (!DecodeLogRecord(data + at, kLogRecordSize, r))
            break;
        at += kLogRecordSize;
        // When memory runs out, the events made so far are still returned.
        auto* item = new (std::nothrow) tagEVENTITEM();
        if (!item)
            break;
        item->recorder = recorder;
        item->time = r.seconds;
        item->code = r.eventCode;
        item->category = (r.eventCode >= 0x6000 && r.eventCode <= 0x60FF) ? 4 : r.category;
        item->channel = static_cast<uint8_t>(r.channel & 0xFF);
        size_t length = 0;
        // Example: an extra length of 36 gives 36 / 16 = 2 extra records, and the remaining 4
        // bytes are stepped over after the loop.
        for (int extra = r.extraLength / kLogRecordSize; extra > 0 && at < size; --extra) {
            const size_t whole = std::min<size_t>(kLogRecordSize, size - at);
            const uint8_t* text = data + at + 4;
            const size_t available = whole > 4 ? whole - 4 : 0;
            size_t n = 0;
            while (n < std::min(kExtraTextBytes, available) && text[n])
                ++n;
            // Caps the whole text at 261 characters. Once it is full, n is 0 and the remaining
            // extra records are only stepped over.
            n = std::min(n, kMaxEventText - length);
            std::memcpy(item->text + length, text, n);
            length += n;
            at += whole;
        }
        // A remainder of the extra length that is no whole record is skipped
        // as well: what follows it is the next record.
        at += std::min<size_t>(r.extraLength % kLogRecordSize, size - std::min(at, size));
        out.push_back(item);
    }
    return out;
}

tagTEXTITEM* MakeTextItem(int recorder, uint8_t channel, uint32_t seconds, uint32_t microseconds,
                          const uint8_t* data, size_t length)
{
    // A scratch entry, freed on each return; the item itself goes to the caller.
    auto entry = std::unique_ptr<tagTEXTENTRY>(new (std::nothrow) tagTEXTENTRY);
    auto* item = new (std::nothrow) tagTEXTITEM();
    if (!entry || !item) {
        delete item;
        return nullptr;
    }
    MakeTextEntry(*entry, channel, seconds, microseconds, data, length);
    static_assert(sizeof(tagTEXTITEM::text) > kMaxTextEntry, "a whole text entry fits");
    item->recorder = recorder;
    item->channel = entry->channel;
    item->time = entry->time;
    item->lines = entry->lines;
    std::memcpy(item->text, entry->text, kMaxTextEntry + 1);
    return item;
}

int EventKindRow(uint32_t code)
{
    // The kind is the code without its low byte: code 0x6012 gives 0x60.
    const uint32_t kind = code >> 8;
    if (kind >= 0x40 && kind <= 0x5F)
        return -1;
    for (int i = 0; i < kContentDescriptionCount; ++i)
        if (kContentDescriptions[i].word == kind)
            return i;
    return -1;
}

bool FormatEventTime(double time, int zone, bool dstFlag, bool textView, char* out, size_t size)
{
    if (!out || size == 0)
        return false;
    out[0] = '\0';
    const int64_t utc = static_cast<int64_t>(time);
    const int bias = GetZoneBias(zone);
    // Example: 23:30:00 UTC with a bias of 3600 gives 84600 + 3600 = 88200, which is 1800 seconds
    // into the next day: "00:30:00 + 01:00".
    int64_t t = utc + bias;
    int shift = 0;
    if (dstFlag) {
        shift = GetDstOffset(utc, zone);
        t += shift;
    }
    // Both are checked, since a bias can move a valid time before 1970: 1800 with a bias of -3600
    // gives -1800. The text is empty then.
    if (time < 0 || t < 0)
        return false;
    const int secondsOfDay = static_cast<int>(t % 86400);
    int n = std::snprintf(out, size, "%02d:%02d:%02d", secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60);
    const int magnitude = bias < 0 ? -bias : bias;
    if (bias != 0)
        n += std::snprintf(out + n, size - std::min<size_t>(n, size), " %c %02d:%02d", bias > 0 ? '+' : '-',
                           magnitude / 3600, magnitude / 60 % 60);
    else if (!textView)
        n += std::snprintf(out + n, size - std::min<size_t>(n, size), "   00:00");
    if (shift != 0)
        std::snprintf(out + n, size - std::min<size_t>(n, size), textView ? " DST " : " DST");
    return true;
}

bool PassesKindFilter(int filter, const tagEVENTITEM& item)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        return EventClass(item) == 0x12;
    case 2:
        return EventClass(item) == 0x10;
    case 3:
        return item.category == 2;
    case 4:
        return item.category == 3;
    case 5:
        return EventClass(item) == 0x60;
    default:
        return false;
    }
}
