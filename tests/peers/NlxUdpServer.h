// The registration server's UDP form for tests, on 127.0.0.1 at an
// ephemeral port. It unmasks each list request with the byte at offset 13,
// logs it, and answers as a registration server does: one head datagram,
// then one datagram per record, all masked with a mask of its own. Records
// are generated from their index. Serves on a Win32 thread.
#pragma once

#include "framework/Framework.h"

#include "tests/peers/UdpLoop.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct tagNlxUdpRequest {
    uint32_t modelWord = 0;
    uint8_t kind = 0;
    uint32_t fieldBits = 0;
    uint32_t bodyLength = 0;
    uint32_t start = 0;
    uint32_t count = 0;
    std::string identifier;
    size_t size = 0;
};

struct tagNlxUdpOptions {
    int total = 0;
    int emptyFrom = -1;     // answers from this start index carry no record
    int splitAt = 0;        // > 0: each record goes out in two datagrams, cut here
    bool staleHead = false;  // a head for another start index goes out before each answer
    int dropRecord = -1;     // the record of this index is lost in the first answer that holds it
    bool strangerFirst = false;  // before the first answer, another socket (bound to 127.0.0.2)
                                 // sends a head and three records of its own to the client
};

class CNlxUdpServer {
public:
    CNlxUdpServer() = default;
    ~CNlxUdpServer();

    bool Start(const tagNlxUdpOptions& options);
    void Stop();
    uint16_t Port() const { return m_nPort; }
    std::vector<tagNlxUdpRequest> Requests();

private:
    void Answer(const uint8_t* data, int n, const sockaddr_in& to);
    void Send(const std::vector<uint8_t>& datagram, const sockaddr_in& to);
    void SendAsStranger(const sockaddr_in& to);

    tagNlxUdpOptions m_options;
    SOCKET m_hSocket = INVALID_SOCKET;
    CUdpLoop m_loop;
    uint16_t m_nPort = 0;
    uint8_t m_nMask = 0x21;
    bool m_bDropped = false;
    bool m_bStrangerSent = false;
    std::mutex m_lock;
    std::vector<tagNlxUdpRequest> m_requests;
};
