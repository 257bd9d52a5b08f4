// The registration-server query thread of the site-explorer dialogs: a
// user-interface thread that takes the dialog's queries from a ring of 500
// slots, runs each as a blocking FTP exchange, and posts every recorder
// found to the dialog's window as a heap NLX_NODE (WM_RET_NLX_MSG, wParam
// the node), which the receiver frees.
#pragma once

#include "framework/Framework.h"
#include "orbisk/ExploreMessages.h"
#include "orbisk/NLXFtpClient.h"
#include "orbisk/NlxProtocol.h"

#include <cstdint>

class CThreadNLX : public CWinThread {
public:
    static constexpr int kRingSize = 500;
    // A server answers one query with at most this many records (the
    // largest list a registration server keeps); more are not asked for.
    static constexpr uint32_t kMostRecordsPerQuery = 10000;
    // Results posted and not yet taken by the owner: the thread waits
    // while this many are on their way.
    static constexpr LONG kMostPostsInFlight = 256;

    // Creates the thread suspended; the owner resumes it. The object is
    // not deleted when the thread ends: its owner deletes it. postsInFlight,
    // when given, is the owner's count of results posted and not yet taken:
    // the thread adds one for each post and the owner takes one off for
    // each result it handles.
    explicit CThreadNLX(CWnd* owner, volatile LONG* postsInFlight = nullptr);
    // Stops posting, cuts a running exchange short, ends the thread and
    // frees every slot. Runs on the owner's thread.
    ~CThreadNLX() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Copies the query into the next slot (freeing what 500 queries ago
    // left there) and returns the slot's index. Owner's thread.
    int AddRequest(const tagNlxQuery& request);
    bool IsBusy() const { return m_bBusy != 0; }
    // The FTP port of the registration servers (21; tests use their own).
    void SetServerPort(uint16_t port) { m_nServerPort = port; }
    // Smaller bounds, for tests.
    void SetMostRecords(uint32_t most) { m_nMostRecords = most; }
    void SetMostPostsInFlight(LONG most) { m_nMostInFlight = most; }
    CNLXFtpClient* Client() { return m_pFtp; }

protected:
    afx_msg void OnRequest(WPARAM slot, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void RunQuery(const tagNlxQuery& query);
    // Posts the node to the owner, or frees it when the owner is gone;
    // false once the owner is gone.
    bool PostNode(NLX_NODE* node);

    CWnd* m_pOwner;  // guarded by m_lock; null once the thread is being destroyed
    bool m_bEnding = false;
    CNLXFtpClient* m_pFtp = nullptr;
    volatile LONG m_bBusy = 0;
    int m_nCurrent = 0;
    int m_nPosition = 0;
    HANDLE m_hIdle = nullptr;  // manual reset; not signalled while a query runs
    tagNlxQuery* m_ring[kRingSize] = {};
    uint16_t m_nServerPort = kNlxFtpPort;
    volatile LONG* m_pPostsInFlight = nullptr;
    uint32_t m_nMostRecords = kMostRecordsPerQuery;
    LONG m_nMostInFlight = kMostPostsInFlight;
    CRITICAL_SECTION m_lock;  // owner, ring and position
};
