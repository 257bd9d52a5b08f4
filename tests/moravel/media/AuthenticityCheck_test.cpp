#include "support/Gtest.h"

#include "moravel/media/AuthenticityCheck.h"

#include <vector>

namespace {

constexpr int64_t kEarliest = 1000;
constexpr int64_t kLatest = 2000;

TEST(CheckRange, ClampsIntoTheRecordedData)
{
    struct Case {
        int64_t from, to, wantFrom, wantTo;
    };
    const Case cases[] = {
        {1500, 1800, 1500, 1800},  // inside: unchanged
        {1000, 2000, 1000, 2000},  // the whole recording
        {900, 1800, 1000, 1800},   // start before the first recorded time
        {1500, 2500, 1500, 2000},  // end after the last
        {2100, 2200, 1999, 2000},  // both past the end: the last second
        {2000, 2000, 1999, 2000},  // both at the end
        {500, 900, 1000, 1001},    // both before the start: the first second
        {1500, 1000, 1500, 1501},  // end at the first time, after the start
        {1500, 1400, 1500, 1501},  // end moved before the start
        {1999, 1999, 1999, 2000},  // an empty range one second before the end
    };
    for (const Case& c : cases) {
        int64_t from = c.from, to = c.to;
        ClampCheckRange(from, to, kEarliest, kLatest);
        EXPECT_EQ(from, c.wantFrom) << c.from << ".." << c.to;
        EXPECT_EQ(to, c.wantTo) << c.from << ".." << c.to;
        EXPECT_LT(from, to);
    }
}

// A recorder at UTC+9 with one hour of daylight saving from kDstStart on,
// shown on a PC at UTC-5 with daylight saving from kPcDstStart on.
constexpr int64_t kDstStart = 1500000;
constexpr int64_t kPcDstStart = 1800000;

tagCheckClock TestClock(bool recorderDst, bool pcDst)
{
    tagCheckClock clock;
    clock.recorderZoneBias = 9 * 3600;
    clock.recorderBias = [recorderDst](int64_t t) { return 9 * 3600 + (recorderDst && t >= kDstStart ? 3600 : 0); };
    clock.pcStandardOffset = -5 * 3600;
    clock.localUtcOffset = [pcDst](int64_t t) { return -5 * 3600 + (pcDst && t >= kPcDstStart ? 3600 : 0); };
    return clock;
}

TEST(CheckRange, PickerValuesShowRecorderWallClock)
{
    struct Case {
        bool recorderDst, pcDst;
        int64_t t, picker;
    };
    const Case cases[] = {
        {false, false, 1000000, 1000000 + 9 * 3600 + 5 * 3600},
        {true, false, 1000000, 1000000 + 9 * 3600 + 5 * 3600},            // before the recorder's summer time
        {true, false, 1600000, 1600000 + 10 * 3600 + 5 * 3600},           // inside it
        {true, true, 1900000, 1900000 + 10 * 3600 + 4 * 3600},            // both in summer time
        {false, true, 1900000, 1900000 + 9 * 3600 + 4 * 3600},
    };
    for (const Case& c : cases) {
        const tagCheckClock clock = TestClock(c.recorderDst, c.pcDst);
        EXPECT_EQ(RecorderTimeToPicker(c.t, clock), c.picker) << c.t;
        EXPECT_EQ(PickerToRecorderTime(c.picker, clock), c.t) << c.t;
    }
}

// A recorder and a PC both at UTC+2 with one hour of summer time between
// two changes at 01:00 UTC, as in Europe. On both change days, each half
// hour of the six around the change: the picker reads (in the PC's local
// fields) what the time line shows, and taking the picker back gives the
// time again, the earlier one where the clock reads an hour twice. The
// check once read the PC's offset two hours late and the recorder's at the
// standard-time instant, so pickers near a change were an hour off.
TEST(CheckRange, BothChangeDaysConvertAsTheTimeLine)
{
    const int64_t spring = 1711846800;  // 2024-03-31 01:00 UTC
    const int64_t autumn = 1729990800;  // 2024-10-27 01:00 UTC
    const auto summer = [=](int64_t t) { return 7200 + (t >= spring && t < autumn ? 3600 : 0); };
    tagCheckClock clock;
    clock.recorderZoneBias = 7200;
    clock.recorderBias = summer;
    clock.pcStandardOffset = 7200;
    clock.localUtcOffset = summer;
    for (int64_t change : {spring, autumn}) {
        for (int64_t t = change - 3 * 3600; t <= change + 3 * 3600; t += 1800) {
            SCOPED_TRACE(t - change);
            const int64_t wall = t + summer(t);
            const bool second = change == autumn && t >= change && t < change + 3600;
            const int64_t expected = second ? t - 3600 : t;
            const int64_t picker = RecorderTimeToPicker(t, clock);
            EXPECT_EQ(picker + summer(picker), wall) << "the picker shows the time line's reading";
            EXPECT_EQ(PickerToRecorderTime(picker, clock), expected);
        }
    }
}

TEST(CheckRange, TakesPickersAndMarksEndsToRewrite)
{
    const tagCheckClock clock = TestClock(false, false);
    const int64_t shift = 14 * 3600;
    const int64_t e = 1000000, l = 1003600;

    tagCheckRangeUpdate inside = TakeCheckRange(e + 100 + shift, e + 200 + shift, e, l, clock);
    EXPECT_EQ(inside.from, e + 100);
    EXPECT_EQ(inside.to, e + 200);
    EXPECT_FALSE(inside.moveFrom);
    EXPECT_FALSE(inside.moveTo);

    // The end put before the start: only the end's pickers move.
    tagCheckRangeUpdate crossed = TakeCheckRange(e + 100 + shift, e + 50 + shift, e, l, clock);
    EXPECT_EQ(crossed.from, e + 100);
    EXPECT_EQ(crossed.to, e + 101);
    EXPECT_FALSE(crossed.moveFrom);
    EXPECT_TRUE(crossed.moveTo);
    EXPECT_EQ(crossed.toPicker, e + 101 + shift);

    // Both past the latest time: [latest - 1, latest], both rewritten.
    tagCheckRangeUpdate past = TakeCheckRange(l + 500 + shift, l + 900 + shift, e, l, clock);
    EXPECT_EQ(past.from, l - 1);
    EXPECT_EQ(past.to, l);
    EXPECT_TRUE(past.moveFrom);
    EXPECT_TRUE(past.moveTo);
    EXPECT_EQ(past.fromPicker, l - 1 + shift);
    EXPECT_EQ(past.toPicker, l + shift);
}

TEST(CheckProgress, ShowsOnlyForwardSteps)
{
    struct Step {
        double t;
        bool shown;
        double percent;
    };
    const Step steps[] = {
        {1000, false, 0},     // at the start: nothing yet
        {990, false, 0},      // before it
        {1010, true, 10},
        {1005, false, 0},     // back: the bar stays
        {1010, false, 0},     // the same value again
        {1050.5, true, 50.5},
        {1200, true, 100},    // beyond the end: 100
        {1300, false, 0},     // already at 100
    };
    CCheckProgress progress;
    for (const Step& s : steps) {
        double percent = -7;
        EXPECT_EQ(progress.Advance(s.t, 1000, 1100, percent), s.shown) << s.t;
        if (s.shown)
            EXPECT_DOUBLE_EQ(percent, s.percent) << s.t;
        else
            EXPECT_EQ(percent, -7) << s.t;
    }
    EXPECT_DOUBLE_EQ(progress.Best(), 100);
    progress.Reset();
    double percent = 0;
    EXPECT_TRUE(progress.Advance(1001, 1000, 1100, percent));
    EXPECT_DOUBLE_EQ(percent, 1);
    EXPECT_FALSE(progress.Advance(1050, 1000, 1000, percent));  // an empty range shows nothing
}

TEST(CheckWatchdog, StallsAfterTwoSilentPeriods)
{
    using Tick = CCheckWatchdog::Tick;
    struct Step {
        int blocks;  // blocks before the tick
        Tick tick;
    };
    const std::vector<std::vector<Step>> runs = {
        {{0, Tick::Lengthen}, {0, Tick::Stalled}},
        {{3, Tick::Running}, {1, Tick::Running}, {0, Tick::Lengthen}, {0, Tick::Stalled}},
        // Blocks after the lengthened wait keep it running; the wait is
        // lengthened only once per check.
        {{0, Tick::Lengthen}, {2, Tick::Running}, {0, Tick::Stalled}},
        {{1, Tick::Running}, {0, Tick::Lengthen}, {1, Tick::Running}, {1, Tick::Running}, {0, Tick::Stalled}},
    };
    CCheckWatchdog watchdog;
    for (size_t r = 0; r < runs.size(); ++r) {
        watchdog.Start();  // every check starts afresh
        EXPECT_TRUE(watchdog.FirstWait());
        for (size_t i = 0; i < runs[r].size(); ++i) {
            for (int b = 0; b < runs[r][i].blocks; ++b)
                watchdog.OnBlock();
            EXPECT_EQ(watchdog.OnTick(), runs[r][i].tick) << "run " << r << " tick " << i;
        }
    }
}

TEST(CheckFrameTime, TruncatesToWholeSeconds)
{
    EXPECT_EQ(FrameWholeSeconds(1700000000, 0), 1700000000);
    EXPECT_EQ(FrameWholeSeconds(1700000000, 999), 1700000000);
    EXPECT_EQ(FrameWholeSeconds(1700000000, 1500), 1700000001);
    EXPECT_EQ(FrameWholeSeconds(4294967295u, 0), 4294967295LL);
}

}  // namespace
