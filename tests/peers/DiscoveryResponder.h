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
    // Answers at a second address as well, on the same port, from a socket
    // of that address, with the same scripts: a recorder with two
    // interfaces. After Start.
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
    void Answer(SOCKET socket, const uint8_t* buffer, int n, const sockaddr_in& from, int fromLength);

    std::string m_strAddress;
    uint16_t m_nPort;
    SOCKET m_hSocket = INVALID_SOCKET;
    SOCKET m_hOther = INVALID_SOCKET;
    SOCKET m_hSecond = INVALID_SOCKET;
    CUdpLoop m_loop;
    CUdpLoop m_secondLoop;

    std::mutex m_lock;
    std::map<uint16_t, std::vector<Bytes>> m_scripts;
    std::vector<Bytes> m_requests;
    uint16_t m_nLastSenderPort = 0;
};
