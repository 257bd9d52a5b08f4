/*
 * Runs the camera client on its own CNetThread and checks that calls made from the test's thread
 * are queued there, sent, or released unsent. SetUp creates the thread, waits for its ready event
 * and then uses m_pCtrl; replies come back through the CCamOwner window, which the test pumps.
 * Ending takes two steps: StopThread ends the thread's loop, and WM_QUIT ends the thread itself.
 * TearDown does both if a test has not, and then checks that no request is left over.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "CamOwner.h"
#include "jandro/NetThread.h"
#include "peers/CameraPeer.h"

#include <atomic>
#include <cstring>

using namespace jandro;

namespace {

// Tells when the thread's own loop has ended.
class CProbeNetThread : public CNetThread {
public:
    // The thread is given the address of done, which stays 0 while it lives and is 1 after it has
    // ended.
    CProbeNetThread(int* done, HANDLE exited) : CNetThread(done), m_hExited(exited) {}
    int ExitInstance() override
    {
        ::SetEvent(m_hExited);
        return CNetThread::ExitInstance();
    }

private:
    HANDLE m_hExited;
};

tagReqServiceParm StartRecord(HWND owner, int channel = 1)
{
    tagReqServiceParm parm = {};
    // The record holds the window as 32 bits, so the handle is narrowed on the way in.
    parm.owner = static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(owner));
    std::strcpy(parm.address, "127.0.0.1");
    std::strcpy(parm.user, "viewer");
    parm.channel = static_cast<uint8_t>(channel);
    return parm;
}

class NetThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_before = OnLineMsgsOutstanding();
        ASSERT_TRUE(peer.Start());
        exited = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread = new CProbeNetThread(&done, exited);
        // The test waits on a handle of its own, which stays valid whatever happens to the thread
        // object at its end. It is taken, like the id, before the thread is resumed and can run to
        // its end.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &handle, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        threadId = thread->m_nThreadID;
        thread->ResumeThread();
        // m_pCtrl is read after the ready event, when the running thread has set it.
        ASSERT_EQ(WaitForSingleObject(thread->m_hReady, 20000), WAIT_OBJECT_0);
        ASSERT_NE(thread->m_pCtrl, nullptr);
    }
    void TearDown() override
    {
        // The handle is still null if SetUp failed before duplicating it.
        if (handle) {
            // A timeout means that the thread still runs; in the other case the thread pointer is
            // not touched.
            if (WaitForSingleObject(handle, 0) == WAIT_TIMEOUT) {
                thread->m_pCtrl->stopService();
                thread->StopThread();
                PostThreadMessageA(threadId, WM_QUIT, 0, 0);
            }
            EXPECT_EQ(WaitForSingleObject(handle, 20000), WAIT_OBJECT_0);
            CloseHandle(handle);
        }
        CloseHandle(exited);
        peer.Stop();
        EXPECT_EQ(OnLineMsgsOutstanding(), m_before);
    }

    CCameraPeer peer;
    CCamOwner owner;
    CProbeNetThread* thread = nullptr;
    HANDLE handle = nullptr;
    HANDLE exited = nullptr;
    DWORD threadId = 0;
    int done = 0;
    int m_before = 0;
};

TEST_F(NetThreadTest, StreamRunsOnTheNetThread)
{
    // Three codes give three frames, and each frame asks for the next, so three 0x2302 requests
    // are expected.
    peer.Script().frameSizeCodes = {1, 2, 3};
    std::atomic<int> frames{0};
    owner.onFrame = [&](const tagOnLineFrame*) {
        ++frames;
        thread->m_pCtrl->reqNextFrame();  // queued; the net thread sends it
    };
    ASSERT_EQ(thread->m_pCtrl->startService(StartRecord(owner.Window()), peer.Port()), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_CAM_ACK, 0x2102) == 1 && frames == 3; }));
    ASSERT_TRUE(peer.WaitForRequest(0x2302, 3));
    ASSERT_EQ(thread->m_pCtrl->reqDout(5), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_NET_NOTICE) == 1; }));
    EXPECT_EQ(owner.Events(WM_DVR_FRAME)[2].width, 720);
    EXPECT_EQ(thread->m_pCtrl->stopService(), 1);
    EXPECT_TRUE(peer.WaitForRequest(0x2005));
}

TEST_F(NetThreadTest, RequestsQueuedBeforeTheConnectionAreReleasedUnsent)
{
    ASSERT_EQ(thread->m_pCtrl->reqDout(7), 1);
    ASSERT_EQ(thread->m_pCtrl->reqInstallInfo(), 1);
    // With no connection the net thread takes the requests and frees them, which shows as the
    // count returning to its start value.
    ASSERT_TRUE(owner.PumpUntil([&] { return OnLineMsgsOutstanding() == m_before; }));
    ASSERT_EQ(thread->m_pCtrl->startService(StartRecord(owner.Window()), peer.Port()), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_CAM_ACK, 0x2102) == 1; }));
    // Requests leave in order, so when this one arrives, an earlier one would have arrived too.
    // One 0x2008 and no 0x2009 therefore show that the first two were dropped.
    ASSERT_EQ(thread->m_pCtrl->reqDout(8), 1);  // one sent now marks the end of what was sent
    ASSERT_TRUE(peer.WaitForRequest(0x2008));
    EXPECT_EQ(peer.CountRequests(0x2008), 1);
    EXPECT_EQ(peer.CountRequests(0x2009), 0);
}

TEST_F(NetThreadTest, RefusedStartClosesTheStreamAndDropsWaitingRequests)
{
    peer.Script().startStatus = 0xF305;
    ASSERT_EQ(thread->m_pCtrl->startService(StartRecord(owner.Window()), peer.Port()), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_NET_ERROR, 0xF305) == 1; }));
    EXPECT_FALSE(thread->m_pCtrl->isConnected());
    EXPECT_TRUE(peer.WaitForClosed(1));
    // The request is still accepted with 1 after the refusal; that it is dropped shows in the
    // count alone.
    ASSERT_EQ(thread->m_pCtrl->reqDout(1), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return OnLineMsgsOutstanding() == m_before; }));
    EXPECT_EQ(peer.CountRequests(0x2008), 0);
}

TEST_F(NetThreadTest, StopEndsTheLoopThreadLivesUntilQuit)
{
    thread->StopThread();
    ASSERT_EQ(WaitForSingleObject(exited, 20000), WAIT_OBJECT_0);
    // The loop has ended but the thread has not, and done is still 0.
    EXPECT_EQ(WaitForSingleObject(handle, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(PostThreadMessageA(threadId, WM_QUIT, 0, 0));
    ASSERT_EQ(WaitForSingleObject(handle, 20000), WAIT_OBJECT_0);
    EXPECT_EQ(done, 1);
}

TEST_F(NetThreadTest, QuitWhileRunningEndsTheThread)
{
    ASSERT_TRUE(PostThreadMessageA(threadId, WM_QUIT, 0, 0));
    ASSERT_EQ(WaitForSingleObject(handle, 20000), WAIT_OBJECT_0);
    EXPECT_EQ(done, 1);
    // Starts at 1, so a failed GetExitCodeThread cannot pass for exit code 0.
    DWORD code = 1;
    GetExitCodeThread(handle, &code);
    EXPECT_EQ(code, 0u);
}

}  // namespace
