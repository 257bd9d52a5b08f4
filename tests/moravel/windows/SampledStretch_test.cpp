/*
 * Draws one pseudo-random picture twice, once with StretchDIBits in COLORONCOLOR mode and once
 * with CSampledStretch, and expects the same colour in each pixel. The two results go into
 * separate sections of the same size, whose memory is then compared directly. Prepare has to
 * succeed before Stretch is called, because the source format and both sizes are given only there.
 * The two plain tests cover what Prepare refuses.
 */
#include "framework/Framework.h"

#include "moravel/windows/SampledStretch.h"
#include "support/Gtest.h"

#include <cstdint>
#include <vector>

namespace {

struct StretchCase {
    int srcWidth, srcHeight;
    // True gives a positive biHeight, so the first row in memory is the bottom of the picture;
    // false gives a negative one, with the top row first.
    bool bottomUp;
    int dstWidth, dstHeight;
};

// A 32-bit section of dstWidth x dstHeight in its own memory context.
struct CTarget {
    // Member initialisers run before the constructor body, which needs this context to make the
    // section and select it.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    CTarget(int w, int h)
    {
        bitmap = CreatePictureSection(dc, w, h, reinterpret_cast<void**>(&bits));
        old = ::SelectObject(dc, bitmap);
    }
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a context.
    ~CTarget()
    {
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
};

class SampledStretchSizes : public ::testing::TestWithParam<StretchCase> {};

TEST_P(SampledStretchSizes, PutsThePixelsGdiPuts)
{
    const StretchCase& c = GetParam();
    std::vector<uint32_t> picture(static_cast<size_t>(c.srcWidth) * c.srcHeight);
    uint32_t seed = 12345;
    // The fixed seed gives the same picture on each run, and neighbours differ enough for a
    // wrongly picked row or column to show. The shift leaves the top byte of each pixel 0.
    for (uint32_t& p : picture) {
        seed = seed * 1103515245u + 12345u;
        p = seed >> 8;
    }
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = c.srcWidth;
    header.biHeight = c.bottomUp ? c.srcHeight : -c.srcHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;

    CTarget byGdi(c.dstWidth, c.dstHeight), byCopy(c.dstWidth, c.dstHeight);
    BITMAPINFO info = {};
    info.bmiHeader = header;
    ::SetStretchBltMode(byGdi.dc, COLORONCOLOR);
    // StretchDIBits returns 0 when it fails. GDI may batch drawing, so GdiFlush has to come before
    // the section's memory is read through bits.
    ASSERT_GT(::StretchDIBits(byGdi.dc, 0, 0, c.dstWidth, c.dstHeight, 0, 0, c.srcWidth, c.srcHeight, picture.data(),
                              &info, DIB_RGB_COLORS, SRCCOPY),
              0);
    ::GdiFlush();

    CSampledStretch stretch;
    ASSERT_TRUE(stretch.Prepare(header, c.dstWidth, c.dstHeight));
    tagDcPixels pixels;
    // The pixels are reached through the context alone, which works because CTarget has already
    // selected its section into it.
    ASSERT_TRUE(GetDcPixels(byCopy.dc, pixels));
    stretch.Stretch(picture.data(), pixels);

    int differing = 0;
    // BI_RGB leaves the top byte of a 32-bit pixel unused, so only the 24 colour bits are
    // compared.
    for (int i = 0; i < c.dstWidth * c.dstHeight; ++i)
        differing += (byGdi.bits[i] & 0x00FFFFFF) != (byCopy.bits[i] & 0x00FFFFFF);
    EXPECT_EQ(differing, 0);
}

// The sizes cover a slight shrink, an unchanged size, a top-down source, an enlargement, an exact
// half, and a case that shrinks 7 columns to 3 while it grows 5 rows to 11.
INSTANTIATE_TEST_SUITE_P(Sizes, SampledStretchSizes,
                         ::testing::Values(StretchCase{352, 240, true, 350, 237},  // a pane of the playback program
                                           StretchCase{352, 288, true, 350, 237},
                                           StretchCase{352, 240, true, 352, 240},
                                           StretchCase{352, 240, false, 350, 237},
                                           StretchCase{352, 240, true, 706, 480},
                                           StretchCase{352, 240, true, 176, 120},
                                           StretchCase{7, 5, true, 3, 11}));

TEST(SampledStretch, OnlyA32BitPictureIsTaken)
{
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = 352;
    header.biHeight = 240;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    CSampledStretch stretch;
    EXPECT_FALSE(stretch.Prepare(header, 350, 237));
    header.biBitCount = 32;
    EXPECT_TRUE(stretch.Prepare(header, 350, 237));
    // An empty destination is refused even though the same object has just been prepared
    // successfully.
    EXPECT_FALSE(stretch.Prepare(header, 0, 237));
}

TEST(SampledStretch, AStretchThatMixesPixelsIsRefused)
{
    // HALFTONE averages the pixels it shrinks: no copy of whole pixels
    // gives it, whatever a ramp of coordinates seems to say.
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = 352;
    header.biHeight = 240;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    CSampledStretch stretch;
    EXPECT_FALSE(stretch.Prepare(header, 174, 118, HALFTONE));
    EXPECT_TRUE(stretch.Prepare(header, 174, 118, COLORONCOLOR)) << "the same sizes taking whole pixels";
}

}  // namespace
