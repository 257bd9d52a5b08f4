// The picture format our wavelet stand-in decodes (Ordalis.h):
//
//   offset 0  4 bytes  magic "OWV1"
//   offset 4  u16      width, big-endian, 1 to 65535
//   offset 6  u16      height, big-endian, 1 to 65535
//   offset 8           height rows of width pixels, top row first, each
//                      pixel red, green, blue (3 bytes), rows not padded
//
// Bytes after the last row are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t kOrdalisMagic[4] = {'O', 'W', 'V', '1'};
constexpr size_t kOrdalisHeaderSize = 8;

// Bytes of one row of a bottom-up 24-bit bitmap of this width.
size_t OrdalisDibStride(uint32_t width);

// Encodes a picture from top-down red-green-blue rows (width * height * 3
// bytes). Empty when the size is 0 or beyond 65535, or `rgb` is short.
std::vector<uint8_t> EncodeOrdalisPicture(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);
// A picture of one colour.
std::vector<uint8_t> EncodeOrdalisSolid(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue);
