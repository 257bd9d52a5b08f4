// The daylight-saving rules: the text of "dst.cfg" and the archive player's
// built-in rule image, each followed by the offsets of every zone at a few
// times. A zone's rule, once loaded, has every field in its range, and an
// offset is either none or the rule's shift. A rule put in place by hand
// with any field values (as a rule table of another build could hold)
// gives no shift unless every field is in range, and the rule moments of
// any field values are computed without overflow.
//
// Input: a mode byte (bit 1: a rule by hand; else bit 0: a rule image,
// else the text), a time (four bytes), then the rule's fourteen fields
// (four bytes each), the text or the image.
#include "FuzzSupport.h"

#include "brimlet/DstResource.h"
#include "moravel/windows/TimeZone.h"

namespace {

bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

void CheckZones()
{
    FUZZ_CHECK(g_nDstRuleCount >= 0 && g_nDstRuleCount <= kMaxDstRules);
    for (int zone = 0; zone < kZoneCount; ++zone) {
        const int r = g_ZoneRule[zone];
        FUZZ_CHECK(r <= g_nDstRuleCount);
        if (r == 0)
            continue;
        const DST_RULE& rule = g_DstRules[r - 1];
        FUZZ_CHECK(InRange(rule.bUtc, 0, 1) && InRange(rule.nShift, 0, 1440));
        FUZZ_CHECK(InRange(rule.nStartMonth, 1, 12) && InRange(rule.nEndMonth, 1, 12));
        FUZZ_CHECK(InRange(rule.nStartDay, 0, 31) && InRange(rule.nEndDay, 0, 31));
        FUZZ_CHECK(InRange(rule.nStartWeek, 0, 5) && InRange(rule.nEndWeek, 0, 5));
        FUZZ_CHECK(InRange(rule.nStartWeekday, 0, 6) && InRange(rule.nEndWeekday, 0, 6));
        FUZZ_CHECK(InRange(rule.nStartHour, 0, 23) && InRange(rule.nEndHour, 0, 23));
        FUZZ_CHECK(InRange(rule.nStartMinute, 0, 59) && InRange(rule.nEndMinute, 0, 59));
    }
}

void CheckOffsets(uint32_t t)
{
    // Recorder times are unsigned seconds since 1970.
    const int64_t times[] = {0, 946684800, 1719792000, 4102444800, t, int64_t(t) + 3600, 0xFFFFFFFF};
    for (int zone = -1; zone <= kZoneCount; ++zone) {
        // An index outside the zones reads as zone 0.
        const int r = g_ZoneRule[zone >= 0 && zone < kZoneCount ? zone : 0];
        const bool ruled = r != 0 && r <= g_nDstRuleCount && IsValidDstRule(g_DstRules[r - 1]);
        for (int64_t when : times) {
            const int offset = GetDstOffset(when, zone);
            FUZZ_CHECK(offset >= 0 && offset <= 86400);
            FUZZ_CHECK(offset == 0 || (ruled && offset == g_DstRules[r - 1].nShift * 60));
        }
    }
}

// Rule moments of any field values, in the years a recorder's time can lie
// in: the sums are 64-bit, so UndefinedBehaviorSanitizer sees no overflow.
void CheckRuleTimes(const DST_RULE& rule, uint32_t t)
{
    int year, month, day;
    CivilFromDays(int64_t(t) / 86400, year, month, day);
    for (int zone : {0, int(t % kZoneCount), kZoneCount - 1}) {
        RuleTime(zone, year, rule.nStartMonth, rule.nStartDay, rule.nStartWeek, rule.nStartWeekday,
                 rule.nStartHour, rule.nStartMinute);
        RuleTime(zone, year, rule.nEndMonth, rule.nEndDay, rule.nEndWeek, rule.nEndWeekday, rule.nEndHour,
                 rule.nEndMinute);
    }
}

// Puts one rule with the input's field values in slot 1, for every zone.
void PlaceRule(CFuzzInput& in, uint32_t t)
{
    ClearDstConfig();
    DST_RULE& rule = g_DstRules[0];
    int32_t* fields[] = {&rule.nStartMonth,   &rule.nStartDay,  &rule.nStartHour,   &rule.nStartMinute,
                         &rule.nStartWeek,    &rule.nStartWeekday, &rule.nEndMonth, &rule.nEndDay,
                         &rule.nEndHour,      &rule.nEndMinute, &rule.nEndWeek,     &rule.nEndWeekday,
                         &rule.bUtc,          &rule.nShift};
    for (int32_t* field : fields)
        *field = static_cast<int32_t>(in.Dword());
    g_nDstRuleCount = 1;
    for (int zone = 0; zone < kZoneCount; ++zone)
        g_ZoneRule[zone] = 1;
    CheckRuleTimes(rule, t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const uint32_t t = in.Dword();
    if (mode & 2) {
        PlaceRule(in, t);
        CheckOffsets(t);
        ClearDstConfig();
        return 0;
    }
    CExactCopy bytes(in.Rest());
    if (mode & 1) {
        const int result = LoadDstResource(bytes.data(), bytes.size());
        FUZZ_CHECK(result == (bytes.size() >= kDstImageSize ? 0 : -1));
    } else {
        const int result = ParseDstConfig(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        FUZZ_CHECK(result == 0 || result == -2 || result == -3);
    }
    CheckOffsets(t);
    CheckZones();
    ClearDstConfig();
    return 0;
}
