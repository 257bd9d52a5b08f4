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

// A drawing recorded over black and white, as the stamp takes it, from
// what it does to any pixel.
template <typename Draw>
void Record(Draw draw, int w, int h, std::vector<uint32_t>& black, std::vector<uint32_t>& white)
{
    black.assign(static_cast<size_t>(w) * h, 0);
    white.assign(static_cast<size_t>(w) * h, 0);
    for (int i = 0; i < w * h; ++i) {
        black[i] = draw(0u, i);
        white[i] = draw(0xFFFFFFFFu, i);
    }
}

TEST(PanePixels, AStampDoesToEachPixelWhatItsDrawingDoes)
{
    // Per pixel of a 4 x 1 stamp: kept, set to a colour, inverted, and an
    // icon over its mask ((d & ~mask) | icon, the transparent blit).
    const uint32_t colour = 0x00C0FFEE, mask = 0x00FF00F0, icon = 0x00120003;
    auto draw = [&](uint32_t d, int i) -> uint32_t {
        switch (i) {
        case 0: return d;
        case 1: return colour;
        case 2: return ~d;
        default: return (d & ~mask) | icon;
        }
    };
    std::vector<uint32_t> black, white;
    Record(draw, 4, 1, black, white);
    const uint32_t backgrounds[] = {0u, 0xFFFFFFFFu, 0x00808080u, 0x12345678u, 0xA5A55A5Au};
    for (uint32_t d : backgrounds) {
        std::vector<uint32_t> picture(4, d);
        StampPixels(reinterpret_cast<uint8_t*>(picture.data()), 4, 1, 16, 0, 0, black.data(), white.data(), 4, 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(picture[i], draw(d, i)) << "pixel " << i << " over " << std::hex << d;
    }
}

TEST(PanePixels, AStampIsClippedToThePicture)
{
    // A 3 x 3 stamp that sets every pixel to 7, put at each corner half
    // outside a 4 x 4 picture: only the pixels inside change (the buffer is
    // exactly the picture, so a write outside is a sanitizer's finding).
    std::vector<uint32_t> black(9, 7), white(9, 7);
    struct Case {
        int x, y;
        int changed;
    };
    const Case cases[] = {{-1, -1, 4}, {2, -2, 2}, {-2, 3, 1}, {3, 3, 1}, {4, 0, 0}, {0, -3, 0}, {1, 1, 9}};
    for (const Case& c : cases) {
        std::vector<uint32_t> picture(16, 1);
        StampPixels(reinterpret_cast<uint8_t*>(picture.data()), 4, 4, 16, c.x, c.y, black.data(), white.data(), 3, 3);
        int changed = 0;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                const bool inside = col >= c.x && col < c.x + 3 && row >= c.y && row < c.y + 3;
                EXPECT_EQ(picture[row * 4 + col], inside ? 7u : 1u) << "at " << c.x << "," << c.y;
                changed += picture[row * 4 + col] == 7;
            }
        EXPECT_EQ(changed, c.changed);
    }
}

TEST(PanePixels, AStampGoesIntoABottomUpPictureRightWayUp)
{
    // 2 x 2 stamp with rows 1 and 2 into a bottom-up 2 x 3 picture: the
    // top row is the last in memory, the stride negative.
    std::vector<uint32_t> black = {1, 1, 2, 2}, white = black;
    std::vector<uint32_t> picture(6, 0);
    uint8_t* top = reinterpret_cast<uint8_t*>(picture.data()) + 2 * 8;
    StampPixels(top, 2, 3, -8, 0, 1, black.data(), white.data(), 2, 2);
    EXPECT_EQ(picture, (std::vector<uint32_t>{2, 2, 1, 1, 0, 0}));
}

TEST(PanePixels, ASampledCopyTakesTheMappedPixels)
{
    // A 5 x 3 source, each pixel its column and row; the map drops column
    // 2, doubles column 4, and takes the rows bottom-up with row 1 twice.
    std::vector<uint32_t> src(15);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col)
            src[row * 5 + col] = static_cast<uint32_t>(row << 8 | col);
    const int cols[] = {0, 1, 3, 4, 4};
    const int rows[] = {2, 1, 1, 0};
    std::vector<uint32_t> dst(5 * 4, 0xDEAD);
    CopySampled(reinterpret_cast<uint8_t*>(dst.data()), 20, 5, 4, reinterpret_cast<const uint8_t*>(src.data()), 20,
                cols, rows);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(dst[y * 5 + x], static_cast<uint32_t>(rows[y] << 8 | cols[x])) << x << "," << y;
}

}  // namespace
