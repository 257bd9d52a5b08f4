// The wavelet stand-in's pictures, as a recorder's frame hands them to the
// video window. Output goes into an exact block of the room the output
// header claims: the decoder never writes past it, never reads past the
// input it was told of, and a success means the picture had the header's
// size and every row was there.
//
// Input: u16 output width, u16 output height, a room byte (0: exactly the
// bitmap's size, otherwise that many bytes less), then the picture bytes.
#include "FuzzSupport.h"

#include "platform/ordalis/Ordalis.h"
#include "platform/ordalis/OrdalisFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput in(data, size);
    const uint16_t width = in.Word() % 1024;
    const uint16_t height = in.Word() % 1024;
    const uint8_t less = in.Byte();
    const std::vector<uint8_t> picture = in.Rest();

    const size_t bitmap = OrdalisDibStride(width) * height;
    const size_t room = less < bitmap ? bitmap - less : 0;
    CExactCopy input(picture);
    std::unique_ptr<uint8_t[]> output(new uint8_t[room + 1]);  // one byte more, to hold a block when room is 0
    tagOrdalisBitmapHeader inHeader = {};
    inHeader.biSize = 40;
    inHeader.biSizeImage = static_cast<uint32_t>(input.size());
    tagOrdalisBitmapHeader outHeader = {};
    outHeader.biSize = 40;
    outHeader.biWidth = width;
    outHeader.biHeight = height;
    outHeader.biPlanes = 1;
    outHeader.biBitCount = 24;
    outHeader.biSizeImage = static_cast<uint32_t>(room);
    tagDecompress601Request request = {1, 0, 0, &inHeader, input.data() ? input.data() : output.get(), &outHeader,
                                       output.get()};
    ORDALIS_HANDLE handle = decompress601_open();
    FUZZ_CHECK(handle != nullptr);
    const int result = decompress601_ex(handle, &request);
    if (result == ORDALIS_OK) {
        FUZZ_CHECK(picture.size() >= kOrdalisHeaderSize + size_t(width) * height * 3);
        FUZZ_CHECK(room >= bitmap && width > 0 && height > 0);
        // The top row of the input is the last row of the bitmap.
        FUZZ_CHECK(output[(height - 1) * OrdalisDibStride(width)] == picture[kOrdalisHeaderSize + 2]);
    }
    decompress601_close(handle);
    return 0;
}
