/*
 * Keeps typed requests in an untyped store and adds ownership, deep copying and two styles of
 * locking around it. The plain forwarders, such as AddMessage and GetMessage, take no lock, so a
 * caller doing several steps brackets them with BlockQueue and UnBlockQueue. A request leaves the
 * queue either as a pointer that the taker must free, or through ReleaseRequest.
 */
#include "framework/Framework.h"

#include "jandro/MessageQueue.h"

namespace jandro {

namespace {
void ReleaseRequest(void* request)
{
    FreeOnLineMsg(static_cast<tagOnLineMsgType*>(request));
}
}  // namespace

CMessageQueue::CMessageQueue() = default;

CMessageQueue::CMessageQueue(const CMessageQueue& other)
{
    CopyFrom(other);
}

CMessageQueue& CMessageQueue::operator=(const CMessageQueue& other)
{
    // Self-assignment must skip the body, since the clear would release the very requests about to
    // be copied.
    if (this != &other) {
        CRequestStoreLock lock(m_store);
        m_store.Clear(ReleaseRequest);
        CopyFrom(other);
    }
    return *this;
}

void CMessageQueue::CopyFrom(const CMessageQueue& other)
{
    // Locking changes the source's store, hence the cast; its requests are only read.
    auto& source = const_cast<CRequestStore&>(other.m_store);
    CRequestStoreLock lock(source);
    for (int i = 0; i < source.Count(); ++i) {
        const auto* request = static_cast<const tagOnLineMsgType*>(source.Peek(i));
        // Null entries and failed copies are left out, so three entries of which one is null give
        // a copy of two, in the same order.
        tagOnLineMsgType* copy = request ? CopyOnLineMsg(*request) : nullptr;
        if (copy)
            m_store.Append(copy, source.Priority(i));
    }
}

CMessageQueue::~CMessageQueue()
{
    m_store.Clear(ReleaseRequest);
}

void CMessageQueue::BlockQueue()
{
    m_store.Lock();
}

void CMessageQueue::UnBlockQueue()
{
    m_store.Unlock();
}

int CMessageQueue::AddMessage(tagOnLineMsgType* request, int priority)
{
    return m_store.Append(request, priority);
}

int CMessageQueue::AddSingleMessage(tagOnLineMsgType* request, int priority)
{
    CRequestStoreLock lock(m_store);
    return m_store.Append(request, priority);
}

int CMessageQueue::InsertMessage(int index, tagOnLineMsgType* request, int priority)
{
    return m_store.Insert(index, request, priority);
}

tagOnLineMsgType* CMessageQueue::GetMessage(int index)
{
    return static_cast<tagOnLineMsgType*>(m_store.Take(index));
}

tagOnLineMsgType* CMessageQueue::PeekMessage(int index)
{
    return static_cast<tagOnLineMsgType*>(m_store.Peek(index));
}

tagOnLineMsgType* CMessageQueue::GetFirstMessage()
{
    CRequestStoreLock lock(m_store);
    return GetMessage(0);
}

int CMessageQueue::GetMsgCount()
{
    return m_store.Count();
}

BOOL CMessageQueue::IsMsgValid(int index)
{
    return m_store.Valid(index);
}

void CMessageQueue::SetQueueFlag()
{
    m_store.UpdateEvent();
}

BOOL CMessageQueue::IsQueueFull() const
{
    return m_store.IsSignalled();
}

void CMessageQueue::WakeQueue()
{
    m_store.SignalEvent();
}

void CMessageQueue::DeleteAllMessages()
{
    m_store.Clear(nullptr);
}

void CMessageQueue::RemoveAllMessages()
{
    m_store.Clear(ReleaseRequest);
}

void CMessageQueue::DeleteMessage(int index)
{
    // The request taken out is neither freed nor returned, so the caller must already hold its
    // pointer, for example from PeekMessage.
    if (m_store.Valid(index))
        m_store.Take(index);
}

void CMessageQueue::RemoveMessage(int index)
{
    if (m_store.Valid(index))
        FreeOnLineMsg(static_cast<tagOnLineMsgType*>(m_store.Take(index)));
}

}  // namespace jandro
