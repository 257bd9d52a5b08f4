// UDP sockets of the host itself, for peers that must answer from a given
// loopback address. Wine's sockets cannot: one bound to any 127.x address
// takes its port on every loopback address and sends from 127.0.0.1, so
// a recorder with two interfaces cannot be played with them. Descriptors
// are the host's; addresses and ports are in host order.
#pragma once

#include <cstdint>

// A socket bound to address:port (0: a free port); -1 when it cannot be.
int HostUdpBind(const char* address, uint16_t port);
uint16_t HostUdpPort(int socket);
// Waits up to timeoutMs for a datagram; its length, 0 when none came, -1
// on an error.
int HostUdpReceive(int socket, uint8_t* buffer, int size, int timeoutMs, uint32_t& fromAddress,
                   uint16_t& fromPort);
bool HostUdpSend(int socket, const uint8_t* data, int size, uint32_t toAddress, uint16_t toPort);
void HostUdpClose(int socket);
