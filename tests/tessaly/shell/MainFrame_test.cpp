// The configuration program's frame: its place and size, the painted
// caption and its buttons, the splitter's limits and the notices of the
// other programs.
#include "framework/Framework.h"

#include "tests/tessaly/shell/TessalyWindows.h"

#include "moravel/windows/SiteInfo.h"
#include "tessaly/shell/CopyDataNotice.h"
#include "tessaly/shell/FindWindowByTitle.h"
#include "tessaly/shell/ThemeBrushes.h"
#include "tessaly/shell/MinSplitterWnd.h"

#include <cstring>

namespace {

TEST_F(TessalyFrameTest, OpensCentredAt800By634AndNeverSmaller)
{
    CRect rect;
    frame->GetWindowRect(&rect);
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    const int sh = GetSystemMetrics(SM_CYSCREEN);
    // On a 1024 by 768 screen this gives (1024 - 800) / 2 = 112 and (768 - 634) / 2 = 67, the
    // corner checked literally below.
    EXPECT_EQ(rect, CRect((sw - 800) / 2, (sh - 634) / 2, (sw - 800) / 2 + 800, (sh - 634) / 2 + 634));
    if (sw == 1024 && sh == 768)
        EXPECT_EQ(rect.TopLeft(), CPoint(112, 67));

    // SWP_NOMOVE makes the zero position meaningless; only the size is asked for, and the frame
    // must raise 100 by 100 to its minimum.
    frame->SetWindowPos(nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    frame->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 800);
    EXPECT_EQ(rect.Height(), 634);
    frame->SetWindowPos(nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    frame->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 900) << "larger is allowed";
}

TEST_F(TessalyFrameTest, PanesSitSideBySideWithTheLeftAtItsIdealWidth)
{
    CRect left, right, splitter;
    frame->GetLeftPane()->GetWindowRect(&left);
    view->GetWindowRect(&right);
    frame->GetSplitter().GetClientRect(&splitter);
    const int border = frame->GetSplitter().GetBorderWidth();
    const int bar = frame->GetSplitter().GetBarWidth();
    // At the smallest frame the right column keeps its minimum and the
    // left gives up what the right lacks.
    const int inside = splitter.Width() - 2 * border;
    // 550 is the right column's minimum, which takes precedence over the left column's ideal
    // width.
    EXPECT_EQ(right.Width(), 550);
    EXPECT_EQ(left.Width(), inside - bar - 550);
    // Giving way to the right column must not push the left below its own minimum of 220.
    EXPECT_GE(left.Width(), 220);
    EXPECT_EQ(right.left, left.right + bar);
    EXPECT_TRUE(::IsWindowVisible(view->m_hWnd));

    // Wider: the right column takes it all, the left keeps its width.
    frame->SetWindowPos(nullptr, 0, 0, 900, 634, SWP_NOMOVE | SWP_NOZORDER);
    CRect wider, widerLeft;
    view->GetWindowRect(&wider);
    frame->GetLeftPane()->GetWindowRect(&widerLeft);
    EXPECT_EQ(widerLeft.Width(), left.Width());
    // The frame grew from 800 to 900, and all 100 pixels went to the right column.
    EXPECT_EQ(wider.Width(), right.Width() + 100);

    // The view paints its dark background (the frame's own paint leaves
    // the panes' update regions alone).
    CWindowCapture capture;
    // Captured again on each try, because the view paints only while messages are pumped. The
    // pixel is read only after a successful capture.
    EXPECT_TRUE(Pump([&] { return capture.Capture(view->m_hWnd) && capture.Pixel(5, 300) == kDarkBackColor; }))
        << capture.SaveForFailure("tessaly_view");
}


TEST_F(TessalyFrameTest, CaptionIsPaintedInTheThemeWithTheButtonBitmaps)
{
    CWholeWindowCapture shot;
    // The height of the top border and caption together; half of it lies inside the painted
    // caption, clear of the edge lines.
    const int band = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    // The wait ends with a shot that already shows the caption colour, and the checks below all
    // read that same shot.
    ASSERT_TRUE(Pump([&] { return shot.Capture(hFrame) && shot.Pixel(200, band / 2) == kCaptionFaceColor; }));
    // Coordinates count from the window's outer corner, not the client area, so row 0 is the
    // outermost line of the frame.
    EXPECT_EQ(shot.Pixel(300, 0), RGB(254, 255, 255)) << "outer light edge";
    EXPECT_EQ(shot.Pixel(300, 1), RGB(191, 207, 241)) << "inner light edge";
    EXPECT_EQ(shot.Pixel(0, 300), RGB(254, 255, 255)) << "left border's edge";
    EXPECT_EQ(shot.Pixel(shot.Width() - 1, 300), RGB(33, 58, 114)) << "right border's edge";
    EXPECT_EQ(shot.Pixel(300, shot.Height() - 1), RGB(33, 58, 114)) << "bottom border's edge";

    // Each button is its bitmap, copied to its rectangle's corner.
    const struct {
        int code;
        UINT bitmap;
    } buttons[] = {{CMainFrame::kCloseButton, IDB_CLOSE},
                   {CMainFrame::kMaximizeButton, IDB_MAXIMIZE},
                   {CMainFrame::kMinimizeButton, IDB_MINIMIZE},
                   {CMainFrame::kAboutButton, IDB_ABOUT}};
    for (const auto& b : buttons) {
        HBITMAP bitmap = ::LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(b.bitmap));
        ASSERT_NE(bitmap, nullptr);
        HDC dc = ::CreateCompatibleDC(nullptr);
        // The previous object is kept so that it can be selected back: a bitmap must not be
        // deleted while a device context holds it.
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        const CRect rect = frame->ButtonRect(b.code);
        EXPECT_EQ(rect.Width(), 15);
        // Counts the mismatches among 15 * 14 = 210 pixels, so a failure shows whether a few
        // pixels or the whole button are wrong.
        int differ = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 15; ++x)
                differ += shot.Pixel(rect.left + x, rect.top + y) != ::GetPixel(dc, x, y);
        EXPECT_EQ(differ, 0) << "button " << b.code;
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        ::DeleteObject(bitmap);
    }
}

// A press on a caption button as the mouse makes it: screen point of the
// button's middle, then moves and the release in client coordinates.
CPoint ButtonMiddle(CMainFrame* frame, int code)
{
    CRect window;
    frame->GetWindowRect(&window);
    const CRect rect = frame->ButtonRect(code);
    // ButtonRect is relative to the window's corner, so adding the window's screen position gives
    // the screen point that WM_NCLBUTTONDOWN carries.
    return CPoint(window.left + rect.CenterPoint().x, window.top + rect.CenterPoint().y);
}

LPARAM ClientPoint(CMainFrame* frame, CPoint screen)
{
    // The caption lies above the client area, so y comes out negative. MAKELPARAM keeps the low 16
    // bits, which preserve the sign for a receiver reading them as a signed short: -15 travels as
    // 0xFFF1.
    frame->ScreenToClient(&screen);
    return MAKELPARAM(screen.x, screen.y);
}

TEST_F(TessalyFrameTest, CloseButtonPressedMovedOffAndReleasedDoesNothing)
{
    const CPoint close = ButtonMiddle(frame, CMainFrame::kCloseButton);
    // The hit code says only "caption"; the frame has to find the button from the point.
    frame->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(close.x, close.y));
    EXPECT_EQ(frame->GetPressedButton(), CMainFrame::kCloseButton);
    // Capture brings the moves and the release to the frame even when the mouse is outside it.
    EXPECT_EQ(::GetCapture(), hFrame);
    // The button is 15 pixels wide, so 200 left and 150 down is well off it.
    const CPoint away(close.x - 200, close.y + 150);
    frame->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(frame, away));
    EXPECT_EQ(frame->GetPressedButton(), 0) << "the press is abandoned";
    EXPECT_NE(::GetCapture(), hFrame);
    ::PostMessageA(hFrame, WM_LBUTTONUP, 0, ClientPoint(frame, close));
    // The condition is never true, so the pump runs for the full 300 ms.
    Pump([] { return false; }, 300);  // the loop takes the release; nothing may follow it
    EXPECT_TRUE(::IsWindow(hFrame));
}

TEST_F(TessalyFrameTest, CloseButtonPressedAndReleasedOnItCloses)
{
    const CPoint close = ButtonMiddle(frame, CMainFrame::kCloseButton);
    frame->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(close.x, close.y));
    frame->SendMessage(WM_LBUTTONUP, 0, ClientPoint(frame, close));
    // The handle is asked, not the `frame` object, which may no longer exist once its window is
    // destroyed.
    EXPECT_TRUE(Pump([&] { return !::IsWindow(hFrame); }));
}

TEST_F(TessalyFrameTest, MaximiseButtonTogglesWithItsOwnFlag)
{
    const CPoint button = ButtonMiddle(frame, CMainFrame::kMaximizeButton);
    frame->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(button.x, button.y));
    frame->SendMessage(WM_LBUTTONUP, 0, ClientPoint(frame, button));
    // The frame's own flag and the window's real state are checked separately, as they could drift
    // apart.
    EXPECT_TRUE(frame->IsMaximizedByButton());
    EXPECT_TRUE(::IsZoomed(hFrame));
    // Maximising moved the window's edges and the buttons with them, so the middle is worked out
    // again; the old point could miss the button.
    const CPoint restore = ButtonMiddle(frame, CMainFrame::kMaximizeButton);
    frame->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(restore.x, restore.y));
    frame->SendMessage(WM_LBUTTONUP, 0, ClientPoint(frame, restore));
    EXPECT_FALSE(frame->IsMaximizedByButton());
    EXPECT_FALSE(::IsZoomed(hFrame));
}

TEST_F(TessalyFrameTest, OpenConfigRestoresTheMinimisedFrameOnlyWithTwelveBytes)
{
    frame->ShowWindow(SW_MINIMIZE);
    // If the frame were not minimised here, the checks below would prove nothing.
    ASSERT_TRUE(::IsIconic(hFrame));
    // Eleven letters and the terminating zero make the twelve bytes of the command. The array is
    // larger, so the 13-byte case still reads inside it.
    char text[16] = "OPEN_CONFIG";
    // One byte short and one byte over, to show that the length is compared exactly and not as a
    // minimum.
    for (DWORD size : {11u, 13u}) {
        COPYDATASTRUCT data = {COPYDATA_COMMAND, size, text};
        EXPECT_EQ(frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
        EXPECT_TRUE(::IsIconic(hFrame)) << size << " bytes are not the command";
    }
    SendOpenConfig(hFrame);
    EXPECT_FALSE(::IsIconic(hFrame));
    EXPECT_TRUE(::IsWindowVisible(hFrame));
}

TEST_F(TessalyFrameTest, SiteChangeReachesThePaneOnlyWithExactly968Bytes)
{
    tagDVrSiteInfo records[3] = {};
    records[0].nOrigin = kSiteOriginLive;
    std::strcpy(records[0].szName, "old name");
    records[1].nOrigin = kSiteOriginLive;
    std::strcpy(records[1].szName, "new name");
    // The spare 16 bytes keep the 969-byte notice inside the array.
    uint8_t bytes[kSiteChangeSize + 16] = {};
    EncodeSiteChange(records[0], records[1], bytes);
    for (DWORD size : {967u, 969u}) {
        COPYDATASTRUCT data = {COPYDATA_SITE_CHANGE, size, bytes};
        frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    // SendMessage returns only after the frame has handled the data, so no pumping is needed
    // before looking at the pane.
    EXPECT_TRUE(pane->siteNotices.empty()) << "967 and 969 bytes are not notices";
    COPYDATASTRUCT data = {COPYDATA_SITE_CHANGE, static_cast<DWORD>(kSiteChangeSize), bytes};
    frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    // One notice yields two records, the old site first and the new one second; the order tells
    // the pane which is which.
    ASSERT_EQ(pane->siteNotices.size(), 2u);
    EXPECT_STREQ(pane->siteNotices[0].szName, "old name");
    EXPECT_STREQ(pane->siteNotices[1].szName, "new name");
}

// The playback and live programs tell only a frame of the suite's class of
// this user's session, by the title "config.pid" holds.
TEST_F(TessalyFrameTest, IsFoundByTheOtherProgramsAsTheSuitesFrame)
{
    char name[64] = {};
    // GetClassNameA returns the length copied, so 0 means failure and would leave an empty name to
    // compare.
    ASSERT_GT(::GetClassNameA(hFrame, name, sizeof name), 0);
    EXPECT_STREQ(name, kSuiteFrameClass);
    char title[260] = {};
    ASSERT_GT(::GetWindowTextA(hFrame, title, sizeof title), 0);
    // The frame's current title is the search key, so this checks that the lookup leads back to
    // this very window.
    EXPECT_EQ(FindSuiteWindowByTitle(title), hFrame);
}

// Drags the split bar as the mouse would, in splitter coordinates.
void DragBar(CMinSplitterWnd& splitter, int fromX, int toX)
{
    HWND hWnd = splitter.m_hWnd;
    ::PostMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, 100));
    ::PostMessageA(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((fromX + toX) / 2, 100));
    ::PostMessageA(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, 100));
    ::PostMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(toX, 100));
    // Before the press is handled the splitter has no capture either, so that test alone would
    // pass at once. The queue must be empty of posted messages as well, which means the release
    // has been taken.
    PumpUntil([&] { return ::GetCapture() != hWnd && !::GetQueueStatus(QS_POSTMESSAGE); }, 5000);
    // A further 100 ms of pumping lets messages that follow from the drag be handled before the
    // caller measures.
    PumpUntil([] { return false; }, 100);
}

TEST_F(TessalyFrameTest, SplitBarStopsAtTheColumnsMinimums)
{
    // Room to drag: a wider frame.
    frame->SetWindowPos(nullptr, 0, 0, 1000, 634, SWP_NOMOVE | SWP_NOZORDER);
    CMinSplitterWnd& splitter = frame->GetSplitter();
    // Reads both widths afresh; it must be called after each drag, since the next one starts from
    // the bar's new position.
    auto widths = [&](int& left, int& right) {
        CRect l, r;
        frame->GetLeftPane()->GetWindowRect(&l);
        view->GetWindowRect(&r);
        left = l.Width();
        right = r.Width();
    };
    int left = 0, right = 0;
    widths(left, right);
    CRect client;
    splitter.GetClientRect(&client);
    const int bar = splitter.GetBarWidth();
    const int border = splitter.GetBorderWidth();

    // The start is the middle of the bar: past the border and the left column, plus half the bar's
    // width. The target of 5 lies far below the minimum of 220.
    DragBar(splitter, border + left + bar / 2, 5);
    widths(left, right);
    EXPECT_EQ(left, 220) << "far left stops at the left column's minimum";

    // `left` is 220 by now, so the drag begins where the first one left the bar; the old start
    // would miss it.
    DragBar(splitter, border + left + bar / 2, client.right - 3);
    widths(left, right);
    EXPECT_EQ(right, 550) << "far right leaves the right column its minimum";
    // The columns and the bar must still fill the splitter between its borders, with no gap or
    // overlap after the limit was applied.
    EXPECT_EQ(left + bar + right, client.Width() - 2 * border);
}

}  // namespace
