// Texts of the current connection that the playback program's panels read:
// set at start-up and at login, empty until then.
#pragma once

#include "framework/Framework.h"

extern CString g_strDvrDisplayName;  // the recorder's name as shown
extern CString g_strUserName;
extern CString g_strPassword;
extern int g_nDvrPort;               // the recorder's playback port
extern CString g_strProgramTitle;    // "Moravel" or "Quillon", the message boxes' caption
