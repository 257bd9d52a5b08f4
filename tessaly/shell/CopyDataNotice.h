// The text command a second start sends the running configuration program
// (WM_COPYDATA, dwData COPYDATA_COMMAND): "OPEN_CONFIG" with its zero,
// exactly 12 bytes. The site-change notice (dwData COPYDATA_SITE_CHANGE,
// exactly 968 bytes) is read by ReadSiteChangeNotice.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/SiteInfo.h"

constexpr char kOpenConfigCommand[] = "OPEN_CONFIG";
constexpr DWORD kOpenConfigSize = sizeof(kOpenConfigCommand);  // 12, the zero included

// True only for dwData 0 and exactly the 12 bytes of "OPEN_CONFIG" and
// its zero. Nothing is read past cbData.
bool IsOpenConfigCommand(const COPYDATASTRUCT* data);

// Sends "OPEN_CONFIG" synchronously (wParam 0, no sender window).
LRESULT SendOpenConfig(HWND window);
