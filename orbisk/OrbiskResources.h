// The site-explorer library's own resources: bitmaps, menus and strings in
// the resource module Orbisk.dll beside the programs, loaded once and kept
// for the life of the process, so that its numbers never meet a program's.
// The library's public entries and windows work in its resource scope
// (COrbiskScope): its module first, then the program's language module,
// then the program.
#pragma once

#include "framework/Framework.h"

// The module, or null when it is not there (the library then runs without
// its images, menus and texts, unless the program has them).
HINSTANCE OrbiskResourceModule();

// The library's scope on the calling thread for as long as it lives.
class COrbiskScope : public CResourceScope {
public:
    COrbiskScope() : CResourceScope(OrbiskResourceModule()) {}
};

// A string of the library's table; empty when there is none.
CString OrbiskString(UINT id);
// A menu of the library; null when there is none. The caller destroys it.
HMENU OrbiskLoadMenu(UINT id);
// An image list from a bitmap of the library, cx wide per image.
HIMAGELIST OrbiskLoadImageList(UINT bitmapId, int cx, COLORREF mask);
