#include "moravel/windows/PanePixels.h"

#include "support/Gtest.h"

#include <cstdint>
#include <vector>

namespace {

TEST(PanePixels, ConvertsBetweenTheDisplaysDepths)
{
    // One pixel: blue 0x18, green 0x88, red 0xF8 (each a multiple of 8).
    const uint8_t bgrx[4] = {0x18, 0x88, 0xF8, 0x55};
    std::vector<uint8_t> buffer(16, 0xEE);
    const uint8_t* p16 = ConvertPixels(buffer.data(), buffer.size(), bgrx, 1, 1, 32, 16);
    ASSERT_EQ(p16, buffer.data());
    const uint16_t v = static_cast<uint16_t>(p16[0] | p16[1] << 8);
    EXPECT_EQ(v, (0x1F << 10) | (0x11 << 5) | 0x03);
    std::vector<uint8_t> back(16, 0xEE);
    const uint8_t* p32 = ConvertPixels(back.data(), back.size(), p16, 1, 1, 16, 32);
    EXPECT_EQ(std::vector<uint8_t>(p32, p32 + 4), (std::vector<uint8_t>{0x18, 0x88, 0xF8, 0x00}));
    const uint8_t* p24 = ConvertPixels(back.data(), back.size(), bgrx, 1, 1, 32, 24);
    EXPECT_EQ(std::vector<uint8_t>(p24, p24 + 4), (std::vector<uint8_t>{0x18, 0x88, 0xF8, 0x00}))
        << "three bytes, the rest of the buffer zeroed";
    EXPECT_EQ(ConvertPixels(back.data(), back.size(), bgrx, 1, 1, 32, 32), bgrx) << "same depth: the bits";
}

TEST(PanePixels, RefusesWhatDoesNotFit)
{
    std::vector<uint8_t> picture(352 * 290 * 4);
    std::vector<uint8_t> small(100);
    EXPECT_EQ(ConvertPixels(small.data(), small.size(), picture.data(), 352, 240, 32, 24), nullptr);
    EXPECT_EQ(ConvertPixels(small.data(), small.size(), picture.data(), 1, 1, 8, 32), nullptr);
    std::vector<uint8_t> big(kPaneBufferLimit);
    EXPECT_NE(ConvertPixels(big.data(), big.size(), picture.data(), 352, 290, 32, 16), nullptr);
}

TEST(PanePixels, CopyRegionTakesRowsOfAPicture352Wide)
{
    std::vector<uint8_t> picture(352 * 4 * 3);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(i / 4 % 251);
    std::vector<uint8_t> region(2 * 4 * 3);
    CopyRegion(region.data(), picture.data() + 5 * 4, 2, 3, 32);
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(region[(row * 2 + x) * 4], static_cast<uint8_t>((row * 352 + 5 + x) % 251));
}

}  // namespace
