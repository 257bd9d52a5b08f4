// The thread of the authenticity check: it shows the check dialog as its
// main window and ends when the dialog is destroyed, so a long check never
// holds up the player's own windows.
#pragma once

#include "framework/Framework.h"

#include "brimlet/AuthenticityDlg.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace brimlet {

// What a check thread shares with whoever started it. Either side may go
// first, so neither holds a pointer to the other.
struct tagCheckLink {
    std::mutex lock;
    HWND dialog = nullptr;  // the check's window while it exists
    DWORD threadId = 0;
    bool ended = false;     // the thread object is gone
};

class CHDDManageCtrl : public CWinThread {
    DECLARE_DYNAMIC(CHDDManageCtrl)
public:
    // Created suspended; the creator resumes it.
    CHDDManageCtrl(const tagCheckSource& source, std::shared_ptr<tagCheckLink> link);
    ~CHDDManageCtrl() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // On the thread: the dialog's window is destroyed.
    void OnDialogGone(CAuthenticityDlg* dialog);

    // For the dialog this thread creates (tests shorten the waits).
    UINT m_nFirstWaitMs = 60000;
    UINT m_nSecondWaitMs = 120000;

private:
    tagCheckSource m_source;
    std::shared_ptr<tagCheckLink> m_link;
    CAuthenticityDlg* m_pDlg = nullptr;
};

// The running check thread, or null.
extern std::atomic<CHDDManageCtrl*> g_pCheckThread;

}  // namespace brimlet
