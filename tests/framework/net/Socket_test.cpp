/*
 * Tests CSocket, whose blocking calls pump the thread's messages while they wait. A RawPeer on its
 * own thread plays the other end with plain Winsock and often holds its answer back until m_go is
 * set. CScriptedSocket runs a callback from inside the wait, so a test can cancel, close or
 * release the peer in the middle of a call, and CountingWindow shows which messages were
 * dispatched. The counts are meaningful only if the queue starts empty, so the fixture drains it
 * before each test and again after connecting.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "framework/TestThreads.h"

#include <atomic>
#include <string>

namespace {

// A plain blocking Winsock peer on loopback, run on its own thread: it
// accepts one connection and then follows the test's script.
class RawPeer {
public:
    // Binds to port 0, left so by the zeroed address, and asks getsockname which port the system
    // chose. Listening starts here, so a client can connect before the thread of Serve reaches
    // accept; the connection waits in the backlog.
    RawPeer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        SOCKADDR_IN address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<SOCKADDR*>(&address), sizeof(address));
        listen(m_listener, 1);
        int length = sizeof(address);
        getsockname(m_listener, reinterpret_cast<SOCKADDR*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~RawPeer()
    {
        // The order matters: the signal lets the thread leave its final wait, Join makes sure it
        // no longer uses the sockets, and only then are they closed.
        m_finish.SetEvent();
        m_threads.Join();
        if (m_connection != INVALID_SOCKET)
            closesocket(m_connection);
        closesocket(m_listener);
    }

    // Accepts, then runs script with the connection.
    void Serve(std::function<void(SOCKET)> script)
    {
        m_threads.Start([this, script] {
            m_connection = accept(m_listener, nullptr, nullptr);
            if (m_connection != INVALID_SOCKET)
                script(m_connection);
            // Keeps the thread, and with it the connection, in place after the script returns. The
            // client therefore sees a close only if the script itself shuts the connection down.
            m_finish.Lock(60000);
        });
    }

    // Accepts, then waits for m_go and sends `data`.
    void SendOnGo(const std::string& data)
    {
        // data is copied into the lambda, because SendOnGo returns long before the thread sends
        // it.
        Serve([this, data](SOCKET s) {
            m_go.Lock(60000);
            send(s, data.data(), static_cast<int>(data.size()), 0);
        });
    }

    UINT Port() const { return m_port; }
    CEvent m_go;  // the script waits for this where it needs to

private:
    Win32Threads m_threads;
    SOCKET m_listener = INVALID_SOCKET;
    SOCKET m_connection = INVALID_SOCKET;
    UINT m_port = 0;
    // Starts unset and has a manual reset, so once the destructor has set it, it stays set.
    CEvent m_finish{FALSE, TRUE};
};

// Counts the messages pumped while it blocks and acts on the n-th.
class CScriptedSocket : public CSocket {
public:
    BOOL OnMessagePending() override
    {
        // Counted before the callback runs, so the callback sees 1 for the first message. The base
        // class is still asked afterwards, even when the callback has cancelled the call or closed
        // the socket.
        ++m_pending;
        if (m_onPending)
            m_onPending(m_pending);
        return CSocket::OnMessagePending();
    }
    int m_pending = 0;
    std::function<void(int)> m_onPending;
};

// A window that counts the messages dispatched to it.
class CountingWindow {
public:
    // The class stays registered for the life of the process, so for later windows the
    // registration fails and the existing class is used. Creating a window also resets the shared
    // count, so only one should be in use at a time.
    CountingWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &CountingWindow::Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "FrameworkTestCountingWindow";
        RegisterClassA(&wc);
        m_hWnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        s_count = 0;
    }
    ~CountingWindow() { DestroyWindow(m_hWnd); }
    void Post() { PostMessageA(m_hWnd, WM_USER + 7, 0, 0); }
    // Static because the window procedure is a static function and has no object to count in.
    static int s_count;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_USER + 7) {
            ++s_count;
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    HWND m_hWnd;
};
int CountingWindow::s_count = 0;

class BlockingSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit());
        DispatchWaitingMessages();
    }

    // Each test counts the messages pumped during its calls: none may be
    // left from before.
    static void DispatchWaitingMessages()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    void ConnectTo(CSocket& socket, const RawPeer& peer)
    {
        ASSERT_TRUE(socket.Create());
        ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port())) << CAsyncSocket::GetLastError();
        // Connecting can leave messages of its own in the queue, and they would upset the counts.
        DispatchWaitingMessages();
    }
    // The scripted socket counts the messages pumped from here on.
    void ConnectTo(CScriptedSocket& socket, const RawPeer& peer)
    {
        // The cast picks the overload for CSocket; without it this function would call itself
        // without end.
        ConnectTo(static_cast<CSocket&>(socket), peer);
        // Connect blocks too and may have run OnMessagePending, so the count restarts after it.
        socket.m_pending = 0;
    }
};

TEST_F(BlockingSocket, ReceiveCancelledFromOnMessagePending)
{
    RawPeer peer;
    peer.SendOnGo("late");
    CScriptedSocket socket;
    ConnectTo(socket, peer);
    CountingWindow window;
    // One message is posted before the call, and callbacks 1 and 2 each post another, which makes
    // three. The third callback cancels while the third message is still queued. Fewer than three
    // have thus been dispatched when Receive returns, and the drain below brings the count to
    // exactly 3.
    socket.m_onPending = [&](int n) {
        if (n == 3)
            socket.CancelBlockingCall();
        else
            window.Post();  // keeps messages coming
    };
    window.Post();

    char buffer[16];
    EXPECT_EQ(socket.Receive(buffer, sizeof(buffer)), SOCKET_ERROR);
    EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEINTR);
    EXPECT_EQ(socket.m_pending, 3);
    EXPECT_FALSE(socket.IsBlocking());
    // Pumped while blocked, but not the message pending at the cancel.
    EXPECT_GE(CountingWindow::s_count, 1);
    // Kept aside before the drain, which raises the count further.
    const int dispatchedDuringCall = CountingWindow::s_count;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(CountingWindow::s_count, 3);
    EXPECT_LT(dispatchedDuringCall, 3);

    // The socket still works: the next call gets the data.
    socket.m_onPending = nullptr;
    // Only now may the peer send, so the data can't have ended the first call in place of the
    // cancel.
    peer.m_go.SetEvent();
    const int n = socket.Receive(buffer, sizeof(buffer));
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::string(buffer, 4), "late");
}

TEST_F(BlockingSocket, CloseFromOnMessagePendingEndsTheCallWithAnError)
{
    RawPeer peer;
    peer.Serve([](SOCKET) {});
    CScriptedSocket socket;
    ConnectTo(socket, peer);
    CountingWindow window;
    // The first post and those of callbacks 1 to 5 make six messages, so the sixth callback closes
    // the socket and m_pending ends at 6.
    socket.m_onPending = [&](int n) {
        if (n > 5)
            socket.Close();
        else
            window.Post();
    };
    window.Post();
    char buffer[16];
    EXPECT_EQ(socket.Receive(buffer, sizeof(buffer)), SOCKET_ERROR);
    EXPECT_EQ(socket.m_pending, 6);
    EXPECT_EQ(socket.m_hSocket, INVALID_SOCKET);
}

TEST_F(BlockingSocket, ReceiveReturnsDataThatArrivesWhileItPumps)
{
    RawPeer peer;
    peer.SendOnGo("hello");
    CScriptedSocket socket;
    ConnectTo(socket, peer);
    CountingWindow window;
    // The peer is released from inside the wait, so the data can't be there before Receive starts
    // pumping. The one posted message both triggers this callback and is the one counted below.
    socket.m_onPending = [&](int n) {
        if (n == 1)
            peer.m_go.SetEvent();
    };
    window.Post();
    char buffer[16];
    ASSERT_EQ(socket.Receive(buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(CountingWindow::s_count, 1);
}

TEST_F(BlockingSocket, ReceiveReportsTheOrderlyClose)
{
    RawPeer peer;
    peer.Serve([](SOCKET s) { shutdown(s, SD_BOTH); });
    CSocket socket;
    ConnectTo(socket, peer);
    char buffer[16];
    // A close by the peer gives 0, which a caller must tell apart from SOCKET_ERROR.
    EXPECT_EQ(socket.Receive(buffer, sizeof(buffer)), 0);
}

TEST_F(BlockingSocket, SendDeliversEveryByteOfALargeBuffer)
{
    constexpr int kSize = 8 * 1024 * 1024;  // far beyond the socket buffers
    // Both are declared before peer and so destroyed after it: its destructor has joined the
    // thread that writes them by then.
    std::atomic<long long> received{0};
    std::atomic<unsigned> checksum{0};
    RawPeer peer;
    peer.Serve([&](SOCKET s) {
        char buffer[65536];
        unsigned sum = 0;
        long long total = 0;
        // recv returns 0 once the test has shut down its sending side, and that ends the loop.
        for (int n; (n = recv(s, buffer, sizeof(buffer), 0)) > 0;) {
            for (int i = 0; i < n; ++i)
                sum = sum * 31 + static_cast<unsigned char>(buffer[i]);
            total += n;
        }
        checksum = sum;
        received = total;
        // Set after both results are stored, so the test may read them as soon as its wait
        // succeeds.
        peer.m_go.SetEvent();
    });
    CSocket socket;
    ConnectTo(socket, peer);
    std::string data(kSize, '\0');
    unsigned sum = 0;
    for (int i = 0; i < kSize; ++i) {
        // i * 7 alone repeats every 256 bytes; i / 4096 shifts the pattern by one per block. Byte
        // 0 is 0, but byte 4096 is 28672 + 1, which is 1 when cut to a byte. Blocks that are
        // swapped or sent twice therefore tend to change the checksum.
        data[static_cast<size_t>(i)] = static_cast<char>(i * 7 + i / 4096);
        sum = sum * 31 + static_cast<unsigned char>(data[static_cast<size_t>(i)]);
    }
    ASSERT_EQ(socket.Send(data.data(), kSize), kSize);
    // Without this the peer would go on waiting in recv and never set m_go.
    socket.ShutDown(CAsyncSocket::sends);
    ASSERT_TRUE(peer.m_go.Lock(60000));
    EXPECT_EQ(received.load(), kSize);
    EXPECT_EQ(checksum.load(), sum);
}

TEST_F(BlockingSocket, ConnectToAClosedPortFails)
{
    CAsyncSocket probe;
    ASSERT_TRUE(probe.Create(0, SOCK_STREAM, CAsyncSocket::kAllEvents, "127.0.0.1"));
    CString address;
    UINT port = 0;
    ASSERT_TRUE(probe.GetSockName(address, port));
    probe.Close();
    CSocket socket;
    ASSERT_TRUE(socket.Create());
    EXPECT_FALSE(socket.Connect("127.0.0.1", port));
    // Unlike the asynchronous class, the blocking connect gives its final error here, with no
    // WSAEWOULDBLOCK to wait out.
    EXPECT_EQ(CAsyncSocket::GetLastError(), WSAECONNREFUSED);
}

TEST_F(BlockingSocket, QuitDuringACallEndsItAndStaysForTheLoop)
{
    RawPeer peer;
    peer.Serve([](SOCKET) {});
    CSocket socket;
    ConnectTo(socket, peer);
    // Queued before the call, so Receive meets the quit while it waits for a peer that sends
    // nothing.
    PostQuitMessage(7);
    char buffer[4];
    EXPECT_EQ(socket.Receive(buffer, sizeof(buffer)), SOCKET_ERROR);
    EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEINTR);
    MSG msg;
    // The quit must still be there with its exit code for the outer loop. Removing it also keeps
    // it from the tests that follow.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(BlockingSocket, ThreadMessagesWaitForTheThreadsOwnLoop)
{
    RawPeer peer;
    peer.SendOnGo("ok");
    CScriptedSocket socket;
    ConnectTo(socket, peer);
    // The peer answers only after the callback has run, so the waiting thread message must be
    // noticed during the call although it isn't taken from the queue.
    socket.m_onPending = [&](int n) {
        if (n == 1)
            peer.m_go.SetEvent();
    };
    constexpr UINT kThreadMessage = WM_APP + 3;
    // Such a message has no window, and dispatching it would simply lose it; it has to stay queued
    // until the thread's own loop asks for it.
    PostThreadMessageA(GetCurrentThreadId(), kThreadMessage, 11, 22);
    char buffer[4];
    ASSERT_EQ(socket.Receive(buffer, sizeof(buffer)), 2);
    EXPECT_GE(socket.m_pending, 1);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, kThreadMessage, kThreadMessage, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, 22);
}

// A global, as the timer procedure is a plain function that gets no pointer to a test's data.
int g_timerTicks = 0;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_timerTicks;
}

TEST_F(BlockingSocket, ThreadTimerTicksDuringACallReachTheirProcedure)
{
    RawPeer peer;
    peer.SendOnGo("ok");
    CScriptedSocket socket;
    ConnectTo(socket, peer);
    g_timerTicks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &CountTick);
    // The peer is released only after three ticks. Receive can return its data only if the timer
    // messages are dispatched while it blocks.
    socket.m_onPending = [&](int) {
        if (g_timerTicks >= 3)
            peer.m_go.SetEvent();
    };
    char buffer[4];
    EXPECT_EQ(socket.Receive(buffer, sizeof(buffer)), 2);
    KillTimer(nullptr, timer);
    EXPECT_GE(g_timerTicks, 3);
}

// A datagram socket that records whether its notice came while another
// socket was inside a blocking call.
class CBystander : public CAsyncSocket {
public:
    void OnReceive(int) override
    {
        char buffer[64];
        if (ReceiveFrom(buffer, sizeof(buffer), m_from, m_port) > 0) {
            ++m_received;
            if (m_watched && m_watched->IsBlocking())
                m_duringBlockingCall = true;
        }
    }
    // Not owned; it may be null, and then the handler only counts.
    CSocket* m_watched = nullptr;
    CString m_from;
    UINT m_port = 0;
    int m_received = 0;
    bool m_duringBlockingCall = false;
};

TEST_F(BlockingSocket, OtherSocketsWaitUntilTheCallEnds)
{
    RawPeer peer;
    peer.SendOnGo("done");
    CScriptedSocket socket;
    ConnectTo(socket, peer);

    CBystander bystander;
    ASSERT_TRUE(bystander.Create(0, SOCK_DGRAM, FD_READ, "127.0.0.1"));
    bystander.m_watched = &socket;
    CString address;
    UINT bystanderPort = 0;
    ASSERT_TRUE(bystander.GetSockName(address, bystanderPort));

    CountingWindow window;
    int rounds = 0;
    socket.m_onPending = [&](int n) {
        if (n == 1) {
            CAsyncSocket sender;
            sender.Create(0, SOCK_DGRAM);
            sender.SendTo("x", 1, bystanderPort, "127.0.0.1");
        }
        DWORD waiting = 0;
        // Asks how many bytes are waiting without reading them, so the datagram stays there for
        // the bystander's own handler.
        bystander.IOCtl(FIONREAD, &waiting);
        // Once the datagram is there, pump a while longer so its notice
        // arrives during the call, then let the peer answer.
        if (waiting > 0 && ++rounds == 20)
            peer.m_go.SetEvent();
        else {
            Sleep(1);
            window.Post();
        }
    };
    window.Post();
    char buffer[8];
    ASSERT_EQ(socket.Receive(buffer, sizeof(buffer)), 4);
    // The notice was held back, not lost: nothing is received during the call, and the pumping
    // below then delivers it.
    EXPECT_EQ(bystander.m_received, 0);
    ASSERT_TRUE(PumpUntil([&] { return bystander.m_received == 1; }));
    EXPECT_FALSE(bystander.m_duringBlockingCall);
}

// As a datagram client over the blocking class uses it: answers still
// arrive through OnReceive between blocking calls.
class CBlockingUdp : public CSocket {
public:
    void OnReceive(int) override
    {
        char buffer[64];
        CString from;
        UINT port = 0;
        const int n = ReceiveFrom(buffer, sizeof(buffer), from, port);
        if (n > 0)
            m_data.assign(buffer, static_cast<size_t>(n));
    }
    std::string m_data;
};

TEST_F(BlockingSocket, DatagramNoticesStillArriveBetweenCalls)
{
    CBlockingUdp receiver;
    ASSERT_TRUE(receiver.Create(0, SOCK_DGRAM, "127.0.0.1"));
    CString address;
    UINT port = 0;
    ASSERT_TRUE(receiver.GetSockName(address, port));
    CSocket sender;
    ASSERT_TRUE(sender.Create(0, SOCK_DGRAM, "127.0.0.1"));
    // The receiver makes no blocking call here, so its OnReceive has to be reached through
    // ordinary pumping.
    ASSERT_EQ(sender.SendTo("answer", 6, port, "127.0.0.1"), 6);
    ASSERT_TRUE(PumpUntil([&] { return !receiver.m_data.empty(); }));
    EXPECT_EQ(receiver.m_data, "answer");
    EXPECT_EQ(CSocket::FromHandle(receiver), &receiver);
}

}  // namespace
