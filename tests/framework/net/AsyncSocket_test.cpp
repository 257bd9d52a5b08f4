/*
 * Drives CAsyncSocket over loopback: datagrams and a TCP stream are echoed, an option is set, a
 * connect is refused and handles are looked up. The echoing sockets are made on a SocketThread,
 * whose message loop delivers their notices, while the client sockets belong to the test's thread
 * and get theirs as PumpUntil runs. Handlers record what they saw in member fields that the tests
 * then check; the fields written on the socket thread and read by a test are atomic. A
 * SocketThread's constructor waits for the set-up, and its destructor ends the loop and lets the
 * same thread delete the sockets.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "framework/TestThreads.h"

#include <atomic>
#include <string>

namespace {

class SocketsStarted : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AfxSocketInit()); }
};

// Answers every datagram to its sender, on the thread that created it.
class CUdpEcho : public CAsyncSocket {
public:
    void OnReceive(int errorCode) override
    {
        m_threadSeen = GetCurrentThreadId();
        char buffer[2048];
        CString from;
        UINT port = 0;
        const int n = ReceiveFrom(buffer, sizeof(buffer), from, port);
        // Zero is let through because an empty datagram is valid UDP and must be echoed too; a
        // failed read gives a negative count.
        if (errorCode == 0 && n >= 0)
            SendTo(buffer, n, port, from);
    }
    std::atomic<DWORD> m_threadSeen{0};
};

// Keeps what arrives and who sent it.
class CUdpClient : public CAsyncSocket {
public:
    void OnReceive(int errorCode) override
    {
        m_threadSeen = GetCurrentThreadId();
        char buffer[2048];
        const int n = ReceiveFrom(buffer, sizeof(buffer), m_from, m_fromPort);
        if (errorCode == 0 && n >= 0) {
            m_data.assign(buffer, static_cast<size_t>(n));
            // The count is what shows that an empty datagram came, since it leaves m_data empty
            // just as if nothing had arrived.
            ++m_datagrams;
        }
    }
    std::string m_data;
    int m_datagrams = 0;
    CString m_from;
    UINT m_fromPort = 0;
    // Not atomic, unlike the echo's field: this handler runs on the test's thread, which is also
    // the reader.
    DWORD m_threadSeen = 0;
};

// A thread with a message loop that owns the sockets made by setUp.
class SocketThread {
public:
    explicit SocketThread(std::function<void()> setUp)
    {
        CEvent ready;
        // ready is a local of the constructor, captured by reference; it serves because the
        // constructor waits on it below. setUp is copied, so the thread has its own.
        m_id = m_threads.Start([this, setUp, &ready] {
            MSG msg;
            // Posting to a thread that has no queue fails, so it must exist before the constructor
            // returns and the destructor can post WM_QUIT.
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // make the queue
            // Runs here and not in the constructor, so that the sockets it creates belong to this
            // thread and are notified by the loop below.
            setUp();
            ready.SetEvent();
            RunMessageLoop();
            // Read only after the loop has ended, which is why a test can still assign it once the
            // constructor has returned.
            m_tearDown();
        });
        ready.Lock(30000);
    }
    ~SocketThread()
    {
        // WM_QUIT ends the loop, and Join then waits until m_tearDown has run. What m_tearDown
        // captures must therefore live until this destructor is done.
        PostThreadMessageA(m_id, WM_QUIT, 0, 0);
        m_threads.Join();
    }
    DWORD Id() const { return m_id; }
    // Starts as an empty lambda, because calling a std::function that holds nothing throws.
    std::function<void()> m_tearDown = [] {};

private:
    Win32Threads m_threads;
    DWORD m_id = 0;
};

// Finds the port the system chose when a socket was created with port 0. Returns 0 on failure,
// which no bound socket has, so callers can test for it.
UINT LocalPort(CAsyncSocket& socket)
{
    CString address;
    UINT port = 0;
    return socket.GetSockName(address, port) ? port : 0;
}

TEST_F(SocketsStarted, UdpEchoNotifiesOnTheCreatingThreads)
{
    // On the heap because it has to be deleted on the socket thread, not where this scope ends.
    CUdpEcho* echo = new CUdpEcho;
    UINT echoPort = 0;
    SocketThread thread([&] {
        if (echo->Create(0, SOCK_DGRAM, FD_READ, "127.0.0.1"))
            echoPort = LocalPort(*echo);
    });
    thread.m_tearDown = [echo] { delete echo; };
    ASSERT_NE(echoPort, 0u);

    CUdpClient client;
    ASSERT_TRUE(client.Create(0, SOCK_DGRAM, FD_READ, "127.0.0.1"));
    int expected = 0;
    // The fill letter follows from the size: 5 gives 'f', 1 gives 'b', and 1400 gives 'w' because
    // 1400 % 26 is 22. Size 0 gives an empty payload.
    for (size_t size : {5u, 1u, 1400u, 0u}) {
        const std::string payload(size, static_cast<char>('a' + size % 26));
        ASSERT_EQ(client.SendTo(payload.data(), static_cast<int>(size), echoPort, "127.0.0.1"), static_cast<int>(size));
        ++expected;
        // Each echo is awaited before the next send, since OnReceive overwrites m_data.
        ASSERT_TRUE(PumpUntil([&] { return client.m_datagrams == expected; })) << "size " << size;
        EXPECT_EQ(client.m_data, payload);
    }
    EXPECT_STREQ(client.m_from, "127.0.0.1");
    EXPECT_EQ(client.m_fromPort, echoPort);
    EXPECT_EQ(client.m_threadSeen, GetCurrentThreadId());
    EXPECT_EQ(echo->m_threadSeen.load(), thread.Id());
}

TEST_F(SocketsStarted, BroadcastOptionCanBeSwitchedOn)
{
    CAsyncSocket socket;
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
    BOOL on = TRUE;
    ASSERT_TRUE(socket.SetSockOpt(SO_BROADCAST, &on, sizeof(on)));
    BOOL value = FALSE;
    int length = sizeof(value);
    ASSERT_TRUE(socket.GetSockOpt(SO_BROADCAST, &value, &length));
    EXPECT_TRUE(value);
}

// The server side of the TCP echo: one connection, echoed back.
class CEchoConnection : public CAsyncSocket {
public:
    void OnReceive(int) override
    {
        char buffer[4096];
        const int n = Receive(buffer, sizeof(buffer));
        if (n > 0)
            Send(buffer, n);
    }
    // Runs on the socket thread when the peer has closed; the flag is what the test polls for.
    void OnClose(int) override
    {
        m_peerClosed = true;
        Close();
    }
    std::atomic<bool> m_peerClosed{false};
};

class CEchoListener : public CAsyncSocket {
public:
    void OnAccept(int errorCode) override
    {
        m_acceptThread = GetCurrentThreadId();
        // The accepted connection is put into m_connection, so its notices go to that object's
        // handlers.
        if (errorCode == 0 && Accept(m_connection))
            m_accepted = true;
    }
    CEchoConnection m_connection;
    std::atomic<bool> m_accepted{false};
    std::atomic<DWORD> m_acceptThread{0};
};

class CTcpClient : public CAsyncSocket {
public:
    void OnConnect(int errorCode) override
    {
        // Set on failure as well: it says that the attempt is over, and m_connectError says how it
        // went. The initial -1 there keeps "not called yet" apart from 0, success.
        m_connected = true;
        m_connectError = errorCode;
        m_connectThread = GetCurrentThreadId();
    }
    void OnReceive(int) override
    {
        char buffer[4096];
        const int n = Receive(buffer, sizeof(buffer));
        // Appends because TCP keeps no message boundaries, so one echo may come in several pieces.
        if (n > 0)
            m_data.append(buffer, static_cast<size_t>(n));
    }
    void OnSend(int) override { ++m_sendReady; }
    bool m_connected = false;
    int m_connectError = -1;
    DWORD m_connectThread = 0;
    int m_sendReady = 0;
    std::string m_data;
};

TEST_F(SocketsStarted, TcpEchoConnectsSendsReceivesAndCloses)
{
    CEchoListener* listener = new CEchoListener;
    UINT port = 0;
    SocketThread thread([&] {
        if (listener->Create(0, SOCK_STREAM, CAsyncSocket::kAllEvents, "127.0.0.1") && listener->Listen())
            port = LocalPort(*listener);
    });
    thread.m_tearDown = [listener] { delete listener; };
    ASSERT_NE(port, 0u);

    CTcpClient client;
    ASSERT_TRUE(client.Create());
    // A connect that can't finish at once returns FALSE with WSAEWOULDBLOCK; that is no failure,
    // and the result comes through OnConnect.
    if (!client.Connect("127.0.0.1", port)) {
        ASSERT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
    }
    ASSERT_TRUE(PumpUntil([&] { return client.m_connected; }));
    EXPECT_EQ(client.m_connectError, 0);
    EXPECT_EQ(client.m_connectThread, GetCurrentThreadId());
    ASSERT_TRUE(PumpUntil([&] { return client.m_sendReady > 0; }));

    CString peer;
    UINT peerPort = 0;
    ASSERT_TRUE(client.GetPeerName(peer, peerPort));
    EXPECT_STREQ(peer, "127.0.0.1");
    EXPECT_EQ(peerPort, port);

    const std::string message = "ping over loopback";
    ASSERT_EQ(client.Send(message.data(), static_cast<int>(message.size())), static_cast<int>(message.size()));
    // Waits for at least the full length, and the comparison after it then also catches surplus
    // bytes.
    ASSERT_TRUE(PumpUntil([&] { return client.m_data.size() >= message.size(); }));
    EXPECT_EQ(client.m_data, message);
    EXPECT_TRUE(listener->m_accepted.load());
    EXPECT_EQ(listener->m_acceptThread.load(), thread.Id());

    client.ShutDown(CAsyncSocket::both);
    client.Close();
    ASSERT_TRUE(PumpUntil([&] { return listener->m_connection.m_peerClosed.load(); }));
}

TEST_F(SocketsStarted, ConnectToAClosedPortReportsTheError)
{
    // A port that was just free on loopback.
    CAsyncSocket probe;
    ASSERT_TRUE(probe.Create(0, SOCK_STREAM, CAsyncSocket::kAllEvents, "127.0.0.1"));
    const UINT port = LocalPort(probe);
    probe.Close();

    CTcpClient client;
    ASSERT_TRUE(client.Create());
    if (client.Connect("127.0.0.1", port)) {
        FAIL() << "connected to a closed port";
    }
    // The refusal may come at once or later through OnConnect, and both ways must end in
    // WSAECONNREFUSED.
    if (CAsyncSocket::GetLastError() == WSAEWOULDBLOCK) {
        ASSERT_TRUE(PumpUntil([&] { return client.m_connected; }));
        EXPECT_EQ(client.m_connectError, WSAECONNREFUSED);
    } else {
        EXPECT_EQ(CAsyncSocket::GetLastError(), WSAECONNREFUSED);
    }
}

TEST_F(SocketsStarted, HandlesMapToTheirObjectsOnTheCreatingThreadOnly)
{
    CAsyncSocket socket;
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
    // A copy of the handle, as Close resets the object's own to INVALID_SOCKET and the lookup
    // after it needs the old value.
    const SOCKET handle = socket;
    EXPECT_EQ(CAsyncSocket::FromHandle(handle), &socket);
    // Starts non-null, so that the nullptr found below must have been written by the other thread.
    CAsyncSocket* seenElsewhere = &socket;
    Win32Threads other;
    other.Start([&] { seenElsewhere = CAsyncSocket::FromHandle(handle); });
    other.Join();
    EXPECT_EQ(seenElsewhere, nullptr);
    socket.Close();
    EXPECT_EQ(CAsyncSocket::FromHandle(handle), nullptr);
    EXPECT_EQ(socket.m_hSocket, INVALID_SOCKET);
}

TEST_F(SocketsStarted, ConnectNeedsAnAddress)
{
    CAsyncSocket stream;
    ASSERT_TRUE(stream.Create());
    // The cast makes the null a string address; the empty string below must be refused with the
    // same error.
    EXPECT_FALSE(stream.Connect(static_cast<LPCSTR>(nullptr), 80));
    EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEINVAL);
    EXPECT_FALSE(stream.Connect("", 80));
    EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEINVAL);
}

}  // namespace
