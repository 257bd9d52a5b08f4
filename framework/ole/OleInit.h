// OLE on a thread: the framework's record of whether it initialised OLE
// there, which code that needs OLE (the clipboard, drop targets) reads
// before it initialises OLE itself.
#pragma once

#include "framework/Win32.h"

#include <ole2.h>

// The effect of a drag: DROPEFFECT_NONE, _COPY, _MOVE, _LINK, combined.
typedef DWORD DROPEFFECT;

// The framework's per-thread state.
struct AFX_THREAD_STATE {
    // OLE was initialised on this thread by AfxOleInit and is ended by
    // AfxOleTerm.
    BOOL m_bNeedTerm = FALSE;
};

AFX_THREAD_STATE* AfxGetThreadState();

// Initialises OLE for the calling thread once; FALSE when OLE could not be
// initialised. Call it from the thread's start (InitInstance).
BOOL AfxOleInit();
// Ends what AfxOleInit began on this thread: the clipboard keeps the data
// last placed on it, and OLE is uninitialised.
void AfxOleTerm();

// A copy of global memory, moveable and shared, for a reader of OLE data
// who frees it; null when memory runs out.
HGLOBAL AfxCopyGlobalMemory(HGLOBAL hSource);
