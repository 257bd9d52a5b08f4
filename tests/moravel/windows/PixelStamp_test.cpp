#include "framework/Framework.h"

#include "moravel/windows/PixelStamp.h"
#include "support/Gtest.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A 32-bit DIB section in a memory context, filled with a pattern that
// gives every pixel a different mix of bits.
class CPicture {
public:
    CPicture(int width, int height, bool bottomUp) : m_width(width), m_height(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = bottomUp ? height : -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = ::CreateCompatibleDC(nullptr);
        m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = ::SelectObject(m_dc, m_bitmap);
        for (int i = 0; i < width * height; ++i)
            m_bits[i] = (static_cast<uint32_t>(i) * 2654435761u) & 0x00FFFFFF;
    }
    ~CPicture()
    {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    HDC Dc() const { return m_dc; }
    // The pixel at (x, y) counted from the top, without the unused byte.
    uint32_t At(int x, int y, bool bottomUp) const
    {
        const int row = bottomUp ? m_height - 1 - y : y;
        return m_bits[row * m_width + x] & 0x00FFFFFF;
    }

private:
    int m_width, m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
};

// An icon and its mask as the panes draw them: the mask white where the
// icon replaces the picture.
struct CIcon {
    HBITMAP icon = nullptr, mask = nullptr;
    CIcon(int w, int h, bool monochromeMask)
    {
        HDC screen = ::GetDC(nullptr);
        icon = ::CreateCompatibleBitmap(screen, w, h);
        mask = monochromeMask ? ::CreateBitmap(w, h, 1, 1, nullptr) : ::CreateCompatibleBitmap(screen, w, h);
        ::ReleaseDC(nullptr, screen);
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, mask);
        ::PatBlt(dc, 0, 0, w, h, BLACKNESS);
        RECT face = {2, 1, w - 3, h - 2};
        ::FillRect(dc, &face, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::SelectObject(dc, icon);
        ::PatBlt(dc, 0, 0, w, h, BLACKNESS);
        HBRUSH yellow = ::CreateSolidBrush(RGB(240, 192, 32));
        ::FillRect(dc, &face, yellow);
        ::DeleteObject(yellow);
        ::SetPixel(dc, 4, 3, RGB(32, 32, 32));
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
    }
    ~CIcon()
    {
        ::DeleteObject(icon);
        ::DeleteObject(mask);
    }
    // The panes' transparent blit: inverted, mask ORed, inverted, icon ORed.
    void Draw(HDC hdc, int x, int y, int w, int h) const
    {
        HDC mem = ::CreateCompatibleDC(hdc);
        HGDIOBJ old = ::SelectObject(mem, mask);
        ::BitBlt(hdc, x, y, w, h, nullptr, 0, 0, DSTINVERT);
        ::BitBlt(hdc, x, y, w, h, mem, 0, 0, SRCPAINT);
        ::BitBlt(hdc, x, y, w, h, nullptr, 0, 0, DSTINVERT);
        ::SelectObject(mem, icon);
        ::BitBlt(hdc, x, y, w, h, mem, 0, 0, SRCPAINT);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
    }
};

struct StampCase {
    int x, y;  // where the icon goes in a 64 x 48 picture
    bool bottomUp;
    bool monochromeMask;
    COLORREF text, back;  // the picture's context colours (a monochrome mask takes them)
};

class PixelStampPlace : public ::testing::TestWithParam<StampCase> {};

TEST_P(PixelStampPlace, GivesThePixelsOfTheBlitsItRecorded)
{
    const StampCase& c = GetParam();
    constexpr int kW = 64, kH = 48, kIconW = 21, kIconH = 20;
    CIcon icon(kIconW, kIconH, c.monochromeMask);
    CPicture byGdi(kW, kH, c.bottomUp), byStamp(kW, kH, c.bottomUp);
    for (HDC dc : {byGdi.Dc(), byStamp.Dc()}) {
        ::SetTextColor(dc, c.text);
        ::SetBkColor(dc, c.back);
    }
    icon.Draw(byGdi.Dc(), c.x, c.y, kIconW, kIconH);
    ::GdiFlush();

    CPixelStamp stamp;
    ASSERT_TRUE(stamp.Prepare(kIconW, kIconH, ::GetTextColor(byStamp.Dc()), ::GetBkColor(byStamp.Dc()),
                              [&](HDC dc) { icon.Draw(dc, 0, 0, kIconW, kIconH); }));
    tagDcPixels pixels;
    ASSERT_TRUE(GetDcPixels(byStamp.Dc(), pixels));
    EXPECT_EQ(pixels.width, kW);
    EXPECT_EQ(pixels.height, kH);
    stamp.Stamp(pixels, c.x, c.y);

    int differing = 0, iconPixels = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            differing += byGdi.At(x, y, c.bottomUp) != byStamp.At(x, y, c.bottomUp);
            iconPixels += byStamp.At(x, y, c.bottomUp) == 0x00F0C020;  // the icon's yellow, BGR
        }
    EXPECT_EQ(differing, 0);
    // With other context colours a monochrome mask lets the picture mix
    // into the icon; with GDI's own colours the icon shows as it is.
    if (c.text == RGB(0, 0, 0) && c.back == RGB(255, 255, 255))
        EXPECT_GT(iconPixels, 0) << "the icon is in the picture";
}

INSTANTIATE_TEST_SUITE_P(Places, PixelStampPlace,
                         ::testing::Values(StampCase{10, 12, false, false, RGB(0, 0, 0), RGB(255, 255, 255)},
                                           StampCase{10, 12, true, false, RGB(0, 0, 0), RGB(255, 255, 255)},
                                           StampCase{-5, -4, true, false, RGB(0, 0, 0), RGB(255, 255, 255)},
                                           StampCase{50, 40, false, false, RGB(0, 0, 0), RGB(255, 255, 255)},
                                           StampCase{20, 5, true, true, RGB(0, 0, 0), RGB(255, 255, 255)},
                                           StampCase{20, 5, false, true, RGB(255, 255, 255), RGB(0, 0, 0)},
                                           StampCase{20, 5, false, true, RGB(10, 200, 30), RGB(90, 0, 250)}));

TEST(PixelStamp, ABlendIsNotTaken)
{
    // Half of a red square blended over what lies below: no bit-by-bit
    // drawing, so the stamp refuses it and the caller draws through GDI.
    CPicture red(8, 8, false);
    RECT all = {0, 0, 8, 8};
    HBRUSH brush = ::CreateSolidBrush(RGB(255, 0, 0));
    ::FillRect(red.Dc(), &all, brush);
    ::DeleteObject(brush);
    const BLENDFUNCTION half = {AC_SRC_OVER, 0, 128, 0};
    CPixelStamp stamp;
    EXPECT_FALSE(stamp.Prepare(8, 8, RGB(0, 0, 0), RGB(255, 255, 255),
                               [&](HDC dc) { ::GdiAlphaBlend(dc, 0, 0, 8, 8, red.Dc(), 0, 0, 8, 8, half); }));
    EXPECT_FALSE(stamp.IsRecorded());
    // Refused once for these colours, it is not recorded again.
    int draws = 0;
    EXPECT_FALSE(stamp.Prepare(8, 8, RGB(0, 0, 0), RGB(255, 255, 255), [&](HDC) { ++draws; }));
    EXPECT_EQ(draws, 0);
}

TEST(PixelStamp, ADrawingIsRecordedOnceForItsColours)
{
    int draws = 0;
    const auto draw = [&](HDC dc) {
        ++draws;
        ::PatBlt(dc, 0, 0, 4, 4, DSTINVERT);
    };
    CPixelStamp stamp;
    EXPECT_TRUE(stamp.Prepare(4, 4, RGB(0, 0, 0), RGB(255, 255, 255), draw));
    const int once = draws;
    EXPECT_GT(once, 0);
    EXPECT_TRUE(stamp.Prepare(4, 4, RGB(0, 0, 0), RGB(255, 255, 255), draw));
    EXPECT_EQ(draws, once) << "the same colours reuse the recording";
    EXPECT_TRUE(stamp.Prepare(4, 4, RGB(255, 255, 255), RGB(255, 255, 255), draw));
    EXPECT_GT(draws, once) << "other colours record again";
}

TEST(PixelStamp, OnlyA32BitSectionGivesItsPixels)
{
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP device = ::CreateBitmap(8, 8, 1, 1, nullptr);
    HGDIOBJ old = ::SelectObject(dc, device);
    tagDcPixels pixels;
    EXPECT_FALSE(GetDcPixels(dc, pixels)) << "a monochrome bitmap";
    ::SelectObject(dc, old);
    ::DeleteObject(device);
    ::DeleteDC(dc);
    EXPECT_FALSE(GetDcPixels(screen, pixels)) << "the screen";
    ::ReleaseDC(nullptr, screen);

    // Either row order, told by where the top left pixel lies (Wine reports
    // a top-down section with a positive height), and left as it was.
    for (bool up : {true, false}) {
        CPicture picture(5, 3, up);
        const uint32_t before = picture.At(0, 0, up);
        ASSERT_TRUE(GetDcPixels(picture.Dc(), pixels));
        EXPECT_EQ(pixels.stride, up ? -20 : 20);
        uint32_t topLeft;
        std::memcpy(&topLeft, pixels.top, 4);
        EXPECT_EQ(topLeft & 0x00FFFFFF, before);
        EXPECT_EQ(picture.At(0, 0, up), before);
    }
}

}  // namespace
