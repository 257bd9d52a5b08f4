/*
 * Keeps at most one check thread and talks to it through a shared link, whose lock guards the
 * ended flag, the thread id and the dialog window. Open either raises the running check's window
 * or builds a suspended thread, takes a handle of its own and only then resumes it.
 */
#include "framework/Framework.h"

#include "brimlet/CheckThreadSlot.h"

namespace brimlet {

CCheckThreadSlot::~CCheckThreadSlot()
{
    if (m_link) {
        // The lock is held over both the test and the post, so the flag cannot change under it in
        // between.
        std::lock_guard<std::mutex> hold(m_link->lock);
        if (!m_link->ended)
            ::PostThreadMessageA(m_link->threadId, WM_QUIT, 0, 0);
    }
    if (m_hThread) {
        WaitForSingleObject(m_hThread, kEndWaitMs);
        CloseHandle(m_hThread);
    }
}

bool CCheckThreadSlot::Running()
{
    if (!m_link)
        return false;
    std::lock_guard<std::mutex> hold(m_link->lock);
    return !m_link->ended;
}

HWND CCheckThreadSlot::DialogWindow()
{
    if (!m_link)
        return nullptr;
    std::lock_guard<std::mutex> hold(m_link->lock);
    return m_link->ended ? nullptr : m_link->checkDialog;
}

bool CCheckThreadSlot::Open(const tagCheckSource& source)
{
    if (Running()) {
        if (HWND dialog = DialogWindow()) {
            // Asynchronous: the window belongs to the check's thread.
            ::ShowWindowAsync(dialog, SW_RESTORE);
            ::ShowWindowAsync(dialog, SW_SHOW);
            ::SetForegroundWindow(dialog);
        }
        return false;
    }
    // The last check has ended, but its handle is still open and must be closed before a new one
    // takes its place.
    if (m_hThread) {
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    m_link = std::make_shared<tagJobLink>();
    tagJobSource job = CheckJobSource(source);
    auto* thread = new CHDDManageCtrl(job, m_link);
    // This copy of the password is wiped once the thread object is built, ahead of both ways out.
    SecureZeroMemory(job.login.password, sizeof(job.login.password));
    // No thread started, so nothing else will delete the object; dropping the link makes Running
    // report false again.
    if (!thread->m_hThread) {
        delete thread;
        m_link.reset();
        return false;
    }
    ::DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &m_hThread, SYNCHRONIZE, FALSE, 0);
    // From here on the thread owns and deletes its object.
    thread->ResumeThread();
    return true;
}

}  // namespace brimlet
