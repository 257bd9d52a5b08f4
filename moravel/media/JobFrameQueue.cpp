/*
 * A bounded queue passes tagged blocks from a producer thread to a consumer thread, with one
 * condition variable for free room and one for arrivals. Put and Take each move a single item
 * under the lock and wake the other side. Drop and Close swap the whole deque out under the lock
 * and free it afterwards, so the release callback runs without the lock held.
 */
#include "moravel/media/JobFrameQueue.h"

#include <utility>

// A capacity of 0 becomes 1; with 0 the room test could not pass and Put would block until Close.
CJobFrameQueue::CJobFrameQueue(Release release, size_t capacity)
    : m_release(release), m_nCapacity(capacity ? capacity : 1)
{
}

CJobFrameQueue::~CJobFrameQueue()
{
    Close();
}

void CJobFrameQueue::FreeAll(std::deque<Item>& items)
{
    for (const Item& item : items)
        if (item.block && m_release)
            m_release(item.kind, item.block);
    items.clear();
}

void CJobFrameQueue::Put(int kind, void* block)
{
    if (!block)
        return;
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_room.wait(hold, [this] { return m_bClosed || m_items.size() < m_nCapacity; });
        // Closing ends the wait too, so the flag decides between queueing the block and releasing
        // it below.
        if (!m_bClosed) {
            m_items.push_back({kind, block});
            hold.unlock();
            m_filled.notify_one();
            return;
        }
    }
    if (m_release)
        m_release(kind, block);
}

bool CJobFrameQueue::Take(int& kind, void*& block, unsigned waitMs)
{
    {
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_items.empty() && waitMs > 0)
            m_filled.wait_for(hold, std::chrono::milliseconds(waitMs), [this] { return m_bClosed || !m_items.empty(); });
        if (m_items.empty())
            return false;
        kind = m_items.front().kind;
        block = m_items.front().block;
        m_items.pop_front();
    }
    m_room.notify_one();
    return true;
}

void CJobFrameQueue::Drop()
{
    std::deque<Item> dropped;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        dropped.swap(m_items);
    }
    // Many places came free at once, so every waiting producer is woken, not just one.
    m_room.notify_all();
    FreeAll(dropped);
}

void CJobFrameQueue::Close()
{
    std::deque<Item> dropped;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bClosed = true;
        dropped.swap(m_items);
    }
    m_room.notify_all();
    m_filled.notify_all();
    FreeAll(dropped);
}

void CJobFrameQueue::Reopen()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_bClosed = false;
}

size_t CJobFrameQueue::Waiting() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_items.size();
}
