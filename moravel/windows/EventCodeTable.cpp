/*
 * Keeps a fixed-size copy of a word table behind one mutex, so a reader gets a whole table or
 * null.
 */
#include "moravel/windows/EventCodeTable.h"

#include <algorithm>
#include <cstring>

void CEventCodeTable::Set(const uint32_t* words, int count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A null pointer gives a count of 0, and the table then counts as set with every word 0.
    count = words ? std::max(0, std::min(count, kEventCodeTableWords)) : 0;
    std::memset(m_words, 0, sizeof(m_words));
    if (count > 0)
        std::memcpy(m_words, words, static_cast<size_t>(count) * sizeof(uint32_t));
    m_bSet = true;
}

void CEventCodeTable::Clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_bSet = false;
}

const uint32_t* CEventCodeTable::CopyTo(uint32_t (&out)[kEventCodeTableWords]) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_bSet)
        return nullptr;
    std::memcpy(out, m_words, sizeof(out));
    return out;
}
