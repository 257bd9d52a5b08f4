// The event timeline: recording strips and alarm colours worked out from
// an event list, the time scale for spans of hours, a day and a week, the
// play mark dragged past the recording, and a reset redraw.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"

#include "moravel/media/DvrTime.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/EventTimeline.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/TraceFile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t T0 = 1709251200;  // 2024-03-01 00:00:00 UTC
const COLORREF kBlue = CEventTimeline::kColours[0];
const COLORREF kRed = CEventTimeline::kColours[1];
const COLORREF kAmber = CEventTimeline::kColours[2];

class EventTimelineTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        g_DvrStatus = {};
        g_DvrStatus.zoneWord = 24;
        g_DvrStatus.firstTime = T0 - 86400;
        g_DvrStatus.lastTime = T0 + 86400;
        ASSERT_TRUE(timeline.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 722, 92), &host, 1025));
        timeline.viewStart = T0;
        timeline.viewEnd = T0 + 3600;
    }
    void TearDown() override
    {
        g_pEventList = nullptr;
        g_DvrStatus = {};
        std::remove("log_trace.txt");
        if (timeline.m_hWnd)
            timeline.DestroyWindow();
        PanelTest::TearDown();
    }
    void Add(double t, uint32_t cls, uint8_t channel, uint32_t argument = 1)
    {
        auto* item = new tagEVENTITEM;
        std::memset(item, 0, sizeof(*item));
        item->time = t;
        item->code = cls << 8 | argument;
        item->channel = channel;
        ASSERT_TRUE(events.Insert(item));
    }
    // Each channel records from before the view.
    void AllRecording()
    {
        for (uint8_t ch = 1; ch <= 4; ++ch)
            Add(T0 - 500 + ch, 0x45, ch);
    }
    // The colour drawn for row k at time t.
    COLORREF At(int k, double t) { return timeline.PictureAt(timeline.ColumnOf(t) + 1, CEventTimeline::RowTop(k) + 5); }

    CEventTimeline timeline;
    CEventList events;
};

TEST_F(EventTimelineTest, WithoutALogEveryRowIsBlueButNotBeforeTheNfsTime)
{
    g_DvrStatus.firstTime = T0 + 300;
    g_DvrStatus.lastTime = T0 + 3000;
    g_DvrStatus.nfsTime = T0 + 900;
    timeline.Redraw(false, 3600);
    ASSERT_EQ(timeline.width, 720);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NE(At(k, T0 + 100), kBlue) << k;   // before the recording
        EXPECT_NE(At(k, T0 + 600), kBlue) << k;   // recorded, but before the N.F.S. time
        EXPECT_EQ(At(k, T0 + 1800), kBlue) << k;
        EXPECT_NE(At(k, T0 + 3300), kBlue) << k;  // after the latest time
    }
    EXPECT_NE(timeline.cells[timeline.ColumnOf(T0 + 600)].level[0], 0);
    EXPECT_EQ(timeline.cells[timeline.ColumnOf(T0 + 100)].level[0], 0);
}

TEST_F(EventTimelineTest, AStopBeforeTheViewIsBlankUntilRecordingStarts)
{
    g_pEventList = &events;
    AllRecording();
    Add(T0 - 50, 0x101, 255, 0);
    Add(T0 + 1800, 0x100, 255, 0);
    timeline.Redraw(false, 3600);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NE(At(k, T0 + 100), kBlue) << k;
        EXPECT_NE(At(k, T0 + 1700), kBlue) << k;
        EXPECT_EQ(At(k, T0 + 1900), kBlue) << k;
        EXPECT_EQ(At(k, T0 + 3500), kBlue) << k;
    }
    // The trace lists the walk back, the separator, then the view's events.
    FILE* f = std::fopen("log_trace.txt", "r");
    ASSERT_NE(f, nullptr);
    char text[4096] = {};
    const size_t n = std::fread(text, 1, sizeof(text) - 1, f);
    std::fclose(f);
    const std::string trace(text, n);
    EXPECT_NE(trace.find("Frame Rate 193  : CH(255) CODE(0x10100) TIME(2024.02.29 23:59:10.0)H(0x65e11a4e.0x00)\n"),
              std::string::npos)
        << trace;
    EXPECT_LT(trace.find("0x10100"), trace.find("= PREV ="));
    EXPECT_GT(trace.find("CODE(0x10000)"), trace.find("= PREV ="));
}

// A redraw over a long log traces every event it walks: the trace keeps
// its last megabyte and the one before it, never more.
TEST_F(EventTimelineTest, TheTraceStopsGrowingPastItsLimit)
{
    std::remove("log_trace.txt.old");
    g_pEventList = &events;
    AllRecording();
    for (int i = 0; i < 20000; ++i)
        Add(T0 + i * 0.15, 0x12, static_cast<uint8_t>(1 + i % 4));
    timeline.Redraw(false, 3600);
    FILE* f = std::fopen("log_trace.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    f = std::fopen("log_trace.txt.old", "rb");
    ASSERT_NE(f, nullptr) << "nothing was put aside";
    std::fseek(f, 0, SEEK_END);
    const long old = std::ftell(f);
    std::fclose(f);
    std::remove("log_trace.txt.old");
    EXPECT_LE(size, CTraceFile::kLimit) << "the trace grew past its limit";
    EXPECT_GE(old, CTraceFile::kLimit);
    EXPECT_LE(old, CTraceFile::kLimit + 200);
}

TEST_F(EventTimelineTest, AnInputAlarmReddensEveryRowAndMotionOnlyItsOwn)
{
    g_pEventList = &events;
    AllRecording();
    Add(T0 + 600, 0x20, 1);   // pre-alarm
    Add(T0 + 900, 0x10, 1);   // input alarm
    Add(T0 + 1500, 0x22, 1);  // post-alarm ends it
    timeline.Redraw(false, 3600);
    EXPECT_EQ(At(0, T0 + 300), kBlue);
    EXPECT_EQ(At(0, T0 + 700), kBlue);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(At(k, T0 + 1000), kRed) << k;
        EXPECT_EQ(At(k, T0 + 1400), kRed) << k;
    }
    EXPECT_EQ(At(0, T0 + 2000), kBlue);
    EXPECT_EQ(At(1, T0 + 300), kBlue);

    events.RemoveAll();
    AllRecording();
    Add(T0 + 2400, 0x12, 3);  // motion on channel 3
    timeline.Redraw(false, 3600);
    EXPECT_EQ(At(2, T0 + 1200), kBlue);
    EXPECT_EQ(At(2, T0 + 3000), kAmber);
    for (int k : {0, 1, 3})
        EXPECT_EQ(At(k, T0 + 3000), kBlue) << k;
}

TEST_F(EventTimelineTest, AColumnKeepsTheFirstColourDrawnInIt)
{
    g_pEventList = &events;
    AllRecording();
    Add(T0 + 600, 0x20, 2);
    Add(T0 + 900, 0x10, 2);   // reddens every row from here
    Add(T0 + 1500, 0x22, 2);
    Add(T0 + 1200, 0x12, 4);  // motion on channel 4 inside the red stretch
    timeline.Redraw(false, 3600);
    // Row 3's own strip comes later and leaves the red columns red.
    EXPECT_EQ(At(3, T0 + 1000), kRed);
    EXPECT_EQ(At(3, T0 + 1100), kRed);
}

TEST_F(EventTimelineTest, ScaleStepsForTwelveHoursADayAndAWeek)
{
    const int32_t start = T0 + 7;
    // Twelve hours: the 1200-second step, labels 50 pixels apart or more.
    std::vector<CEventTimeline::tagScaleTick> ticks = CEventTimeline::ScaleTicks(720, start, 43200);
    ASSERT_FALSE(ticks.empty());
    int lastLabel = -1000;
    for (const auto& t : ticks) {
        EXPECT_EQ(t.time % 1200, 0);
        if (!t.label.empty()) {
            EXPECT_GE(t.x - lastLabel, 50) << t.label;
            lastLabel = t.x;
        }
        if (t.time % 3600 == 0)
            EXPECT_EQ(t.length, 14);
    }
    // A day: every half hour, hours longer, labels every three hours.
    ticks = CEventTimeline::ScaleTicks(720, start, 86400);
    ASSERT_EQ(ticks.size(), 48u);
    for (const auto& t : ticks) {
        EXPECT_EQ(t.time % 1800, 0);
        EXPECT_EQ(t.length, t.time % 3600 == 0 ? 14 : 8);
        EXPECT_EQ(t.label.empty(), t.time % 10800 != 0);
    }
    // A week, nine hours east: days labelled at the recorder's midnight.
    g_DvrStatus.zoneBias = 9 * 3600;
    ticks = CEventTimeline::ScaleTicks(720, start, 604800);
    int days = 0;
    for (const auto& t : ticks) {
        EXPECT_EQ(t.time % 10800, 0);
        const int64_t local = t.time + 9 * 3600;
        if (local % 86400 == 0) {
            ++days;
            EXPECT_EQ(t.length, 14);
            EXPECT_EQ(t.label.size(), 6u) << t.label;  // "02.Sat"
            EXPECT_EQ(t.label.substr(2), days == 1 ? ".Sat" : t.label.substr(2));
        } else if (local % 43200 == 0) {
            EXPECT_EQ(t.label, "12:00");
        } else {
            EXPECT_EQ(t.length, 8);
            EXPECT_TRUE(t.label.empty());
        }
    }
    EXPECT_EQ(days, 7);
}

TEST_F(EventTimelineTest, ASpanOfNothingOrUnderAStepDrawsAnEmptyScale)
{
    for (uint32_t span : {0u, 1u, 59u})
        EXPECT_TRUE(CEventTimeline::ScaleTicks(720, T0, span).empty()) << span;
    EXPECT_TRUE(CEventTimeline::ScaleTicks(0, T0, 3600).empty());
    timeline.Redraw(false, 30);
    timeline.Reset();
    EXPECT_EQ(timeline.width, 0);
    EXPECT_TRUE(timeline.cells.empty());
    EXPECT_EQ(timeline.viewStart, 1);
    EXPECT_EQ(timeline.viewEnd, 0);
    // A paint and a resize after the reset.
    timeline.RedrawWindow();
    timeline.MoveWindow(0, 0, 500, 92);
    EXPECT_EQ(timeline.width, 498);
}

TEST_F(EventTimelineTest, AReleasePastTheLatestTimeDoesNotJump)
{
    CMediaRangeDlg panel;
    ASSERT_TRUE(panel.Create(&host));
    panel.MoveWindow(0, 0, 737, 140);
    CEventTimeline& line = panel.Timeline();
    CPBNetCtrl engine;  // not connected: a jump only takes the time
    mainWnd->m_pNetCtrl = &engine;
    g_DvrStatus.lastTime = T0 + 1800;
    line.viewStart = T0;
    line.viewEnd = T0 + 3600;
    line.Redraw(false, 3600);
    const int w = line.width;
    auto release = [&](int x) {
        line.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 50));
        EXPECT_TRUE(line.dragging);
        line.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 50));
        line.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 50));
        EXPECT_FALSE(line.dragging);
    };
    release(w * 3 / 4);  // three quarters of an hour is past the latest time
    EXPECT_EQ(engine.CurrentTime(), 0);
    EXPECT_FALSE(panel.IsFilterArmed());
    release(w / 4);
    const int32_t expected = T0 + static_cast<int32_t>(static_cast<double>(w / 4) / w * 3600);
    EXPECT_EQ(engine.CurrentTime(), expected);
    EXPECT_EQ(line.cursor, expected);
    EXPECT_TRUE(panel.IsFilterArmed());
    EXPECT_EQ(panel.FilterLow(), expected - 2);
    mainWnd->m_pNetCtrl = nullptr;
}

}  // namespace
