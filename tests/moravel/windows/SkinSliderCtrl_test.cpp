/*
 * Drives a real slider window on a host window and checks what the user would see and what the
 * owner is told. Mouse messages are sent straight to the slider, then its position, the host's
 * count of releases and the captured pixels are compared with SliderMetrics. The channel rectangle
 * comes from the slider's own painting, so a slider must have been painted once before a test can
 * turn track positions into clicks.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "moravel/windows/SkinSliderCtrl.h"
#include "moravel/windows/SkinMetrics.h"
#include "tests/moravel/windows/TestHostWnd.h"

namespace {

// Counts the releases the slider reports to its owner.
class CReleaseCountingHost : public CTestHostWnd {
public:
    int released = 0;

protected:
    // Counts first and then passes the message on, so the base class still handles the
    // notification as usual.
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        // The message is tested first because only then may the parameter be read as a
        // notification header. The cast is needed because NM_RELEASEDCAPTURE is a negative number
        // while the code field is unsigned.
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(l)->code == static_cast<UINT>(NM_RELEASEDCAPTURE))
            ++released;
        return CTestHostWnd::WindowProc(message, w, l);
    }
};

class SkinSliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host comes first because the slider is created as its child.
        ASSERT_TRUE(host.Make(260, 60));
        ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_BOTH | TBS_NOTICKS | TBS_ENABLESELRANGE, CRect(10, 10, 130, 34),
                                  &host, 1015));
        slider.SetRange(0, 128, TRUE);
        slider.SetPos(100);
        ASSERT_TRUE(Painted());
    }
    // Destroying the host also destroys the slider's window, while both C++ objects still exist.
    void TearDown() override { host.DestroyWindow(); }

    bool Painted()
    {
        // Paints at once instead of waiting for a paint message. The channel has no width until
        // that has happened, and clicks computed from it would mean nothing.
        slider.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return PumpUntil([&] { return slider.GetPaintedChannel().Width() > 0; }, 5000);
    }
    bool ShowsColor(COLORREF color)
    {
        // Takes a new picture at each attempt, so a late paint is still seen. The last picture
        // stays in the capture, and the tests count further colours in it.
        return PumpUntil([&] { return capture.Capture(slider.GetSafeHwnd()) && capture.CountColor(CRect(0, 0, 120, 24), color) > 0; }, 5000);
    }
    void Click(int x, int y)
    {
        // SendMessage returns after the slider has handled the message, so the position and the
        // release count can be checked straight after the call.
        slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    CReleaseCountingHost host;
    CSkinSliderCtrl slider;
    CWindowCapture capture;
};

TEST_F(SkinSliderTest, DefaultColoursAndShades)
{
    // The components 234, 237 and 226 are all above 204, so the light shade equals the face. The
    // dark shades are one and two steps of 51 lower.
    EXPECT_EQ(slider.GetFaceColor(), RGB(0xEA, 0xED, 0xE2));
    EXPECT_EQ(slider.GetLight1(), RGB(0xEA, 0xED, 0xE2));
    EXPECT_EQ(slider.GetDark1(), RGB(0xB7, 0xBA, 0xAF));
    EXPECT_EQ(slider.GetDark2(), RGB(0x84, 0x87, 0x7C));
    // The channel and the thumb are the slider's own colours.
    EXPECT_TRUE(ShowsColor(CSkinSliderCtrl::kDefaultChannel)) << "see " << capture.SaveForFailure("slider_default");
    EXPECT_GT(capture.CountColor(CRect(0, 0, 120, 24), CSkinSliderCtrl::kDefaultFace), 0);
    EXPECT_GT(capture.CountColor(CRect(0, 0, 120, 24), CSkinSliderCtrl::kBottomEdgeColor), 0);
}

TEST_F(SkinSliderTest, ClickPutsTheThumbWhereTheChannelWasClicked)
{
    const CRect track = slider.GetPaintedChannel();
    struct Case { int x; int y; int position; } cases[] = {
        {track.left, 5, 0},
        {track.right, 5, 128},
        {(track.left + track.right) / 2, 2, SliderMetrics::PositionFromX((track.left + track.right) / 2, track.left, track.right, 0, 128)},
        {track.left + 1, 10, SliderMetrics::PositionFromX(track.left + 1, track.left, track.right, 0, 128)},
    };
    for (const auto& c : cases) {
        // Starts from the middle each time, so a click that did nothing would leave 64 and not
        // pass for one of the track's ends.
        slider.SetPos(64);
        Click(c.x, c.y);
        EXPECT_EQ(slider.GetPos(), c.position) << "x " << c.x << " y " << c.y;
    }
    // Outside the band nothing moves.
    for (int y : {0, 1, 11, 12, 20}) {
        // 1 and 11 lie just outside the band of 2 to 10. The click is at the left end, where a
        // wrongly accepted press would give 0 and not 64.
        slider.SetPos(64);
        Click(track.left, y);
        EXPECT_EQ(slider.GetPos(), 64) << "y " << y;
    }
}

// A click on the speed slider sometimes sent no speed
// request: a press in the band beside the thumb made the track bar page, and
// its release was not reported. Every press in the band is reported at its
// release, wherever the thumb stood.
TEST_F(SkinSliderTest, EveryClickInTheBandIsReportedAtItsRelease)
{
    const CRect track = slider.GetPaintedChannel();
    for (int x = track.left; x <= track.right; x += 3)
        for (int y = SliderMetrics::kClickTop; y <= SliderMetrics::kClickBottom; ++y)
            for (int from : {0, 64, 128}) {
                slider.SetPos(from);
                const int before = host.released;
                Click(x, y);
                EXPECT_EQ(host.released, before + 1) << "x " << x << " y " << y << " from " << from;
                EXPECT_EQ(slider.GetPos(), SliderMetrics::PositionFromX(x, track.left, track.right, 0, 128))
                    << "x " << x << " y " << y << " from " << from;
                // A capture left behind would keep sending later mouse input to the slider.
                EXPECT_EQ(::GetCapture(), nullptr);
            }
}

// The speed slider as the play control shows it: 175 x 18 pixels, eight
// steps of 1000, the template's style. A click from any step to any other,
// anywhere in the band, is reported at its release and lands on the step
// clicked (a release that leaves the old step sends no speed request).
TEST_F(SkinSliderTest, EverySpeedStepClickIsReportedAtItsRelease)
{
    CSkinSliderCtrl speed;
    ASSERT_TRUE(speed.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_AUTOTICKS | TBS_ENABLESELRANGE | WS_TABSTOP,
                             CRect(10, 36, 185, 54), &host, 1016));
    speed.SetRange(0, 7000, TRUE);
    speed.SetTicFreq(1000);
    speed.SetPos(1000);
    speed.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // This slider was created here and not in SetUp, so it needs its own first paint before its
    // channel can be read.
    ASSERT_TRUE(PumpUntil([&] { return speed.GetPaintedChannel().Width() > 0; }, 5000));
    const CRect track = speed.GetPaintedChannel();
    for (int from = 0; from <= 7; ++from)
        for (int to = 0; to <= 7; ++to)
            for (int y = SliderMetrics::kClickTop; y <= SliderMetrics::kClickBottom; ++y) {
                speed.SetPos(from * 1000);
                // Spreads the eight steps evenly over the painted track, with step 0 at its left
                // end and step 7 at its right.
                const int x = track.left + (track.right - track.left) * to / 7;
                const int before = host.released;
                speed.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
                speed.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
                EXPECT_EQ(host.released, before + 1) << "step " << from << " to " << to << " y " << y;
                // A pixel is worth dozens of units on this track, so a click seldom gives an exact
                // thousand. Adding 500 before dividing takes the nearest step: 2960 gives 3460 /
                // 1000, which is 3.
                EXPECT_EQ((speed.GetPos() + 500) / 1000, to) << "step " << from << " to " << to << " y " << y;
            }
    // Ends the window before its local object goes out of scope, while the host is still there.
    speed.DestroyWindow();
}

TEST_F(SkinSliderTest, PressedThumbIsOneShadeDarker)
{
    const COLORREF face = RGB(125, 125, 255);
    // One step down from the face, RGB(74, 74, 204).
    const COLORREF pressed = SliderMetrics::Darken(face);
    slider.SetFaceColor(face);
    CRect thumb;
    slider.GetThumbRect(&thumb);
    // A face pixel of the thumb: inside its border, above the grip lines.
    const CPoint probe(thumb.CenterPoint().x, thumb.top + 3);
    auto thumbShows = [&](COLORREF color) {
        return PumpUntil([&] { return capture.Capture(slider.GetSafeHwnd()) && capture.Pixel(probe.x, probe.y) == color; },
                         5000);
    };
    ASSERT_TRUE(thumbShows(face)) << "see " << capture.SaveForFailure("slider_face");
    // Pressing at the thumb's own middle keeps the thumb under the probe point. The height 6 lies
    // in the click band, which the probe's own height need not do.
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(probe.x, 6));
    slider.UpdateWindow();
    EXPECT_TRUE(thumbShows(pressed)) << "see " << capture.SaveForFailure("slider_pressed");
    slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(probe.x, 6));
    slider.UpdateWindow();
    EXPECT_TRUE(thumbShows(face)) << "see " << capture.SaveForFailure("slider_released");
    // The darker face belongs to the pressed state alone: the stored colour must stay as it was
    // set.
    EXPECT_EQ(slider.GetFaceColor(), face);
    EXPECT_EQ(slider.GetDark1(), pressed);
}

TEST_F(SkinSliderTest, SelectionColourShowsAtOnce)
{
    const COLORREF selection = RGB(64, 64, 255);
    // The selection range works because SetUp creates the slider with TBS_ENABLESELRANGE.
    slider.SetSelection(0, 64);
    slider.SetSelectionColor(selection);
    EXPECT_TRUE(slider.IsWindowEnabled());
    // Nothing asks for a repaint between setting the colour and looking for it; the setter has to
    // see to that.
    EXPECT_TRUE(ShowsColor(selection)) << "see " << capture.SaveForFailure("slider_selection");
    const COLORREF channel = RGB(196, 196, 255);
    slider.SetChannelColor(channel);
    ASSERT_TRUE(Painted());
    EXPECT_TRUE(ShowsColor(channel)) << "see " << capture.SaveForFailure("slider_channel");
}

}  // namespace
