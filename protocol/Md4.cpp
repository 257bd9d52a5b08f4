/*
 * Digests a message held whole in memory. The message is copied into a work buffer, padded there
 * to a multiple of 64 bytes and folded block by block into four state words, which go out
 * little-endian. A credential text takes the same path as a fixed 16-byte field.
 */
#include "protocol/Md4.h"

#include "protocol/WireFormat.h"

#include <cstring>
#include <vector>

uint32_t MD4Rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }
uint32_t MD4F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
uint32_t MD4G(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); }
uint32_t MD4H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }

void StoreLE32(uint8_t* p, uint32_t v) { PackLE32(v, p); }
uint32_t LoadLE32(const uint8_t* p) { return UnpackLE32(p); }
void StoreLE64(uint8_t* p, uint32_t v) { PackLE64(v, p); }

void MD4Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLE32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    static const int kRound1Shift[4] = {3, 7, 11, 19};
    for (int i = 0; i < 16; ++i) {
        const uint32_t t = a + MD4F(b, c, d) + x[i];
        // The words trade places at each step instead of the steps being written out; 16 steps are
        // four full turns, so a round ends with each word back in its place.
        a = d, d = c, c = b, b = MD4Rotl(t, kRound1Shift[i % 4]);
    }
    static const int kRound2Order[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static const int kRound2Shift[4] = {3, 5, 9, 13};
    for (int i = 0; i < 16; ++i) {
        const uint32_t t = a + MD4G(b, c, d) + x[kRound2Order[i]] + 0x5A827999u;
        a = d, d = c, c = b, b = MD4Rotl(t, kRound2Shift[i % 4]);
    }
    static const int kRound3Order[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    static const int kRound3Shift[4] = {3, 9, 11, 15};
    for (int i = 0; i < 16; ++i) {
        const uint32_t t = a + MD4H(b, c, d) + x[kRound3Order[i]] + 0x6ED9EBA1u;
        a = d, d = c, c = b, b = MD4Rotl(t, kRound3Shift[i % 4]);
    }
    // Adding to the state from before the block chains the blocks, so their order matters.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

size_t MD4Pad(uint8_t* buffer, size_t length)
{
    size_t padded = length;
    buffer[padded++] = 0x80;
    // A length of 16 gets 0x80 at 16, zeros up to 56 and the count 128, 64 bytes in all; a length
    // of 56 runs on to 128, the worst case of 72 added bytes.
    while (padded % 64 != 56)
        buffer[padded++] = 0;
    StoreLE64(buffer + padded, static_cast<uint32_t>(length * 8));
    return padded + 8;
}

void MD4Digest(const void* data, size_t length, uint8_t out[kDigestSize])
{
    // Working copy on the caller's stack for the credential fields, on the
    // heap for anything longer: the digest shares nothing between threads.
    uint8_t local[128];
    std::vector<uint8_t> large;
    uint8_t* work = local;
    // With 72 bytes kept for padding, messages of up to 56 bytes fit the stack buffer.
    if (length + 72 > sizeof(local)) {
        large.resize(length + 72);
        work = large.data();
    }
    if (length)
        std::memcpy(work, data, length);
    const size_t padded = MD4Pad(work, length);

    uint32_t state[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    for (size_t at = 0; at < padded; at += 64)
        MD4Transform(state, work + at);
    for (int i = 0; i < 4; ++i)
        StoreLE32(out + 4 * i, state[i]);
}

void DigestField(const char* text, uint8_t out[kDigestSize])
{
    uint8_t field[kDigestFieldSize] = {};
    // A null text digests like an empty one, and a text that fills the field needs no zero.
    if (text)
        std::memcpy(field, text, strnlen(text, kDigestFieldSize));
    MD4Digest(field, sizeof(field), out);
}

std::mutex& DigestLock()
{
    static std::mutex lock;
    return lock;
}
