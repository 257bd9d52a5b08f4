// The media range panel under Xvfb: the scroll range and page from the
// recorder's status, scrolling by whole spans, a drag held through a
// status update, the play-time filter after a jump, paging by play-time
// reports, the span kept around the cursor, and the search for recorded
// time before a play.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"

#include "moravel/media/DvrTime.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/TimeSpanDlg.h"
#include "moravel/windows/TipDlg.h"
#include "resources/moravel/MoravelRes.h"

namespace {

constexpr int32_t T0 = 1709251200;  // 2024-03-01 00:00:00 UTC

// Fixture with one day of recording and a panel whose span starts at 3600 s. The times in the
// tests are offsets in seconds from T0.
class MediaRangeTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        g_DvrStatus = {};
        g_DvrStatus.zoneWord = 24;
        g_DvrStatus.firstTime = T0;
        g_DvrStatus.lastTime = T0 + 86400;
        panel = std::make_unique<CMediaRangeDlg>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 737, 140);
        panel->ShowWindow(SW_SHOWNA);
        mainWnd->m_pMediaRange = panel.get();
    }
    void TearDown() override
    {
        // The main window holds a plain pointer to the panel, so it is cleared before the panel is
        // destroyed.
        mainWnd->m_pMediaRange = nullptr;
        panel.reset();
        g_DvrStatus = {};
        PanelTest::TearDown();
    }
    SCROLLINFO Scroll()
    {
        SCROLLINFO info = {};
        panel->ScrollBar().GetScrollInfo(&info, SIF_ALL);
        return info;
    }
    void Scroll(UINT code)
    {
        // SendMessage returns after the panel has handled the scroll, so a test can check the
        // result at once, without Settle.
        panel->SendMessage(WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(panel->ScrollBar().m_hWnd));
    }
    // Until the messages posted to the panel have been handled.
    bool Settle()
    {
        // The peek leaves the message in the queue, so it tests for emptiness without taking work
        // away from the pump.
        return PumpUntil([&] {
            MSG msg;
            return !::PeekMessageA(&msg, panel->m_hWnd, 0, 0, PM_NOREMOVE);
        });
    }
    // The first status of a login: the view at the end of the recording.
    void AtEnd()
    {
        // The update comes from another thread and takes effect through posted messages, hence the
        // Settle before any check.
        OnOtherThread([&] { panel->UpdateMediaRange(T0 + 86400 - 1800, true); });
        ASSERT_TRUE(Settle());
    }

    std::unique_ptr<CMediaRangeDlg> panel;
};

TEST_F(MediaRangeTest, ARangeShorterThanTheSpanIsOnePage)
{
    // The recording of 1000 s is shorter than the span of 3600 s, so the range is stretched to T0
    // + 3599. Counted inclusively that is 3600 positions, exactly one page, which leaves the thumb
    // no room to move.
    g_DvrStatus.lastTime = T0 + 1000;
    panel->UpdateMediaRange(T0 + 500, true);
    const SCROLLINFO info = Scroll();
    EXPECT_EQ(info.nMin, T0);
    EXPECT_EQ(info.nMax, T0 + 3599);
    EXPECT_EQ(info.nPage, 3600u);
    EXPECT_EQ(panel->Ruler().rangeStart, T0);
    EXPECT_EQ(panel->Ruler().rangeEnd, T0 + 3599);
    // The view is a full span long, counted back from its end: 3599 - 3600 gives T0 - 1.
    EXPECT_EQ(panel->Timeline().viewStart, T0 - 1);
    EXPECT_EQ(panel->Timeline().viewEnd, T0 + 3599);
    EXPECT_EQ(panel->Timeline().cursor, T0 + 500);
}

TEST_F(MediaRangeTest, TheFirstStatusShowsTheEndAndLaterOnesKeepTheView)
{
    AtEnd();
    SCROLLINFO info = Scroll();
    EXPECT_EQ(info.nMin, T0);
    EXPECT_EQ(info.nMax, T0 + 86400);
    // The highest position a scroll bar can take is nMax - nPage + 1, here T0 + 82801. It is
    // therefore one more than the start of the view, T0 + 82800.
    EXPECT_EQ(info.nPos, T0 + 86400 - 3600 + 1);
    EXPECT_EQ(panel->Timeline().viewStart, T0 + 86400 - 3600);
    EXPECT_EQ(panel->Timeline().viewEnd, T0 + 86400);

    g_DvrStatus.lastTime = T0 + 90000;
    // The thumb goes to the reported time, which fits below the new limit of 90000 - 3600 + 1 =
    // 86401. The view stays where the first status put it.
    OnOtherThread([&] { panel->UpdateMediaRange(T0 + 86000, false); });
    ASSERT_TRUE(Settle());
    info = Scroll();
    EXPECT_EQ(info.nMax, T0 + 90000);
    EXPECT_EQ(info.nPos, T0 + 86000);
    EXPECT_EQ(panel->Timeline().viewStart, T0 + 86400 - 3600);
}

TEST_F(MediaRangeTest, AnArrowMovesTheViewByAWholeSpan)
{
    AtEnd();
    // One arrow step adds the whole span: 36000 + 3600 = 39600, which is 11:00:00 in the tip. The
    // timeline takes over the new position at SB_ENDSCROLL.
    panel->ScrollBar().SetScrollPos(T0 + 36000);
    Scroll(SB_LINERIGHT);
    EXPECT_TRUE(panel->IsDragging());
    EXPECT_EQ(Scroll().nPos, T0 + 39600);
    EXPECT_FALSE(panel->TipText().IsEmpty());
    EXPECT_STREQ(panel->TipText(), "2024.03.01 11:00:00 ~ 2024.03.01 12:00:00");
    Scroll(SB_ENDSCROLL);
    EXPECT_FALSE(panel->IsDragging());
    EXPECT_EQ(panel->Timeline().viewStart, T0 + 39600);
    EXPECT_EQ(panel->Timeline().viewEnd, T0 + 43200);
    // Two pages back before the scroll ends add up: 39600 - 2 x 3600 = 32400.
    Scroll(SB_PAGELEFT);
    Scroll(SB_PAGELEFT);
    Scroll(SB_ENDSCROLL);
    EXPECT_EQ(panel->Timeline().viewStart, T0 + 32400);
    // The cursor was outside: it moved with the view.
    EXPECT_GE(panel->Timeline().cursor, T0 + 32400);
    EXPECT_LE(panel->Timeline().cursor, T0 + 36000);
    EXPECT_TRUE(panel->IsFilterArmed());
    // The tip is shown beside the scroll bar.
    ASSERT_NE(panel->Tip(), nullptr);
    EXPECT_TRUE(panel->Tip()->IsWindowVisible());
}

TEST_F(MediaRangeTest, ADragKeepsTheThumbThroughAStatusUpdate)
{
    AtEnd();
    // The message built by Scroll carries position 0, so the thumb is placed on the bar itself
    // beforehand.
    panel->ScrollBar().SetScrollPos(T0 + 7200);
    Scroll(SB_THUMBTRACK);
    ASSERT_TRUE(panel->IsDragging());
    // The status reports T0 + 80000 during the drag, and the thumb must not jump there from under
    // the user's hand.
    OnOtherThread([&] { panel->UpdateMediaRange(T0 + 80000, false); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Scroll().nPos, T0 + 7200);
    EXPECT_EQ(panel->Timeline().viewStart, T0 + 86400 - 3600) << "the view waits for the end of the scroll";
    Scroll(SB_ENDSCROLL);
    EXPECT_EQ(panel->Timeline().viewStart, T0 + 7200);
    // A scroll that ends where the view starts changes nothing.
    panel->Timeline().cursor = T0 + 7300;
    Scroll(SB_ENDSCROLL);
    EXPECT_EQ(panel->Timeline().cursor, T0 + 7300);
}

TEST_F(MediaRangeTest, StaleReportsAfterAJumpAreIgnored)
{
    AtEnd();
    const int32_t t = T0 + 40000;
    panel->PostJumpTo(t);
    ASSERT_TRUE(Settle());
    // A jump centres the view on its target, half a span of 1800 s to each side, and arms a filter
    // of 2 s around it.
    EXPECT_EQ(panel->Timeline().viewStart, t - 1800);
    EXPECT_EQ(panel->Timeline().cursor, t);
    ASSERT_TRUE(panel->IsFilterArmed());
    EXPECT_EQ(panel->FilterLow(), t - 2);
    EXPECT_EQ(panel->FilterHigh(), t + 2);

    panel->PostPlayTime(t - 100, 0);   // from before the jump
    panel->PostPlayTime(t + 10, 5);    // 8 s past the filter, 5 s tolerance
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->Timeline().cursor, t);
    EXPECT_TRUE(panel->IsFilterArmed());
    // The report is 3 s past the upper limit of t + 2, so a distance equal to the tolerance is
    // still accepted. The first accepted report also disarms the filter.
    panel->PostPlayTime(t + 5, 3);     // within tolerance
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->Timeline().cursor, t + 5);
    EXPECT_FALSE(panel->IsFilterArmed());
}

TEST_F(MediaRangeTest, ReportsPastTheViewPageItBySpans)
{
    AtEnd();
    panel->PostJumpTo(T0 + 10000);  // view [8200, 11800]
    ASSERT_TRUE(Settle());
    // The jump armed the filter at 9998 to 10002; with a tolerance of 0 it would swallow the
    // reports below.
    panel->ClearFilterArmed();
    // The cases run in order, each starting from the view the one before it left. The first
    // report, 16800, lies past [11800, 15400] too, so the view goes on to start at 15400. The
    // second, 15399, is one second before that and takes it back to 11800.
    const struct {
        int32_t report, start;
    } cases[] = {
        {T0 + 11800 + 5000, T0 + 11800 + 3600},  // from the old end, whole spans
        {T0 + 15400 - 1, T0 + 15400 - 3600},     // before the start: back from it
        {T0 + 8200 + 100, T0 + 8200},            // back again, whole spans
        {T0 + 8200 + 200, T0 + 8200},            // inside: only the mark moves
    };
    for (const auto& c : cases) {
        panel->PostPlayTime(c.report, 0);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(panel->Timeline().viewStart, c.start) << c.report - T0;
        EXPECT_EQ(panel->Timeline().cursor, c.report) << c.report - T0;
    }
    // Reports of nothing are ignored.
    panel->PostPlayTime(0, 0);
    // Neither zero nor a negative time counts as a report, so the cursor keeps the 8400 of the
    // last case.
    panel->PostPlayTime(-5, 0);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->Timeline().cursor, T0 + 8400);
}

TEST_F(MediaRangeTest, AJumpNearTheEndsShowsTheEndsAndAShortRecordingDoesNotMove)
{
    AtEnd();
    // Centring would start the view at 100 - 1800, before the recording, so it is held at T0. The
    // jump below would end at 86300 + 1800 = 88100 and is held at 86400 in the same way.
    panel->PostJumpTo(T0 + 100);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->Timeline().viewStart, T0);
    panel->PostJumpTo(T0 + 86400 - 100);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->Timeline().viewEnd, T0 + 86400);

    g_DvrStatus.lastTime = T0 + 3000;
    panel->ClearFilterArmed();
    // With 3000 s recorded and a span of 3600 s there is nowhere to scroll. The odd start of T0 -
    // 100 shows that the view is left alone: centring on 2000 would have given T0 + 200. The
    // cursor still moves.
    panel->Timeline().viewStart = T0 - 100;
    panel->Timeline().viewEnd = T0 + 3500;
    panel->PostJumpTo(T0 + 2000);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->Timeline().viewStart, T0 - 100);
    EXPECT_EQ(panel->Timeline().cursor, T0 + 2000);
}

TEST_F(MediaRangeTest, ANewSpanKeepsTheCursorAtItsPlaceInTheView)
{
    CTimeSpanDlg spanPanel;
    ASSERT_TRUE(spanPanel.Create(&host));
    mainWnd->m_pTimeSpan = &spanPanel;
    AtEnd();
    panel->PostJumpTo(T0 + 43200);  // view [41400, 45000], cursor in the middle
    ASSERT_TRUE(Settle());
    spanPanel.SetActive(true);
    spanPanel.SelectSpan(900);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->Span(), 900u);
    // The cursor was halfway through the old view, so it stays halfway through the new one, with
    // 900 / 2 = 450 s on each side. That gives 11:52:30 to 12:07:30 in the label.
    EXPECT_EQ(panel->Timeline().viewStart, T0 + 43200 - 450);
    EXPECT_EQ(panel->Timeline().viewEnd, T0 + 43200 + 450);
    EXPECT_EQ(Scroll().nPage, 900u);
    EXPECT_STREQ(spanPanel.RangeLabel().GetText(), " From\t : 2024.03.01 11:52:30\n To\t : 2024.03.01 12:07:30");
    // The span panel is a local that is gone before TearDown runs, so the main window must let go
    // of it here.
    mainWnd->m_pTimeSpan = nullptr;
}

TEST_F(MediaRangeTest, FindRecordedTimeArmsTheFilterAtTheNearestRecording)
{
    g_pEventList = nullptr;
    AtEnd();
    panel->PostJumpTo(T0 + 43200);       // view [41400, 45000]
    ASSERT_TRUE(Settle());
    g_DvrStatus.firstTime = T0 + 42000;  // nothing recorded before
    panel->Timeline().Redraw(false, 3600);
    panel->Timeline().cursor = T0 + 41500;
    // Code 1 searches forward: from 41500 the first recorded time is about 42000, and the filter's
    // lower limit lies 2 s before it. The check allows 6 s either way.
    OnOtherThread([&] { panel->FindRecordedTime(1); });
    ASSERT_TRUE(panel->IsFilterArmed());
    EXPECT_NEAR(panel->FilterLow(), T0 + 42000 - 2, 6);
    // Code 17 searches backward. A search without a result also disarms the filter that the
    // previous one armed.
    OnOtherThread([&] { panel->FindRecordedTime(17); });
    EXPECT_FALSE(panel->IsFilterArmed()) << "nothing recorded before the cursor";
    // The cursor now stands on recorded time, so the search finds that very second and the limit
    // is exact.
    panel->Timeline().cursor = T0 + 44000;
    panel->FindRecordedTime(17);
    ASSERT_TRUE(panel->IsFilterArmed());
    EXPECT_EQ(panel->FilterLow(), T0 + 44000 - 2);
    // A cursor outside the view is taken at the view's edge.
    panel->Timeline().cursor = T0 + 90000;
    // The recording goes on to T0 + 86400, yet nothing is found forward from the view's right
    // edge, so the search stays within the view.
    panel->FindRecordedTime(1);
    EXPECT_FALSE(panel->IsFilterArmed());
    // Code 5 is neither of the two directions used above and leaves the filter unarmed.
    panel->FindRecordedTime(5);
    EXPECT_FALSE(panel->IsFilterArmed());
}

TEST_F(MediaRangeTest, AResetEmptiesThePanel)
{
    AtEnd();
    // The jump leaves a moved view and an armed filter, so that the reset has something to clear.
    panel->PostJumpTo(T0 + 43200);
    ASSERT_TRUE(Settle());
    panel->PostReset();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->Span(), 3600u);
    EXPECT_FALSE(panel->IsFilterArmed());
    // Starting from -1 shows that the zeros below come from the scroll bar.
    int min = -1, max = -1;
    panel->ScrollBar().GetScrollRange(&min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(panel->Timeline().viewStart, 1);
    EXPECT_EQ(panel->Ruler().rangeEnd, 0);
    // Has no check of its own; it makes the panel paint once with an empty range.
    panel->RedrawWindow();
}

}  // namespace
