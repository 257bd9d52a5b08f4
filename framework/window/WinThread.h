// CWinThread: a Win32 thread. A worker thread runs a function; a
// user-interface thread runs InitInstance, then a message loop (Run) that
// gives each message to PreTranslateMessage and dispatches thread messages
// through the object's map (ON_THREAD_MESSAGE), then ExitInstance. The loop
// ends with WM_QUIT, which the thread's main window posts when it is
// destroyed.
#pragma once

#include "framework/Win32.h"
#include "framework/window/CmdTarget.h"

typedef UINT(__cdecl* AFX_THREADPROC)(LPVOID);

class CWnd;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;

    // Starts the thread. It has a message queue before this returns, so
    // thread messages may be posted at once; with CREATE_SUSPENDED it then
    // waits for ResumeThread.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

    operator HANDLE() const { return m_hThread; }
    int GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
    BOOL SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
    DWORD SuspendThread();
    // Lets a thread created suspended start; returns the previous count.
    DWORD ResumeThread();
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
    }
    virtual CWnd* GetMainWnd();
    // Offers the message to the windows from its target up to hWndStop
    // (or the top); TRUE when one of them took it.
    static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);

    // Overridables
    virtual BOOL InitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual int ExitInstance();
    virtual void Delete();

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;  // delete the object when the thread ends
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    MSG m_msgCur = {};
    LPVOID m_pThreadParams = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;

protected:
    DECLARE_MESSAGE_MAP()

    // Hands a message without a window to the thread's map; TRUE when taken.
    BOOL DispatchThreadMessage(MSG* pMsg);

    friend DWORD WINAPI AfxThreadEntry(LPVOID);
    DWORD m_dwCreateFlags = 0;
    HANDLE m_hStarted = nullptr;
    HANDLE m_hGo = nullptr;
    HINSTANCE m_hResourceScope = nullptr;  // the creator's, which the thread starts in
    BOOL m_bHeld = FALSE;  // created suspended, waiting for ResumeThread
};

// The thread object of the calling thread (the application on the main
// thread), or null on a thread the framework did not start.
CWinThread* AfxGetThread();

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling framework thread at once with the given exit code.
void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
