// Name resolution for address texts typed by the operator.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

constexpr int kHostNameSize = 128;

// Copies text to out; a text with a letter is looked up with the system
// resolver: on success out becomes the dotted form of its first IPv4
// address and 0 is returned, on failure -1 (out keeps the name). A text
// without letters is left as it is and 0 returned.
int ResolveHostName(const char* text, char out[kHostNameSize]);

// Resolves the text, then reads its four dotted numbers into a u32, the
// first number most significant (ParseDottedNumbers).
uint32_t ParseDottedAddress(const char* nameOrAddress);
