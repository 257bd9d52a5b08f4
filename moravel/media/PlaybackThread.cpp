#include "framework/Framework.h"

#include "moravel/media/PlaybackThread.h"

#include "moravel/media/ArchiveServer.h"

#include <cstring>

void ReleaseFrame(DWORD kind, void* block)
{
    if (!block)
        return;
    if (kind == FRAME_GOP)
        ReleaseFrameBatch(static_cast<tagMPEG4FRAME*>(block));
    else
        ReleaseFrameBlock(block);
}

bool IsOtherChannelAudio(const tagETCFRAME& frame, const tagPBCtrlParm& request)
{
    if (!frame.marker || frame.channel == 0)
        return false;
    return !(request.channelCount == 1 && request.channels && request.channels[0] == frame.channel);
}

void ReadLoginRecord(const tagPBLoginInfo& login, UserInfoParm& credentials,
                     char (&address)[sizeof(tagPBLoginInfo::address) + 1])
{
    credentials = {};
    std::memcpy(credentials.user, login.user, sizeof(credentials.user));
    std::memcpy(credentials.password, login.password, sizeof(credentials.password));
    std::memset(address, 0, sizeof(address));
    std::memcpy(address, login.address, sizeof(login.address));
}

IMPLEMENT_DYNAMIC(CPlaybackThread, CWinThread)

BEGIN_MESSAGE_MAP(CPlaybackThread, CWinThread)
    ON_THREAD_MESSAGE(WM_PB_DATA, OnPBData)
END_MESSAGE_MAP()

CPlaybackThread::CPlaybackThread()
{
    m_bAutoDelete = FALSE;
    m_hReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CreateThread(CREATE_SUSPENDED);
}

CPlaybackThread::~CPlaybackThread()
{
    EndThread();
    StopLocalServer();
    if (m_hReady)
        CloseHandle(m_hReady);
}

void CPlaybackThread::EndThread()
{
    if (!m_hThread || m_bThreadEnded)
        return;
    m_bThreadEnded = true;
    // A thread that gave up its start deletes itself: nothing to wait for.
    if (::GetCurrentThreadId() == m_nThreadID)
        return;
    if (m_bHeld) {
        // Never let go: it comes up given up and ends at once.
        int starting = 0;
        m_nStartState.compare_exchange_strong(starting, 2);
        ResumeThread();
    }
    ::PostThreadMessageA(m_nThreadID, WM_QUIT, 0, 0);
    // The thread uses this object up to its last step, so it is waited for
    // however late it takes its quit message. Messages sent meanwhile to
    // this thread's windows are answered, so that a handler that sends to
    // them is not left waiting for us.
    for (;;) {
        DWORD woken = ::MsgWaitForMultipleObjects(1, &m_hThread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

bool CPlaybackThread::Start(DWORD timeoutMs)
{
    if (!m_hThread)
        return false;
    ResumeThread();
    if (WaitForSingleObject(m_hReady, timeoutMs) == WAIT_OBJECT_0)
        return true;
    // Given up: the thread deletes itself should it still come up.
    m_bAutoDelete = TRUE;
    int starting = 0;
    if (m_nStartState.compare_exchange_strong(starting, 2))
        return false;
    m_bAutoDelete = FALSE;  // it came up just now
    return true;
}

BOOL CPlaybackThread::InitInstance()
{
    int starting = 0;
    if (!m_nStartState.compare_exchange_strong(starting, 1))
        return FALSE;  // Start gave up on this thread: end and delete
    SetEvent(m_hReady);
    return TRUE;
}

CArchiveServer* CPlaybackThread::NewLocalServer()
{
    return new CArchiveServer();
}

void CPlaybackThread::StopLocalServer()
{
    if (!m_pLocalServer)
        return;
    m_pLocalServer->Stop();
    delete m_pLocalServer;
    m_pLocalServer = nullptr;
}

bool CPlaybackThread::StartLocalServer(tagPBLoginInfo* login, bool& needPassword)
{
    needPassword = false;
    m_nLocalServerError = 0;
    if (!login)
        return false;
    StopLocalServer();
    int port = 0;
    if (login->serve == 1) {
        m_pLocalServer = NewLocalServer();
        char path[sizeof(login->archivePath) + 1] = {};
        std::memcpy(path, login->archivePath, sizeof(login->archivePath));
        port = m_pLocalServer->Start(path, needPassword);
        if (port < 0) {
            m_nLocalServerError = m_pLocalServer->LastOpenError();
            StopLocalServer();
            return false;
        }
    }
    login->port = static_cast<uint32_t>(port);
    m_bLocalServer = true;
    return true;
}

tagMsgHandlerInfo CPlaybackThread::FrameOwner() const
{
    return {1, m_nThreadID, DataCallback, reinterpret_cast<DWORD_PTR>(this)};
}

void CALLBACK CPlaybackThread::DataCallback(DWORD_PTR user, DWORD kind, void* block)
{
    auto* self = reinterpret_cast<CPlaybackThread*>(user);
    if (!self || !block)
        return;
    if (!self->HasView()) {
        ReleaseFrame(kind, block);
        return;
    }
    if (kind == FRAME_LOG) {
        if (!self->PostThreadMessage(WM_PB_DATA, kind, reinterpret_cast<LPARAM>(block)))
            ReleaseFrame(kind, block);
        return;
    }
    self->OnData(kind, block);
}

void CPlaybackThread::OnPBData(WPARAM kind, LPARAM block)
{
    OnData(static_cast<DWORD>(kind), reinterpret_cast<void*>(block));
}

void CPlaybackThread::OnData(DWORD kind, void* block)
{
    ReleaseFrame(kind, block);
}
