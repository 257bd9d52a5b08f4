// The receive loop both UDP peers on loopback share: a Win32 thread that
// hands every datagram arriving on a socket to a handler, looking for a stop
// every 50 ms. The socket stays the owner's: Stop() joins the thread only.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <functional>

class CUdpLoop {
public:
    typedef std::function<void(const uint8_t* data, int size, const sockaddr_in& from, int fromLength)> Handler;

    CUdpLoop() = default;
    ~CUdpLoop() { Stop(); }
    CUdpLoop(const CUdpLoop&) = delete;
    CUdpLoop& operator=(const CUdpLoop&) = delete;

    bool Start(SOCKET socket, Handler handler);
    void Stop();

    // A UDP socket bound to this address and port (0: an ephemeral one);
    // INVALID_SOCKET when it cannot be bound.
    static SOCKET Bind(const char* address, uint16_t port);
    // The port a socket is bound to.
    static uint16_t BoundPort(SOCKET socket);

private:
    static DWORD WINAPI ThreadMain(LPVOID self);
    void Serve();

    SOCKET m_hSocket = INVALID_SOCKET;
    Handler m_handler;
    HANDLE m_hThread = nullptr;
    volatile LONG m_bStop = 0;
};
