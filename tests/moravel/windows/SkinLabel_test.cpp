/*
 * Shows a CSkinLabel in a real window and judges it by captured pixels as well as by its stored
 * text. The fixture makes a label of 200 x 24 pixels in a host window. Shows pumps messages and
 * captures the label again and again until the wanted background and text appear or five seconds
 * pass. The capture is shared by the fixture, so later pixel checks look at the picture left by
 * the last call of Shows.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "moravel/windows/SkinLabel.h"
#include "tests/moravel/windows/TestHostWnd.h"

#include <algorithm>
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
    // Destroying the host also destroys the label's window, its child, while both C++ objects
    // still exist.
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
        // For a 200 x 24 label this leaves x from 5 to 194 and y from 5 to 18, as PtInRect leaves
        // out the right and bottom edges.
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
        // Painting arrives through messages, so an early capture may fail or show the old state
        // and is simply tried again. Requiring no foreign pixel outside the text area also checks
        // the background: with the wrong one, the whole border would count as foreign.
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
    // Shows accepts any colour that is not the background, so the text colour is looked for
    // separately.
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
    // With an empty text the bare background has to come back, which shows that the old letters
    // are painted over.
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
        // Paints over the label behind its back, so only a repaint from the stored text and
        // background can bring the picture back.
        dc.FillSolidRect(0, 0, 200, 24, RGB(255, 0, 255));
    }
    label.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(Shows(kActive, true)) << "see " << capture.SaveForFailure("label_erased");
    // RDW_UPDATENOW paints before RedrawWindow returns. No update area may be left, or Windows
    // would go on asking for a repaint.
    EXPECT_FALSE(label.GetUpdateRect(nullptr));
}

TEST_F(SkinLabelTest, WindowTextFollowsTheShownTextWithoutPlainPainting)
{
    label.SetActive(1);
    label.SetText("    hall - Channel 2");
    // Another program reads the control's text through the window.
    char text[64] = {};
    ::GetWindowTextA(label.GetSafeHwnd(), text, sizeof(text));
    // The leading blanks belong to the text and must reach the window text unchanged.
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
    // With a kTextSize of 400, index 398 is the last one kept, and the character at 399 gives way
    // to the terminating zero.
    longText[398] = 'y';
    longText[399] = 'z';
    label.SetText(longText.c_str());
    EXPECT_EQ(std::strlen(label.GetText()), static_cast<size_t>(CSkinLabel::kTextSize - 1));
    EXPECT_EQ(label.GetText()[398], 'y');
    // Also before the window exists.
    CSkinLabel unmade;
    // No window has been made for this label, so SetText has to store and cut the text without
    // one.
    unmade.SetText(longText.c_str());
    EXPECT_EQ(std::strlen(unmade.GetText()), static_cast<size_t>(CSkinLabel::kTextSize - 1));
}

// A text too long for the label is painted as its longest leading part
// that fits, then "...": the line ends in the dots inside the inset, not
// clipped at the inset's edge in the middle of a word.
TEST_F(SkinLabelTest, ShortenedTextStaysInsideTheInset)
{
    const std::string text = "Channel-of-a-recorder-whose-name-is-far-too-long-for-this-label-and-longer-still";
    // Set before the text, so that the text is already shortened when it is first shown.
    label.m_bEllipsis = true;
    label.SetActive(1);
    label.SetText(CString(text.c_str()));
    ASSERT_TRUE(Shows(kActive, true)) << "see " << capture.SaveForFailure("label_ellipsis");
    // Shortening affects only what is painted; GetText still gives the full text.
    EXPECT_EQ(std::string(label.GetText()), text);

    const std::string shown = label.GetShownText();
    // Also keeps the subtraction of 3 below from wrapping around on a shorter string.
    ASSERT_GT(shown.size(), 3u);
    ASSERT_LT(shown.size(), text.size());
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    const std::string part = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(text.compare(0, part.size(), part), 0) << shown;

    CRect area;
    label.GetClientRect(&area);
    area.DeflateRect(CSkinLabel::kInset, CSkinLabel::kInset);
    CClientDC dc(&label);
    CFont font;
    // The widths mean something only when measured in the font the label itself paints with.
    ASSERT_TRUE(CSkinLabel::MakeLabelFont(font));
    CFont* old = dc.SelectObject(&font);
    auto extent = [&](const std::string& s) { return dc.GetTextExtent(s.c_str(), static_cast<int>(s.size())).cx; };
    TEXTMETRICA metrics = {};
    ::GetTextMetricsA(dc.m_hDC, &metrics);
    const int shownWidth = extent(shown);
    const int partWidth = extent(part);
    // One more letter before the dots has to be too wide. Without this check, a label cut far too
    // short would also pass.
    const int longerWidth = extent(text.substr(0, part.size() + 1) + "...");
    // The font is destroyed before the context at the end of the test, so it must be deselected
    // first.
    dc.SelectObject(old);
    EXPECT_LE(shownWidth, area.Width());
    EXPECT_GT(longerWidth, area.Width()) << "the longest part that fits";

    // On the screen: the ink ends with the line's width, and the columns of
    // the dots hold ink only just above the baseline (a clipped line shows
    // letters there).
    const int baseline = area.top + metrics.tmAscent;
    // Two fifths of the ascent above the baseline: with an ascent of 10, ink more than 4 rows
    // above the baseline counts as too high for a dot.
    const int dotTop = baseline - metrics.tmAscent * 2 / 5;
    // Stays at -1 when nothing is drawn, which fails the check that the dots are there.
    int rightmost = -1;
    int highInDots = 0;
    for (int y = area.top; y < area.bottom && y < capture.Height(); ++y)
        for (int x = area.left; x < area.right && x < capture.Width(); ++x) {
            if (capture.Pixel(x, y) == kActive)
                continue;
            rightmost = std::max(rightmost, x);
            // The extra column leaves room for the edge of the last letter, which may reach
            // slightly past its measured width.
            if (x >= area.left + partWidth + 1 && y < dotTop)
                ++highInDots;
        }
    EXPECT_GE(rightmost, area.left + partWidth) << "the dots are drawn";
    EXPECT_LE(rightmost, area.left + shownWidth + 1) << "see " << capture.SaveForFailure("label_ellipsis_end");
    EXPECT_EQ(highInDots, 0) << "see " << capture.SaveForFailure("label_ellipsis_dots");
}

}  // namespace
