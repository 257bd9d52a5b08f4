/*
 * Turns an operator's address text into dotted form or a number; only texts with a letter start
 * Winsock and ask the resolver.
 */
#include "framework/Framework.h"
#include "tessaly/shell/HostName.h"

#include "protocol/DeviceUtil.h"

#include <cstdio>
#include <cstring>

namespace {

void EnsureWinsock()
{
    // The static's initialiser runs once, on the first lookup, so later lookups do not start
    // Winsock again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

}  // namespace

int ResolveHostName(const char* text, char out[kHostNameSize])
{
    std::memset(out, 0, kHostNameSize);
    if (!text)
        return -1;
    std::strncpy(out, text, kHostNameSize - 1);
    if (!ContainsLetter(text))
        return 0;

    EnsureWinsock();
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &found) != 0 || !found)
        return -1;
    const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // Copied out before freeaddrinfo releases it. In host order the first octet is on top:
    // 0xC0A8010A prints as 192.168.1.10.
    const uint32_t a = ntohl(sin->sin_addr.s_addr);
    freeaddrinfo(found);
    std::memset(out, 0, kHostNameSize);
    std::snprintf(out, kHostNameSize, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return 0;
}

uint32_t ParseDottedAddress(const char* nameOrAddress)
{
    char text[kHostNameSize];
    ResolveHostName(nameOrAddress, text);
    return ParseDottedNumbers(text);
}
