// The skeleton both message peers on loopback share: a listening socket on
// 127.0.0.1 at a port chosen at run time, a Win32 thread accepting
// connections and one Win32 thread per connection, the log of requests
// received, and the waits a test needs. A peer derives from it and serves
// each connection in Serve().
#pragma once

#include "framework/Framework.h"

#include "protocol/WireFormat.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct tagPeerRequest {
    int connection;  // 1, 2, ... in the order connections were accepted
    tagNetMsgHeader header;
    std::vector<uint8_t> body;
};

class CLoopbackServer {
public:
    CLoopbackServer(const CLoopbackServer&) = delete;
    CLoopbackServer& operator=(const CLoopbackServer&) = delete;

    bool Start();  // listens on 127.0.0.1 at a free port
    void Stop();
    int Port() const { return m_port; }

    std::mutex& Lock() { return m_mutex; }

    // Requests received so far (a copy).
    std::vector<tagPeerRequest> Requests();
    int CountRequests(uint16_t command);
    // Waits until `count` requests with this command have arrived; false
    // when the guard time passes first (a hang, not a timing check).
    bool WaitForRequest(uint16_t command, int count = 1, DWORD guardMs = 20000);
    bool WaitForConnections(int count, DWORD guardMs = 20000);
    bool WaitForClosed(int count, DWORD guardMs = 20000);
    int Connections();
    int ClosedConnections();

    // Closes every open connection from the peer's side.
    void CloseAll();

protected:
    struct Connection {
        virtual ~Connection() = default;
        CLoopbackServer* server = nullptr;
        SOCKET socket = INVALID_SOCKET;
        int id = 0;
        HANDLE thread = nullptr;
        std::mutex sendLock;
        volatile LONG open = 1;
    };

    // noDelay: accepted sockets send at once (TCP_NODELAY).
    explicit CLoopbackServer(bool noDelay);
    // A derived peer calls Stop() in its own destructor: the connection
    // threads call its Serve().
    virtual ~CLoopbackServer();

    virtual Connection* NewConnection() { return new Connection; }
    // Serves one connection until it ends; the socket is closed after.
    virtual void Serve(Connection& connection) = 0;

    void Record(const Connection& connection, const tagNetMsgHeader& header, const std::vector<uint8_t>& body);
    void Signal();
    // The newest connection, or null when none was accepted yet.
    Connection* Newest();
    // Sends every byte of the buffer; false when the socket fails.
    static bool SendAll(SOCKET socket, const uint8_t* bytes, size_t size);

    std::mutex m_mutex;  // guards the log, the connections and a derived peer's script
    std::vector<tagPeerRequest> m_requests;

private:
    static DWORD WINAPI AcceptThread(void* self);
    static DWORD WINAPI ConnectionThread(void* connection);
    bool WaitFor(DWORD guardMs, const std::function<bool()>& done);

    const bool m_noDelay;
    SOCKET m_listen = INVALID_SOCKET;
    int m_port = 0;
    HANDLE m_acceptThread = nullptr;
    HANDLE m_changed = nullptr;  // auto-reset: set on every recorded change
    volatile LONG m_stopping = 0;
    std::vector<Connection*> m_connections;
    int m_closed = 0;
};
