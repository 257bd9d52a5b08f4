#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "moravel/windows/SkinLabel.h"
#include "tests/moravel/windows/TestHostWnd.h"

#include <cstring>
#include <string>

namespace {

// The test skin's label backgrounds (skin/TestSkin.txt).
const COLORREF kActive = RGB(0x20, 0x30, 0x40);
const COLORREF kInactive = RGB(0xC0, 0xC0, 0xC0);

class SkinLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Make(300, 60));
        ASSERT_TRUE(label.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 34), &host, 0xFFFF));
        label.SetBitmaps(226, 227);
    }
    void TearDown() override { host.DestroyWindow(); }

    // Pixels of the label that are not its background, inside and outside
    // the text area (the client area less 5 pixels on each side).
    struct TextPixels { int inside = 0; int outside = 0; };
    TextPixels CountText(COLORREF background)
    {
        TextPixels count;
        CRect client;
        label.GetClientRect(&client);
        CRect area = client;
        area.DeflateRect(CSkinLabel::kInset, CSkinLabel::kInset);
        for (int y = 0; y < capture.Height(); ++y) {
            for (int x = 0; x < capture.Width(); ++x) {
                if (capture.Pixel(x, y) == background)
                    continue;
                if (area.PtInRect(CPoint(x, y)))
                    ++count.inside;
                else
                    ++count.outside;
            }
        }
        return count;
    }
    bool Shows(COLORREF background, bool withText)
    {
        return PumpUntil([&] {
            if (!capture.Capture(label.GetSafeHwnd()))
                return false;
            TextPixels text = CountText(background);
            return text.outside == 0 && (withText ? text.inside > 0 : text.inside == 0);
        }, 5000);
    }

    CTestHostWnd host;
    CSkinLabel label;
    CWindowCapture capture;
};

TEST_F(SkinLabelTest, PaintsTheActiveBackgroundAndTextInsideTheInset)
{
    label.SetActive(1);
    label.SetText("Recorder 7 - Channel 1");
    EXPECT_TRUE(Shows(kActive, true)) << "see " << capture.SaveForFailure("label_active");
    EXPECT_GT(capture.CountColor(CRect(0, 0, 200, 24), CSkinLabel::kTextColor, 40), 0);
    EXPECT_STREQ(label.GetText(), "Recorder 7 - Channel 1");
}

TEST_F(SkinLabelTest, SetActiveSwapsTheBackgroundAndKeepsTheText)
{
    label.SetActive(1);
    label.SetText("Start Time : ");
    ASSERT_TRUE(Shows(kActive, true));
    label.SetActive(0);
    EXPECT_TRUE(Shows(kInactive, true)) << "see " << capture.SaveForFailure("label_inactive");
    EXPECT_STREQ(label.GetText(), "Start Time : ");
    label.SetText("");
    EXPECT_TRUE(Shows(kInactive, false));
}

TEST_F(SkinLabelTest, ErasingRepaintsWithTheStoredText)
{
    label.SetActive(1);
    label.SetText("End Time : ");
    ASSERT_TRUE(Shows(kActive, true));
    {
        CClientDC dc(&label);
        dc.FillSolidRect(0, 0, 200, 24, RGB(255, 0, 255));
    }
    label.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(Shows(kActive, true)) << "see " << capture.SaveForFailure("label_erased");
    EXPECT_FALSE(label.GetUpdateRect(nullptr));
}

TEST_F(SkinLabelTest, WindowTextFollowsTheShownTextWithoutPlainPainting)
{
    label.SetActive(1);
    label.SetText("    hall - Channel 2");
    // Another program reads the control's text through the window.
    char text[64] = {};
    ::GetWindowTextA(label.GetSafeHwnd(), text, sizeof(text));
    EXPECT_STREQ(text, "    hall - Channel 2");
    // Only the skin and the inset text show: no plain static text.
    EXPECT_TRUE(Shows(kActive, true)) << "see " << capture.SaveForFailure("label_window_text");
    label.SetText("");
    ::GetWindowTextA(label.GetSafeHwnd(), text, sizeof(text));
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(Shows(kActive, false));
}

TEST_F(SkinLabelTest, KeepsRoomForTheTerminatingZero)
{
    std::string longText(1000, 'x');
    longText[398] = 'y';
    longText[399] = 'z';
    label.SetText(longText.c_str());
    EXPECT_EQ(std::strlen(label.GetText()), static_cast<size_t>(CSkinLabel::kTextSize - 1));
    EXPECT_EQ(label.GetText()[398], 'y');
    // Also before the window exists.
    CSkinLabel unmade;
    unmade.SetText(longText.c_str());
    EXPECT_EQ(std::strlen(unmade.GetText()), static_cast<size_t>(CSkinLabel::kTextSize - 1));
}

TEST_F(SkinLabelTest, ShortenedTextStaysInsideTheInset)
{
    label.m_bEllipsis = true;
    label.SetActive(1);
    label.SetText(CString("A recorder name far too long for the label that shows it, and longer still"));
    EXPECT_TRUE(Shows(kActive, true)) << "see " << capture.SaveForFailure("label_ellipsis");
}

}  // namespace
