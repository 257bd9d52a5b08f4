// The time search panel under Xvfb: the recorder's local date and time in
// the calendar and the picker, a chosen day keeping the time of day and
// clamped to the recording, and "Go" checking the range before it jumps.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"

#include "moravel/media/DvrTime.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/TimeSearchDlg.h"
#include "moravel/windows/TimeZone.h"
#include "resources/moravel/MoravelRes.h"
#include "support/DialogAnswerer.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFirst = 1709251200;  // 2024-03-01 00:00:00 UTC, 09:00 at the recorder
constexpr uint32_t kLast = 1709323200;   // 2024-03-01 20:00:00 UTC, 05:00 on 2 March at the recorder

class TimeSearchTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        g_DvrStatus = {};
        g_DvrStatus.zoneWord = 0;  // no daylight saving
        g_DvrStatus.zoneBias = 9 * 3600;
        g_DvrStatus.firstTime = kFirst;
        g_DvrStatus.lastTime = kLast;
        range = std::make_unique<CMediaRangeDlg>();
        ASSERT_TRUE(range->Create(&host));
        range->MoveWindow(400, 0, 500, 140);
        mainWnd->m_pMediaRange = range.get();
        panel = std::make_unique<CTimeSearchDlg>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 247, 164);
        panel->ShowWindow(SW_SHOWNA);
        OnOtherThread([&] { panel->SetMediaRange(false); });
        ASSERT_TRUE(Settle());
    }
    void TearDown() override
    {
        panel.reset();
        mainWnd->m_pMediaRange = nullptr;
        range.reset();
        g_DvrStatus = {};
        PanelTest::TearDown();
    }
    bool Settle()
    {
        return PumpUntil([&] {
            MSG msg;
            return !::PeekMessageA(&msg, panel->m_hWnd, 0, 0, PM_NOREMOVE) &&
                   !::PeekMessageA(&msg, range->m_hWnd, 0, 0, PM_NOREMOVE);
        });
    }
    // The recorder's wall-clock fields the picker shows.
    tagLocalFields Shown() { return LocalFieldsOf(panel->PickerValue()); }
    void Go()
    {
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TSR_GO, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(panel->m_hWnd, IDC_TSR_GO)));
    }

    std::unique_ptr<CMediaRangeDlg> range;
    std::unique_ptr<CTimeSearchDlg> panel;
};

TEST_F(TimeSearchTest, ShowsTheRecordersLocalDateAndTimeOfTheLatestRecording)
{
    const tagLocalFields date = panel->Calendar().Date();
    EXPECT_EQ(date.year, 2024);
    EXPECT_EQ(date.month, 3);
    EXPECT_EQ(date.day, 2);
    const tagLocalFields shown = Shown();
    EXPECT_EQ(shown.day, 2);
    EXPECT_EQ(shown.hour, 5);
    EXPECT_EQ(shown.minute, 0);
    // The last selectable day is the recorder's 2 March.
    EXPECT_FALSE(panel->Calendar().SetDate({2024, 3, 3, 0, 0, 0}));
    EXPECT_TRUE(panel->Calendar().SetDate({2024, 3, 1, 9, 0, 0}));
    EXPECT_FALSE(panel->Calendar().SetDate({2024, 2, 29, 23, 0, 0}));

    // A later status keeps the selection; a seek shows its time.
    panel->Calendar().SetDate({2024, 3, 2, 1, 0, 0});
    panel->SetMediaRange(true);
    panel->SetSearchTime(kFirst + 3600);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->Calendar().Date().hour, 1);
    EXPECT_EQ(Shown().hour, 10);
    panel->SetSearchTime(kLast + 3600);  // clamped to the latest
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown().hour, 5);
}

TEST_F(TimeSearchTest, AChosenDayKeepsTheTimeOfDayWithinTheRecording)
{
    panel->SetPickerValue(CTimeSearchDlg::ToPcValue(kFirst + 6 * 3600));  // 15:00 on 1 March
    ASSERT_EQ(Shown().hour, 15);
    // 2 March at 15:00 is after the latest recording: 05:00.
    panel->SendMessage(WM_CALENDAR_DATE, 0, static_cast<LPARAM>(TimeOfLocalFields({2024, 3, 2, 0, 0, 0})));
    EXPECT_EQ(Shown().day, 2);
    EXPECT_EQ(Shown().hour, 5);
    panel->SetPickerValue(CTimeSearchDlg::ToPcValue(kLast - 3600));  // 04:00 on 2 March
    // 1 March at 04:00 is before the earliest: 09:00.
    panel->SendMessage(WM_CALENDAR_DATE, 0, static_cast<LPARAM>(TimeOfLocalFields({2024, 3, 1, 0, 0, 0})));
    EXPECT_EQ(Shown().day, 1);
    EXPECT_EQ(Shown().hour, 9);
    panel->SendMessage(WM_CALENDAR_DATE, 0, 0);  // ignored
    EXPECT_EQ(Shown().hour, 9);
}

TEST_F(TimeSearchTest, GoRefusesATimeAfterTheLatestAndJumpsToTheLatest)
{
    std::mutex lock;
    std::vector<SeenBox> boxes;
    CDialogAnswerer answerer([&](HWND w) {
        const SeenBox box = CDialogAnswerer::ReadBox(w);
        {
            std::lock_guard<std::mutex> hold(lock);
            boxes.push_back(box);
        }
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    range->UpdateMediaRange(kLast, true);
    panel->SetPickerValue(CTimeSearchDlg::ToPcValue(kLast + 1));
    Go();
    {
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Time you typed is out of range.");
        EXPECT_EQ(boxes[0].caption, "Moravel");
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(range->Timeline().cursor, static_cast<int32_t>(kLast)) << "no jump";

    panel->SetPickerValue(CTimeSearchDlg::ToPcValue(kFirst + 7200));
    Go();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(range->Timeline().cursor, static_cast<int32_t>(kFirst + 7200));
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(TimeSearchTest, ConversionsRoundTripThroughThePcValue)
{
    for (uint32_t t : {kFirst, kFirst + 1, kLast, kLast - 12345})
        EXPECT_EQ(CTimeSearchDlg::ToRecorderTime(CTimeSearchDlg::ToPcValue(t)), t);
}

// Around a daylight-saving change the search converted at
// the wrong instant (a chosen day an hour off in zones east of UTC+2, "Go"
// its own way). On both change days of a zone at UTC+2 with the European
// rule, each half hour of the six around the change: the picker shows what
// the time line shows, choosing the day again keeps that reading, and "Go"
// jumps to that time (to the earlier one where the clock reads it twice).
TEST_F(TimeSearchTest, BothChangeDaysOfAZoneWithDaylightSavingConvertAsTheTimeLine)
{
    std::string zones;
    for (int i = 0; i < kZoneCount; ++i)
        zones += std::string(i ? "," : "") + (i == 31 ? "1" : "0");
    const std::string config = "EU:1-3,0,0,0,1,0-10,0,0,0,1,0-60\n;\n" + zones + "\n";
    ASSERT_EQ(ParseDstConfig(config.data(), config.size()), 0);
    g_DvrStatus.zoneWord = 31u | (1u << 16);
    g_DvrStatus.zoneBias = GetZoneBias(31);
    ASSERT_EQ(g_DvrStatus.zoneBias, 7200);
    const int64_t spring = 1711846800;  // 2024-03-31 01:00 UTC: 03:00 becomes 04:00
    const int64_t autumn = 1729990800;  // 2024-10-27 01:00 UTC: 04:00 becomes 03:00
    for (int64_t change : {spring, autumn}) {
        SCOPED_TRACE(change);
        g_DvrStatus.firstTime = static_cast<uint32_t>(change - 86400);
        g_DvrStatus.lastTime = static_cast<uint32_t>(change + 86400);
        OnOtherThread([&] { panel->SetMediaRange(false); });
        ASSERT_TRUE(Settle());
        range->UpdateMediaRange(static_cast<int32_t>(change - 3 * 3600), true);
        for (int64_t t = change - 3 * 3600; t <= change + 3 * 3600; t += 1800) {
            SCOPED_TRACE(t - change);
            const int64_t reading = DvrWallClock(t);
            // The same hour read twice in autumn: the first of the two.
            const bool second = change == autumn && t >= change && t < change + 3600;
            const int64_t expected = second ? t - 3600 : t;
            EXPECT_EQ(DvrTimeOfWallClock(reading), expected);

            panel->SetSearchTime(static_cast<int32_t>(t));
            ASSERT_TRUE(Settle());
            EXPECT_EQ(panel->PickerWallClock(), reading);
            panel->SendMessage(WM_CALENDAR_DATE, 0, static_cast<LPARAM>(CTimeSearchDlg::ToPcValue(t)));
            EXPECT_EQ(panel->PickerWallClock(), DvrWallClock(expected)) << "the chosen day keeps the reading";
            Go();
            ASSERT_TRUE(Settle());
            EXPECT_EQ(range->Timeline().cursor, static_cast<int32_t>(expected));
        }
    }
    ClearDstConfig();
}

}  // namespace
