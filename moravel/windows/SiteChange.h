// Sending and receiving the site-change notice (COPYDATA_SITE_CHANGE) and
// finding the other programs' windows by their titles.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/SiteInfo.h"

// The first top-level window, in the system's order, whose title equals
// title exactly (case-sensitive); windows without a title are skipped.
HWND FindTopWindow(LPCSTR title);

// The same among the main frames of the suite's programs (the window class
// kSuiteFrameClass) that this user runs in this session.
HWND FindSuiteWindow(LPCSTR title);

// The title that the configuration program keeps in "config.pid" of the
// installation folder; empty when there is no such file or it is empty.
CString ReadConfigWindowTitle(LPCSTR installDir);

// Sends the old and new description, synchronously and in this order, to
// the configuration program's window named in "config.pid", then to the
// windows titled "Quillon" and "Moravel" (the sender's own included), each
// found by FindSuiteWindow; a window of any other class with such a title
// hears nothing. The records go without their logins and saved-password
// flags (ClearSiteInfoLogins). A window that is not there is skipped.
// Returns the number of windows that were sent the notice.
int SendSiteChange(LPCSTR installDir, const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo);

// The configuration program's form: only to "Quillon", then "Moravel", as
// SendSiteChange finds and fills them.
int SendSiteChangeToViewers(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo);

// Takes a received WM_COPYDATA apart: true only for dwData
// COPYDATA_SITE_CHANGE with exactly 968 bytes.
bool ReadSiteChangeNotice(const COPYDATASTRUCT* data, tagDVrSiteInfo& oldInfo, tagDVrSiteInfo& newInfo);
