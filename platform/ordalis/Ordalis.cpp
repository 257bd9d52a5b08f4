/*
 * Converts a picture of top-down red, green, blue rows into a bottom-up bitmap. The handle carries
 * no picture state, so each decode depends only on its request. Every check comes before the first
 * write, so a refused request leaves the output untouched.
 */
#include "platform/ordalis/Ordalis.h"

#include "platform/ordalis/OrdalisFormat.h"

#include <cstring>
#include <new>

namespace {

// What a handle points at; the tag tells a handle of ours from a stray
// pointer in a debugger.
struct tagOrdalisDecoder {
    uint32_t tag = 0x4F524431;  // "ORD1"
};

}  // namespace

ORDALIS_HANDLE decompress601_open()
{
    return new (std::nothrow) tagOrdalisDecoder;
}

void decompress601_close(ORDALIS_HANDLE handle)
{
    delete static_cast<tagOrdalisDecoder*>(handle);
}

int decompress601_ex(ORDALIS_HANDLE handle, const tagDecompress601Request* request)
{
    if (!handle || !request || request->mode != 1 || !request->inHeader || !request->input ||
        !request->outHeader || !request->output)
        return ORDALIS_ERR_ARGUMENT;
    const uint8_t* in = request->input;
    const size_t inSize = request->inHeader->biSizeImage;
    if (inSize < kOrdalisHeaderSize)
        return ORDALIS_ERR_SHORT;
    if (std::memcmp(in, kOrdalisMagic, 4) != 0)
        return ORDALIS_ERR_FORMAT;
    // Sizes are stored high byte first: 0x01, 0x40 is 320.
    const uint32_t width = (uint32_t(in[4]) << 8) | in[5];
    const uint32_t height = (uint32_t(in[6]) << 8) | in[7];
    if (width == 0 || height == 0)
        return ORDALIS_ERR_FORMAT;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // Dividing avoids an overflow in height * rowBytes. At width 2 a row takes 6 bytes, so 17
    // bytes hold 2 rows and height 3 is refused.
    if ((inSize - kOrdalisHeaderSize) / rowBytes < height)
        return ORDALIS_ERR_TRUNCATED;
    const tagOrdalisBitmapHeader& out = *request->outHeader;
    // A negative biHeight, which marks a top-down bitmap, never matches and is refused.
    if (out.biWidth != static_cast<int32_t>(width) || out.biHeight != static_cast<int32_t>(height))
        return ORDALIS_ERR_SIZE;
    const size_t stride = OrdalisDibStride(width);
    if (out.biSizeImage / stride < height)
        return ORDALIS_ERR_ROOM;

    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* src = in + kOrdalisHeaderSize + static_cast<size_t>(row) * rowBytes;
        // The first input row goes last: with height 3, row 0 is written at 2 * stride.
        uint8_t* dst = request->output + static_cast<size_t>(height - 1 - row) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
        // At width 2 this clears the 2 bytes between 6 and the stride of 8.
        std::memset(dst + rowBytes, 0, stride - rowBytes);
    }
    return ORDALIS_OK;
}
