// The site-change record of a site-tree item, and the notice built from two.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/SiteInfo.h"
#include "orbisk/ItemInfo.h"

// The record of a recorder item: name, telephone, address text, IPv4
// address, ports 3, 1 and 2, serial, MAC, the configuration, live and
// playback logins, the three password-saved flags and the dial-out flag
// (0 or 1). The origin is left 0.
void SiteInfoFromItemInfo(tagDVrSiteInfo& out, const CItemInfo* item);
// The reverse; the dial-out flag becomes 0 or 1.
void SiteInfoToItemInfo(CItemInfo* item, const tagDVrSiteInfo& info);

// Builds both records with the sender's origin and sends the notice to the
// configuration program's window named in "config.pid" of installDir, then
// to "Quillon" and "Moravel". Returns the number of windows reached.
int BroadcastSiteChange(uint32_t origin, const CItemInfo* oldItem, const CItemInfo* newItem, LPCSTR installDir);
