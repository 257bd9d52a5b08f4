// CMessageQueue: requests from the threads that call a recorder client to
// the client's worker. First in, first out under a lock, with a
// manual-reset event that is signalled exactly while the queue holds
// requests, so that the worker can test for work without the lock.
#pragma once

#include "framework/Framework.h"
#include "solvik/DVrProtocol.h"
#include "solvik/shared/RequestStore.h"

// Releases a request and what it owns (FreeLiveMsg, FreePBMsg).
typedef void (*MSG_RELEASE)(tagDVrReqMsg* request);

class CMessageQueue {
public:
    explicit CMessageQueue(MSG_RELEASE release);
    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // The queue owns the request from here on. Returns the count before the
    // append. Priority is kept beside the request, never used for order.
    int AddSingleMessage(tagDVrReqMsg* request, int priority);
    // Removes the request at index and hands it to the caller; null when
    // index is past the end.
    tagDVrReqMsg* GetMessage(int index);
    tagDVrReqMsg* PeekMessage(int index);
    tagDVrReqMsg* GetFirstMessage();
    int GetMsgCount();
    BOOL IsMsgValid(int index);
    void RemoveAllMessages();
    void SetQueueFlag();
    void BlockQueue();
    void UnBlockQueue();

    // Signalled while the queue is not empty.
    HANDLE GetQueueEvent() const { return m_store.Event(); }

private:
    MSG_RELEASE m_release;
    CRequestStore m_store;
};
