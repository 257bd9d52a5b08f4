// The time ruler: ticks and labels for ranges of hours, days and months in
// the recorder's local time, a ruler too narrow for its days, and the
// ruler painted under Xvfb.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"

#include "moravel/media/DvrTime.h"
#include "moravel/windows/TimeRuler.h"

#include <set>
#include <string>
#include <vector>

namespace {

using Tick = CTimeRuler::tagTick;

// The ticks depend on the global g_DvrStatus, so the fixture sets the zone before each test and
// clears it afterwards, keeping one test's zone out of the next.
class TimeRulerTicks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_DvrStatus = {};
        g_DvrStatus.zoneWord = 24;  // UTC
    }
    void TearDown() override { g_DvrStatus = {}; }

    // Keeps the order of the ticks, so neighbours in the result can be compared by their x.
    static std::vector<Tick> Of(const std::vector<Tick>& ticks, std::set<CTimeRuler::TickKind> kinds)
    {
        std::vector<Tick> out;
        for (const Tick& t : ticks)
            if (kinds.count(t.kind))
                out.push_back(t);
        return out;
    }
};

// A multiple of 86400, so with the zone at UTC a plain remainder gives the time of day.
constexpr int32_t kMidnight = 1709251200;  // 2024-03-01 00:00:00 UTC

TEST_F(TimeRulerTicks, HoursOfAFewHoursAreLabelledEveryHour)
{
    // Six hours on 800 pixels: 123 pixels an hour.
    const std::vector<Tick> ticks = CTimeRuler::Ticks(800, kMidnight + 3600, kMidnight + 7 * 3600 - 1);
    // The range runs from 01:00 to 06:59:59 and holds no midnight, so no day tick may appear.
    EXPECT_TRUE(Of(ticks, {CTimeRuler::kDayLabelled, CTimeRuler::kDaySmall}).empty());
    std::vector<std::string> labels;
    for (const Tick& t : Of(ticks, {CTimeRuler::kHourLabelled})) {
        labels.push_back(t.label);
        EXPECT_EQ(t.time % 3600, 0) << t.label;
    }
    // The last column reaches the next hour.
    EXPECT_EQ(labels, (std::vector<std::string>{"01:00", "02:00", "03:00", "04:00", "05:00", "06:00", "07:00"}));
    // With a label on every hour, no hour is left over for a small tick.
    EXPECT_TRUE(Of(ticks, {CTimeRuler::kHourSmall}).empty());
}

TEST_F(TimeRulerTicks, HourLabelsStandFiftyPixelsApartOnDivisorsOfTheDay)
{
    // j: the label step in hours, the first divisor of 24 that puts labels
    // 50 pixels apart at the ruler's pixels per hour.
    const struct {
        int width;
        int32_t seconds;
        int j;
    } cases[] = {{300, 86400, 6}, {800, 86400, 2}, {500, 5 * 3600, 1}, {1000, 2 * 86400, 3}, {150, 12 * 3600, 6}};
    // For example, 1000 pixels over 48 hours give about 21 pixels an hour: two hours make 42, too
    // few, and three make 62, so the step is 3.
    for (const auto& c : cases) {
        // The range starts at 00:30, off the hour, so ticks counted from its start instead of from
        // whole hours would fail below.
        const std::vector<Tick> labelled =
            Of(CTimeRuler::Ticks(c.width, kMidnight + 1800, kMidnight + 1800 + c.seconds - 1), {CTimeRuler::kHourLabelled});
        // With fewer than two labels the spacing loop would check nothing.
        ASSERT_GE(labelled.size(), 2u) << c.width << " " << c.seconds;
        for (size_t i = 1; i < labelled.size(); ++i)
            EXPECT_GE(labelled[i].x - labelled[i - 1].x, 50) << c.width << " " << c.seconds << " at " << labelled[i].label;
        for (const Tick& t : labelled) {
            EXPECT_EQ(t.time % 3600, 0) << t.label;
            EXPECT_EQ(t.time % 86400 / 3600 % c.j, 0) << c.width << " " << c.seconds << " at " << t.label;
        }
    }
}

TEST_F(TimeRulerTicks, DaysAreLabelledWithTheMonthFirstAndAtTheFirstOfAMonth)
{
    // 2024-02-26 to 2024-03-03: a leap February.
    const int32_t start = kMidnight - 4 * 86400 + 7200;
    // The range starts at 02:00 on 26 February, so the first midnight inside it is the 27th, which
    // carries the month because it is the first label.
    const std::vector<Tick> days = Of(CTimeRuler::Ticks(800, start, start + 6 * 86400), {CTimeRuler::kDayLabelled});
    std::vector<std::string> labels;
    for (const Tick& t : days) {
        labels.push_back(t.label);
        EXPECT_EQ(t.time % 86400, 0) << t.label;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"02/27", "28", "29", "03/01", "02", "03"}));
}

TEST_F(TimeRulerTicks, MoreThanThirtyDaysLabelEveryDayWithItsMonth)
{
    const std::vector<Tick> days =
        Of(CTimeRuler::Ticks(1200, kMidnight + 3600, kMidnight + 3600 + 31 * 86400), {CTimeRuler::kDayLabelled});
    ASSERT_GE(days.size(), 2u);
    // Five characters are month, slash and day; a bare day has two.
    for (const Tick& t : days)
        EXPECT_EQ(t.label.size(), 5u) << t.label;
    // A day is about 39 pixels wide here, so labels on neighbouring days would stand too close.
    for (size_t i = 1; i < days.size(); ++i)
        EXPECT_GE(days[i].x - days[i - 1].x, 50);
}

TEST_F(TimeRulerTicks, TicksFallOnTheRecordersMidnight)
{
    g_DvrStatus.zoneBias = 9 * 3600;  // nine hours east of UTC
    // At the recorder this runs from 09:00 on 1 March to 09:00 on 4 March, which holds the
    // midnights of the 2nd, 3rd and 4th.
    const std::vector<Tick> ticks = CTimeRuler::Ticks(800, kMidnight, kMidnight + 3 * 86400);
    const std::vector<Tick> days = Of(ticks, {CTimeRuler::kDayLabelled, CTimeRuler::kDaySmall});
    ASSERT_EQ(days.size(), 3u);
    // A recorder midnight is 15:00 UTC, so the bias is added before taking the remainder.
    for (const Tick& t : days)
        EXPECT_EQ((t.time + 9 * 3600) % 86400, 0) << t.x;
    EXPECT_EQ(days[0].label, "03/02");
    for (const Tick& t : Of(ticks, {CTimeRuler::kHourLabelled}))
        EXPECT_EQ(t.label.substr(2), ":00");
}

TEST_F(TimeRulerTicks, ADayNarrowerThanHalfAPixelGetsNoDayLabels)
{
    // 600 days on 101 pixels: a day is a sixth of a pixel.
    const std::vector<Tick> ticks = CTimeRuler::Ticks(101, kMidnight, kMidnight + 600 * 86400);
    EXPECT_TRUE(Of(ticks, {CTimeRuler::kDayLabelled}).empty());
    // Only the labels go; the small day ticks remain.
    EXPECT_FALSE(Of(ticks, {CTimeRuler::kDaySmall}).empty());
}

TEST_F(TimeRulerTicks, AnEmptyRangeHasNoTicks)
{
    EXPECT_TRUE(CTimeRuler::Ticks(800, 1, 0).empty());
    EXPECT_TRUE(CTimeRuler::Ticks(0, kMidnight, kMidnight + 3600).empty());
}

class TimeRulerWindow : public PanelTest {};

TEST_F(TimeRulerWindow, PaintsItsFrameAndTheLabelledTicks)
{
    // This fixture does not share the setup of TimeRulerTicks, so the test sets and clears the
    // recorder status itself.
    g_DvrStatus = {};
    g_DvrStatus.zoneWord = 24;
    CTimeRuler ruler;
    ASSERT_TRUE(ruler.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 810, 40), &host, 1023));
    ruler.rangeStart = kMidnight + 3600;
    ruler.rangeEnd = kMidnight + 7 * 3600 - 1;
    ruler.Invalidate(FALSE);
    // The window is 800 pixels wide, so these are the columns it should paint. The expected
    // positions come from the same function, so this test covers the painting and not the placing.
    const std::vector<Tick> ticks = CTimeRuler::Ticks(800, ruler.rangeStart, ruler.rangeEnd);
    ASSERT_FALSE(ticks.empty());
    // The first tick stands at the start of the range, on the column of the left frame edge, so
    // the second one is probed.
    const int x = ticks[1].x;
    // The picture may reach the screen some time after the paint, so the pixel is polled.
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(ruler, x, 3) == RGB(0, 0, 0); })) << std::hex << ScreenPixel(ruler, x, 3);
    // The window is 800 by 30: columns 0 and 799 and row 29 are its left, right and bottom edges.
    // Row 15 lies below the ticks.
    EXPECT_EQ(ScreenPixel(ruler, 0, 15), RGB(14, 14, 14));
    EXPECT_EQ(ScreenPixel(ruler, 799, 15), RGB(14, 14, 14));
    EXPECT_EQ(ScreenPixel(ruler, 400, 29), RGB(14, 14, 14));
    // The tick hangs 8 pixels from the top edge.
    EXPECT_EQ(ScreenPixel(ruler, x, 7), RGB(0, 0, 0));
    EXPECT_NE(ScreenPixel(ruler, x, 9), RGB(0, 0, 0));

    ruler.Reset();
    // Once the range is reset, the column that held the tick must lose its black.
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(ruler, x, 3) != RGB(0, 0, 0); }));
    g_DvrStatus = {};
}

}  // namespace
