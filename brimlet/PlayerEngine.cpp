/*
 * Lets the playback thread run and waits a bounded time for its ready event.
 */
#include "framework/Framework.h"

#include "brimlet/PlayerEngine.h"

bool CPlayerEngine::StartWithin(DWORD milliseconds)
{
    if (!m_hThread || !m_hReady)
        return false;
    ResumeThread();
    return WaitForSingleObject(m_hReady, milliseconds) == WAIT_OBJECT_0;
}
