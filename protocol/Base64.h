// Standard Base64 (RFC 4648) of the registration-server requests.
#pragma once

#include <cstddef>

// Writes 4 * ceil(n / 3) characters and no terminator; returns their count,
// or 0 and writes nothing when outSize is too small.
size_t Base64Encode(const void* data, size_t n, char* out, size_t outSize);
