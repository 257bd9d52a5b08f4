/*
 * Runs a listening socket on loopback with one accepting thread and one thread per connection, and
 * keeps the request log and counts that tests wait on. AcceptThread lists a client and starts a
 * ConnectionThread for it, which runs the derived Serve and then closes the socket. Changes to the
 * log and the counts are made under m_mutex and followed by Signal, which wakes WaitFor to test
 * its condition again. The socket of a listed connection is closed by whoever turns its open flag
 * from 1 to 0 while holding its sendLock.
 */
#include "framework/Framework.h"

#include "peers/LoopbackServer.h"

#include <algorithm>

CLoopbackServer::CLoopbackServer(bool noDelay) : m_noDelay(noDelay)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_changed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CLoopbackServer::~CLoopbackServer()
{
    Stop();
    CloseHandle(m_changed);
    WSACleanup();
}

bool CLoopbackServer::Start()
{
    m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_listen == INVALID_SOCKET)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    int length = sizeof(address);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listen, 8) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_acceptThread = CreateThread(nullptr, 0, AcceptThread, this, 0, nullptr);
    return m_acceptThread != nullptr;
}

void CLoopbackServer::Stop()
{
    // The exchange lets only the first call do the work, so the base destructor may call Stop
    // again after a derived one has.
    if (InterlockedExchange(&m_stopping, 1))
        return;
    if (m_listen != INVALID_SOCKET) {
        // Closing the listener makes a blocked accept fail, which is what ends the accept thread
        // waited for below.
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
    }
    if (m_acceptThread) {
        WaitForSingleObject(m_acceptThread, INFINITE);
        CloseHandle(m_acceptThread);
        m_acceptThread = nullptr;
    }
    // No connection can be added once the accept thread is gone, so this reaches the whole list,
    // and a Serve blocked in recv returns.
    CloseAll();
    std::vector<Connection*> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out under the lock but waited for without it: ConnectionThread needs m_mutex to
        // count its end, so holding it here would deadlock.
        connections.swap(m_connections);
    }
    for (Connection* connection : connections) {
        WaitForSingleObject(connection->thread, INFINITE);
        CloseHandle(connection->thread);
        delete connection;
    }
}

DWORD WINAPI CLoopbackServer::AcceptThread(void* self)
{
    auto* server = static_cast<CLoopbackServer*>(self);
    for (;;) {
        SOCKET client = accept(server->m_listen, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return 0;  // the listening socket was closed
        if (server->m_noDelay) {
            BOOL noDelay = TRUE;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
        }
        Connection* connection = server->NewConnection();
        connection->server = server;
        connection->socket = client;
        {
            std::lock_guard<std::mutex> lock(server->m_mutex);
            // A client accepted while Stop is under way is dropped before it is listed or given a
            // thread.
            if (server->m_stopping) {
                closesocket(client);
                delete connection;
                return 0;
            }
            server->m_connections.push_back(connection);
            // The list does not shrink before Stop, so its length after the push gives ids 1, 2, 3
            // without repeats.
            connection->id = static_cast<int>(server->m_connections.size());
        }
        connection->thread = CreateThread(nullptr, 0, ConnectionThread, connection, 0, nullptr);
        server->Signal();
    }
}

DWORD WINAPI CLoopbackServer::ConnectionThread(void* parameter)
{
    auto* connection = static_cast<Connection*>(parameter);
    CLoopbackServer* server = connection->server;
    server->Serve(*connection);
    {
        // Under sendLock the socket cannot be closed in the middle of another thread's send. The
        // exchange skips the close when the peer's side has already done it.
        std::lock_guard<std::mutex> lock(connection->sendLock);
        if (InterlockedExchange(&connection->open, 0))
            closesocket(connection->socket);
    }
    {
        std::lock_guard<std::mutex> lock(server->m_mutex);
        // Counted after the close, so once WaitForClosed returns true the sockets it counted are
        // really closed.
        ++server->m_closed;
    }
    server->Signal();
    return 0;
}

void CLoopbackServer::Signal()
{
    SetEvent(m_changed);
}

void CLoopbackServer::Record(const Connection& connection, const tagNetMsgHeader& header,
                             const std::vector<uint8_t>& body)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back({connection.id, header, body});
    }
    Signal();
}

CLoopbackServer::Connection* CLoopbackServer::Newest()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections.empty() ? nullptr : m_connections.back();
}

bool CLoopbackServer::SendAll(SOCKET socket, const uint8_t* bytes, size_t size)
{
    size_t sent = 0;
    while (sent < size) {
        // send may take only part of the buffer, so the loop goes on from the first byte not yet
        // taken.
        const int n = send(socket, reinterpret_cast<const char*>(bytes + sent), static_cast<int>(size - sent), 0);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::vector<tagPeerRequest> CLoopbackServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int CLoopbackServer::CountRequests(uint16_t command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
                                          [&](const tagPeerRequest& r) { return r.header.command == command; }));
}

int CLoopbackServer::Connections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_connections.size());
}

int CLoopbackServer::ClosedConnections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

bool CLoopbackServer::WaitFor(DWORD guardMs, const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps to 0 between the two
        // readings.
        if (GetTickCount() - start > guardMs)
            return false;
        // The event wakes one waiter and resets, so another waiter may use up the signal; the 50
        // ms limit makes the condition be tested again anyway.
        WaitForSingleObject(m_changed, 50);
    }
    return true;
}

bool CLoopbackServer::WaitForRequest(uint16_t command, int count, DWORD guardMs)
{
    return WaitFor(guardMs, [&] { return CountRequests(command) >= count; });
}

bool CLoopbackServer::WaitForConnections(int count, DWORD guardMs)
{
    return WaitFor(guardMs, [&] { return Connections() >= count; });
}

bool CLoopbackServer::WaitForClosed(int count, DWORD guardMs)
{
    return WaitFor(guardMs, [&] { return ClosedConnections() >= count; });
}

void CLoopbackServer::CloseAll()
{
    std::vector<Connection*> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied so that m_mutex is not held while waiting for a sendLock that a slow send may be
        // holding.
        connections = m_connections;
    }
    for (Connection* connection : connections) {
        std::lock_guard<std::mutex> lock(connection->sendLock);
        if (InterlockedExchange(&connection->open, 0)) {
            shutdown(connection->socket, SD_BOTH);
            closesocket(connection->socket);
        }
    }
}
