/*
 * Starts threads through a two-event handshake, runs either a plain function or a message loop on
 * them, and tears down their objects. CreateThread launches AfxThreadEntry and waits for its
 * started event; the new thread then waits for the go event, set by CreateThread or by a later
 * ResumeThread. Run alternates OnIdle with PumpMessage, which stores each message in m_msgCur,
 * where IsIdleMessage and ExitInstance read it. A thread-local pointer links the running thread to
 * its object and is cleared before that object is deleted.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

namespace {

thread_local CWinThread* t_currentThread = nullptr;

}  // namespace

CWinThread* AfxGetThread()
{
    return t_currentThread;
}

void AfxSetCurrentThread(CWinThread* thread)
{
    t_currentThread = thread;
}

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pThreadParams(pParam), m_pfnThreadProc(pfnThreadProc)
{
}

CWinThread::~CWinThread()
{
    if (m_hThread)
        ::CloseHandle(m_hThread);
    if (t_currentThread == this)
        t_currentThread = nullptr;
}

DWORD WINAPI AfxThreadEntry(LPVOID param)
{
    auto* thread = static_cast<CWinThread*>(param);
    t_currentThread = thread;
    // The queue exists from here on: PostThreadMessage works at once.
    MSG msg;
    ::PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    // Both handles are copied and closed here, on the new thread, since the creator may still be
    // using them until go is set.
    HANDLE started = thread->m_hStarted;
    HANDLE go = thread->m_hGo;
    ::SetEvent(started);
    ::WaitForSingleObject(go, INFINITE);
    ::CloseHandle(started);
    ::CloseHandle(go);

    DWORD exitCode = 0;
    CResourceScope scope(thread->m_hResourceScope);
    try {
        if (thread->m_pfnThreadProc) {
            exitCode = thread->m_pfnThreadProc(thread->m_pThreadParams);
        } else if (thread->InitInstance()) {
            exitCode = static_cast<DWORD>(thread->Run());
        } else {
            // A refused start skips Run but still reaches ExitInstance, after destroying any main
            // window that InitInstance had already made.
            if (thread->m_pMainWnd && thread->m_pMainWnd->m_hWnd)
                thread->m_pMainWnd->DestroyWindow();
            exitCode = static_cast<DWORD>(thread->ExitInstance());
        }
    } catch (...) {
        // An exception must not leave a thread procedure.
        ::OutputDebugStringA("framework: exception escaped a thread\n");
        exitCode = static_cast<DWORD>(-1);
    }
    AfxDeleteTempObjects();
    t_currentThread = nullptr;
    // With m_bAutoDelete FALSE the object outlives its thread, and whoever holds it must delete
    // it.
    if (thread->m_bAutoDelete)
        thread->Delete();
    return exitCode;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // One object starts one thread: m_hThread stays set until the destructor, so a second call
    // fails even after the first thread has ended.
    if (m_hThread)
        return FALSE;
    m_dwCreateFlags = dwCreateFlags;
    m_hResourceScope = AfxGetResourceScope();
    m_hStarted = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_hGo = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_bHeld = (dwCreateFlags & CREATE_SUSPENDED) != 0;
    // Local copies, because an auto-deleting thread may finish and free this object as soon as go
    // is set; no member may be touched after that.
    HANDLE started = m_hStarted;
    HANDLE go = m_hGo;
    DWORD id = 0;
    // The flags passed are 0 even for a suspended start: the thread must run far enough to create
    // its queue and signal started, or the wait below would never end.
    m_hThread = ::CreateThread(lpSecurityAttrs, nStackSize, &AfxThreadEntry, this, 0, &id);
    if (!m_hThread) {
        ::CloseHandle(started);
        ::CloseHandle(go);
        m_hStarted = m_hGo = nullptr;
        return FALSE;
    }
    m_nThreadID = id;
    ::WaitForSingleObject(started, INFINITE);
    if (!m_bHeld)
        ::SetEvent(go);
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    if (m_bHeld) {
        // A thread created suspended waits at its start for this call.
        m_bHeld = FALSE;
        ::SetEvent(m_hGo);
        // Matches the previous suspend count Win32 reports for a thread created suspended.
        return 1;
    }
    return ::ResumeThread(m_hThread);
}

DWORD CWinThread::SuspendThread()
{
    return ::SuspendThread(m_hThread);
}

CWnd* CWinThread::GetMainWnd()
{
    return m_pMainWnd;
}

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::ExitInstance()
{
    // After Run this is the exit code given to PostQuitMessage, as WM_QUIT was the last message
    // stored.
    return static_cast<int>(m_msgCur.wParam);
}

void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    static thread_local POINT lastMouse = {-1, -1};
    static thread_local UINT lastMouseMessage = 0;
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // A mouse message repeated at the same point does not restart idle work: the first
        // WM_MOUSEMOVE at (10, 20) gives TRUE, an identical second one FALSE.
        bool same = pMsg->message == lastMouseMessage && pMsg->pt.x == lastMouse.x && pMsg->pt.y == lastMouse.y;
        lastMouse = pMsg->pt;
        lastMouseMessage = pMsg->message;
        return same ? FALSE : TRUE;
    }
    // Painting and the caret's timer come back all the time.
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    // Command UI is refreshed only on the first pass of an idle period, when Run passes 0.
    if (lCount <= 0) {
        CWnd* mainWnd = GetMainWnd();
        if (mainWnd && mainWnd->m_hWnd && mainWnd->IsWindowVisible()) {
            mainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
            mainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    }
    AfxReleaseTempObjectsWhenIdle();
    return FALSE;
}

BOOL CWinThread::DispatchThreadMessage(MSG* pMsg)
{
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(pMsg->message, pMsg->wParam, pMsg->lParam);
    if (!entry)
        return FALSE;
    AFX_DISPATCH call = {};
    call.message = pMsg->message;
    call.wParam = pMsg->wParam;
    call.lParam = pMsg->lParam;
    entry->thunk(this, call);
    return TRUE;
}

BOOL PASCAL CWinThread::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        // Tested after the offer, so hWndStop itself gets the message too; a null hWndStop lets
        // the walk reach the top.
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg->hwnd)
        return DispatchThreadMessage(pMsg);
    CWnd* mainWnd = GetMainWnd();
    return WalkPreTranslateTree(mainWnd ? mainWnd->m_hWnd : nullptr, pMsg);
}

BOOL CWinThread::PumpMessage()
{
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    BOOL taken = FALSE;
    try {
        taken = PreTranslateMessage(&m_msgCur);
    } catch (...) {
        ::OutputDebugStringA("framework: exception escaped PreTranslateMessage\n");
        // A message whose translation threw counts as taken, so it is dropped and the loop goes
        // on.
        taken = TRUE;
    }
    if (!taken) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

int CWinThread::Run()
{
    BOOL idle = TRUE;
    LONG idleCount = 0;
    MSG peek;
    for (;;) {
        // Idle passes run only while the queue is empty. OnIdle gets 0, 1, 2 and so on until it
        // returns FALSE or throws; then PumpMessage blocks until a message comes, and one that
        // IsIdleMessage accepts restarts the count at 0.
        while (idle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            BOOL more = FALSE;
            try {
                more = OnIdle(idleCount++);
            } catch (...) {
                ::OutputDebugStringA("framework: exception escaped OnIdle\n");
            }
            if (!more)
                idle = FALSE;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = TRUE;
                idleCount = 0;
            }
        } while (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    // Always held at first, so the priority is set before the thread's function runs. Unless the
    // caller asked for CREATE_SUSPENDED, the returned object may already be deleted; to keep it,
    // create it suspended and clear m_bAutoDelete before ResumeThread.
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
        return nullptr;
    auto* thread = static_cast<CWinThread*>(pThreadClass->CreateObject());
    if (!thread)
        return nullptr;
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

void AfxEndThread(UINT nExitCode, BOOL bDelete)
{
    // ExitThread does not return to AfxThreadEntry, so its cleanup is repeated here; destructors
    // of locals still on the stack do not run.
    CWinThread* thread = t_currentThread;
    AfxDeleteTempObjects();
    t_currentThread = nullptr;
    if (thread && bDelete && thread->m_bAutoDelete)
        thread->Delete();
    ::ExitThread(nExitCode);
}
