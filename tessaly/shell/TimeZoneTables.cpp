/*
 * Fills the two global tables from resources of a given module, each through CopyResource, which
 * checks the stored size before copying.
 */
#include "framework/Framework.h"

#include "tessaly/shell/TimeZoneTables.h"

#include <cstring>

TIME_ZONE_RECORD g_TimeZones[kTimeZoneCount];
TIME_ZONE_GROUP_RECORD g_TimeZoneGroups[kTimeZoneGroupCount];

namespace {

bool CopyResource(HMODULE module, UINT id, void* to, size_t size)
{
    // Zeroed first, so every early return leaves an empty table instead of old rows.
    std::memset(to, 0, size);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), kTimeZoneResourceType);
    // The size must match exactly: 74 zone records of 212 bytes make 15688.
    if (!found || SizeofResource(module, found) != size)
        return false;
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return false;
    std::memcpy(to, bytes, size);
    return true;
}

}  // namespace

bool LoadTimeZoneTables(HMODULE module)
{
    const bool zones = CopyResource(module, kTimeZoneResource, g_TimeZones, sizeof(g_TimeZones));
    // Loaded even when the zones failed, so both tables are reset.
    const bool groups = CopyResource(module, kTimeZoneGroupResource, g_TimeZoneGroups, sizeof(g_TimeZoneGroups));
    return zones && groups;
}
