/*
 * Tests the picture decoder against pictures made by the matching encoder. Decode::Run opens a
 * handle, fills in both headers, decodes into a block of chosen size and keeps the resulting bytes
 * for inspection. The tests cover row order and colour order, the picture sizes in use, the error
 * code for each kind of bad input, and missing arguments. The block is filled with 0xEE
 * beforehand, so bytes the decoder left alone can be recognised.
 */
#include "support/Gtest.h"

#include "platform/ordalis/Ordalis.h"
#include "platform/ordalis/OrdalisFormat.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One decoding with everything a test may inspect afterwards: both headers as the decoder left
// them and the output bytes.
struct Decode {
    tagOrdalisBitmapHeader in = {};
    tagOrdalisBitmapHeader out = {};
    std::vector<uint8_t> output;

    // Output room of exactly `room` bytes, checked by the sanitizers.
    int Run(const std::vector<uint8_t>& picture, int width, int height, size_t room)
    {
        ORDALIS_HANDLE handle = decompress601_open();
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed open is
        // recorded and the run goes on.
        EXPECT_NE(handle, nullptr);
        std::unique_ptr<uint8_t[]> input(new uint8_t[picture.size() + 1]);
        std::memcpy(input.get(), picture.data(), picture.size());
        // The extra byte lies just past the room announced in biSizeImage. It should still be 0xEE
        // afterwards, and it is copied into output as the last element.
        std::unique_ptr<uint8_t[]> block(new uint8_t[room + 1]);
        std::memset(block.get(), 0xEE, room + 1);
        in.biSize = 40;
        in.biSizeImage = static_cast<uint32_t>(picture.size());
        out.biSize = 40;
        out.biWidth = width;
        out.biHeight = height;
        out.biPlanes = 1;
        out.biBitCount = 24;
        out.biSizeImage = static_cast<uint32_t>(room);
        const tagDecompress601Request request = {1, 0, 0, &in, input.get(), &out, block.get()};
        const int result = decompress601_ex(handle, &request);
        output.assign(block.get(), block.get() + room + 1);
        decompress601_close(handle);
        return result;
    }
};

}  // namespace

TEST(Ordalis, DecodesIntoBottomUpBgrRows)
{
    // Two rows of three pixels: the top row red, green, blue; the bottom row grey.
    std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    const std::vector<uint8_t> picture = EncodeOrdalisPicture(3, 2, rgb);
    ASSERT_EQ(picture.size(), kOrdalisHeaderSize + 18);
    Decode d;
    // Three pixels take 9 bytes, and rows are padded to a multiple of 4, which gives 12.
    const size_t stride = OrdalisDibStride(3);
    ASSERT_EQ(stride, 12u);
    ASSERT_EQ(d.Run(picture, 3, 2, 2 * stride), ORDALIS_OK);
    // Row 0 of the bitmap is the bottom row.
    EXPECT_EQ(std::vector<uint8_t>(d.output.begin(), d.output.begin() + 9), std::vector<uint8_t>(9, 9));
    // The three padding bytes are written as zero; untouched ones would still be 0xEE.
    EXPECT_EQ(std::vector<uint8_t>(d.output.begin() + 9, d.output.begin() + 12), std::vector<uint8_t>(3, 0));
    // Red, green and blue with the bytes of each pixel reversed: red 255, 0, 0 is stored as 0, 0,
    // 255.
    const std::vector<uint8_t> top = {0, 0, 255, 0, 255, 0, 255, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(d.output.begin() + 12, d.output.begin() + 21), top);
    // Nothing written past the room.
    EXPECT_EQ(d.output[2 * stride], 0xEE);
    // The output header is not filled in by the decoder.
    EXPECT_EQ(d.out.biSizeImage, 2 * stride);
}

TEST(Ordalis, DecodesTheWindowsPictureSizes)
{
    // The sizes are 360x243, 720x243 and 720x486. Their rows take 1080 or 2160 bytes, both
    // multiples of 4, so there is no padding and the last byte of the block is the red value of a
    // pixel.
    for (int size : {0, 1, 2}) {
        const int width = size == 0 ? 360 : 720;
        const int height = size == 2 ? 486 : 243;
        Decode d;
        ASSERT_EQ(d.Run(EncodeOrdalisSolid(width, height, 10, 20, 30), width, height,
                        OrdalisDibStride(width) * height),
                  ORDALIS_OK)
            << width << "x" << height;
        EXPECT_EQ(d.output[0], 30);
        EXPECT_EQ(d.output[OrdalisDibStride(width) * height - 1], 10);
    }
}

TEST(Ordalis, RefusesBadInput)
{
    const std::vector<uint8_t> good = EncodeOrdalisSolid(4, 4, 1, 2, 3);
    std::vector<uint8_t> truncated = good;
    truncated.pop_back();
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> zeroWidth = good;
    // Bytes 4 and 5 hold the width, bytes 6 and 7 the height.
    zeroWidth[4] = zeroWidth[5] = 0;
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + kOrdalisHeaderSize);
    std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 7);
    // A picture claiming the largest size the format allows, with few rows.
    std::vector<uint8_t> huge = headerOnly;
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    // 65535 x 65535 pixels of 3 bytes need about 12.9 billion bytes, more than 32 bits can hold,
    // so a size computed in 32 bits would wrap.
    huge.resize(1000, 7);
    // A 4x4 picture has rows of 12 bytes, so the room is 48.
    const size_t room = OrdalisDibStride(4) * 4;
    // The order of the decoder's checks shows in some rows. The oversize picture has too little
    // room as well, yet must be reported as truncated. The 5-wide row offers 80 bytes where 64
    // would do, so the room cannot be what is refused.
    struct Case {
        const char* name;
        const std::vector<uint8_t>& picture;
        int width, height;
        size_t room;
        int result;
    } cases[] = {
        {"truncated", truncated, 4, 4, room, ORDALIS_ERR_TRUNCATED},
        {"header only", headerOnly, 4, 4, room, ORDALIS_ERR_TRUNCATED},
        {"short header", shortHeader, 4, 4, room, ORDALIS_ERR_SHORT},
        {"magic", badMagic, 4, 4, room, ORDALIS_ERR_FORMAT},
        {"zero width", zeroWidth, 4, 4, room, ORDALIS_ERR_FORMAT},
        {"oversize", huge, 0xFFFF, 0xFFFF, room, ORDALIS_ERR_TRUNCATED},
        {"width differs", good, 5, 4, 5 * 16, ORDALIS_ERR_SIZE},
        {"height differs", good, 4, 3, room, ORDALIS_ERR_SIZE},
        {"room one short", good, 4, 4, room - 1, ORDALIS_ERR_ROOM},
        {"no room", good, 4, 4, 0, ORDALIS_ERR_ROOM},
    };
    for (const Case& c : cases) {
        Decode d;
        EXPECT_EQ(d.Run(c.picture, c.width, c.height, c.room), c.result) << c.name;
        // A refused picture leaves the output as it was.
        EXPECT_EQ(d.output[0], 0xEE) << c.name;
    }
}

TEST(Ordalis, RefusesMissingArguments)
{
    ORDALIS_HANDLE handle = decompress601_open();
    const std::vector<uint8_t> picture = EncodeOrdalisSolid(2, 2, 1, 1, 1);
    tagOrdalisBitmapHeader in = {40, 0, 0, 1, 24, 0, static_cast<uint32_t>(picture.size()), 0, 0, 0, 0};
    tagOrdalisBitmapHeader out = {40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0};
    uint8_t buffer[16] = {};
    tagDecompress601Request request = {1, 0, 0, &in, picture.data(), &out, buffer};
    // The unchanged request must succeed first; each refusal below then comes from the one
    // argument that differs.
    EXPECT_EQ(decompress601_ex(handle, &request), ORDALIS_OK);
    EXPECT_EQ(decompress601_ex(nullptr, &request), ORDALIS_ERR_ARGUMENT);
    EXPECT_EQ(decompress601_ex(handle, nullptr), ORDALIS_ERR_ARGUMENT);
    tagDecompress601Request bad = request;
    bad.mode = 2;
    EXPECT_EQ(decompress601_ex(handle, &bad), ORDALIS_ERR_ARGUMENT);
    bad = request;
    bad.output = nullptr;
    EXPECT_EQ(decompress601_ex(handle, &bad), ORDALIS_ERR_ARGUMENT);
    bad = request;
    bad.inHeader = nullptr;
    EXPECT_EQ(decompress601_ex(handle, &bad), ORDALIS_ERR_ARGUMENT);
    decompress601_close(handle);
    decompress601_close(nullptr);  // harmless
}

TEST(Ordalis, EncoderRefusesSizesOutsideTheFormat)
{
    EXPECT_TRUE(EncodeOrdalisPicture(0, 4, std::vector<uint8_t>(12)).empty());
    // The pixel data has the right length here, so the refusal is due to the width, which does not
    // fit in 16 bits. The next line has a valid size but 11 bytes instead of 12.
    EXPECT_TRUE(EncodeOrdalisPicture(65536, 1, std::vector<uint8_t>(65536 * 3)).empty());
    EXPECT_TRUE(EncodeOrdalisPicture(2, 2, std::vector<uint8_t>(11)).empty());
}
