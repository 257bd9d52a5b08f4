// The two time-zone tables the settings pages read, copied at start-up
// from the program's own "MYTIME_ZONE" resources (never a language
// module's): one record per recorder zone, and one per distinct offset.
// The tables stay writable: the pages keep per-zone data in them.
#pragma once

#include "framework/Framework.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int kTimeZoneCount = 74;
constexpr int kTimeZoneGroupCount = 33;
constexpr UINT kTimeZoneResource = 172;
constexpr UINT kTimeZoneGroupResource = 173;
constexpr char kTimeZoneResourceType[] = "MYTIME_ZONE";

// Little-endian, as stored in the resource. In the zone table the last
// four bytes of the name hold the zone's daylight-saving flag once the
// recorder has told it.
#pragma pack(push, 1)
template <size_t NameSize>
struct TIME_ZONE_RECORD_T {
    uint32_t index;
    int32_t offset;  // seconds east of UTC
    char name[NameSize];
};
#pragma pack(pop)
using TIME_ZONE_RECORD = TIME_ZONE_RECORD_T<204>;
using TIME_ZONE_GROUP_RECORD = TIME_ZONE_RECORD_T<300>;
static_assert(sizeof(TIME_ZONE_RECORD) == 212, "zone record");
// The settings pages' name for a row of the zone table.
using tagTimeZoneEntry = TIME_ZONE_RECORD;
static_assert(sizeof(TIME_ZONE_GROUP_RECORD) == 308, "zone group record");
static_assert(offsetof(TIME_ZONE_RECORD, name) == 8, "zone name offset");

extern TIME_ZONE_RECORD g_TimeZones[kTimeZoneCount];

// A zone row's daylight-saving flag (the recorder's rule index for the
// zone, 0 for none), kept in the last four bytes of its name field.
inline uint32_t ZoneRuleIndex(const TIME_ZONE_RECORD& zone)
{
    uint32_t rule = 0;
    std::memcpy(&rule, zone.name + sizeof(zone.name) - sizeof(rule), sizeof(rule));
    return rule;
}
inline void SetZoneRuleIndex(TIME_ZONE_RECORD& zone, uint32_t rule)
{
    std::memcpy(zone.name + sizeof(zone.name) - sizeof(rule), &rule, sizeof(rule));
}
extern TIME_ZONE_GROUP_RECORD g_TimeZoneGroups[kTimeZoneGroupCount];

// Copies both resources of `module` into the tables. False when either is
// missing or of another size; that table is then left zeroed.
bool LoadTimeZoneTables(HMODULE module);
