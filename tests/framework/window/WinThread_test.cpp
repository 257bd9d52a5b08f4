/*
 * Starts threads through both forms of AfxBeginThread and checks their messages, exit codes and
 * lifetime. CPingThread is the user-interface form: it creates a hidden main window, adds up pings
 * that arrive as thread messages, and ends when a message makes it destroy that window. DoubleIt
 * and Throws are plain worker functions. The threads report through global atomics or a job
 * record, which the tests read after WaitFor or after waiting on the thread handle. Threads are
 * created suspended so that a test can set them up before any of their code runs.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include <atomic>

namespace {

constexpr UINT WM_PING = WM_USER + 10;
constexpr UINT WM_CLOSE_MAIN = WM_USER + 11;

// The thread under test writes these counters and the test thread reads them, hence the atomics.
// They outlive a single test, so a test resets the ones it relies on before it starts a thread.
std::atomic<int> g_pings{0};
std::atomic<LPARAM> g_pingSum{0};
std::atomic<DWORD> g_initThreadId{0};
std::atomic<int> g_exitInstances{0};
std::atomic<int> g_destroyed{0};

// A user-interface thread with a hidden main window; thread messages go
// through its map.
class CPingThread : public CWinThread {
    DECLARE_DYNCREATE(CPingThread)
public:
    // Counting destructor calls lets a test tell whether the framework deleted the thread object
    // or left it to the caller.
    ~CPingThread() override { ++g_destroyed; }
    BOOL InitInstance() override
    {
        g_initThreadId = ::GetCurrentThreadId();
        m_window = new CWnd;
        if (!m_window->CreateEx(0, AfxRegisterWndClass(0), "ping main", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr))
            return FALSE;
        m_pMainWnd = m_window;
        return TRUE;
    }
    int ExitInstance() override
    {
        ++g_exitInstances;
        // ExitInstance runs on the thread that created the window, which matters because Windows
        // lets only the owning thread destroy a window.
        delete m_window;
        m_window = nullptr;
        return 5;
    }

protected:
    afx_msg void OnPing(WPARAM, LPARAM lParam)
    {
        // The sum is updated before the count, so a test that has seen g_pings reach 2 can rely on
        // both values being in the sum.
        g_pingSum += lParam;
        ++g_pings;
    }
    // Destroying the main window is what ends this thread's message loop. Going through a thread
    // message makes the call happen on the window's own thread.
    afx_msg void OnCloseMain(WPARAM, LPARAM) { m_pMainWnd->DestroyWindow(); }
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_window = nullptr;
};

IMPLEMENT_DYNCREATE(CPingThread, CWinThread)

BEGIN_MESSAGE_MAP(CPingThread, CWinThread)
    ON_THREAD_MESSAGE(WM_PING, OnPing)
    ON_THREAD_MESSAGE(WM_CLOSE_MAIN, OnCloseMain)
END_MESSAGE_MAP()

bool WaitFor(const std::atomic<int>& value, int expected)
{
    // Polls up to 1000 times with 10 ms between tries, so it gives up after roughly ten seconds
    // instead of hanging the test run.
    for (int tries = 0; tries < 1000 && value.load() != expected; ++tries)
        ::Sleep(10);
    return value.load() == expected;
}

TEST(WinThread, UiThreadTakesThreadMessagesAndEndsWithItsMainWindow)
{
    g_pings = 0;
    g_pingSum = 0;
    g_exitInstances = 0;
    g_destroyed = 0;
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CPingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->IsKindOf(RUNTIME_CLASS(CPingThread)));
    // This has to be set before the thread is resumed. With auto-delete off, the object and its
    // m_hThread stay valid after the thread ends, and the test must delete the object itself.
    thread->m_bAutoDelete = FALSE;
    // The queue exists already: a message posted before the start waits.
    ASSERT_TRUE(thread->PostThreadMessage(WM_PING, 0, 40));
    EXPECT_EQ(g_pings.load(), 0) << "a suspended thread runs nothing";
    thread->ResumeThread();
    ASSERT_TRUE(thread->PostThreadMessage(WM_PING, 0, 2));
    ASSERT_TRUE(WaitFor(g_pings, 2));
    // 40 from the ping posted before the start plus 2 from the one posted after it.
    EXPECT_EQ(g_pingSum.load(), 42);
    EXPECT_NE(g_initThreadId.load(), ::GetCurrentThreadId());
    EXPECT_EQ(g_initThreadId.load(), thread->m_nThreadID);

    ASSERT_TRUE(thread->PostThreadMessage(WM_CLOSE_MAIN, 0, 0));
    ASSERT_EQ(::WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    ::GetExitCodeThread(thread->m_hThread, &exitCode);
    EXPECT_EQ(exitCode, 5u);
    EXPECT_EQ(g_exitInstances.load(), 1);
    EXPECT_EQ(g_destroyed.load(), 0) << "not auto-deleted";
    delete thread;
    EXPECT_EQ(g_destroyed.load(), 1);
}

TEST(WinThread, AutoDeleteThreadDeletesItselfWhenDone)
{
    g_destroyed = 0;
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CPingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    HANDLE handle = nullptr;
    // The thread object deletes itself at the end, so its m_hThread cannot be relied on for the
    // wait. The test takes a handle of its own while the thread is still suspended.
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &handle, 0, FALSE,
                                  DUPLICATE_SAME_ACCESS));
    thread->PostThreadMessage(WM_CLOSE_MAIN, 0, 0);
    // From here on the object may vanish at any moment, so the thread pointer is not used again.
    thread->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(handle, 10000), WAIT_OBJECT_0);
    ::CloseHandle(handle);
    EXPECT_EQ(g_destroyed.load(), 1);
}

struct WorkerJob {
    int input;
    int output;
    DWORD threadId;
};

UINT __cdecl DoubleIt(LPVOID param)
{
    auto* job = static_cast<WorkerJob*>(param);
    job->output = job->input * 2;
    job->threadId = ::GetCurrentThreadId();
    // A worker may use Win32 freely: it is a Win32 thread.
    HANDLE event = ::CreateEventA(nullptr, FALSE, TRUE, nullptr);
    // The event is created signalled, so a wait with a timeout of 0 succeeds at once and the
    // function returns 17.
    DWORD waited = ::WaitForSingleObject(event, 0);
    ::CloseHandle(event);
    return waited == WAIT_OBJECT_0 ? 17u : 0u;
}

TEST(WinThread, WorkerThreadIsJoinedCleanly)
{
    // The job lives on this stack frame and the worker writes into it, so the test has to wait for
    // the thread before it reads the result or returns.
    WorkerJob job = {21, 0, 0};
    CWinThread* thread = AfxBeginThread(DoubleIt, &job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    ::GetExitCodeThread(thread->m_hThread, &exitCode);
    EXPECT_EQ(exitCode, 17u);
    EXPECT_EQ(job.output, 42);
    EXPECT_EQ(job.threadId, thread->m_nThreadID);
    delete thread;
}

UINT __cdecl Throws(LPVOID)
{
    throw 1;
}

TEST(WinThread, ExceptionEndsOnlyTheThread)
{
    CWinThread* thread = AfxBeginThread(Throws, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    ::GetExitCodeThread(thread->m_hThread, &exitCode);
    // An exception that leaves the worker function turns into exit code -1, read here as
    // 0xFFFFFFFF, while the test process carries on.
    EXPECT_EQ(exitCode, static_cast<DWORD>(-1));
    delete thread;
}

}  // namespace
