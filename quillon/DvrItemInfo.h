// Between the site tree's items and the live program's recorder records:
// a record made from a tree item for polls, the table and groups, and an
// item made from a record to find its node in the tree.
#pragma once

#include "framework/Framework.h"

#include "orbisk/ItemInfo.h"
#include "solvik/DVrInfo.h"

// Fills the identity, addresses, ports, password-saved flags and the three
// login pairs (the live pair from the item's live slot) of a record from a
// tree item; connection 0, 1 (dial-up) or -1 (through a registration
// server); ports-equal when the first two ports are. The rest is left.
void DvrInfoFromItemInfo(tagDVrInfo& record, const CItemInfo& item);
// The item the site tree's finders match a record by.
void ItemInfoFromDvrInfo(CItemInfo& item, const tagDVrInfo& record);
