// The recorders' host names, looked up off the window thread and kept for
// every stream of a recorder: the status poll's thread stores what it
// resolved; a stream asks without waiting and, when its name is not known
// yet, is told by a message once the lookup it started has an answer.
// A resolver that stalls (unreachable name servers) then holds a lookup
// thread, never the window thread.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/SystemHelpers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CHostNames {
public:
    enum class Answer { kAddress, kPending, kUnknown };
    using Lookup = std::function<HostAnswer(const std::string& name, uint32_t& address)>;

    // The program's one book.
    static CHostNames& Shared();

    CHostNames();
    // Waits for the lookups still running (a book of a test's own).
    ~CHostNames();
    CHostNames(const CHostNames&) = delete;
    CHostNames& operator=(const CHostNames&) = delete;

    // Never waits for a resolver. A dotted IPv4 text, or a name whose
    // address is known, answers kAddress. A name that did not resolve a
    // short while ago answers kUnknown. Otherwise a lookup starts on a
    // thread of its own (one per name at a time) and the answer is
    // kPending: `notify`, when given, is then posted `message` once the
    // lookup has ended, whatever it found.
    Answer Find(const char* name, uint32_t& address, HWND notify = nullptr, UINT message = 0);
    // For a thread that may wait (the status poll's): a known address, or
    // else the lookup run here and its answer kept for everyone.
    HostAnswer Resolve(const char* name, uint32_t& address);
    // An answer found elsewhere.
    void Remember(const char* name, HostAnswer answer, uint32_t address);

    // The lookup the threads run (LookUpHost by default); tests put in one
    // that stalls. Forget drops every answer.
    void SetLookup(const Lookup& lookup);
    void Forget();
    // Lookup threads started so far (tests).
    int LookupsStarted();

    // How long an answer serves: an address is looked up again in the
    // background after kRefreshMs (the old one serves meanwhile), a failed
    // name is tried again after kRetryMs.
    static constexpr DWORD kRefreshMs = 5 * 60 * 1000;
    static constexpr DWORD kRetryMs = 10 * 1000;

private:
    struct Entry {
        HostAnswer answer = HostAnswer::kNoAnswer;
        uint32_t address = 0;
        DWORD at = 0;          // tick of the answer
        bool answered = false;
        bool looking = false;  // a lookup thread runs for it
        std::vector<std::pair<HWND, UINT>> waiting;
    };
    struct Job {
        CHostNames* book;
        std::string name;
        Lookup lookup;
    };
    static DWORD WINAPI LookupThread(void* job);
    void StartLookup(const std::string& name, Entry& entry);  // m_lock held
    void Store(const std::string& name, HostAnswer answer, uint32_t address, std::vector<std::pair<HWND, UINT>>* told);

    std::mutex m_lock;
    std::map<std::string, Entry> m_entries;
    Lookup m_lookup;
    int m_nStarted = 0;
    int m_nRunning = 0;
};
