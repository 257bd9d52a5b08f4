// The recorder's events around the shown window, in ascending time order:
// the event log lists them, the event timeline draws its strips and marks
// from them. Items are heap blocks that the list owns once inserted.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>

// One event; the live program's log streams make the same record.
struct tagEVENTITEM {
    int32_t recorder;   // the live program's recorder row; 0 here
    uint32_t stamp;     // arrival in the live program's event history
    double time;        // seconds + milliseconds * 0.001, recorder time (UTC)
    uint32_t sequence;  // given at insertion, 1..4999 then 0, 1, ...
    uint32_t code;      // class code >> 8, argument code & 0xFF
    uint8_t category;
    uint8_t channel;    // 255: no channel
    char text[262];
};

inline uint32_t EventClass(const tagEVENTITEM& item) { return item.code >> 8; }

class CEventList {
public:
    using Items = std::list<tagEVENTITEM*>;
    using Position = Items::const_iterator;

    CEventList() = default;
    ~CEventList();
    CEventList(const CEventList&) = delete;
    CEventList& operator=(const CEventList&) = delete;

    // False for a duplicate (the same time, code and channel as an item
    // already listed), which stays the caller's to delete.
    bool Insert(tagEVENTITEM* item);
    int GetCount() const;
    // The first item whose time is at or after t, which becomes the
    // cursor; the last item when none is that late; End() when empty.
    Position FindFrom(double t);
    Position Begin() const { return m_items.begin(); }
    Position End() const { return m_items.end(); }
    // Delete up to n items from the head or the tail; a cursor on a removed
    // item moves to the new head or tail.
    void RemoveHead(int n);
    void RemoveTail(int n);
    void RemoveAll();
    // The times of the first and last items; false when empty. Safe from
    // the network thread while the window thread changes the list.
    bool FirstLast(double& first, double& last) const;
    // The item of the last insertion or search (null when none).
    const tagEVENTITEM* Cursor() const;

private:
    static bool Same(const tagEVENTITEM& a, const tagEVENTITEM& b)
    {
        return a.time == b.time && a.code == b.code && a.channel == b.channel;
    }

    mutable std::mutex m_lock;
    Items m_items;
    Items::iterator m_cursor = m_items.end();
};

// The event log's list, which the event timeline draws from; null while
// there is no event log.
extern CEventList* g_pEventList;
