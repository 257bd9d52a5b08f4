/*
 * Defines the process-wide variables behind the current connection's texts and port.
 */
#include "framework/Framework.h"

#include "moravel/windows/ProcessTexts.h"

CString g_strDvrDisplayName;
CString g_strUserName;
CString g_strPassword;
int g_nDvrPort = 0;
CString g_strProgramTitle;
