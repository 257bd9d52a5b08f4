/*
 * Loads bitmaps from test resources or from a GDI bitmap, draws them on a canvas of known
 * background and reads the pixels back. The load cases share one parameterised test, which checks
 * depth, colour table and palette before drawing. The other tests cover stretching, the palette
 * left in the DC, a missing resource and conversion from a display bitmap. Drawing is judged by
 * which pixels differ from the background.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "moravel/windows/DibBitmap.h"
#include "moravel/windows/DibPalette.h"
#include "tests/moravel/windows/DrawingCanvas.h"
#include "tests/moravel/windows/DrawingTestResource.h"

namespace {

// Must differ from every colour in the test bitmaps, since a pixel counts as drawn when it no
// longer has this value.
const COLORREF kBackground = RGB(1, 2, 3);

struct LoadCase {
    UINT id;
    int width;
    int height;
    // The depth after loading, which can differ from that of the resource: 32 bits is kept as 24.
    int storedBits;
    int colours;
    bool palette;
    COLORREF fill;
    POINT mark;       // a pixel of the marked column or row, in bitmap coordinates
    COLORREF marked;
};

class DibBitmapLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(DibBitmapLoad, KeepsDepthTableAndPixels)
{
    const LoadCase& c = GetParam();
    CDibBitmap dib;
    ASSERT_TRUE(dib.LoadResource(c.id));
    EXPECT_EQ(dib.Width(), c.width);
    EXPECT_EQ(dib.Height(), c.height);
    EXPECT_EQ(dib.GetInfo()->bmiHeader.biBitCount, c.storedBits);
    EXPECT_EQ(dib.NumColors(), c.colours);
    // The table is expected directly behind the 40-byte BITMAPINFOHEADER, in the same block.
    EXPECT_EQ(dib.GetColorTable(), reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(dib.GetInfo()) + 40));
    EXPECT_EQ(dib.GetPalette() != nullptr, c.palette);
    if (c.palette) {
        EXPECT_EQ(dib.GetPalette()->GetEntryCount(), c.colours);
    }

    // Drawn at its own size: exactly its rectangle changes.
    CDrawingCanvas canvas(40, 30, kBackground);
    // Drawn away from the corner, so that an ignored offset would be noticed.
    dib.Draw(canvas.DC(), 3, 2);
    EXPECT_EQ(canvas.Pixel(3 + c.mark.x, 2 + c.mark.y), c.marked);
    int changed = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            bool inside = x >= 3 && x < 3 + c.width && y >= 2 && y < 2 + c.height;
            if (canvas.Pixel(x, y) != kBackground) {
                ++changed;
                EXPECT_TRUE(inside) << "drawn outside at " << x << "," << y;
            }
            // A case marks either a column or a row, but this skips both lines through the mark,
            // and one condition serves all cases.
            if (inside && !(x == 3 + c.mark.x || y == 2 + c.mark.y)) {
                ASSERT_EQ(canvas.Pixel(x, y), c.fill) << x << "," << y;
            }
        }
    }
    // With nothing drawn outside, an equal count means no pixel inside was missed, for example 35
    // for the 7 x 5 bitmap.
    EXPECT_EQ(changed, c.width * c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, DibBitmapLoad,
    ::testing::Values(
        // 4 bits: a 16-entry table and a palette; red first column.
        LoadCase{IDB_TEST_4BIT, 7, 5, 4, 16, true, RGB(0, 255, 0), {0, 0}, RGB(255, 0, 0)},
        // 8 bits: 256 entries; first row in brown.
        LoadCase{IDB_TEST_8BIT, 9, 3, 8, 256, true, RGB(0, 0, 255), {0, 0}, RGB(0x80, 0x40, 0x20)},
        // 32 bits is stored and drawn as 24, without a palette; last column marked.
        LoadCase{IDB_TEST_32BIT, 6, 4, 24, 0, false, RGB(0x11, 0xAA, 0x55), {5, 0}, RGB(0x22, 0x33, 0xCC)}));

TEST(DibBitmap, DrawingRestoresThePreviousPalette)
{
    CDibBitmap dib;
    ASSERT_TRUE(dib.LoadResource(IDB_TEST_4BIT));
    CDrawingCanvas canvas(20, 20, kBackground);
    // The 4-bit bitmap has a palette of its own, so Draw has one to select and must put this one
    // back.
    HGDIOBJ before = ::GetCurrentObject(canvas.DC()->GetSafeHdc(), OBJ_PAL);
    dib.Draw(canvas.DC(), 0, 0);
    EXPECT_EQ(::GetCurrentObject(canvas.DC()->GetSafeHdc(), OBJ_PAL), before);
    EXPECT_EQ(canvas.DC()->GetStretchBltMode(), COLORONCOLOR);
}

TEST(DibBitmap, StretchDrawCoversTheGivenRectangle)
{
    CDibBitmap dib;
    ASSERT_TRUE(dib.LoadResource(IDB_TEST_32BIT));
    CDrawingCanvas canvas(30, 20, kBackground);
    // The 6 x 4 bitmap doubled covers x 1 to 12 and y 1 to 8. Its last column lands on x = 11 and
    // 12, and 13 is already outside.
    dib.StretchDraw(canvas.DC(), 1, 1, 12, 8);  // twice the size
    EXPECT_EQ(canvas.Pixel(1, 1), RGB(0x11, 0xAA, 0x55));
    EXPECT_EQ(canvas.Pixel(12, 8), RGB(0x22, 0x33, 0xCC));  // the marked last column, doubled
    EXPECT_EQ(canvas.Pixel(11, 8), RGB(0x22, 0x33, 0xCC));
    EXPECT_EQ(canvas.Pixel(10, 8), RGB(0x11, 0xAA, 0x55));
    EXPECT_EQ(canvas.Pixel(13, 8), kBackground);
    EXPECT_EQ(canvas.Pixel(12, 9), kBackground);
}

TEST(DibBitmap, MissingResourceLeavesItEmptyAndDrawsNothing)
{
    CDibBitmap dib;
    EXPECT_FALSE(dib.LoadResource(4242));
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_EQ(dib.Width(), 0);
    CDrawingCanvas canvas(10, 10, kBackground);
    // Both draw calls must accept an object whose load failed, so callers need not test IsEmpty
    // first.
    dib.Draw(canvas.DC(), 0, 0);
    dib.StretchDraw(canvas.DC(), 0, 0, 10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(canvas.Pixel(x, y), kBackground);
}

TEST(DibBitmap, FromBitmapOfTheDisplayBecomes24Bits)
{
    CDrawingCanvas source(5, 4, RGB(0x40, 0x50, 0x60));
    CBitmap bitmap;
    CClientDC screen(nullptr);
    // Made to match the screen and not the memory DC, because a new memory DC holds a monochrome
    // bitmap and would give one bit a pixel.
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 5, 4));
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, 5, 4, RGB(0x40, 0x50, 0x60));
    // A mark in the last column of the bottom row would turn up elsewhere if the rows or columns
    // were reversed.
    memory.SetPixel(4, 3, RGB(0xF0, 0x10, 0x20));
    // GDI wants a bitmap out of any DC when its bits are read with GetDIBits, so it is deselected
    // before the conversion.
    memory.SelectObject(old);

    CDibBitmap dib;
    ASSERT_TRUE(dib.FromBitmap(&screen, &bitmap));
    EXPECT_EQ(dib.GetInfo()->bmiHeader.biBitCount, 24);
    EXPECT_EQ(dib.GetPalette(), nullptr);
    CDrawingCanvas canvas(8, 8, kBackground);
    dib.Draw(canvas.DC(), 0, 0);
    EXPECT_EQ(canvas.Pixel(0, 0), RGB(0x40, 0x50, 0x60));
    EXPECT_EQ(canvas.Pixel(4, 3), RGB(0xF0, 0x10, 0x20));
    EXPECT_EQ(canvas.Pixel(5, 3), kBackground);
}

}  // namespace
