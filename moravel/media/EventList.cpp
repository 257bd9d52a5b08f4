/*
 * Keeps events sorted by time together with a cursor, the item of the last insertion or search.
 * Insert walks from the cursor rather than from the head, so events that arrive near one another
 * are placed in few steps. Each method here that touches the list holds the mutex, and the
 * removing methods move the cursor before its item is gone for good.
 */
#include "moravel/media/EventList.h"

CEventList* g_pEventList = nullptr;

CEventList::~CEventList()
{
    RemoveAll();
}

bool CEventList::Insert(tagEVENTITEM* item)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_items.empty() || m_cursor == m_items.end()) {
        if (m_items.empty()) {
            m_cursor = m_items.insert(m_items.end(), item);
            return true;
        }
        // A cursor at the end names no item to compare times with, so the walk starts at the head.
        m_cursor = m_items.begin();
    }
    // Every path passes all items of time t before inserting, which is how duplicates are found.
    // Where the new item lands among equal times depends on the cursor: with times 1, 2, 2, 5 a
    // new 2 goes after both when the cursor is on 1, and before both when it is on 5.
    const double t = item->time;
    Items::iterator at = m_cursor;
    if (t > (*at)->time) {
        // Forwards to the first later item.
        while (at != m_items.end() && (*at)->time <= t) {
            if (Same(**at, *item))
                return false;
            ++at;
        }
    } else if (t < (*at)->time) {
        // Backwards to the first earlier item; goes before items of its own time.
        for (;;) {
            if (Same(**at, *item))
                return false;
            if (at == m_items.begin())
                break;
            Items::iterator before = std::prev(at);
            if ((*before)->time < t)
                break;
            at = before;
        }
    } else {
        // The first of the run of this time, then past every item not later.
        while (at != m_items.begin() && (*std::prev(at))->time == t)
            --at;
        while (at != m_items.end() && (*at)->time <= t) {
            if (Same(**at, *item))
                return false;
            ++at;
        }
    }
    m_cursor = m_items.insert(at, item);
    return true;
}

int CEventList::GetCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return static_cast<int>(m_items.size());
}

CEventList::Position CEventList::FindFrom(double t)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_items.empty())
        return m_items.end();
    Items::iterator at = m_items.begin();
    while (at != m_items.end() && (*at)->time < t)
        ++at;
    if (at == m_items.end())
        at = std::prev(m_items.end());
    m_cursor = at;
    return at;
}

void CEventList::RemoveHead(int n)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (; n > 0 && !m_items.empty(); --n) {
        // Tested before the removal, since an iterator to an erased item may no longer be
        // compared.
        const bool onCursor = m_cursor == m_items.begin();
        delete m_items.front();
        m_items.pop_front();
        if (onCursor)
            m_cursor = m_items.begin();
    }
}

void CEventList::RemoveTail(int n)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (; n > 0 && !m_items.empty(); --n) {
        // The end test comes first because std::next must not be applied to the end.
        const bool onCursor = m_cursor != m_items.end() && std::next(m_cursor) == m_items.end();
        delete m_items.back();
        m_items.pop_back();
        if (onCursor)
            m_cursor = m_items.empty() ? m_items.end() : std::prev(m_items.end());
    }
}

void CEventList::RemoveAll()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Clearing the list frees only its nodes, so the items are deleted first.
    for (tagEVENTITEM* item : m_items)
        delete item;
    m_items.clear();
    m_cursor = m_items.end();
}

bool CEventList::FirstLast(double& first, double& last) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_items.empty())
        return false;
    first = m_items.front()->time;
    last = m_items.back()->time;
    return true;
}

const tagEVENTITEM* CEventList::Cursor() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_cursor == m_items.end() ? nullptr : *m_cursor;
}
