// The event panel's memory: the event records of the last ten minutes,
// newest first, so that a change of filter can list them again. It owns
// its records.
#pragma once

#include "moravel/media/EventList.h"

#include <cstdint>
#include <list>
#include <vector>

class CEventHistoryList {
public:
    static constexpr uint32_t kKeepSeconds = 600;
    static constexpr int kMaxRecords = 1000;

    CEventHistoryList() = default;
    ~CEventHistoryList();
    CEventHistoryList(const CEventHistoryList&) = delete;
    CEventHistoryList& operator=(const CEventHistoryList&) = delete;

    // Removes the records older than ten minutes, and the oldest ones while
    // a thousand are held, then stamps the record with `now` and puts it at
    // the head. Returns how many removed records match the keys (-1 matches
    // every recorder or category); their sequence numbers, oldest first,
    // go to `removed` when given.
    int Add(tagEVENTITEM* record, int recorderKey, int categoryKey, uint32_t now,
            std::vector<uint32_t>* removed = nullptr);
    tagEVENTITEM* FindBySequence(uint32_t sequence) const;
    void RemoveRecorder(int recorder);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_records.size()); }
    // Oldest to newest.
    std::vector<tagEVENTITEM*> OldestFirst() const;

private:
    std::list<tagEVENTITEM*> m_records;  // newest at the front
};
