/*
 * Stateless conversions on integers and byte arrays, done with shifts so that the results do not
 * depend on the machine's byte order.
 */
#include "moravel/windows/Helpers.h"

#include <cstdio>

std::string IpToText(uint32_t address)
{
    char text[16];
    snprintf(text, sizeof(text), "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
             (address >> 8) & 0xFF, address & 0xFF);
    return text;
}

bool IsMacSet(const uint8_t mac[6])
{
    for (int i = 0; i < 6; ++i)
        if (mac[i] != 0)
            return true;
    return false;
}

uint64_t Swap64(uint64_t value)
{
    uint64_t out = 0;
    for (int i = 0; i < 8; ++i) {
        out = (out << 8) | (value & 0xFF);
        value >>= 8;
    }
    return out;
}
