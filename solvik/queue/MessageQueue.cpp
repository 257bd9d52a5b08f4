/*
 * Passes requests from calling threads to a worker by running each operation of the unlocked store
 * under a scoped lock. A request belongs to the queue from the append until GetMessage or
 * GetFirstMessage takes it out; what is still queued at the end goes to the release function given
 * at construction.
 */
#include "framework/Framework.h"

#include "solvik/queue/MessageQueue.h"

CMessageQueue::CMessageQueue(MSG_RELEASE release) : m_release(release) {}

CMessageQueue::~CMessageQueue()
{
    // Wakes a worker that still tests the event; the owning client has
    // stopped its worker before, so nothing takes requests any more.
    m_store.SignalEvent();
    CRequestStoreLock lock(m_store);
    for (int i = 0; i < m_store.Count(); ++i)
        if (m_release)
            m_release(static_cast<tagDVrReqMsg*>(m_store.Peek(i)));
    // The requests were released above, so the store only drops its pointers here; a release
    // passed in would free them twice.
    m_store.Clear(nullptr);
}

int CMessageQueue::AddSingleMessage(tagDVrReqMsg* request, int priority)
{
    CRequestStoreLock lock(m_store);
    return m_store.Append(request, priority);
}

tagDVrReqMsg* CMessageQueue::GetMessage(int index)
{
    CRequestStoreLock lock(m_store);
    return static_cast<tagDVrReqMsg*>(m_store.Take(index));
}

tagDVrReqMsg* CMessageQueue::PeekMessage(int index)
{
    // The queue keeps ownership, and the lock ends with this call, so the pointer holds only until
    // another thread takes or releases the request.
    CRequestStoreLock lock(m_store);
    return static_cast<tagDVrReqMsg*>(m_store.Peek(index));
}

tagDVrReqMsg* CMessageQueue::GetFirstMessage()
{
    return GetMessage(0);
}

int CMessageQueue::GetMsgCount()
{
    CRequestStoreLock lock(m_store);
    return m_store.Count();
}

BOOL CMessageQueue::IsMsgValid(int index)
{
    CRequestStoreLock lock(m_store);
    return m_store.Valid(index);
}

void CMessageQueue::RemoveAllMessages()
{
    CRequestStoreLock lock(m_store);
    while (m_store.Count() > 0) {
        auto* request = static_cast<tagDVrReqMsg*>(m_store.Take(0));
        if (m_release)
            m_release(request);
    }
}

void CMessageQueue::SetQueueFlag()
{
    CRequestStoreLock lock(m_store);
    m_store.UpdateEvent();
}

void CMessageQueue::BlockQueue()
{
    // The critical section is recursive: the thread that blocks the queue can still call the other
    // methods, and must unblock it itself.
    m_store.Lock();
}

void CMessageQueue::UnBlockQueue()
{
    m_store.Unlock();
}
