/*
 * Draws test pictures through a DirectDraw renderer into a real top-level window, then reads the
 * window back to see what reached the screen. The fixture makes the window first and the renderer
 * on it, and each fixture test follows the same path: fill or draw into the off-screen surface,
 * present, then capture until the wanted colours appear. Other cases open a fault scope that
 * refuses memory or loses surfaces, and check the error codes and the recovery. Pictures are built
 * in memory with two plain halves, which lets stretched positions be worked out by hand.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "moravel/windows/DDrawRenderer.h"
#include "tests/moravel/windows/DDrawFaults.h"

#include <vector>

namespace {

// The windows are 400 x 300, so a picture point scales by 400/352 across and 300/240 down. The
// screen coordinates expected below come from these ratios and must be worked out again if either
// size changes.
constexpr int kPictureWidth = 352;
constexpr int kPictureHeight = 240;

// A plain top-level window that never paints over what the renderer put
// there. It stays on top, out of the way of other tests' windows, and
// never takes the activation from them.
class CVideoTestWnd : public CWnd {
public:
    // WS_POPUP without a border makes the client area equal to the window rectangle. The
    // destination test relies on this when it compares the renderer's rectangle with the position
    // and size given here.
    BOOL Make(int x, int y, int width, int height)
    {
        // The null brush leaves the class without a background, so erasing the window does not
        // wipe out the presented picture.
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
        if (!CreateEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, cls, "renderer test", WS_POPUP, x, y,
                      width, height, nullptr, nullptr))
            return FALSE;
        // SW_SHOWNOACTIVATE goes with WS_EX_NOACTIVATE: a plain SW_SHOW would ask for the
        // activation.
        ShowWindow(SW_SHOWNOACTIVATE);
        return TRUE;
    }
};

// Screen corner where the test windows go.
constexpr int kWindowX = 876;
constexpr int kWindowY = 720;

// A DIB picture whose left half is one colour and right half another, at
// any bit depth (8 bits with a two-entry table, 16 bits as 5-5-5).
struct TestPicture {
    // Header and colour table in one block, as BITMAPINFO lays them out. It is raw bytes because
    // BITMAPINFO itself declares room for a single table entry.
    std::vector<BYTE> info;
    std::vector<BYTE> bits;

    TestPicture(int bitCount, COLORREF left, COLORREF right, int width = kPictureWidth, int height = kPictureHeight)
    {
        // Room for 256 entries is reserved at any depth, 40 + 1024 bytes, so writing bmiColors[1]
        // below stays inside the block.
        info.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        BITMAPINFO* bmi = Info();
        bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi->bmiHeader.biWidth = width;
        bmi->bmiHeader.biHeight = height;
        bmi->bmiHeader.biPlanes = 1;
        bmi->bmiHeader.biBitCount = static_cast<WORD>(bitCount);
        bmi->bmiHeader.biCompression = BI_RGB;
        // DIB rows are padded to a multiple of four bytes. At 24 bits and 352 pixels: (8448 + 31)
        // / 32 = 264, times 4 gives 1056 bytes, and 240 rows make 253440.
        size_t stride = static_cast<size_t>((width * bitCount + 31) / 32 * 4);
        bits.assign(stride * static_cast<size_t>(height), 0);
        if (bitCount == 8) {
            // Tells a reader of the DIB that two entries count; the rest of the table is zero.
            bmi->bmiHeader.biClrUsed = 2;
            bmi->bmiColors[0] = {GetBValue(left), GetGValue(left), GetRValue(left), 0};
            bmi->bmiColors[1] = {GetBValue(right), GetGValue(right), GetRValue(right), 0};
        }
        // A positive biHeight means the bottom row comes first. The rows here are all alike, so
        // the order does not affect what the tests expect.
        for (int y = 0; y < height; ++y) {
            BYTE* row = &bits[stride * static_cast<size_t>(y)];
            for (int x = 0; x < width; ++x) {
                COLORREF c = x < width / 2 ? left : right;
                switch (bitCount) {
                case 8:
                    row[x] = x < width / 2 ? 0 : 1;
                    break;
                case 16: {
                    // Five bits a channel with red on top: the red 0xF8 becomes 31, shifted to
                    // 0x7C00, and is stored low byte first as 00 7C.
                    WORD v = static_cast<WORD>((GetRValue(c) >> 3) << 10 | (GetGValue(c) >> 3) << 5 | GetBValue(c) >> 3);
                    row[2 * x] = static_cast<BYTE>(v & 0xFF);
                    row[2 * x + 1] = static_cast<BYTE>(v >> 8);
                    break;
                }
                // Serves 24 and 32 bits alike, in blue, green, red order. At 32 bits the fourth
                // byte keeps the zero from the assign.
                default: {
                    int bytes = bitCount / 8;
                    row[bytes * x] = GetBValue(c);
                    row[bytes * x + 1] = GetGValue(c);
                    row[bytes * x + 2] = GetRValue(c);
                    break;
                }
                }
            }
        }
    }
    // Points into the vector, so tests can change header fields in place. The pointer is good only
    // while info is alive and not resized.
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
};

// Gives each test a visible window and a working renderer. A test that needs faults during
// creation calls Create again inside its own fault scope.
class DDrawRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but googletest still runs TearDown, which is
        // why TearDown checks the window handle.
        ASSERT_TRUE(window.Make(kWindowX, kWindowY, 400, 300));
        PumpUntil([&] { return window.IsWindowVisible() != FALSE; });
        ASSERT_EQ(renderer.Create(window.GetSafeHwnd(), kPictureWidth, kPictureHeight), S_OK);
    }
    void TearDown() override
    {
        // The renderer goes before the window it was made for. Some tests have released it
        // already, so Release has to accept being called twice.
        renderer.Release();
        if (window.GetSafeHwnd())
            window.DestroyWindow();
    }
    // Waits until the window shows what the check wants, presenting again
    // each time round as a playing video does (the X server may not have
    // taken a move or a size change yet).
    bool ShowsOnScreen(const std::function<bool(const CWindowCapture&)>& check)
    {
        return PumpUntil(
            [&] {
                // The result of Present is dropped on purpose, since a later round may succeed;
                // tests that care about the code call Present themselves. The last capture stays
                // in the member, and the failure messages save that picture.
                renderer.Present();
                return capture.Capture(window.GetSafeHwnd()) && check(capture);
            },
            5000);
    }

    // Members are destroyed in reverse order, so the renderer is gone before the window even
    // without TearDown.
    CVideoTestWnd window;
    CDDrawRenderer renderer;
    CWindowCapture capture;
};

TEST_F(DDrawRendererTest, DestinationIsTheClientAreaOnScreen)
{
    // These values come from Create alone, as UpdateDestRect has not been called yet.
    const RECT& dest = renderer.GetDestRect();
    EXPECT_EQ(dest.left, kWindowX);
    EXPECT_EQ(dest.top, kWindowY);
    EXPECT_EQ(dest.right, kWindowX + 400);
    EXPECT_EQ(dest.bottom, kWindowY + 300);
    // Position and size both change, so all four edges move: the right one to 876 + 30 + 300 =
    // 1206, the bottom one to 720 - 30 + 200 = 890.
    window.MoveWindow(kWindowX + 30, kWindowY - 30, 300, 200);
    renderer.UpdateDestRect();
    EXPECT_EQ(renderer.GetDestRect().left, kWindowX + 30);
    EXPECT_EQ(renderer.GetDestRect().top, kWindowY - 30);
    EXPECT_EQ(renderer.GetDestRect().right, kWindowX + 330);
    EXPECT_EQ(renderer.GetDestRect().bottom, kWindowY + 170);
    // The picture follows the window to its new place and size.
    ASSERT_EQ(renderer.FillColor(RGB(0, 0xC0, 0x40)), S_OK);
    ASSERT_EQ(renderer.Present(), S_OK);
    EXPECT_TRUE(ShowsOnScreen([&](const CWindowCapture& c) {
        // The width check turns down a capture still taken at the old 400 pixels, which would
        // otherwise be compared with the new rectangle.
        return c.Width() == 300 && c.AllColor(CRect(0, 0, 300, 200), RGB(0, 0xC0, 0x40), 8);
    })) << "see " << capture.SaveForFailure("renderer_moved");
}

TEST_F(DDrawRendererTest, FillColorShowsThatColourStretchedOverTheWindow)
{
    // The middle colour has three different channels, so red and blue swapped on the way would
    // show.
    for (COLORREF color : {RGB(0, 0, 0), RGB(0x20, 0x80, 0xC0), RGB(255, 255, 255)}) {
        ASSERT_EQ(renderer.FillColor(color), S_OK);
        ASSERT_EQ(renderer.Present(), S_OK);
        EXPECT_TRUE(ShowsOnScreen([&](const CWindowCapture& c) { return c.AllColor(CRect(0, 0, 400, 300), color, 8); }))
            << "colour " << std::hex << color << "; see " << capture.SaveForFailure("renderer_fill");
    }
}

// Every picture depth draws correctly, not only those of the usual
// displays: the DIB says what it holds and is converted from that.
class DDrawRendererDepths : public DDrawRendererTest, public ::testing::WithParamInterface<int> {};

TEST_P(DDrawRendererDepths, PictureIsStretchedToTheWindow)
{
    // 0xF8 has its low three bits clear, so cutting it to five bits for the 16-bit picture loses
    // nothing, and one pair of colours serves all depths.
    const COLORREF left = RGB(0xF8, 0x00, 0x00);
    const COLORREF right = RGB(0x00, 0x00, 0xF8);
    TestPicture picture(GetParam(), left, right);
    // Black first, so a DrawImage that reports success without drawing cannot pass on pixels left
    // from before.
    ASSERT_EQ(renderer.FillColor(RGB(0, 0, 0)), S_OK);
    ASSERT_EQ(renderer.DrawImage(kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight, picture.bits.data(),
                                 picture.bits.size(), picture.Info(), DIB_RGB_COLORS, SRCCOPY),
              S_OK);
    ASSERT_EQ(renderer.Present(), S_OK);
    // 352 x 240 stretched to 400 x 300: the halves meet at x = 200.
    EXPECT_TRUE(ShowsOnScreen([&](const CWindowCapture& c) {
        // Columns 196 to 203 are left out because scaling may blend or shift the seam by a few
        // pixels.
        return c.AllColor(CRect(0, 0, 196, 300), left, 8) && c.AllColor(CRect(204, 0, 400, 300), right, 8);
    })) << "see " << capture.SaveForFailure("renderer_depth");
}

// Each value takes its own path: 8 through the colour table, 16 through 5-5-5, 24 and 32 through
// whole bytes.
INSTANTIATE_TEST_SUITE_P(BitCounts, DDrawRendererDepths, ::testing::Values(8, 16, 24, 32));

TEST_F(DDrawRendererTest, RefusesPictureDataShorterThanItsHeader)
{
    // Red on both sides, against the black fill, makes a leak from any refused call visible
    // wherever it lands.
    TestPicture picture(24, RGB(255, 0, 0), RGB(255, 0, 0));
    ASSERT_EQ(renderer.FillColor(RGB(0, 0, 0)), S_OK);
    const size_t full = picture.bits.size();
    // Each row breaks one rule and keeps the others. The buffer is complete where the source is
    // too wide or too tall, so the source size has to be checked against the header as well as the
    // byte count.
    struct Case { const char* what; size_t size; int srcWidth; int srcHeight; } cases[] = {
        {"one byte short", full - 1, kPictureWidth, kPictureHeight},
        {"empty", 0, kPictureWidth, kPictureHeight},
        {"source wider than the picture", full, kPictureWidth + 1, kPictureHeight},
        {"source taller than the picture", full, kPictureWidth, kPictureHeight + 1},
        {"empty source", full, 0, kPictureHeight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(renderer.DrawImage(kPictureWidth, kPictureHeight, c.srcWidth, c.srcHeight, picture.bits.data(),
                                     c.size, picture.Info(), DIB_RGB_COLORS, SRCCOPY),
                  E_INVALIDARG)
            << c.what;
    // At 12 bits a row would need 528 bytes instead of 1056, so the data is more than long enough
    // and the refusal must come from the depth.
    picture.Info()->bmiHeader.biBitCount = 12;
    EXPECT_EQ(renderer.DrawImage(kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight, picture.bits.data(),
                                 full, picture.Info(), DIB_RGB_COLORS, SRCCOPY),
              E_INVALIDARG);
    // The depth is put right again first, which leaves the negative width as the one thing wrong.
    picture.Info()->bmiHeader.biBitCount = 24;
    picture.Info()->bmiHeader.biWidth = -kPictureWidth;
    EXPECT_EQ(renderer.DrawImage(kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight, picture.bits.data(),
                                 full, picture.Info(), DIB_RGB_COLORS, SRCCOPY),
              E_INVALIDARG);
    // Nothing of the refused pictures reached the surface.
    ASSERT_EQ(renderer.Present(), S_OK);
    EXPECT_TRUE(ShowsOnScreen([&](const CWindowCapture& c) { return c.AllColor(CRect(0, 0, 400, 300), RGB(0, 0, 0)); }))
        << "see " << capture.SaveForFailure("renderer_refused");
}

TEST_F(DDrawRendererTest, CaptionsDrawnThroughTheSurfaceContextAreShown)
{
    ASSERT_EQ(renderer.FillColor(RGB(0, 0, 0)), S_OK);
    HDC hdc = renderer.GetSurfaceDC();
    ASSERT_NE(hdc, nullptr);
    // In picture coordinates, not window ones: the corner (176, 120) lands at (200, 150) after
    // stretching.
    RECT box = {0, 0, 176, 120};  // the top-left quarter of the picture
    HBRUSH brush = ::CreateSolidBrush(RGB(0, 255, 0));
    ::FillRect(hdc, &box, brush);
    ::DeleteObject(brush);
    // DirectDraw keeps a surface locked while its DC is out, so the DC must go back before Present
    // blits from that surface.
    renderer.ReleaseSurfaceDC(hdc);
    ASSERT_EQ(renderer.Present(), S_OK);
    EXPECT_TRUE(ShowsOnScreen([&](const CWindowCapture& c) {
        // Four pixels either side of the edges at 200 and 150 are skipped, for the blending that
        // stretching may cause.
        return c.AllColor(CRect(0, 0, 196, 146), RGB(0, 255, 0), 8) &&
               c.AllColor(CRect(204, 154, 400, 300), RGB(0, 0, 0), 8);
    })) << "see " << capture.SaveForFailure("renderer_caption");
}

TEST_F(DDrawRendererTest, CrossHairIsADottedCrossThroughTheMiddle)
{
    TestPicture picture(24, RGB(0, 0, 0), RGB(0, 0, 0));
    const COLORREF white = RGB(255, 255, 255);
    // No separate Present is needed here, because ShowsOnScreen presents before each capture.
    ASSERT_EQ(renderer.DrawImage(kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight, picture.bits.data(),
                                 picture.bits.size(), picture.Info(), DIB_RGB_COLORS, SRCCOPY, TRUE),
              S_OK);
    // The middle of 352 x 240 is (176, 120), at (200, 150) in the window.
    EXPECT_TRUE(ShowsOnScreen([&](const CWindowCapture& c) {
        // The strips are seven pixels wide around x = 200 and y = 150 and cover the upper and left
        // arms. A minimum count is asked for, not a solid line, as the cross is dotted; the two
        // quadrants must hold no white at all.
        return c.CountColor(CRect(197, 0, 204, 140), white, 60) > 10 &&
               c.CountColor(CRect(0, 147, 190, 154), white, 60) > 10 &&
               c.CountColor(CRect(0, 0, 190, 140), white, 60) == 0 &&
               c.CountColor(CRect(210, 160, 400, 300), white, 60) == 0;
    })) << "see " << capture.SaveForFailure("renderer_cross");
    // Without the flag the picture alone.
    ASSERT_EQ(renderer.DrawImage(kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight, picture.bits.data(),
                                 picture.bits.size(), picture.Info(), DIB_RGB_COLORS, SRCCOPY),
              S_OK);
    // Also shows that a new picture replaces the whole surface, since the cross drawn before must
    // be gone.
    EXPECT_TRUE(ShowsOnScreen([&](const CWindowCapture& c) { return c.AllColor(CRect(0, 0, 400, 300), RGB(0, 0, 0)); }))
        << "see " << capture.SaveForFailure("renderer_no_cross");
}

TEST_F(DDrawRendererTest, ReleasedRendererRefusesToDraw)
{
    renderer.Release();
    // After Release there is no surface, and the calls below answer E_POINTER or null instead of
    // failing in DirectDraw.
    EXPECT_EQ(renderer.GetOffscreenSurface(), nullptr);
    EXPECT_EQ(renderer.Present(), E_POINTER);
    EXPECT_EQ(renderer.FillColor(RGB(0, 0, 0)), E_POINTER);
    TestPicture picture(24, RGB(255, 0, 0), RGB(255, 0, 0));
    // The picture is valid, so E_POINTER can only come from the missing surface and not from the
    // checks that give E_INVALIDARG.
    EXPECT_EQ(renderer.DrawImage(kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight, picture.bits.data(),
                                 picture.bits.size(), picture.Info(), DIB_RGB_COLORS, SRCCOPY),
              E_POINTER);
    EXPECT_EQ(renderer.GetSurfaceDC(), nullptr);
    // And can be made again.
    EXPECT_EQ(renderer.Create(window.GetSafeHwnd(), kPictureWidth, 288), S_OK);
    // 288 differs from the 240 of SetUp, so a height kept from the first Create would be caught.
    EXPECT_EQ(renderer.Height(), 288);
}

// Uses its own renderer, one that never had a window. Create reports E_FAIL, while drawing
// afterwards reports E_POINTER, as on a released renderer.
TEST(DDrawRenderer, CreateFailsWithoutAWindow)
{
    CDDrawRenderer renderer;
    EXPECT_EQ(renderer.Create(nullptr, kPictureWidth, kPictureHeight), E_FAIL);
    EXPECT_EQ(renderer.Present(), E_POINTER);
}

// A display that has no video memory for the picture: the off-screen
// surface is made in system memory and the picture still shows.
TEST_F(DDrawRendererTest, WithoutVideoMemoryTheSurfaceIsInSystemMemory)
{
    {
        CDDrawFaultScope scope;
        scope.faults.refuseVideoMemory = true;
        // SetUp has already created this renderer, so Create must also work on one that is in use.
        // It has to run inside the scope, because the memory is chosen when the surfaces are made.
        ASSERT_EQ(renderer.Create(window.GetSafeHwnd(), kPictureWidth, kPictureHeight), S_OK);
        EXPECT_TRUE(renderer.IsInSystemMemory());
        // The refused attempt is recorded too: primary, video memory, then system memory. ASSERT
        // is needed because the lines below index all three.
        ASSERT_EQ(scope.faults.surfaceCaps.size(), 3u);
        EXPECT_TRUE(scope.faults.surfaceCaps[0] & DDSCAPS_PRIMARYSURFACE);
        EXPECT_TRUE(scope.faults.surfaceCaps[1] & DDSCAPS_VIDEOMEMORY);
        EXPECT_TRUE(scope.faults.surfaceCaps[2] & DDSCAPS_SYSTEMMEMORY);
        // DirectDraw does not take both memory flags together, so the second attempt must drop the
        // first flag and not just add its own.
        EXPECT_FALSE(scope.faults.surfaceCaps[2] & DDSCAPS_VIDEOMEMORY);
        TestPicture picture(24, RGB(0xE0, 0x20, 0x20), RGB(0x20, 0x20, 0xE0));
        ASSERT_EQ(renderer.DrawImage(kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight,
                                     picture.bits.data(), picture.bits.size(), picture.Info(), DIB_RGB_COLORS,
                                     SRCCOPY),
                  S_OK);
        ASSERT_EQ(renderer.Present(), S_OK);
        EXPECT_TRUE(ShowsOnScreen([&](const CWindowCapture& c) {
            return c.AllColor(CRect(10, 10, 190, 290), RGB(0xE0, 0x20, 0x20), 8) &&
                   c.AllColor(CRect(210, 10, 390, 290), RGB(0x20, 0x20, 0xE0), 8);
        })) << "see " << capture.SaveForFailure("renderer_system_memory");
        // Released while this scope is still open; the next scope starts only after this one has
        // closed.
        renderer.Release();
    }

    // Neither memory: no renderer, and nothing to draw on.
    CDDrawFaultScope scope;
    scope.faults.refuseVideoMemory = true;
    scope.faults.refuseSystemMemory = true;
    EXPECT_EQ(renderer.Create(window.GetSafeHwnd(), kPictureWidth, kPictureHeight), E_FAIL);
    // A failed Create must leave the renderer in the same state as a released one, with no
    // half-made surface to draw on.
    EXPECT_EQ(renderer.FillColor(RGB(0, 0, 0)), E_POINTER);
    EXPECT_EQ(renderer.Present(), E_POINTER);
    renderer.Release();
    // DirectDraw itself refused.
    scope.faults.refuseDirectDraw = true;
    EXPECT_EQ(renderer.Create(window.GetSafeHwnd(), kPictureWidth, kPictureHeight), E_FAIL);
    EXPECT_EQ(renderer.GetOffscreenSurface(), nullptr);
    renderer.Release();
}

// A lost surface (another program took the display): that present reports
// it and both surfaces are restored, so the next picture shows.
TEST_F(DDrawRendererTest, ALostSurfaceIsRestoredAndTheNextPictureShows)
{
    CDDrawFaultScope scope;
    // Created again so that its surfaces are made with the fault scope already open.
    ASSERT_EQ(renderer.Create(window.GetSafeHwnd(), kPictureWidth, kPictureHeight), S_OK);
    ASSERT_EQ(renderer.FillColor(RGB(0xC0, 0x30, 0x30)), S_OK);
    ASSERT_EQ(renderer.Present(), S_OK);
    EXPECT_TRUE(ShowsOnScreen([&](const CWindowCapture& c) {
        return c.AllColor(CRect(0, 0, 400, 300), RGB(0xC0, 0x30, 0x30), 8);
    })) << "see " << capture.SaveForFailure("renderer_before_loss");

    // Cleared just before the loss, so restores made earlier do not enter the counts of 2 and 3
    // below.
    scope.faults.restores = 0;
    ASSERT_EQ(renderer.FillColor(RGB(0x30, 0xC0, 0x30)), S_OK);
    // Set after FillColor, so the loss falls on the blit in Present and not on the fill.
    scope.faults.loseNextBlts = 1;
    // Present passes the error on even though it restores the surfaces. Restored surfaces do not
    // get their contents back, so the picture has to be drawn again before anything useful can
    // show.
    EXPECT_EQ(renderer.Present(), DDERR_SURFACELOST);
    EXPECT_EQ(scope.faults.restores, 2) << "the primary and the off-screen surface";

    // The next picture goes through the draw, which restores the off-screen
    // surface first, and shows.
    TestPicture picture(32, RGB(0x30, 0x30, 0xC0), RGB(0xC0, 0xC0, 0x30));
    ASSERT_EQ(renderer.DrawImage(kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight, picture.bits.data(),
                                 picture.bits.size(), picture.Info(), DIB_RGB_COLORS, SRCCOPY),
              S_OK);
    // Two from the failed Present and one from DrawImage.
    EXPECT_EQ(scope.faults.restores, 3);
    ASSERT_EQ(renderer.Present(), S_OK);
    EXPECT_TRUE(ShowsOnScreen([&](const CWindowCapture& c) {
        return c.AllColor(CRect(10, 10, 190, 290), RGB(0x30, 0x30, 0xC0), 8) &&
               c.AllColor(CRect(210, 10, 390, 290), RGB(0xC0, 0xC0, 0x30), 8);
    })) << "see " << capture.SaveForFailure("renderer_after_loss");
    // The scope is a local and ends before TearDown runs, so the renderer is released here while
    // the scope still exists.
    renderer.Release();
}

}  // namespace
