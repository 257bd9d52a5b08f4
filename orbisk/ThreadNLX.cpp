#include "framework/Framework.h"

#include "orbisk/ThreadNLX.h"

#include <cstdlib>
#include <cstring>
#include <new>

BEGIN_MESSAGE_MAP(CThreadNLX, CWinThread)
    ON_THREAD_MESSAGE(WM_NLX_REQUEST, OnRequest)
END_MESSAGE_MAP()

CThreadNLX::CThreadNLX(CWnd* owner, volatile LONG* postsInFlight) : m_pOwner(owner), m_pPostsInFlight(postsInFlight)
{
    ::InitializeCriticalSection(&m_lock);
    m_bAutoDelete = FALSE;
    // The client and the idle event exist before the thread can run, so
    // that the destructor never meets them half made.
    m_pFtp = new CNLXFtpClient;
    m_hIdle = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
    CreateThread(CREATE_SUSPENDED);
}

CThreadNLX::~CThreadNLX()
{
    ::EnterCriticalSection(&m_lock);
    m_pOwner = nullptr;  // a running query posts nothing more
    m_bEnding = true;    // queued queries are not started
    ::LeaveCriticalSection(&m_lock);
    m_pFtp->Abort();

    if (m_hThread) {
        ResumeThread();  // a thread never resumed still has to end
        PostThreadMessage(WM_QUIT, 0, 0);
        ::WaitForSingleObject(m_hThread, INFINITE);
    }
    ::WaitForSingleObject(m_hIdle, INFINITE);
    delete m_pFtp;
    m_pFtp = nullptr;
    for (tagNlxQuery*& slot : m_ring) {
        std::free(slot);
        slot = nullptr;
    }
    ::CloseHandle(m_hIdle);
    ::DeleteCriticalSection(&m_lock);
}

BOOL CThreadNLX::InitInstance()
{
    return TRUE;
}

int CThreadNLX::ExitInstance()
{
    return CWinThread::ExitInstance();
}

int CThreadNLX::AddRequest(const tagNlxQuery& request)
{
    tagNlxQuery* copy = static_cast<tagNlxQuery*>(std::malloc(sizeof(tagNlxQuery)));
    if (copy)
        std::memcpy(copy, &request, sizeof(request));
    ::EnterCriticalSection(&m_lock);
    const int slot = m_nPosition;
    std::free(m_ring[slot]);
    m_ring[slot] = copy;
    m_nPosition = (m_nPosition + 1) % kRingSize;
    ::LeaveCriticalSection(&m_lock);
    return slot;
}

void CThreadNLX::OnRequest(WPARAM slotIndex, LPARAM)
{
    if (slotIndex >= static_cast<WPARAM>(kRingSize))
        return;
    const int slot = static_cast<int>(slotIndex);
    tagNlxQuery query;
    ::EnterCriticalSection(&m_lock);
    const bool run = !m_bEnding && m_ring[slot] != nullptr;
    if (run)
        std::memcpy(&query, m_ring[slot], sizeof(query));
    ::LeaveCriticalSection(&m_lock);
    if (!run)
        return;

    ::WaitForSingleObject(m_hIdle, INFINITE);
    ::ResetEvent(m_hIdle);
    ::InterlockedExchange(&m_bBusy, 1);
    m_nCurrent = slot;
    try {
        RunQuery(query);
    } catch (...) {
        // Nothing may cross the thread's message loop.
    }
    ::InterlockedExchange(&m_bBusy, 0);
    ::SetEvent(m_hIdle);
}

bool CThreadNLX::PostNode(NLX_NODE* node)
{
    // A server's answers come faster than the owner's window takes them:
    // the thread waits for room rather than filling the window's queue.
    while (m_pPostsInFlight && *m_pPostsInFlight >= m_nMostInFlight) {
        ::EnterCriticalSection(&m_lock);
        const bool ending = m_bEnding || !m_pOwner;
        ::LeaveCriticalSection(&m_lock);
        if (ending) {
            std::free(node);
            return false;
        }
        ::Sleep(5);
    }
    bool posted = false;
    bool ownerThere = false;
    ::EnterCriticalSection(&m_lock);
    if (m_pOwner) {
        ownerThere = true;
        const HWND window = m_pOwner->GetSafeHwnd();
        if (window && m_pPostsInFlight)
            ::InterlockedIncrement(m_pPostsInFlight);
        posted = window && ::PostMessageA(window, WM_RET_NLX_MSG, reinterpret_cast<WPARAM>(node), 0);
        if (window && m_pPostsInFlight && !posted)
            ::InterlockedDecrement(m_pPostsInFlight);
    }
    ::LeaveCriticalSection(&m_lock);
    if (!posted)
        std::free(node);
    return ownerThere;
}

void CThreadNLX::RunQuery(const tagNlxQuery& query)
{
    char server[sizeof(query.serverAddress) + 1] = {};
    std::memcpy(server, query.serverAddress, sizeof(query.serverAddress));
    char user[64];
    char password[64];
    GetNlxFtpLogin(user, sizeof(user), password, sizeof(password));
    const bool loggedIn = m_pFtp->Login(server, m_nServerPort, user, password);
    std::memset(password, 0, sizeof(password));
    if (!loggedIn)
        return;

    tagNlxRecord* records = new tagNlxRecord[kNlxFtpBatch];
    uint32_t start = 0;
    uint32_t received = 0;
    uint32_t total = 0;
    // Ends when the announced total is reached, or the most records one
    // query may bring (a server's total is only its word); an answer
    // without a record or a failed retrieval ends it early.
    do {
        const uint32_t room = m_nMostRecords - received;
        const int count = room < uint32_t(kNlxFtpBatch) ? int(room) : kNlxFtpBatch;
        const int n = m_pFtp->Query(query.modelNo, query, start, count, records, total);
        if (n <= 0)
            break;
        received += static_cast<uint32_t>(n);
        start += static_cast<uint32_t>(n);
        bool ownerThere = true;
        for (int i = 0; i < n && ownerThere; ++i) {
            NLX_NODE* node = static_cast<NLX_NODE*>(std::calloc(1, sizeof(NLX_NODE)));
            if (!node)
                continue;
            MakeNlxNodeFtp(records[i], server, *node);
            ownerThere = PostNode(node);
        }
        if (!ownerThere)
            break;
    } while (received < total && received < m_nMostRecords);
    delete[] records;
    // The command session stays open until the next login or the end.
}
