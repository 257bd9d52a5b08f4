/*
 * Tests a bitmap button by the pixels it draws and by the notices its parent gets. The fixture
 * gives each test a new frame with an owner-drawn button; the test loads bitmaps, changes the
 * button's state and compares colours, from a capture of the window or from a memory picture. The
 * checks count on bitmaps of 24 x 16, each filled with its own colour and marked in its first
 * pixel.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/framework/controls/ControlsTestResource.h"
#include "tests/framework/window/TestWindows.h"

#include <vector>

namespace {

// The fills differ from each other, so the wrong bitmap can't pass for the right one. They must
// match the bitmaps in the test's resources.
const COLORREF kUp = RGB(0x20, 0x60, 0xC0);
const COLORREF kDown = RGB(0xC0, 0x20, 0x60);
const COLORREF kFocus = RGB(0x60, 0xC0, 0x20);
const COLORREF kDisabled = RGB(0x80, 0x80, 0x80);
const COLORREF kMark = RGB(0xFF, 0xFF, 0xFF);
constexpr UINT kButtonId = 77;

// A parent that records the notifications of its buttons.
class CButtonParent : public CWnd {
public:
    std::vector<WPARAM> commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Kept whole: the low word is the control's id, the high word the notification code.
        commands.push_back(wParam);
        return CWnd::OnCommand(wParam, lParam);
    }
};

class BitmapButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateTestFrame(parent, 200, 120));
        // At 70 x 40 the button starts larger than its bitmaps, so SizeToContent has something to
        // change.
        ASSERT_TRUE(button.Create("Select", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 80, 50), &parent,
                                  kButtonId));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        AfxDeleteTempObjects();
    }

    // Waits until the button shows the colour in its inside (its first
    // pixel carries the bitmap's mark).
    bool Shows(COLORREF colour)
    {
        // One forced redraw, then captures are repeated for up to 5 seconds, so a picture that
        // shows up late still counts.
        button.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return PumpUntil([&] {
            return capture.Capture(button.GetSafeHwnd()) && capture.Pixel(0, 0) == kMark &&
                   capture.AllColor(CRect(1, 1, 24, 16), colour);
        }, 5000);
    }

    CButtonParent parent;
    CBitmapButton button;
    CWindowCapture capture;
};

TEST_F(BitmapButtonTest, SizeToContentTakesTheUpBitmapsSize)
{
    ASSERT_TRUE(button.LoadBitmaps(IDB_BUTTON_UP, IDB_BUTTON_DOWN));
    button.SizeToContent();
    CRect rect;
    button.GetWindowRect(&rect);
    // Back from screen to frame coordinates, to compare with the place given at creation: 10 + 24
    // = 34 and 10 + 16 = 26.
    parent.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(10, 10, 34, 26));  // where it was, 24 x 16
}

TEST_F(BitmapButtonTest, EachStateShowsItsBitmap)
{
    ASSERT_TRUE(button.LoadBitmaps(IDB_BUTTON_UP, IDB_BUTTON_DOWN, IDB_BUTTON_FOCUS, IDB_BUTTON_DISABLED));
    // The button must not have the focus here, or the focus bitmap would replace the up one;
    // DrawnStateChoosesTheBitmap covers that state.
    button.SizeToContent();
    EXPECT_TRUE(Shows(kUp)) << "see " << capture.SaveForFailure("bitmap_button_up");
    button.SetState(TRUE);  // held down
    EXPECT_TRUE(Shows(kDown)) << "see " << capture.SaveForFailure("bitmap_button_down");
    // Released before it is disabled, because pressed comes before disabled in the choice of the
    // bitmap.
    button.SetState(FALSE);
    EXPECT_TRUE(Shows(kUp)) << "see " << capture.SaveForFailure("bitmap_button_released");
    button.EnableWindow(FALSE);
    EXPECT_TRUE(Shows(kDisabled)) << "see " << capture.SaveForFailure("bitmap_button_disabled");
}

TEST_F(BitmapButtonTest, StatesWithoutABitmapShowTheUpBitmap)
{
    ASSERT_TRUE(button.LoadBitmaps(IDB_BUTTON_UP));
    button.SizeToContent();
    button.SetState(TRUE);
    EXPECT_TRUE(Shows(kUp)) << "see " << capture.SaveForFailure("bitmap_button_no_down");
    button.SetState(FALSE);
    button.EnableWindow(FALSE);
    EXPECT_TRUE(Shows(kUp)) << "see " << capture.SaveForFailure("bitmap_button_no_disabled");
}

TEST_F(BitmapButtonTest, LoadingAgainReplacesTheBitmaps)
{
    ASSERT_TRUE(button.LoadBitmaps(IDB_BUTTON_UP, IDB_BUTTON_DOWN));
    button.SizeToContent();
    ASSERT_TRUE(Shows(kUp));
    // A state shown by swapping bitmaps: the down picture becomes the up one.
    ASSERT_TRUE(button.LoadBitmaps(IDB_BUTTON_DOWN, 0, 0, IDB_BUTTON_DISABLED));
    EXPECT_TRUE(Shows(kDown)) << "see " << capture.SaveForFailure("bitmap_button_swapped");
    // The 0 for the down bitmap has to drop the one from the first load, not keep it.
    EXPECT_EQ(button.m_bitmapSel.GetSafeHandle(), nullptr);
    button.EnableWindow(FALSE);
    EXPECT_TRUE(Shows(kDisabled));
}

TEST_F(BitmapButtonTest, DrawnStateChoosesTheBitmap)
{
    // The states as the system reports them when it asks for a drawing,
    // drawn into a memory picture: pressed before focused before disabled.
    ASSERT_TRUE(button.LoadBitmaps(IDB_BUTTON_UP, IDB_BUTTON_DOWN, IDB_BUTTON_FOCUS, IDB_BUTTON_DISABLED));
    // The last two rows set the order: selected beats focus, and focus beats disabled.
    const struct {
        UINT state;
        COLORREF colour;
    } cases[] = {
        {0, kUp},
        {ODS_SELECTED, kDown},
        {ODS_FOCUS, kFocus},
        {ODS_DISABLED, kDisabled},
        {ODS_SELECTED | ODS_FOCUS, kDown},
        {ODS_FOCUS | ODS_DISABLED, kFocus},
    };
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and a picture
    // compatible with that would lose the colours.
    HBITMAP picture = ::CreateCompatibleBitmap(screen, 24, 16);
    HGDIOBJ old = ::SelectObject(memory, picture);
    for (const auto& c : cases) {
        // The picture isn't cleared between cases. Neighbouring cases expect different colours, so
        // a DrawItem that draws nothing fails instead of passing on the last picture.
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_BUTTON;
        item.CtlID = kButtonId;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = c.state;
        item.hwndItem = button.m_hWnd;
        item.hDC = memory;
        item.rcItem = {0, 0, 24, 16};
        button.DrawItem(&item);
        EXPECT_EQ(::GetPixel(memory, 0, 0), kMark) << c.state;
        EXPECT_EQ(::GetPixel(memory, 12, 8), c.colour) << c.state;
    }
    ::SelectObject(memory, old);
    ::DeleteObject(picture);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

TEST_F(BitmapButtonTest, MissingBitmapIsReported)
{
    EXPECT_FALSE(button.LoadBitmaps(9999));
    // For an optional bitmap 0 means none and is accepted, as the last check shows, but a number
    // without a resource fails the load.
    EXPECT_FALSE(button.LoadBitmaps(IDB_BUTTON_UP, 9999));
    EXPECT_FALSE(button.LoadBitmaps(0, IDB_BUTTON_DOWN));  // the up bitmap is required
    EXPECT_TRUE(button.LoadBitmaps(IDB_BUTTON_UP, 0, 0, 0));
}

TEST_F(BitmapButtonTest, ClickReachesTheParent)
{
    ASSERT_TRUE(button.LoadBitmaps(IDB_BUTTON_UP, IDB_BUTTON_DOWN));
    button.SizeToContent();
    // Sent, not posted: the parent has its WM_COMMAND before the call returns, so no message pump
    // is needed.
    button.SendMessage(BM_CLICK);
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(LOWORD(parent.commands[0]), kButtonId);
    EXPECT_EQ(HIWORD(parent.commands[0]), BN_CLICKED);
}

}  // namespace
