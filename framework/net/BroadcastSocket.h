// A datagram socket for request broadcasts: broadcasting on, one
// destination (the broadcast address unless set) and one port, and a
// socket closed by a failed send made again by the next send, so that one
// bad send does not end its use for the rest of the run.
#pragma once

#include "framework/net/AsyncSocket.h"

#include <cstdint>

class CBroadcastSocket : public CAsyncSocket {
public:
    static constexpr const char* kBroadcastAddress = "255.255.255.255";

    ~CBroadcastSocket() override;

    // Broadcasting on for the socket made by Create, and the destination
    // back to the broadcast address.
    void InitBroadcast();
    // The address the broadcasts go to (tests use a loopback address).
    void SetDestination(const char* address);

protected:
    explicit CBroadcastSocket(uint16_t port);

    // Sends the datagram to `address` (the destination when null) at the
    // port. 1 when it went out, else 0.
    int SendDatagram(const uint8_t* data, int length, const char* address = nullptr);
    uint16_t Port() const { return m_nPort; }
    void SetPort(uint16_t port) { m_nPort = port; }

private:
    bool EnsureSocket();

    CString m_strDestination;
    uint16_t m_nPort;
};
