/*
 * Keeps requests in a vector and an event in step with whether it is empty. Append, Insert, Take
 * and Clear each end in UpdateEvent, so the caller must hold the lock across the call for the two
 * to agree.
 */
#include "framework/Framework.h"

#include "solvik/shared/RequestStore.h"

namespace {
constexpr size_t kReservedEntries = 20;

SECURITY_ATTRIBUTES* InheritableAttributes()
{
    static SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return &attributes;
}
}  // namespace

// The event starts unsignalled and is manual-reset, so a wait does not clear it.
CRequestStore::CRequestStore(BOOL inheritableEvent)
    : m_event(FALSE, TRUE, nullptr, inheritableEvent ? InheritableAttributes() : nullptr)
{
    m_entries.reserve(kReservedEntries);
}

CRequestStore::~CRequestStore() = default;

int CRequestStore::Append(void* request, int priority)
{
    const int before = Count();
    m_entries.emplace_back(priority, request);
    UpdateEvent();
    return before;
}

int CRequestStore::Insert(int index, void* request, int priority)
{
    // An index outside goes to the nearest end: with 3 entries, -2 inserts at 0 and 9 at 3.
    if (index < 0)
        index = 0;
    if (index > Count())
        index = Count();
    m_entries.insert(m_entries.begin() + index, std::make_pair(priority, request));
    UpdateEvent();
    return index;
}

void* CRequestStore::Take(int index)
{
    void* request = nullptr;
    if (Valid(index)) {
        request = m_entries[index].second;
        m_entries.erase(m_entries.begin() + index);
    }
    UpdateEvent();
    return request;
}

void* CRequestStore::Peek(int index) const
{
    return Valid(index) ? m_entries[index].second : nullptr;
}

int CRequestStore::Priority(int index) const
{
    return Valid(index) ? m_entries[index].first : 0;
}

void CRequestStore::Clear(RELEASE release)
{
    // release runs inside the loop over the entries, so it must not change this store.
    if (release)
        for (auto& entry : m_entries)
            release(entry.second);
    m_entries.clear();
    UpdateEvent();
}

void CRequestStore::UpdateEvent()
{
    if (m_entries.empty())
        m_event.ResetEvent();
    else
        m_event.SetEvent();
}

void CRequestStore::SignalEvent()
{
    // Sets the event even when the store is empty; the next UpdateEvent puts it right again.
    m_event.SetEvent();
}

BOOL CRequestStore::IsSignalled() const
{
    return WaitForSingleObject(m_event.m_hObject, 0) == WAIT_OBJECT_0;
}
