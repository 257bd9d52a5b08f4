// Program-wide state of the configuration program's settings session,
// kept by the configuration view and read by the settings client and the
// settings pages. Main thread only.
#pragma once

#include "framework/Framework.h"
#include "protocol/CfgProtocol.h"
#include "tessaly/shell/DvrSelectInfo.h"

// The selected recorder: the settings client connects to its ip and port3
// and takes the longer time-out while dialOut is set. The view also sets
// the codec's g_CfgDeviceKind from listNo when it takes a selection.
extern DVR_SELECT_INFO g_SessionDevice;
// The password typed in the login panel; every request carries its digest.
extern CString g_SessionPassword;
// Channel class of the logged-in model (GetChannelClass), -1 unknown.
extern int g_SessionModelIndex;

// The session record as the last successful login left it.
extern DVR_SELECT_INFO g_LastLoginDevice;
// The main window, recorded by the panes at their first update; the pane
// and the device lists reach the view and the pane through it.
extern CWnd* g_MainWnd;

// The settings-error pair: a failed request raises it, the view's status
// display shows the status's text, clears the flag and ends the session.
extern bool g_CfgErrorPending;
extern uint16_t g_CfgErrorCode;

// The operator cancelled a settings exchange and the view has not yet
// ended the session: nothing more is to be asked or reported.
inline bool CfgExchangeCancelled() { return g_CfgErrorPending && g_CfgErrorCode == ERR_CANCELLED; }
