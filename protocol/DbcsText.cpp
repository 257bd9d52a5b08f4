/*
 * Turns two-byte characters into five-character sequences and back. Both directions scan once from
 * left to right and share the marker and the sequence length, so the two formulas must stay exact
 * inverses. Neither adds a terminator: the caller works from the returned count.
 */
#include "protocol/DbcsText.h"

#include <cstdio>

namespace {

constexpr uint8_t kEscape = 0x60;  // grave accent
constexpr uint8_t kFirstLead = 0xB0;
constexpr uint8_t kLastLead = 0xF7;
constexpr int kEscapeLength = 5;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;  // the recorders count any other character as 0
}

}  // namespace

int EscapeDbcsText(const uint8_t* source, int n, char* destination, int size)
{
    int out = 0;
    for (int i = 0; i < n && source[i]; ++i) {
        const uint8_t b = source[i];
        if (b >= kFirstLead && b <= kLastLead && i + 1 < n) {
            if (out + kEscapeLength > size)
                break;  // a cut sequence would decode to a wrong character
            // The offset makes the lowest pair, 0xB0 0xA1, give 94 x 176 + 161 - 16449 = 256, sent
            // as a grave accent and 0100.
            const unsigned value = 94u * b + source[i + 1] - 16449u;
            char text[8];
            std::snprintf(text, sizeof(text), "%c%04x", kEscape, value & 0xFFFFu);
            for (int k = 0; k < kEscapeLength; ++k)
                destination[out++] = text[k];
            ++i;
            continue;
        }
        if (out + 1 > size)
            break;
        destination[out++] = static_cast<char>(b);
    }
    return out;
}

int UnescapeDbcsText(const char* source, int n, uint8_t* destination, int size)
{
    int out = 0;
    for (int i = 0; i < n && out < size; ++i) {
        const uint8_t c = static_cast<uint8_t>(source[i]);
        if (c != kEscape || i + kEscapeLength > n) {
            destination[out++] = c;
            continue;
        }
        unsigned value = 0;
        for (int k = 1; k < kEscapeLength; ++k)
            value = value * 16 + HexDigit(source[i + k]);
        i += kEscapeLength - 1;
        // Below 256 the value is one plain byte. From 256 up it is a pair: 256 gives 0 - 80 and 0
        // - 95, which the casts wrap to 0xB0 and 0xA1.
        if (value < 256) {
            destination[out++] = static_cast<uint8_t>(value);
            continue;
        }
        // With room for one byte only, decoding stops rather than leave half a pair.
        if (out + 2 > size)
            break;
        destination[out++] = static_cast<uint8_t>((value - 256) / 94 - 80);
        destination[out++] = static_cast<uint8_t>((value - 256) % 94 - 95);
    }
    return out;
}
