/*
 * Opens, reads, writes and closes IPv4 UDP sockets of the Linux host, keeping network byte order
 * away from callers. HostUdpBind gives a descriptor that the other functions take; no state is
 * held here, so the caller owns it until HostUdpClose. The sender that HostUdpReceive reports can
 * go unchanged to HostUdpSend as the destination of a reply.
 */
#include "tests/peers/HostUdp.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

// The calls go to the kernel by number: a program linked with Wine's
// socket library would otherwise get that library's functions of the same
// names.
namespace {

uint16_t NetOrder16(uint16_t v)
{
    // High byte first whatever the machine's own order: 8404 is 0x20D4 and is stored as 20 D4.
    const uint8_t bytes[2] = {uint8_t(v >> 8), uint8_t(v)};
    uint16_t out;
    __builtin_memcpy(&out, bytes, 2);
    return out;
}

uint32_t NetOrder32(uint32_t v)
{
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    uint32_t out;
    __builtin_memcpy(&out, bytes, 4);
    return out;
}

uint16_t HostOrder16(uint16_t v)
{
    uint8_t bytes[2];
    __builtin_memcpy(bytes, &v, 2);
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

uint32_t HostOrder32(uint32_t v)
{
    uint8_t bytes[4];
    __builtin_memcpy(bytes, &v, 4);
    // Widened before shifting, since a top byte of 128 or more would reach the sign bit of an int.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

}  // namespace

int HostUdpBind(const char* address, uint16_t port)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    char rest = 0;
    if (std::sscanf(address, "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return -1;
    const int s = int(::syscall(SYS_socket, AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (s < 0)
        return -1;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = NetOrder16(port);
    local.sin_addr.s_addr = NetOrder32(a << 24 | b << 16 | c << 8 | d);
    if (::syscall(SYS_bind, s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

uint16_t HostUdpPort(int socket)
{
    sockaddr_in bound = {};
    socklen_t length = sizeof bound;
    if (::syscall(SYS_getsockname, socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    return HostOrder16(bound.sin_port);
}

int HostUdpReceive(int socket, uint8_t* buffer, int size, int timeoutMs, uint32_t& fromAddress, uint16_t& fromPort)
{
    pollfd wait = {socket, POLLIN, 0};
    const int ready = int(::syscall(SYS_poll, &wait, 1, timeoutMs));
    // Passes on poll's 0 for a timeout or -1 for an error; the sender outputs are then left
    // untouched.
    if (ready <= 0)
        return ready;
    sockaddr_in from = {};
    socklen_t length = sizeof from;
    // A datagram longer than size is cut to fit, and an empty one returns 0, just like a timeout.
    const long n = ::syscall(SYS_recvfrom, socket, buffer, size_t(size), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0)
        return -1;
    fromAddress = HostOrder32(from.sin_addr.s_addr);
    fromPort = HostOrder16(from.sin_port);
    return int(n);
}

bool HostUdpSend(int socket, const uint8_t* data, int size, uint32_t toAddress, uint16_t toPort)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = NetOrder16(toPort);
    to.sin_addr.s_addr = NetOrder32(toAddress);
    return ::syscall(SYS_sendto, socket, data, size_t(size), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == long(size);
}

void HostUdpClose(int socket)
{
    // A negative descriptor is ignored, so a server that never bound can be closed too.
    if (socket >= 0)
        ::close(socket);
}
