/*
 * Wraps a Win32 semaphore.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)

CSemaphore::CSemaphore(LONG initialCount, LONG maxCount, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
{
    m_hObject = CreateSemaphoreA(attributes, initialCount, maxCount, name);
}

BOOL CSemaphore::Unlock()
{
    return Unlock(1, nullptr);
}

BOOL CSemaphore::Unlock(LONG count, LONG* previousCount)
{
    // A count that would exceed the maximum fails and gives nothing back: with 1 of 2 free,
    // Unlock(2) returns FALSE.
    return ReleaseSemaphore(m_hObject, count, previousCount);
}
