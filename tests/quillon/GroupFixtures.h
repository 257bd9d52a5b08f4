// Group records built in code for the group tests.
#pragma once

#include "quillon/GroupFile.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

// A group of these members; its window count is the members' shown windows.
inline tagGroupRecord Group(const char* name, std::initializer_list<tagGroupMember> members)
{
    tagGroupRecord g;
    std::memset(&g, 0, sizeof(g));
    std::snprintf(g.szName, sizeof(g.szName), "%s", name);
    for (const tagGroupMember& m : members) {
        g.Entries[g.nEntryCount++] = m;
        for (uint8_t w : m.Windows)
            g.nWindowCount += w != 0;
    }
    return g;
}
