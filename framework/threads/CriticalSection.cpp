/*
 * Builds the lock on a CRITICAL_SECTION that lives as long as the object.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)

CCriticalSection::CCriticalSection()
{
    InitializeCriticalSection(&m_sect);
}

CCriticalSection::~CCriticalSection()
{
    DeleteCriticalSection(&m_sect);
}

BOOL CCriticalSection::Lock()
{
    EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD timeout)
{
    if (timeout == INFINITE)
        return Lock();
    // A critical section cannot be waited on with a limit: poll it.
    const DWORD start = GetTickCount();
    for (;;) {
        if (TryEnterCriticalSection(&m_sect))
            return TRUE;
        // Unsigned subtraction survives the tick count wrapping; a timeout of 0 gives up after one
        // failed try.
        if (GetTickCount() - start >= timeout)
            return FALSE;
        Sleep(1);
    }
}

// Call it on the owning thread, once per Lock that returned TRUE.
BOOL CCriticalSection::Unlock()
{
    LeaveCriticalSection(&m_sect);
    return TRUE;
}
