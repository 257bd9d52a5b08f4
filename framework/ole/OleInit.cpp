/*
 * Pairs OLE's start and end on each thread through a thread-local flag, and copies global memory
 * for OLE's readers.
 */
#include "framework/Framework.h"

#include <cstring>

namespace {
thread_local AFX_THREAD_STATE t_threadState;
}

AFX_THREAD_STATE* AfxGetThreadState()
{
    return &t_threadState;
}

BOOL AfxOleInit()
{
    AFX_THREAD_STATE* state = AfxGetThreadState();
    if (state->m_bNeedTerm)
        return TRUE;
    // S_FALSE, meaning COM was already initialised on this thread, counts as success because it
    // too needs a matching OleUninitialize.
    if (FAILED(::OleInitialize(nullptr)))
        return FALSE;
    state->m_bNeedTerm = TRUE;
    return TRUE;
}

void AfxOleTerm()
{
    AFX_THREAD_STATE* state = AfxGetThreadState();
    if (!state->m_bNeedTerm)
        return;
    // Data this thread placed on the clipboard must outlive its OLE.
    ::OleFlushClipboard();
    ::OleUninitialize();
    state->m_bNeedTerm = FALSE;
}

HGLOBAL AfxCopyGlobalMemory(HGLOBAL hSource)
{
    SIZE_T size = ::GlobalSize(hSource);
    // An empty source still gets one byte, since a moveable block of size zero is allocated as
    // discarded and cannot be locked.
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size ? size : 1);
    if (!copy)
        return nullptr;
    const void* from = ::GlobalLock(hSource);
    void* to = ::GlobalLock(copy);
    if (from && to)
        std::memcpy(to, from, size);
    if (to)
        ::GlobalUnlock(copy);
    if (from)
        ::GlobalUnlock(hSource);
    if (!from || !to) {
        ::GlobalFree(copy);
        return nullptr;
    }
    return copy;
}
