/*
 * Defines the session's shared state with nothing selected and no error pending.
 */
#include "framework/Framework.h"
#include "tessaly/shell/CfgSession.h"

DVR_SELECT_INFO g_SessionDevice = {};
DVR_SELECT_INFO g_LastLoginDevice = {};
CWnd* g_MainWnd = nullptr;
CString g_SessionPassword;
int g_SessionModelIndex = -1;
bool g_CfgErrorPending = false;
uint16_t g_CfgErrorCode = 0;
