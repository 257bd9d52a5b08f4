/*
 * Decodes the resource image into local arrays, checks it, and only then copies it to the global
 * time-zone table. The table is cleared first, so every failure leaves it empty rather than half
 * filled. The slots come first, then each zone's rule number, then the rule count.
 */
#include "brimlet/DstResource.h"

#include "moravel/windows/TimeZone.h"
#include "protocol/ByteReader.h"

#include <cstring>

static_assert(sizeof(DST_RULE) == kDstRuleSlotSize, "a rule slot of the image is one DST_RULE");

int LoadDstResource(const void* image, size_t size)
{
    ClearDstConfig();
    if (!image || size < kDstImageSize)
        return -1;
    // The reader is limited to the table's size; bytes beyond it in a longer image are ignored.
    CByteReader reader(image, kDstImageSize);
    DST_RULE rules[kMaxDstRules] = {};
    for (DST_RULE& rule : rules) {
        reader.GetBytes(rule.szName, sizeof(rule.szName));
        // The image need not end the name with a zero, so one is forced into the last byte.
        rule.szName[sizeof(rule.szName) - 1] = 0;
        // The values are read in exactly this order, which is that of the image; moving an entry
        // would shift the meaning of the others.
        int32_t* fields[] = {&rule.nStartMonth, &rule.nStartDay, &rule.nStartHour, &rule.nStartMinute,
                             &rule.nStartWeek,  &rule.nStartWeekday, &rule.nEndMonth, &rule.nEndDay,
                             &rule.nEndHour,    &rule.nEndMinute, &rule.nEndWeek,  &rule.nEndWeekday,
                             &rule.bUtc,        &rule.nShift};
        for (int32_t* field : fields) {
            uint32_t value = 0;
            reader.GetLE32(value);
            *field = static_cast<int32_t>(value);
        }
    }
    uint8_t zoneRules[kZoneCount] = {};
    reader.Seek(kDstZoneRulesOffset);
    reader.GetBytes(zoneRules, sizeof(zoneRules));
    uint32_t count = 0;
    reader.Seek(kDstRuleCountOffset);
    reader.GetLE32(count);
    // Asked once after all the reads, while the globals are still untouched.
    if (!reader.ok())
        return -1;
    if (count > static_cast<uint32_t>(kMaxDstRules))
        count = kMaxDstRules;
    // The fields are checked as a "dst.cfg" line's are: a rule out of range
    // leaves its slot empty, and the zones that name it without daylight
    // saving.
    bool valid[kMaxDstRules] = {};
    for (int r = 0; r < kMaxDstRules; ++r) {
        valid[r] = IsValidDstRule(rules[r]);
        if (!valid[r])
            rules[r] = DST_RULE();
    }
    std::memcpy(g_DstRules, rules, sizeof(rules));
    for (int zone = 0; zone < kZoneCount; ++zone) {
        const uint8_t r = zoneRules[zone];
        // Rule numbers count from 1 and 0 means none. With a count of 3, a zone naming 3 uses slot
        // 2 if that slot is valid, while one naming 4 gets 0.
        g_ZoneRule[zone] = r >= 1 && r <= count && valid[r - 1] ? r : 0;
    }
    g_nDstRuleCount = static_cast<int>(count);
    return 0;
}
