// The storage and the wake-up event of a client's request queue: entries of
// (priority, request) in arrival order, a lock, and a manual-reset event
// that is signalled while entries are held, so that a worker can test for
// work without taking the lock. The recorder and camera queues build their
// own operations and locking rules on it. No operation here takes the lock
// by itself; the owner decides.
#pragma once

#include "framework/Framework.h"

#include <utility>
#include <vector>

class CRequestStore {
public:
    // Releases one request and what it owns.
    typedef void (*RELEASE)(void* request);

    explicit CRequestStore(BOOL inheritableEvent = FALSE);
    ~CRequestStore();
    CRequestStore(const CRequestStore&) = delete;
    CRequestStore& operator=(const CRequestStore&) = delete;

    // Each returns the count before the change (Insert: the index used);
    // the event follows the new count.
    int Append(void* request, int priority);
    int Insert(int index, void* request, int priority);
    // Removes and returns the request at index; null for an index outside.
    void* Take(int index);
    void* Peek(int index) const;
    int Priority(int index) const;
    int Count() const { return static_cast<int>(m_entries.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }

    // Hands every request to release (when given) and empties the store.
    void Clear(RELEASE release);

    // Signalled exactly while entries are held.
    void UpdateEvent();
    void SignalEvent();
    BOOL IsSignalled() const;
    HANDLE Event() const { return m_event.m_hObject; }

    void Lock() { m_lock.Lock(); }
    void Unlock() { m_lock.Unlock(); }

private:
    std::vector<std::pair<int, void*>> m_entries;
    mutable CCriticalSection m_lock;
    CEvent m_event;
};

// Holds a store's lock for a scope.
class CRequestStoreLock {
public:
    explicit CRequestStoreLock(CRequestStore& store) : m_store(store) { m_store.Lock(); }
    ~CRequestStoreLock() { m_store.Unlock(); }
    CRequestStoreLock(const CRequestStoreLock&) = delete;
    CRequestStoreLock& operator=(const CRequestStoreLock&) = delete;

private:
    CRequestStore& m_store;
};
