/*
 * Keeps the last answer for each host name and runs the resolver without holding m_lock, so a slow
 * lookup does not block callers asking for other names. Find hands the lookup to a new thread and
 * returns, while Resolve runs it on the caller's thread; both mark the entry as looking, which
 * limits a name to one lookup at a time. Store files the answer and hands back the waiting
 * windows, which are posted to after the lock is released. m_nRunning counts lookups in progress,
 * and the destructor waits until it is 0.
 */
#include "framework/Framework.h"

#include "quillon/HostNames.h"

#include <cstdio>
#include <memory>

namespace {

constexpr DWORD kWaitStepMs = 10;

// A dotted IPv4 text of four numbers 0..255, nothing else.
bool ParseDotted(const char* text, uint32_t& address)
{
    unsigned parts[4];
    char tail = 0;
    if (std::sscanf(text, "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4)
        return false;
    address = 0;
    for (unsigned part : parts) {
        if (part > 255)
            return false;
        address = address << 8 | part;
    }
    return true;
}

}  // namespace

CHostNames& CHostNames::Shared()
{
    static CHostNames* book = new CHostNames;  // lookup threads may outlive static destruction
    return *book;
}

CHostNames::CHostNames() : m_lookup([](const std::string& name, uint32_t& address) {
    return LookUpHost(name.c_str(), address);
}) {}

// The sleep is outside the lock, because a lookup needs the lock to store its answer and lower the
// count.
CHostNames::~CHostNames()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_nRunning == 0)
                return;
        }
        ::Sleep(10);
    }
}

// Affects later lookups only; one already running works with its own copy of the function.
void CHostNames::SetLookup(const Lookup& lookup)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_lookup = lookup;
}

void CHostNames::Forget()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A lookup still running keeps its entry: its answer has somewhere to go.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second.looking ? std::next(it) : m_entries.erase(it);
    // Entries kept for a running lookup lose their old answer too, and count as unanswered until
    // the new one is stored.
    for (auto& entry : m_entries)
        entry.second.answered = false;
}

int CHostNames::LookupsStarted()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_nStarted;
}

CHostNames::Answer CHostNames::Find(const char* name, uint32_t& address, HWND notify, UINT message)
{
    address = 0;
    if (!name || !*name)
        return Answer::kUnknown;
    if (ParseDotted(name, address))
        return address ? Answer::kAddress : Answer::kUnknown;
    std::lock_guard<std::mutex> hold(m_lock);
    Entry& entry = m_entries[name];
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD age = ::GetTickCount() - entry.at;
    if (entry.answered && entry.answer == HostAnswer::kAddress) {
        // Copied before StartLookup, which resets the entry if the thread cannot start.
        address = entry.address;
        if (age >= kRefreshMs && !entry.looking)
            StartLookup(name, entry);
        return Answer::kAddress;
    }
    // A name that failed 4 seconds ago is reported unknown at once; after 12 seconds it is looked
    // up again.
    if (entry.answered && age < kRetryMs)
        return Answer::kUnknown;
    // Added under the same lock hold that starts the lookup, so the answer cannot be stored in
    // between and miss this window.
    if (notify)
        entry.waiting.emplace_back(notify, message);
    if (!entry.looking)
        StartLookup(name, entry);
    // A lookup that could not start answered at once.
    if (!entry.looking && entry.answered)
        return entry.answer == HostAnswer::kAddress ? (address = entry.address, Answer::kAddress) : Answer::kUnknown;
    return Answer::kPending;
}

HostAnswer CHostNames::Resolve(const char* name, uint32_t& address)
{
    address = 0;
    if (!name || !*name)
        return HostAnswer::kNoSuchHost;
    if (ParseDotted(name, address))
        return address ? HostAnswer::kAddress : HostAnswer::kNoSuchHost;
    Lookup lookup;
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            Entry& entry = m_entries[name];
            // Only a fresh address ends the wait. A stored failure does not, so a caller that
            // waited for another thread's failed lookup then runs its own.
            if (entry.answered && entry.answer == HostAnswer::kAddress && ::GetTickCount() - entry.at < kRefreshMs) {
                address = entry.address;
                return HostAnswer::kAddress;
            }
            // One lookup of a name at a time: a running one is waited for.
            if (!entry.looking) {
                // Set under the same lock hold as the test, so two threads cannot both take the
                // lookup.
                entry.looking = true;
                ++m_nStarted;
                ++m_nRunning;
                lookup = m_lookup;
                break;
            }
        }
        ::Sleep(kWaitStepMs);
    }
    const HostAnswer answer = lookup ? lookup(name, address) : HostAnswer::kNoAnswer;
    std::vector<std::pair<HWND, UINT>> told;
    Store(name, answer, address, &told);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The entry still exists, since Forget does not erase one that is being looked up.
        m_entries[name].looking = false;
        --m_nRunning;
    }
    for (const auto& waiter : told)
        ::PostMessageA(waiter.first, waiter.second, 0, 0);
    // The lookup may have written to address even though it failed.
    if (answer != HostAnswer::kAddress)
        address = 0;
    return answer;
}

// Leaves a running lookup alone; when that ends, its answer replaces this one. Windows waiting for
// the name are told now.
void CHostNames::Remember(const char* name, HostAnswer answer, uint32_t address)
{
    if (!name || !*name)
        return;
    std::vector<std::pair<HWND, UINT>> told;
    Store(name, answer, address, &told);
    for (const auto& waiter : told)
        ::PostMessageA(waiter.first, waiter.second, 0, 0);
}

void CHostNames::StartLookup(const std::string& name, Entry& entry)
{
    // The job holds its own copies of the name and function, as the thread outlives this call.
    auto* job = new Job{this, name, m_lookup};
    entry.looking = true;
    ++m_nStarted;
    ++m_nRunning;
    HANDLE thread = ::CreateThread(nullptr, 0, LookupThread, job, 0, nullptr);
    if (thread) {
        ::CloseHandle(thread);
        return;
    }
    // No thread took the job over, so it is freed here. The failure is stored as an answer, which
    // keeps Find from trying again until kRetryMs has passed.
    delete job;
    --m_nRunning;
    entry.looking = false;
    entry.answered = true;
    entry.answer = HostAnswer::kNoAnswer;
    entry.address = 0;
    entry.at = ::GetTickCount();
}

// Does not touch looking or m_nRunning; whoever ran the lookup clears those afterwards. With a
// null told the waiting windows are dropped unposted.
void CHostNames::Store(const std::string& name, HostAnswer answer, uint32_t address,
                       std::vector<std::pair<HWND, UINT>>* told)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Entry& entry = m_entries[name];
    entry.answer = answer;
    entry.address = answer == HostAnswer::kAddress ? address : 0;
    entry.answered = true;
    entry.at = ::GetTickCount();
    if (told)
        told->swap(entry.waiting);
    entry.waiting.clear();
}

DWORD WINAPI CHostNames::LookupThread(void* p)
{
    // The thread owns the job from here on and frees it on return.
    std::unique_ptr<Job> job(static_cast<Job*>(p));
    uint32_t address = 0;
    HostAnswer answer = HostAnswer::kNoAnswer;
    if (job->lookup)
        answer = job->lookup(job->name, address);
    std::vector<std::pair<HWND, UINT>> told;
    job->book->Store(job->name, answer, address, &told);
    for (const auto& waiter : told)
        ::PostMessageA(waiter.first, waiter.second, 0, 0);
    // Declared last, so the lock is released before the job is freed; freeing the job does not
    // reach into the book.
    std::lock_guard<std::mutex> hold(job->book->m_lock);
    job->book->m_entries[job->name].looking = false;
    --job->book->m_nRunning;  // the last touch of the book
    return 0;
}
