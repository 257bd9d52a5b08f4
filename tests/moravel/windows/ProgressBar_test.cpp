/*
 * Exercises the progress bar in a real host window and judges it by captured pixels, display text
 * and number of paints. The fixture creates the host and then the bar as its child, and pixel
 * checks pump messages until the expected picture appears. The last test uses a bar that has no
 * window.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "moravel/windows/ProgressBar.h"
#include "tests/moravel/windows/TestHostWnd.h"

namespace {

// Counts its paints.
class CCountingProgressBar : public CProgressBar {
public:
    int paints = 0;

protected:
    // Counts first, then lets the base class do the painting.
    afx_msg void OnPaint()
    {
        ++paints;
        CProgressBar::OnPaint();
    }
    DECLARE_MESSAGE_MAP()
};

// Message handlers are not virtual, so without this entry WM_PAINT would go straight to the base
// class and the count would stay at 0.
BEGIN_MESSAGE_MAP(CCountingProgressBar, CProgressBar)
    ON_WM_PAINT()
END_MESSAGE_MAP()

constexpr int kWidth = 200;
constexpr int kHeight = 20;

class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Make(260, 60));
        // The bar is 200 pixels wide, so at the default range one percent fills 2 pixels.
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + kWidth, 10 + kHeight), &host, 1076));
        highlight = ::GetSysColor(COLOR_HIGHLIGHT);
        window = ::GetSysColor(COLOR_WINDOW);
    }
    // Destroying the host destroys the child bar's window with it, before the C++ members go away.
    void TearDown() override { host.DestroyWindow(); }

    CTestHostWnd host;
    CCountingProgressBar bar;
    CWindowCapture capture;
    COLORREF highlight = 0;
    COLORREF window = 0;
};

TEST_F(ProgressBarTest, TextTakesTheOppositeColourOnEachPart)
{
    ASSERT_NE(highlight, window);
    bar.SetPos(50);
    EXPECT_EQ(bar.GetDisplayText(), CString("50%"));
    // The filled part ends at x = 100; the centred text straddles it.
    EXPECT_TRUE(PumpUntil([&] {
        // Only the top pixel row is compared, since the text would break up the solid colour
        // further down. Rectangles exclude their right edge, so x = 100 belongs to the unfilled
        // part.
        return capture.Capture(bar.GetSafeHwnd()) && capture.AllColor(CRect(0, 0, 100, 1), highlight) &&
               capture.AllColor(CRect(100, 0, kWidth, 1), window);
    }, 5000)) << "see " << capture.SaveForFailure("progress_half");
    // Text on the bar is drawn in the window colour, on the rest in the
    // highlight colour.
    EXPECT_GT(capture.CountColor(CRect(60, 0, 100, kHeight), window), 0);
    EXPECT_GT(capture.CountColor(CRect(100, 0, 140, kHeight), highlight), 0);
    // Away from the text only the two part colours show.
    EXPECT_TRUE(capture.AllColor(CRect(0, 0, 40, kHeight), highlight));
    EXPECT_TRUE(capture.AllColor(CRect(160, 0, kWidth, kHeight), window));
}

TEST_F(ProgressBarTest, ColoursAndPositionFromTheOwner)
{
    const COLORREF barColor = RGB(0x54, 0x64, 0x76);
    bar.SetBarColor(barColor);
    bar.SetTextColor(RGB(0x54, 0x64, 0x76));
    // SetPos returns the previous position: first 0, then 37.
    EXPECT_EQ(bar.SetPos(37), 0);
    EXPECT_EQ(bar.SetPos(37), 37);
    EXPECT_EQ(bar.GetDisplayText(), CString("37%"));
    // 37 % of 200 pixels is 74.
    EXPECT_TRUE(PumpUntil([&] {
        return capture.Capture(bar.GetSafeHwnd()) && capture.AllColor(CRect(0, 0, 74, 1), barColor) &&
               capture.AllColor(CRect(74, 0, kWidth, 1), window);
    }, 5000)) << "see " << capture.SaveForFailure("progress_37");
}

TEST_F(ProgressBarTest, RedrawsOnlyWhenTheFilledWidthChanges)
{
    bar.SetRange(0, 1000);
    bar.SetPos(0);
    // Lets pending paints finish first; otherwise the one from creation could be counted below.
    PumpUntil([&] { return !bar.GetUpdateRect(nullptr); });
    int before = bar.paints;
    EXPECT_EQ(bar.SetPos(4), 0);  // 0.8 pixels: still none filled
    EXPECT_EQ(bar.paints, before);
    EXPECT_EQ(bar.SetPos(10), 4);  // 2 pixels
    // No messages are pumped between SetPos and this check, so the repaint has to happen inside
    // SetPos itself.
    EXPECT_EQ(bar.paints, before + 1);
    EXPECT_EQ(bar.SetPos(12), 10);  // 2.4 pixels: the same 2
    EXPECT_EQ(bar.paints, before + 1);
}

TEST_F(ProgressBarTest, EmptyRangePaintsNothingAndStopsRepainting)
{
    // With both ends equal there is no span from which to work out a filled share.
    bar.SetRange(0, 0);
    bar.Invalidate();
    EXPECT_TRUE(PumpUntil([&] { return bar.paints > 0 && !bar.GetUpdateRect(nullptr); }, 5000));
    int painted = bar.paints;
    // The condition is never true, so this pumps for the whole 200 ms. A bar that left its update
    // region invalid would keep getting WM_PAINT and raise the count.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(bar.paints, painted);
    EXPECT_EQ(bar.SetPos(5), 0);
}

TEST_F(ProgressBarTest, FixedTextReplacesThePercentage)
{
    bar.SetPos(20);
    bar.SetWindowText("Checking");
    EXPECT_EQ(bar.GetDisplayText(), CString("Checking"));
    CString text;
    bar.GetWindowText(text);
    EXPECT_EQ(text, CString("Checking"));
    char shortBuffer[4] = {'?', '?', '?', '?'};
    // The size passed to WM_GETTEXT includes the terminator, while the result leaves it out: 4
    // bytes hold "Che" and a zero, giving 3.
    EXPECT_EQ(bar.SendMessage(WM_GETTEXT, sizeof(shortBuffer), reinterpret_cast<LPARAM>(shortBuffer)), 3);
    EXPECT_STREQ(shortBuffer, "Che");
    // Empty text brings the percentage back, still at the 20 set before the fixed text.
    bar.SetWindowText("");
    EXPECT_EQ(bar.GetDisplayText(), CString("20%"));
}

TEST(ProgressBar, SetPosWithoutAWindowReturnsMinusOne)
{
    CProgressBar bar;
    // -1 cannot be mistaken for a previous position in the default range of 0 to 100, which is
    // readable even before a window exists.
    EXPECT_EQ(bar.SetPos(10), -1);
    int lower = -1, upper = -1;
    bar.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
}

}  // namespace
