// The time-span panel and the range tip under Xvfb: choosing spans, the
// From/To text clipped to the recording, dial-out limits, calls from the
// network thread's side, and the tip hiding itself after 1.5 s unpainted.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"

#include "moravel/media/DvrTime.h"
#include "moravel/windows/TimeSpanDlg.h"
#include "moravel/windows/TipDlg.h"
#include "resources/moravel/MoravelRes.h"

#include <string>

namespace {

class TimeSpanTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        g_DvrStatus = {};
        g_DvrStatus.zoneWord = 24;  // UTC
        g_DvrStatus.firstTime = 1700000000;
        g_DvrStatus.lastTime = 1700086400;
        panel = std::make_unique<CTimeSpanDlg>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 246, 110);
        panel->ShowWindow(SW_SHOWNA);
        mainWnd->m_pTimeSpan = panel.get();
    }
    void TearDown() override
    {
        panel.reset();
        g_DvrStatus = {};
        PanelTest::TearDown();
    }
    void Click(int id)
    {
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(panel->m_hWnd, id)));
    }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(panel->m_hWnd, id)) != FALSE; }

    std::unique_ptr<CTimeSpanDlg> panel;
};

const int kButtonIds[] = {IDC_TS_15MIN, IDC_TS_1HOUR, IDC_TS_6HOURS, IDC_TS_24HOURS, IDC_TS_1WEEK};

TEST_F(TimeSpanTest, StartsInactiveWithNoSpan)
{
    EXPECT_FALSE(panel->IsActive());
    EXPECT_EQ(panel->CurrentSpan(), 0u);
    for (int id : kButtonIds)
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(panel->RangeLabel().IsActive(), 0);
    CRect button;
    ::GetWindowRect(::GetDlgItem(panel->m_hWnd, IDC_TS_6HOURS), &button);
    panel->ScreenToClient(&button);
    EXPECT_EQ(button, CRect(81, 25, 81 + 27, 25 + 26));
}

TEST_F(TimeSpanTest, AButtonChoosesItsSpanAndLooksPressed)
{
    panel->SetActive(true);
    for (int id : kButtonIds)
        EXPECT_TRUE(Enabled(id)) << id;
    Click(IDC_TS_6HOURS);
    EXPECT_EQ(panel->CurrentSpan(), 21600u);
    EXPECT_EQ(panel->ShownImage(2), static_cast<UINT>(IDB_TS_6HOURS_DOWN));
    Click(IDC_TS_1WEEK);
    EXPECT_EQ(panel->CurrentSpan(), 604800u);
    EXPECT_EQ(panel->ShownImage(2), static_cast<UINT>(IDB_TS_6HOURS));
    EXPECT_EQ(panel->ShownImage(4), static_cast<UINT>(IDB_TS_1WEEK_DOWN));

    // The same span again changes nothing.
    panel->RangeLabel().SetText("unchanged");
    Click(IDC_TS_1WEEK);
    EXPECT_STREQ(panel->RangeLabel().GetText(), "unchanged");
    EXPECT_EQ(panel->ShownImage(4), static_cast<UINT>(IDB_TS_1WEEK_DOWN));
}

TEST_F(TimeSpanTest, TheRangeIsClippedToTheRecording)
{
    const struct {
        int32_t from, to;
        const char* text;
    } cases[] = {
        {1700000000 + 60, 1700000000 + 3660, " From\t : 2023.11.14 22:14:20\n To\t : 2023.11.14 23:14:20"},
        {1690000000, 1700000000 + 60, " From\t : 2023.11.14 22:13:20\n To\t : 2023.11.14 22:14:20"},
        {1700086400 - 60, 1800000000, " From\t : 2023.11.15 22:12:20\n To\t : 2023.11.15 22:13:20"},
    };
    for (const auto& c : cases) {
        panel->ShowRange(c.from, c.to);
        EXPECT_STREQ(panel->RangeLabel().GetText(), c.text);
    }
    // From the network thread: posted, shown once the panel's thread runs.
    OnOtherThread([&] { panel->ShowRange(1700000000 + 60, 1700000000 + 3660); });
    EXPECT_TRUE(PumpUntil([&] {
        return std::string(panel->RangeLabel().GetText()) == " From\t : 2023.11.14 22:14:20\n To\t : 2023.11.14 23:14:20";
    }));
}

TEST_F(TimeSpanTest, DialOutOffersFifteenMinutesAndOneHourOnly)
{
    mainWnd->m_nDialOut = 1;
    OnOtherThread([&] {
        panel->SetActive(true);
        panel->SelectSpan(900);
    });
    ASSERT_TRUE(PumpUntil([&] { return panel->CurrentSpan() == 900u; }));
    EXPECT_TRUE(Enabled(IDC_TS_15MIN));
    EXPECT_TRUE(Enabled(IDC_TS_1HOUR));
    for (int id : {IDC_TS_6HOURS, IDC_TS_24HOURS, IDC_TS_1WEEK})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(panel->ShownImage(0), static_cast<UINT>(IDB_TS_15MIN_DOWN));
}

TEST_F(TimeSpanTest, InactiveForgetsTheSpanAndEmptiesTheLabel)
{
    panel->SetActive(true);
    Click(IDC_TS_1HOUR);
    ASSERT_EQ(panel->CurrentSpan(), 3600u);
    panel->SetActive(false);
    EXPECT_EQ(panel->CurrentSpan(), 0u);
    EXPECT_EQ(panel->ShownImage(1), static_cast<UINT>(IDB_TS_1HOUR));
    EXPECT_STREQ(panel->RangeLabel().GetText(), "");
    EXPECT_EQ(panel->RangeLabel().IsActive(), 0);
    for (int id : kButtonIds)
        EXPECT_FALSE(Enabled(id)) << id;
    // After a login the first span is chosen again.
    panel->SetActive(true);
    panel->SelectSpan(3600);
    EXPECT_EQ(panel->ShownImage(1), static_cast<UINT>(IDB_TS_1HOUR_DOWN));
}

class RangeTipTest : public PanelTest {};

TEST_F(RangeTipTest, StaysWhileRepaintedAndHidesOnceUnpaintedForOneAndAHalfSeconds)
{
    auto* tip = new CTipDlg;  // deletes itself with its window
    ASSERT_TRUE(tip->Create(&host));
    HWND window = tip->m_hWnd;
    EXPECT_FALSE(::IsWindowVisible(window));
    tip->text = "2023.11.14 22:13:20 ~ 2023.11.14 23:13:20";
    tip->SetWindowPos(nullptr, 100, 900, 1, 1, SWP_NOZORDER | SWP_NOACTIVATE);
    tip->ShowWindow(SW_SHOWNA);

    // Repainted every 100 ms for 2 s: it stays. (A busy machine may hold
    // this thread longer than the tip's delay between two paints: a tip
    // hidden then is right, one hidden sooner is not.)
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 2000) {
        tip->Invalidate(FALSE);
        tip->UpdateWindow();
        PumpUntil([] { return false; }, 100);
        const DWORD unpainted = ::GetTickCount() - lastTipPaint;
        ASSERT_TRUE(::IsWindowVisible(window) || unpainted > CTipDlg::kHideAfterMs)
            << ::GetTickCount() - start << " ms, last paint " << unpainted << " ms ago";
        if (!::IsWindowVisible(window))
            tip->ShowWindow(SW_SHOWNA);
    }
    // Sized to its text.
    CRect r;
    tip->GetWindowRect(&r);
    EXPECT_GT(r.Width(), 100);
    EXPECT_GT(r.Height(), 8);
    // Its face is on the screen once the X server has taken the window's
    // new size and picture, which it may do after this thread has painted:
    // painted again (which keeps it shown) until then.
    COLORREF face = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            tip->Invalidate(FALSE);
            tip->UpdateWindow();
            face = ScreenPixel(*tip, 3, 3);
            return face == RGB(240, 240, 208);
        },
        5000))
        << std::hex << face;

    const DWORD painted = lastTipPaint;
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(window); }, 5000));
    EXPECT_GE(::GetTickCount() - painted, CTipDlg::kHideAfterMs);
    EXPECT_EQ(lastTipPaint, painted);

    host.DestroyWindow();  // takes the tip with it
    EXPECT_FALSE(::IsWindow(window));
}

}  // namespace
