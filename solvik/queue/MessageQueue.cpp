#include "framework/Framework.h"

#include "solvik/queue/MessageQueue.h"

namespace {
constexpr size_t kReservedEntries = 20;
}

CMessageQueue::CMessageQueue(MSG_RELEASE release) : m_release(release), m_event(FALSE, TRUE)
{
    m_entries.reserve(kReservedEntries);
}

CMessageQueue::~CMessageQueue()
{
    // Wakes a worker that still tests the event; the owning client has
    // stopped its worker before, so nothing takes requests any more.
    m_event.SetEvent();
    for (auto& entry : m_entries)
        if (m_release)
            m_release(entry.second);
    m_entries.clear();
}

int CMessageQueue::AddSingleMessage(tagDVrReqMsg* request, int priority)
{
    CSingleLock lock(&m_lock, TRUE);
    const int before = static_cast<int>(m_entries.size());
    m_entries.emplace_back(priority, request);
    SetQueueFlag();
    return before;
}

tagDVrReqMsg* CMessageQueue::GetMessage(int index)
{
    CSingleLock lock(&m_lock, TRUE);
    tagDVrReqMsg* request = nullptr;
    if (index >= 0 && index < static_cast<int>(m_entries.size())) {
        request = m_entries[index].second;
        m_entries.erase(m_entries.begin() + index);
    }
    SetQueueFlag();
    return request;
}

tagDVrReqMsg* CMessageQueue::PeekMessage(int index)
{
    CSingleLock lock(&m_lock, TRUE);
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return nullptr;
    return m_entries[index].second;
}

tagDVrReqMsg* CMessageQueue::GetFirstMessage()
{
    return GetMessage(0);
}

int CMessageQueue::GetMsgCount()
{
    CSingleLock lock(&m_lock, TRUE);
    return static_cast<int>(m_entries.size());
}

BOOL CMessageQueue::IsMsgValid(int index)
{
    return index >= 0 && index < GetMsgCount();
}

void CMessageQueue::RemoveAllMessages()
{
    CSingleLock lock(&m_lock, TRUE);
    for (auto& entry : m_entries)
        if (m_release)
            m_release(entry.second);
    m_entries.clear();
    SetQueueFlag();
}

void CMessageQueue::SetQueueFlag()
{
    CSingleLock lock(&m_lock, TRUE);
    if (m_entries.empty())
        m_event.ResetEvent();
    else
        m_event.SetEvent();
}

void CMessageQueue::BlockQueue()
{
    m_lock.Lock();
}

void CMessageQueue::UnBlockQueue()
{
    m_lock.Unlock();
}
