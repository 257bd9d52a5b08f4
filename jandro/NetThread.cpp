/*
 * Runs one camera client on its own thread, alternating between window messages and queued
 * requests. InitInstance creates the client there and hands it the queue; Run then repeats RunOnce
 * with a short sleep between passes. The queue's event decides each pass: while it is signalled
 * SendQueued may write one request, otherwise one window message is handled.
 */
#include "framework/Framework.h"

#include "jandro/NetThread.h"

namespace jandro {

IMPLEMENT_DYNAMIC(CNetThread, CWinThread)

BEGIN_MESSAGE_MAP(CNetThread, CWinThread)
END_MESSAGE_MAP()

CNetThread::CNetThread() : CNetThread(nullptr) {}

CNetThread::CNetThread(int* doneFlag) : m_pDone(doneFlag)
{
    m_hReady = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CreateThread(CREATE_SUSPENDED);
}

CNetThread::~CNetThread()
{
    // The control goes before the queue is emptied, because it holds a pointer to that queue.
    if (m_pCtrl) {
        if (m_pCtrl->m_hWnd)
            m_pCtrl->DestroyWindow();
        delete m_pCtrl;
        m_pCtrl = nullptr;
    }
    m_pMainWnd = nullptr;
    m_queue.BlockQueue();
    m_queue.RemoveAllMessages();
    m_queue.UnBlockQueue();
    if (m_hReady)
        ::CloseHandle(m_hReady);
    // Written after the control, the queued requests and the event handle are gone, so a creator
    // that sees 1 must no longer use them.
    if (m_pDone)
        *m_pDone = 1;
}

BOOL CNetThread::InitInstance()
{
    m_pCtrl = new CQN7OnNetCtrl;
    m_pMainWnd = m_pCtrl;
    // Attached before the ready event is set, so a creator woken by the event finds a client that
    // already queues its requests.
    m_pCtrl->setMsgQueue(&m_queue);
    ::SetEvent(m_hReady);
    return TRUE;
}

int CNetThread::ExitInstance()
{
    return CWinThread::ExitInstance();
}

void CNetThread::StopThread()
{
    m_queue.WakeQueue();
    m_bRun = 0;
}

void CNetThread::SendQueued()
{
    if (!m_pCtrl->isConnected()) {
        // Nothing can be sent before the stream is up, or after it ended.
        m_queue.BlockQueue();
        m_queue.RemoveAllMessages();
        m_queue.UnBlockQueue();
        return;
    }
    tagOnLineMsgType* request = m_queue.GetFirstMessage();
    if (!request)
        return;
    uint8_t buffer[kCamMaxRequest];
    const int n = MarshallCamMsg(*request, buffer, sizeof(buffer));
    FreeOnLineMsg(request);
    const SOCKET s = m_pCtrl->getOnlineSocket();
    int sent = 0;
    // send may take only part: if 60 of 100 bytes go, the next call starts at offset 60 with 40
    // left.
    while (n > 0 && s && sent < n) {
        const int r = send(s, reinterpret_cast<const char*>(buffer + sent), n - sent, 0);
        if (r <= 0)
            break;
        sent += r;
    }
    WipeBytes(buffer, sizeof(buffer));
    if (n > 0 && sent < n)
        m_pCtrl->errorHandler(NET_ERR_SEND);
}

bool CNetThread::RunOnce(int& exitCode)
{
    if (!m_queue.IsQueueFull()) {
        MSG msg;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The peek has removed WM_QUIT, so it is posted again for any later loop on this
            // thread.
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                ExitInstance();
                exitCode = 0;
                return false;
            }
            m_msgCur = msg;
            if (!PreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
            for (LONG count = 0; OnIdle(count); ++count) {
            }
        }
    } else if (m_queue.GetMsgCount() > 0) {
        SendQueued();
    }
    return true;
}

int CNetThread::Run()
{
    int exitCode = 0;
    while (m_bRun.load()) {
        try {
            if (!RunOnce(exitCode))
                return exitCode;
        } catch (...) {
            // Nothing may leave the thread's loop.
        }
        ::Sleep(1);
    }
    ExitInstance();
    return CWinThread::Run();
}

}  // namespace jandro
