// Little- and big-endian packing shared by the media, archive and drawing
// code. Header only and portable: the archive format, the digest and the
// AVI layout use them from the portable core. Swap64 is in Helpers.h.
#pragma once

#include <cstdint>

inline void PackLE32(uint32_t value, uint8_t out[4])
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

inline uint32_t UnpackLE32(const uint8_t in[4])
{
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
}

// The value as a 64-bit little-endian number whose high word is zero (the
// bit count that closes an MD4 message).
inline void PackLE64(uint32_t value, uint8_t out[8])
{
    PackLE32(value, out);
    PackLE32(0, out + 4);
}

// Helpers of the same kind for the 16- and 64-bit little-endian fields of
// the archive header and the AVI layout.
inline void PackLE16(uint16_t value, uint8_t out[2])
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

inline void PackLE64Full(uint64_t value, uint8_t out[8])
{
    PackLE32(static_cast<uint32_t>(value), out);
    PackLE32(static_cast<uint32_t>(value >> 32), out + 4);
}

inline void PackBE16(uint16_t value, uint8_t out[2])
{
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

inline void PackBE32(uint32_t value, uint8_t out[4])
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

inline void PackBE64(uint64_t value, uint8_t out[8])
{
    PackBE32(static_cast<uint32_t>(value >> 32), out);
    PackBE32(static_cast<uint32_t>(value), out + 4);
}

inline uint16_t UnpackBE16(const uint8_t in[2])
{
    return static_cast<uint16_t>((in[0] << 8) | in[1]);
}

inline uint32_t UnpackBE32(const uint8_t in[4])
{
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}
