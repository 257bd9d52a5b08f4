#include "brimlet/EventCodeTable.h"

#include <algorithm>
#include <cstring>

namespace brimlet {

CEventCodeTable g_EventCodes;

void CEventCodeTable::Set(const uint32_t* words, int count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    count = std::max(0, std::min(count, kContentTableWords));
    std::memset(m_words, 0, sizeof(m_words));
    std::memcpy(m_words, words, count * sizeof(uint32_t));
    m_bSet = true;
}

void CEventCodeTable::Clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_bSet = false;
}

const uint32_t* CEventCodeTable::CopyTo(uint32_t (&out)[kContentTableWords]) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_bSet)
        return nullptr;
    std::memcpy(out, m_words, sizeof(out));
    return out;
}

}  // namespace brimlet
