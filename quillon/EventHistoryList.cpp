/*
 * Keeps owned event records in a list with the newest at the front, so expiry can work from the
 * back and stop at the first record that may stay. Add takes over the record it is given, and a
 * record leaves the list only together with its deletion, so pointers from FindBySequence and
 * OldestFirst last only until then.
 */
#include "quillon/EventHistoryList.h"

CEventHistoryList::~CEventHistoryList()
{
    RemoveAll();
}

int CEventHistoryList::Add(tagEVENTITEM* record, int recorderKey, int categoryKey, uint32_t now,
                           std::vector<uint32_t>* removed)
{
    int matching = 0;
    while (!m_records.empty()) {
        tagEVENTITEM* oldest = m_records.back();
        // The second test guards the unsigned subtraction, which would wrap for a clock below 600.
        // At now = 1000 a stamp of 399 has expired and 400 stays.
        const bool expired = oldest->stamp < now - kKeepSeconds && now >= kKeepSeconds;
        if (!expired && GetCount() < kMaxRecords)
            break;
        if ((recorderKey == -1 || oldest->recorder == recorderKey) &&
            (categoryKey == -1 || oldest->category == categoryKey)) {
            ++matching;
            if (removed)
                removed->push_back(oldest->sequence);
        }
        m_records.pop_back();
        delete oldest;
    }
    // A null record just trims the list.
    if (record) {
        record->stamp = now;
        m_records.push_front(record);
    }
    return matching;
}

tagEVENTITEM* CEventHistoryList::FindBySequence(uint32_t sequence) const
{
    for (tagEVENTITEM* record : m_records)
        if (record->sequence == sequence)
            return record;
    return nullptr;
}

void CEventHistoryList::RemoveRecorder(int recorder)
{
    for (auto it = m_records.begin(); it != m_records.end();) {
        if ((*it)->recorder == recorder) {
            delete *it;
            it = m_records.erase(it);
        } else {
            ++it;
        }
    }
}

void CEventHistoryList::RemoveAll()
{
    for (tagEVENTITEM* record : m_records)
        delete record;
    m_records.clear();
}

std::vector<tagEVENTITEM*> CEventHistoryList::OldestFirst() const
{
    return std::vector<tagEVENTITEM*>(m_records.rbegin(), m_records.rend());
}
