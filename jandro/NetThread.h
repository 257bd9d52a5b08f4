// CNetThread: a thread of its own for one camera client. It creates the
// client's hidden window on itself, pumps its messages (socket notices,
// receiving, posting to the owner) and sends the requests the client
// queues, one per pass of its loop.
//
// Use: construct (the thread is created suspended), ResumeThread, wait for
// m_hReady, use m_pCtrl, then StopThread, post WM_QUIT to the thread and
// wait for it. The object deletes itself when the thread ends (close
// m_hThread only through a duplicate taken before), and then sets the
// creator's done flag when one was given.
#pragma once

#include "framework/Framework.h"

#include "jandro/MessageQueue.h"
#include "jandro/QN7OnNetCtrl.h"

#include <atomic>

namespace jandro {

class CNetThread : public CWinThread {
    DECLARE_DYNAMIC(CNetThread)
public:
    CNetThread();
    explicit CNetThread(int* doneFlag);
    ~CNetThread() override;

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;

    // The loop ends at its next pass; the thread then runs the framework's
    // loop until WM_QUIT.
    void StopThread();

    CQN7OnNetCtrl* m_pCtrl = nullptr;
    CMessageQueue m_queue;
    std::atomic<int> m_bRun{1};
    HANDLE m_hReady = nullptr;
    int* m_pDone = nullptr;

protected:
    // One pass of the loop; false when WM_QUIT ended the thread.
    bool RunOnce(int& exitCode);
    void SendQueued();

    DECLARE_MESSAGE_MAP()
};

}  // namespace jandro
