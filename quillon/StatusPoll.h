// Asking recorders whether they can be reached, whether the live login is
// accepted and which streams they offer: one short-lived thread per
// recorder and poll, whose result reaches the main panel as WM_POLL_RESULT.
// A thread never reads the recorder table: what it needs of its row is
// copied into its parameter when the poll starts.
#pragma once

#include "framework/Framework.h"

#include "solvik/DVrInfo.h"

constexpr UINT WM_POLL_RESULT = WM_USER + 201;

// Status of a poll: 0 not reachable, 1 refused, 2 online.
constexpr int kPollUnreachable = 0;
constexpr int kPollRefused = 1;
constexpr int kPollOnline = 2;

// What a poll thread gets: the panel's window to post to, the record made
// from the site tree, and the row's state at the start.
struct tagPollParam {
    HWND panel;
    tagDVrInfo record;
    int tableStatus;             // the row's status, 0 when not in the table
    bool inTable;
    bool shown;                  // some channel window shows the recorder
    UserInfoParm storedLogin;    // the row's live login
};

// The two requests of the recorder library and the reading of the content
// list: 0, 1 or 2.
int QueryRecorder(tagDVrInfo& record);
// One recorder, on any thread: the login checks, the requests (repeated
// while an online recorder that is shown fails, up to six pauses of 10 s)
// and the defaults of a failed poll.
int PollRecorder(tagPollParam& param);
// Thread routine: polls, then posts WM_POLL_RESULT (wParam 1, the
// parameter) to the panel, or frees the parameter when the panel is gone.
DWORD WINAPI PollThreadProc(void* param);
// Parameters are process-heap blocks: the receiver of WM_POLL_RESULT frees
// them with FreePollParam, content items included.
tagPollParam* NewPollParam();
void FreePollParam(tagPollParam* param);
// How long PollRecorder pauses between attempts (tests shorten it).
extern DWORD g_nPollRetryPauseMs;
