// The recorders' escape of double-byte characters in a few text fields:
// a lead byte 0xB0..0xF7 and its trail byte t travel as a grave accent and
// four lowercase hex digits of 94 x lead + t - 16449.
#pragma once

#include <cstdint>

// Escapes the text in source (n bytes, or up to its terminator) into at
// most `size` bytes of destination, never splitting an escape sequence;
// a lead byte without a following byte is copied as it stands. Returns the
// characters written; the rest of destination is left as it was.
int EscapeDbcsText(const uint8_t* source, int n, char* destination, int size);

// Undoes the escape over n source characters into at most `size` bytes.
// A grave accent with fewer than four characters after it is copied as it
// stands. Returns the bytes written.
int UnescapeDbcsText(const char* source, int n, uint8_t* destination, int size);
