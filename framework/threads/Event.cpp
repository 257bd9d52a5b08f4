/*
 * Wraps a Win32 event, passing each signal call straight to its handle.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CEvent, CSyncObject)

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
{
    m_hObject = CreateEventA(attributes, manualReset, initiallyOwn, name);
}

BOOL CEvent::SetEvent()
{
    return ::SetEvent(m_hObject);
}

BOOL CEvent::ResetEvent()
{
    return ::ResetEvent(m_hObject);
}

BOOL CEvent::PulseEvent()
{
    return ::PulseEvent(m_hObject);
}

// A wait leaves no ownership to give back; TRUE lets CSingleLock mark itself released.
BOOL CEvent::Unlock()
{
    return TRUE;
}
