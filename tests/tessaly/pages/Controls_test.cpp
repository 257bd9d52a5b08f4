// The skin button and the themed address control on real windows: the
// colours and frames they paint, read from captures.
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include "tessaly/pages/controls/SkinButton.h"
#include "tessaly/pages/controls/ThemeIPAddressCtrl.h"

namespace {

// Used both as the control ID the button is created with and in the host's message map, so the two
// must stay equal for a click to be counted.
constexpr UINT kButtonId = 3001;

class CHostWnd : public CWnd {
public:
    int clicks = 0;

protected:
    afx_msg void OnClicked() { ++clicks; }
    // The window class is registered without a background brush, so this fill is what gives the
    // host its colour. TRUE tells Windows that the erasing is done.
    afx_msg BOOL OnEraseBkgnd(CDC* pDC)
    {
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(&client, RGB(0, 128, 0));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
    ON_BN_CLICKED(kButtonId, OnClicked)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class SkinControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A popup with no caption or border has a client area as large as its window, here 400 by
        // 200, and the controls' rectangles are relative to it.
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "controls", WS_POPUP | WS_VISIBLE,
                                  CRect(40, 40, 440, 240), nullptr, 0));
    }
    void TearDown() override
    {
        // Each test creates just one of the two controls, so the other has no window to destroy.
        // Children go before their parent.
        if (button.IsWindow())
            button.DestroyWindow();
        if (address.IsWindow())
            address.DestroyWindow();
        host.DestroyWindow();
    }
    // Captures the button until the pixel has the colour.
    bool ButtonShows(int x, int y, COLORREF colour)
    {
        button.Invalidate();
        // Pixel is read only after a successful capture. On return, the capture member still holds
        // the last image taken, and the callers' further pixel checks and failure pictures use
        // that one.
        return PumpUntil([&] { return capture.Capture(button.m_hWnd) && capture.Pixel(x, y) == colour; }, 5000);
    }

    CHostWnd host;
    CSkinButton button;
    CThemeIPAddressCtrl address;
    CWindowCapture capture;
};

TEST_F(SkinControlTest, ButtonPaintsTheFaceAndTheRaisedFrame)
{
    // The button is 100 by 30, so its corners are (0, 0) and (99, 29), and the inner frame runs
    // from (1, 1) to (98, 28).
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 110, 40), &host, kButtonId));
    ASSERT_TRUE(ButtonShows(50, 15, CSkinButton::kFaceColor)) << capture.SaveForFailure("skin_button");
    EXPECT_EQ(capture.Pixel(0, 0), CSkinButton::kOuterLightColor);
    EXPECT_EQ(capture.Pixel(50, 0), CSkinButton::kOuterLightColor);
    EXPECT_EQ(capture.Pixel(99, 29), CSkinButton::kDarkColor);
    EXPECT_EQ(capture.Pixel(1, 1), CSkinButton::kInnerLightColor);
    EXPECT_EQ(capture.Pixel(98, 28), CSkinButton::kDarkColor);
}

TEST_F(SkinControlTest, PressedButtonShowsTwoDarkFrames)
{
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 110, 40), &host, kButtonId));
    // Sets the pushed look without a mouse and without sending a click to the host.
    button.SetState(TRUE);
    // Waits on the corner because the raised frame paints it in the outer light colour; the face
    // looks the same in both states and couldn't tell them apart.
    ASSERT_TRUE(ButtonShows(0, 0, CSkinButton::kDarkColor)) << capture.SaveForFailure("skin_button_pressed");
    EXPECT_EQ(capture.Pixel(1, 1), CSkinButton::kDarkColor);
    EXPECT_EQ(capture.Pixel(50, 15), CSkinButton::kFaceColor);
}

TEST_F(SkinControlTest, DisabledCaptionIsEmbossedInWhiteAndDarkGrey)
{
    ASSERT_TRUE(button.Create("MMMM", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | WS_DISABLED, CRect(10, 10, 150, 50), &host,
                              kButtonId));
    button.SetFontHeight(16);
    ASSERT_TRUE(ButtonShows(5, 20, CSkinButton::kFaceColor));
    // The 140 by 40 button less two pixels on each side, which keeps the frame's colours out of
    // the counts.
    const CRect inside(2, 2, 138, 38);
    EXPECT_GT(capture.CountColor(inside, RGB(255, 255, 255)), 0) << capture.SaveForFailure("skin_button_disabled");
    EXPECT_GT(capture.CountColor(inside, CSkinButton::kDisabledShadowColor), 0);
    EXPECT_EQ(capture.CountColor(inside, RGB(0, 0, 0)), 0) << "no enabled caption";
}

TEST_F(SkinControlTest, EnabledCaptionIsBlackAndAClickReachesTheParent)
{
    ASSERT_TRUE(button.Create("MMMM", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 150, 50), &host, kButtonId));
    button.SetFontHeight(16);
    ASSERT_TRUE(ButtonShows(5, 20, CSkinButton::kFaceColor));
    EXPECT_GT(capture.CountColor(CRect(2, 2, 138, 38), RGB(0, 0, 0)), 0) << capture.SaveForFailure("skin_caption");
    button.SendMessage(BM_CLICK);
    // The fixture is built anew for each test, so the count starts at zero.
    EXPECT_TRUE(PumpUntil([&] { return host.clicks == 1; }, 5000));
}

TEST_F(SkinControlTest, AddressControlDrawsOnTheLightBackground)
{
    ASSERT_TRUE(address.Create(WS_CHILD | WS_VISIBLE, CRect(10, 60, 210, 85), &host, 3002));
    address.SetAddress(0x0A000001);
    address.Invalidate();
    CWindowCapture shot;
    ASSERT_TRUE(PumpUntil(
        [&] { return shot.Capture(address.m_hWnd) && shot.Pixel(1, 1) == CThemeIPAddressCtrl::kLightColor; }, 5000))
        << shot.SaveForFailure("theme_address");
    // The dots at the quarters: something other than the background in a
    // few pixels right of each quarter.
    for (int quarter = 1; quarter <= 3; ++quarter) {
        // Gives 50, 100 and 150 for the control's width of 200.
        const int x = 200 * quarter / 4;
        // An empty capture could have no light pixels at all and would then pass the next check.
        EXPECT_GT(shot.Width() * shot.Height(), 0);
        // The strip is 4 by 23, or 92 pixels, so a single pixel of another colour is enough to
        // pass.
        EXPECT_LT(shot.CountColor(CRect(x, 1, x + 4, 24), CThemeIPAddressCtrl::kLightColor), 4 * 23)
            << "dot " << quarter << " " << shot.SaveForFailure("theme_address_dots");
    }
    // The fields' own edits draw on the light colour too.
    EXPECT_EQ(shot.Pixel(200 / 8, 20), CThemeIPAddressCtrl::kLightColor) << shot.SaveForFailure("theme_fields");
}

}  // namespace
