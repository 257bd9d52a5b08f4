// A discovery responder for tests: a recorder's UDP side on 127.0.0.1. It
// keeps every datagram it receives and answers each request, by its code,
// with the scripted datagrams, from the port it listens on. Recorders use
// 8404; tests that run in parallel cannot all bind it (Wine binds a UDP
// socket to its interface's port whatever loopback address is asked), so
// the responder takes an ephemeral port unless told otherwise and the
// sockets under test are pointed at it. Serves on a Win32 thread.
#pragma once

#include "framework/Framework.h"

#include "tests/peers/UdpLoop.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CDiscoveryResponder {
public:
    typedef std::vector<uint8_t> Bytes;

    explicit CDiscoveryResponder(const char* address = "127.0.0.1", uint16_t port = 0);
    ~CDiscoveryResponder();

    bool Start();
    // Serves on the host's own sockets instead (see HostUdp.h), so that
    // answers come from the responder's address and a second address can
    // answer on the same port.
    bool StartOnHostSockets();
    // Answers at a second address as well, on the same port, from a socket
    // of that address, with the same scripts: a recorder with two
    // interfaces. After StartOnHostSockets.
    bool AnswerAlsoAt(const char* address);
    void Stop();
    const std::string& Address() const { return m_strAddress; }
    uint16_t Port() const { return m_nPort; }

    // The datagrams sent back, in order, for every later request of this code.
    void Script(uint16_t requestCode, const std::vector<Bytes>& answers);
    std::vector<Bytes> Requests();
    // Waits (a bounded while) until this many requests have come.
    bool WaitForRequests(size_t count);
    // Sends a datagram to a port of 127.0.0.1 from the responder's port, or
    // from another port.
    bool SendTo(const Bytes& datagram, uint16_t toPort, bool fromOtherPort = false);
    uint16_t LastSenderPort();

private:
    // A host socket and the Win32 thread serving it.
    struct HostServer {
        CDiscoveryResponder* owner = nullptr;
        int socket = -1;
        HANDLE thread = nullptr;
    };
    static DWORD WINAPI ServeHost(LPVOID server);
    bool StartHostServer(HostServer& server, const char* address, uint16_t port);
    // Keeps a request; the scripted answers to it.
    std::vector<Bytes> Take(const uint8_t* buffer, int n, uint16_t fromPort);
    void Answer(SOCKET socket, const uint8_t* buffer, int n, const sockaddr_in& from, int fromLength);

    std::string m_strAddress;
    uint16_t m_nPort;
    SOCKET m_hSocket = INVALID_SOCKET;
    SOCKET m_hOther = INVALID_SOCKET;
    CUdpLoop m_loop;
    HostServer m_hostServers[2];
    volatile LONG m_bHostStop = 0;

    std::mutex m_lock;
    std::map<uint16_t, std::vector<Bytes>> m_scripts;
    std::vector<Bytes> m_requests;
    uint16_t m_nLastSenderPort = 0;
};
