// The video-window library's own resources, in the resource module
// Vistrel.dll beside the programs, loaded once for the life of the process
// so that its numbers never meet a program's. The library's public entries
// work in its resource scope (CVistrelScope).
#pragma once

#include "framework/Framework.h"

#include <string>

// The module, or null when it is not there.
HINSTANCE VistrelResourceModule();

class CVistrelScope : public CResourceScope {
public:
    CVistrelScope() : CResourceScope(VistrelResourceModule()) {}
};

// A string of the library's table in the user's language; empty when
// there is none.
std::wstring VistrelString(UINT id);
