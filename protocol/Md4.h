// MD4 message digest (RFC 1320), with which credentials travel: a user name
// or password is sent as the digest of its zero-padded 16-byte field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

constexpr int kDigestFieldSize = 16;
constexpr int kDigestSize = 16;

void MD4Digest(const void* data, size_t length, uint8_t out[kDigestSize]);

// Digest of a credential text: its first 16 bytes, zero-padded to 16.
void DigestField(const char* text, uint8_t out[kDigestSize]);

// Process-wide lock held around each group of digest calls of one request.
// The digest itself keeps no shared state, so the lock only orders callers
// that expect to be alone.
std::mutex& DigestLock();

// RFC 1320 building blocks, exposed for the tests.
uint32_t MD4Rotl(uint32_t x, int s);
uint32_t MD4F(uint32_t x, uint32_t y, uint32_t z);
uint32_t MD4G(uint32_t x, uint32_t y, uint32_t z);
uint32_t MD4H(uint32_t x, uint32_t y, uint32_t z);
void StoreLE32(uint8_t* p, uint32_t v);
uint32_t LoadLE32(const uint8_t* p);
void StoreLE64(uint8_t* p, uint32_t v);  // v in the low word, 0 in the high
void MD4Transform(uint32_t state[4], const uint8_t block[64]);
// Pads a message of `length` bytes in place (the buffer holds at least
// length + 72 bytes) and returns the padded length, a multiple of 64.
size_t MD4Pad(uint8_t* buffer, size_t length);
