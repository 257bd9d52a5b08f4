/*
 * Turns bytes into Base64 text three at a time, after one check that the whole result fits the
 * caller's buffer.
 */
#include "protocol/Base64.h"

#include <cstdint>

size_t Base64Encode(const void* data, size_t n, char* out, size_t outSize)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t needed = 4 * ((n + 2) / 3);
    if (outSize < needed)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    size_t w = 0;
    for (size_t i = 0; i < n; i += 3) {
        const uint32_t b0 = in[i];
        const uint32_t b1 = i + 1 < n ? in[i + 1] : 0;
        const uint32_t b2 = i + 2 < n ? in[i + 2] : 0;
        const uint32_t group = (b0 << 16) | (b1 << 8) | b2;
        out[w++] = kAlphabet[(group >> 18) & 63];
        out[w++] = kAlphabet[(group >> 12) & 63];
        // A place without an input byte becomes a pad: the single byte 0x4D gives group 0x4D0000,
        // sextets 19 and 16, and so TQ==.
        out[w++] = i + 1 < n ? kAlphabet[(group >> 6) & 63] : '=';
        out[w++] = i + 2 < n ? kAlphabet[group & 63] : '=';
    }
    return w;
}
