/*
 * Gives the bitmap row stride and builds pictures in the format the decoder reads.
 * EncodeOrdalisSolid fills a pixel buffer and hands it to EncodeOrdalisPicture, which returns an
 * empty vector for input it refuses.
 */
#include "platform/ordalis/OrdalisFormat.h"

#include <cstring>

size_t OrdalisDibStride(uint32_t width)
{
    // Rounds up to a multiple of 4: width 2 gives 8, width 4 stays at 12.
    return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
}

std::vector<uint8_t> EncodeOrdalisPicture(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb)
{
    // Each size has only two bytes in the header.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        return {};
    const size_t rows = static_cast<size_t>(width) * height * 3;
    // Surplus bytes in rgb are ignored.
    if (rgb.size() < rows)
        return {};
    std::vector<uint8_t> out(kOrdalisHeaderSize + rows);
    std::memcpy(out.data(), kOrdalisMagic, 4);
    out[4] = static_cast<uint8_t>(width >> 8);
    out[5] = static_cast<uint8_t>(width);
    out[6] = static_cast<uint8_t>(height >> 8);
    out[7] = static_cast<uint8_t>(height);
    std::memcpy(out.data() + kOrdalisHeaderSize, rgb.data(), rows);
    return out;
}

std::vector<uint8_t> EncodeOrdalisSolid(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        rgb[i] = red;
        rgb[i + 1] = green;
        rgb[i + 2] = blue;
    }
    return EncodeOrdalisPicture(width, height, rgb);
}
