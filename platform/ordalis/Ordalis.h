// Our stand-in for the wavelet picture decoder the recorders' wavelet
// frames were made for. It cannot read the recorders' wavelet pictures;
// it decodes the small picture format of OrdalisFormat.h, which test
// recorders and fixtures write, through the same three calls, so that the
// video window's wavelet path runs end to end.
//
// The calls pass one request of seven fields. The recorders' library took
// them as 32-bit words, which cannot hold a pointer on this platform, so
// the request is a named record of the same fields in the same order, its
// pointers as pointers.
#pragma once

#include <cstdint>

// A device-independent bitmap's 40-byte information header, field for field.
struct tagOrdalisBitmapHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(tagOrdalisBitmapHeader) == 40, "a bitmap information header is 40 bytes");

struct tagDecompress601Request {
    uint32_t mode;       // 1: one whole picture
    uint32_t reserved1;  // 0
    uint32_t reserved2;  // 0
    // Input: its biSizeImage is the number of bytes at `input`.
    const tagOrdalisBitmapHeader* inHeader;
    const uint8_t* input;
    // Output: the picture must have this header's width and height; its
    // biSizeImage is the room at `output`. The header is not written.
    const tagOrdalisBitmapHeader* outHeader;
    uint8_t* output;
};

typedef void* ORDALIS_HANDLE;

// Results of decompress601_ex; 0 is success.
enum : int {
    ORDALIS_OK = 0,
    ORDALIS_ERR_ARGUMENT = 1,   // null handle, request or pointer, or a mode other than 1
    ORDALIS_ERR_SHORT = 2,      // the input is shorter than the picture header
    ORDALIS_ERR_FORMAT = 3,     // not a picture of ours (magic), or a zero size
    ORDALIS_ERR_TRUNCATED = 4,  // the input holds fewer bytes than its rows need
    ORDALIS_ERR_SIZE = 5,       // the picture's size differs from the output header's
    ORDALIS_ERR_ROOM = 6,       // the output header's image size cannot hold the picture
};

// Null when no decoder can be made.
ORDALIS_HANDLE decompress601_open();
// Decodes one picture into bottom-up 24-bit rows (blue, green, red), each
// row padded to 4 bytes, as a device-independent bitmap holds them.
int decompress601_ex(ORDALIS_HANDLE handle, const tagDecompress601Request* request);
void decompress601_close(ORDALIS_HANDLE handle);
