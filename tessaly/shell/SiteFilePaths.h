// Where the configuration program's device lists keep their site file:
// five paths by list number, of which only entry 4 (the recorders) names
// "zdvr.info"; the others hold the installation folder alone, so every
// open of them fails. Filled once, from "InstallDir" under the suite's
// key, by the device-family pane.
#pragma once

#include "framework/Framework.h"

constexpr int kDeviceListCount = 5;
constexpr int kRecorderList = 4;
constexpr int kSitePathSize = 260;
constexpr int kInstallDirMax = 249;  // so that entry 4 with "\zdvr.info" fits

extern char g_SiteFilePaths[kDeviceListCount][kSitePathSize];
extern char g_InstallDir[kSitePathSize];

// Reads "InstallDir" under HKEY_LOCAL_MACHINE\SOFTWARE\Pelmora\Velko
// Manager. Without the key every path stays empty; without the value
// entry 4 is "zdvr.info" in the current folder. A folder longer than
// kInstallDirMax characters is refused: every path stays empty and the
// result is false.
bool ReadSiteFilePaths();

// The start-up version check and upgrade of the site file of a device
// list: only list 4 has one; its upgrade gives port 3 the value 80 where
// the library's gives 8405. Returns the library's result, 0 for the other
// lists.
int ConfigTreeFileUpgrade(int familyIndex);
