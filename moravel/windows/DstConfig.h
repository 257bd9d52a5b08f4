// Reading the daylight-saving rule file "dst.cfg" of the installation folder.
#pragma once

#include "framework/Framework.h"

// 0 read; -1 no file; -2 no zone line; -3 the zone line does not hold
// exactly 74 numbers. Whatever was read is used.
int ReadDstConfig(LPCSTR installDir);
