/*
 * Runs the query thread against an FTP peer on the loopback address and checks both the nodes it
 * posts and the requests the peer received. A query goes into a ring slot through AddRequest, a
 * WM_NLX_REQUEST thread message names the slot, and the nodes come back as WM_RET_NLX_MSG posts to
 * the owner window, where the receiver must free them. An echo message sent after the request
 * marks the end of its nodes. A test starts the peer before it creates the thread, because the
 * thread is given the peer's port.
 */
#include "framework/Framework.h"

#include "orbisk/ThreadNLX.h"
#include "support/Gtest.h"
#include "tests/peers/NlxFtpPeer.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT WM_TEST_ECHO = WM_APP + 40;       // to the query thread
constexpr UINT WM_TEST_ECHO_BACK = WM_APP + 41;  // from it, after everything before

// The query thread with an echo: a thread message that comes back to the
// owner window once every message before it has been handled.
class CEchoThreadNLX : public CThreadNLX {
public:
    // Keeps the window handle, not the CWnd, because the echo is posted from the query thread and
    // MFC ties its window objects to the thread that made them. The owner window must exist by
    // now.
    explicit CEchoThreadNLX(CWnd* owner, volatile LONG* inFlight = nullptr)
        : CThreadNLX(owner, inFlight), m_hOwner(owner->GetSafeHwnd())
    {
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // A null hwnd marks a message posted to the thread itself. Posts from one thread to one
        // window keep their order, so the echo arrives behind every node posted before it.
        if (!msg->hwnd && msg->message == WM_TEST_ECHO) {
            ::PostMessageA(m_hOwner, WM_TEST_ECHO_BACK, 0, 0);
            return TRUE;
        }
        return CThreadNLX::PreTranslateMessage(msg);
    }

private:
    HWND m_hOwner;
};

class ThreadNLXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
        // The window belongs to the test's own thread, so the posts wait in that thread's queue
        // until Collect or DrainNodes takes them.
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "nlx owner", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
        // The login setting lives outside the fixture and would carry over from one test to the
        // next, so it is reset here and again in TearDown.
        SetNlxFtpLogin(nullptr, nullptr);
    }
    void TearDown() override
    {
        // Nodes still queued are freed while the window exists; once it is destroyed its posts are
        // gone and their memory would leak.
        DrainNodes();
        owner.DestroyWindow();
        peer.Stop();
        SetNlxFtpLogin(nullptr, nullptr);
        // Comes last, since the peer needs sockets until it has stopped.
        WSACleanup();
    }

    tagNlxQuery Query(const char* identifier)
    {
        // The zeroed struct and the size - 1 limits keep both strings terminated even when the
        // text is cut.
        tagNlxQuery q = {};
        std::strncpy(q.record.identifier, identifier, sizeof(q.record.identifier) - 1);
        std::strncpy(q.serverAddress, "127.0.0.1", sizeof(q.serverAddress) - 1);
        q.modelNo = kNlxModelRecorderTree;
        return q;
    }

    // Runs one query as the dialog does and collects the nodes it posts.
    std::vector<NLX_NODE> Run(CThreadNLX& thread, const tagNlxQuery& q)
    {
        // The message carries only the slot number, so the query must be in the ring before it is
        // posted.
        const int slot = thread.AddRequest(q);
        EXPECT_TRUE(thread.PostThreadMessage(WM_NLX_REQUEST, slot, 3));
        return Collect(thread);
    }

    // Waiting for the echo ends the loop even when a query brings no nodes, without guessing at a
    // time limit. It must be called after the requests it is to cover have been posted.
    std::vector<NLX_NODE> Collect(CThreadNLX& thread)
    {
        EXPECT_TRUE(thread.PostThreadMessage(WM_TEST_ECHO, 0, 0));
        std::vector<NLX_NODE> nodes;
        MSG msg;
        // GetMessage returns 0 on WM_QUIT and -1 on an error; both end the loop.
        while (::GetMessageA(&msg, owner.GetSafeHwnd(), 0, 0) > 0) {
            if (msg.message == WM_TEST_ECHO_BACK)
                break;
            if (msg.message == WM_RET_NLX_MSG) {
                NLX_NODE* node = reinterpret_cast<NLX_NODE*>(msg.wParam);
                // Copied before the free, as the post handed over the only pointer to the node.
                nodes.push_back(*node);
                std::free(node);
            }
        }
        return nodes;
    }

    // Takes every posted node off the queue, as the owner does (one off
    // the count of posts on their way for each).
    int DrainNodes(volatile LONG* inFlight = nullptr)
    {
        int n = 0;
        MSG msg;
        // The filter takes node posts only, so an echo stays in the queue, and PeekMessage returns
        // at once when there are none.
        while (::PeekMessageA(&msg, owner.GetSafeHwnd(), WM_RET_NLX_MSG, WM_RET_NLX_MSG, PM_REMOVE)) {
            std::free(reinterpret_cast<NLX_NODE*>(msg.wParam));
            if (inFlight)
                ::InterlockedDecrement(inFlight);
            ++n;
        }
        return n;
    }

    // Waits (a bounded while) for a condition, sleeping between looks.
    bool PumpFor(const std::function<bool()>& condition)
    {
        // 2000 looks 10 ms apart give about 20 seconds, with one more look after the last sleep.
        // No messages are taken here unless the condition does so.
        for (int i = 0; i < 2000; ++i) {
            if (condition())
                return true;
            ::Sleep(10);
        }
        return condition();
    }

    // The caller deletes the thread. The port is set before ResumeThread, so the thread has it
    // before it can take a request.
    CEchoThreadNLX* NewThread()
    {
        CEchoThreadNLX* thread = new CEchoThreadNLX(&owner);
        thread->SetServerPort(static_cast<uint16_t>(peer.Port()));
        thread->ResumeThread();
        return thread;
    }

    CWnd owner;
    CNlxFtpPeer peer;
};

TEST_F(ThreadNLXTest, FetchesTheTotalInBatchesOfTwenty)
{
    tagNlxFtpPeerOptions options;
    options.total = 45;
    ASSERT_TRUE(peer.Start(options));
    CEchoThreadNLX* thread = NewThread();
    const std::vector<NLX_NODE> nodes = Run(*thread, Query("GRP-7"));
    delete thread;

    ASSERT_EQ(45u, nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "DVR-%03zu", i);
        EXPECT_STREQ(name, nodes[i].name);
    }
    // Index 44 is 2C in hex, which is why the MAC ends in 2C while the serial and the address end
    // in 44.
    const NLX_NODE& last = nodes[44];
    EXPECT_STREQ("127.0.0.1", last.serverAddress);
    EXPECT_STREQ("GRP-7", last.identifier);
    EXPECT_STREQ("TELVA", last.model);
    EXPECT_STREQ("SN00044", last.serial);
    EXPECT_STREQ("00:1A:2B:00:00:2C", last.macText) << "capitals in the FTP form";
    EXPECT_STREQ("10.1.0.44", last.addressText);
    EXPECT_EQ(0u, last.address);

    const std::vector<std::string> requests = peer.Requests();
    ASSERT_EQ(3u, requests.size());
    const char* starts[] = {"start=0 ", "start=20 ", "start=40 "};
    for (size_t i = 0; i < 3; ++i) {
        // Position 0 means the request starts with this text, and the trailing space ends the
        // number, so start=200 would not pass for start=20. The last request still asks for 20
        // although only 5 records are left.
        EXPECT_EQ(0u, requests[i].find(starts[i])) << requests[i];
        EXPECT_NE(std::string::npos,
                  requests[i].find("count=20 bits=1 model=1282 body=596 kind=32 marks=1 id=GRP-7 serial= mac="))
            << requests[i];
    }
}

TEST_F(ThreadNLXTest, ReadsNoMoreRecordsThanItAskedFor)
{
    tagNlxFtpPeerOptions options;
    options.total = 45;
    options.extra = 7;  // every answer says 7 records more than it should and carries them
    ASSERT_TRUE(peer.Start(options));
    CEchoThreadNLX* thread = NewThread();
    const std::vector<NLX_NODE> nodes = Run(*thread, Query("GRP-7"));
    delete thread;
    // 20 of the 27 at 0 and at 20, then all 12 at 40 (fewer than asked for).
    ASSERT_EQ(52u, nodes.size());
    // Names in unbroken order show that the surplus was dropped: had all 27 of the first answer
    // been posted, DVR-020 would turn up a second time at index 27.
    for (size_t i = 0; i < nodes.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "DVR-%03zu", i);
        EXPECT_STREQ(name, nodes[i].name);
    }
    const std::vector<std::string> requests = peer.Requests();
    ASSERT_EQ(3u, requests.size());
    // The next start moves on by the 20 records taken, not the 27 sent, so the third request is at
    // 40 and not at 54.
    EXPECT_EQ(0u, requests[2].find("start=40 "));
}

TEST_F(ThreadNLXTest, StopsAtTheMostRecordsOneQueryMayBring)
{
    // The server's total is only its word: one that claims more than any
    // server holds is read up to the bound, and no further.
    tagNlxFtpPeerOptions options;
    options.total = 5000;
    ASSERT_TRUE(peer.Start(options));
    CEchoThreadNLX* thread = NewThread();
    // The bound of 50 splits into batches of 20, 20 and 10.
    thread->SetMostRecords(50);
    const std::vector<NLX_NODE> nodes = Run(*thread, Query("GRP-7"));
    delete thread;
    EXPECT_EQ(50u, nodes.size());
    const std::vector<std::string> requests = peer.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(0u, requests[2].find("start=40 count=10 ")) << "the last asks only for what is left";
    EXPECT_EQ(10000u, CThreadNLX::kMostRecordsPerQuery);
}

TEST_F(ThreadNLXTest, WaitsWhileTheOwnerHasNotTakenItsPosts)
{
    tagNlxFtpPeerOptions options;
    options.total = 45;
    ASSERT_TRUE(peer.Start(options));
    // Shared with the thread, which counts its posts here while the owner counts them off; it is
    // declared first so that it outlives the thread.
    volatile LONG inFlight = 0;
    CEchoThreadNLX* thread = new CEchoThreadNLX(&owner, &inFlight);
    thread->SetServerPort(static_cast<uint16_t>(peer.Port()));
    thread->SetMostPostsInFlight(8);
    thread->ResumeThread();
    const int slot = thread->AddRequest(Query("GRP-7"));
    ASSERT_TRUE(thread->PostThreadMessage(WM_NLX_REQUEST, slot, 3));
    // Nothing is taken: the thread stops at eight posts on their way and
    // waits, busy.
    ASSERT_TRUE(PumpFor([&] { return inFlight >= 8; }));
    EXPECT_TRUE(thread->IsBusy());
    EXPECT_EQ(8, inFlight);
    // Counted before the owner gives them back: as soon as it does, the
    // thread may post again.
    const int held = DrainNodes();
    EXPECT_EQ(8, held) << "the owner's queue held no more than that";
    ::InterlockedExchangeAdd(&inFlight, -held);
    // As the owner takes them, the rest come.
    ASSERT_TRUE(PumpFor([&] {
        DrainNodes(&inFlight);
        // Both halves are needed: an idle thread may have left posts in the queue, and the count
        // can touch zero between two batches.
        return !thread->IsBusy() && inFlight == 0;
    }));
    delete thread;
    EXPECT_EQ(0, inFlight);
    EXPECT_EQ(3u, peer.Requests().size()) << "all 45 were fetched";
}

TEST_F(ThreadNLXTest, EndsOnTotalZeroOrAnEmptyAnswer)
{
    struct {
        const char* name;
        int total;
        int emptyFrom;
        size_t nodes;
        size_t retrievals;
    } cases[] = {
        {"total 0", 0, -1, 0, 1},
        {"empty answer before the total", 45, 20, 20, 2},
        {"exactly one batch", 20, -1, 20, 1},
    };
    // With a total of 0 one retrieval is enough to learn it. In the second case the first answer
    // brings 20 nodes and the empty one at 20 ends the query, so 40 is never asked for. A total of
    // 20 is reached by the first batch, and no second request follows to confirm it.
    for (const auto& c : cases) {
        tagNlxFtpPeerOptions options;
        options.total = c.total;
        options.emptyFrom = c.emptyFrom;
        ASSERT_TRUE(peer.Start(options)) << c.name;
        CEchoThreadNLX* thread = NewThread();
        EXPECT_EQ(c.nodes, Run(*thread, Query("G")).size()) << c.name;
        delete thread;
        EXPECT_EQ(c.retrievals, peer.Requests().size()) << c.name;
        peer.Stop();
    }
}

TEST_F(ThreadNLXTest, LogsInWithTheLoginSetting)
{
    struct {
        const char* name;
        const char* serverUser;
        const char* serverPassword;
        const char* user;  // null: the default setting
        const char* password;
        size_t nodes;
    } cases[] = {
        {"defaults", "aa", "kq", nullptr, nullptr, 3},
        {"configured account", "ops", "s3cret", "ops", "s3cret", 3},
        {"password refused", "aa", "kq", "aa", "wrong", 0},
        {"server with another account", "ops", "s3cret", nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        tagNlxFtpPeerOptions options;
        options.total = 3;
        options.user = c.serverUser;
        options.password = c.serverPassword;
        ASSERT_TRUE(peer.Start(options)) << c.name;
        // Set for each case before the thread exists; null puts back the default left by the case
        // before.
        SetNlxFtpLogin(c.user, c.password);
        CEchoThreadNLX* thread = NewThread();
        EXPECT_EQ(c.nodes, Run(*thread, Query("G")).size()) << c.name;
        EXPECT_FALSE(thread->IsBusy());
        delete thread;
        // A refused login must end the query before any retrieval, so no request at the peer tells
        // this apart from an answer without records.
        EXPECT_EQ(c.nodes ? 1u : 0u, peer.Requests().size()) << c.name;
        peer.Stop();
    }
}

TEST_F(ThreadNLXTest, CutAnswerAndUnreachableServerPostNothingAndLeaveTheThreadIdle)
{
    tagNlxFtpPeerOptions options;
    options.total = 5;
    options.mode = "cut";
    ASSERT_TRUE(peer.Start(options));
    CEchoThreadNLX* thread = NewThread();
    // The request reached the peer, yet none of the records in the broken answer may be posted.
    EXPECT_EQ(0u, Run(*thread, Query("G")).size());
    EXPECT_EQ(1u, peer.Requests().size());
    EXPECT_FALSE(thread->IsBusy());
    const int port = peer.Port();
    peer.Stop();  // nothing listens on the port any more
    thread->SetServerPort(static_cast<uint16_t>(port));
    // The same thread is used again: getting the echo back shows that the first failure did not
    // end it and that a refused connection does not either.
    EXPECT_EQ(0u, Run(*thread, Query("G")).size());
    delete thread;
}

TEST_F(ThreadNLXTest, RingReusesSlotsAndIgnoresIndexesOutside)
{
    tagNlxFtpPeerOptions options;
    options.total = 2;
    ASSERT_TRUE(peer.Start(options));
    CEchoThreadNLX* thread = NewThread();
    // Nothing is posted yet, so the slots fill up without a query being run.
    for (int i = 0; i < CThreadNLX::kRingSize; ++i)
        ASSERT_EQ(i, thread->AddRequest(Query("G")));
    EXPECT_EQ(0, thread->AddRequest(Query("REUSED")));
    EXPECT_EQ(1, thread->AddRequest(Query("G")));

    // The first index past the end, and then -1, which as an unsigned WPARAM is the largest value
    // there is; a check on one side alone could miss one of them.
    ASSERT_TRUE(thread->PostThreadMessage(WM_NLX_REQUEST, CThreadNLX::kRingSize, 3));
    ASSERT_TRUE(thread->PostThreadMessage(WM_NLX_REQUEST, static_cast<WPARAM>(-1), 3));
    EXPECT_EQ(0u, Collect(*thread).size()) << "indexes outside the ring run nothing";
    EXPECT_EQ(0u, peer.Requests().size());

    // The slot is read when the message is handled, so slot 0 runs the later request that replaced
    // the first one.
    ASSERT_TRUE(thread->PostThreadMessage(WM_NLX_REQUEST, 0, 3));
    const std::vector<NLX_NODE> nodes = Collect(*thread);
    ASSERT_EQ(2u, nodes.size());
    EXPECT_STREQ("REUSED", nodes[0].identifier) << "slot 0 holds the 501st request";
    delete thread;
}

TEST_F(ThreadNLXTest, DestructionCutsARunningExchangeAndPostsNothingAfter)
{
    tagNlxFtpPeerOptions options;
    options.total = 5;
    options.mode = "stall";  // the answer never comes
    ASSERT_TRUE(peer.Start(options));
    CEchoThreadNLX* thread = NewThread();
    // Only the destructor can end this exchange: the receive would wait
    // far longer than the test may run.
    thread->Client()->SetIoTimeOut(3600 * 1000);
    const int slot = thread->AddRequest(Query("G"));
    ASSERT_TRUE(thread->PostThreadMessage(WM_NLX_REQUEST, slot, 3));
    // Waits until the peer has logged the retrieval, so that the delete below meets a thread in
    // the middle of an exchange and not one that has yet to connect.
    for (int i = 0; i < 2000 && peer.Requests().empty(); ++i)
        ::Sleep(10);
    ASSERT_EQ(1u, peer.Requests().size()) << "the retrieval is under way";
    EXPECT_TRUE(thread->IsBusy());

    delete thread;  // returns once the thread has ended
    // The thread has ended by now, so an empty queue here cannot fill up later.
    EXPECT_EQ(0, DrainNodes());
}

}  // namespace
