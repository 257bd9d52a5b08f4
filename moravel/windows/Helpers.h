// Small helpers that several programs share: address texts and byte order.
#pragma once

#include <cstdint>
#include <string>

// "a.b.c.d" of a host-order address, most significant byte first.
std::string IpToText(uint32_t address);

// Whether any of the six bytes is nonzero.
bool IsMacSet(const uint8_t mac[6]);

// The eight bytes in reverse order.
uint64_t Swap64(uint64_t value);
