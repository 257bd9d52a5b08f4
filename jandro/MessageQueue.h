// The camera library's request queue: the requests the camera client
// queues for the net thread, in arrival order, with a manual-reset event
// that is signalled while requests wait. Operations named "...Single" and
// GetFirstMessage take the lock themselves; the others are for a caller
// that holds it (BlockQueue) or owns the queue alone.
//
// The queue owns the requests it holds and releases each with
// FreeOnLineMsg. A copy is a queue of its own: copies of the requests, its
// own lock and event, so every request is released once and every lock and
// event destroyed once.
#pragma once

#include "framework/Framework.h"

#include "jandro/CamProtocol.h"
#include "solvik/shared/RequestStore.h"

namespace jandro {

class CMessageQueue {
public:
    CMessageQueue();
    CMessageQueue(const CMessageQueue& other);
    CMessageQueue& operator=(const CMessageQueue& other);
    ~CMessageQueue();

    void BlockQueue();
    void UnBlockQueue();

    // Each returns the count before the append.
    int AddMessage(tagOnLineMsgType* request, int priority);
    int AddSingleMessage(tagOnLineMsgType* request, int priority);
    // Inserts before the entry at index (at most the count); returns it.
    int InsertMessage(int index, tagOnLineMsgType* request, int priority);
    // Removes and hands back the request at a valid index, null otherwise.
    tagOnLineMsgType* GetMessage(int index);
    tagOnLineMsgType* PeekMessage(int index);
    tagOnLineMsgType* GetFirstMessage();
    int GetMsgCount();
    BOOL IsMsgValid(int index);
    void SetQueueFlag();
    HANDLE GetQueueFlag() const { return m_store.Event(); }
    // True while requests wait (the event is signalled).
    BOOL IsQueueFull() const;
    // Signals the event whatever the count, to wake a waiting consumer.
    void WakeQueue();
    // Empties without releasing: the caller has taken the requests.
    void DeleteAllMessages();
    // Releases every request and empties.
    void RemoveAllMessages();
    void DeleteMessage(int index);
    void RemoveMessage(int index);

private:
    void CopyFrom(const CMessageQueue& other);

    CRequestStore m_store{TRUE};
};

}  // namespace jandro
