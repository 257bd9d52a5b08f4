/*
 * Wraps a Win32 mutex, which only the thread that owns it can unlock.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CMutex, CSyncObject)

CMutex::CMutex(BOOL initiallyOwn, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
{
    m_hObject = CreateMutexA(attributes, initiallyOwn, name);
}

BOOL CMutex::Unlock()
{
    return ReleaseMutex(m_hObject);
}
