// The player's control panel on the real windows under Xvfb: the first and
// last recorded times on its labels, enabling and disabling, and buttons
// that need a playback doing nothing without one.
#include "framework/Framework.h"

#include "tests/brimlet/PlayerTestSupport.h"

#include <string>

namespace {

// Runs the control panel against a range that the tests publish in the global
// brimlet::g_ArchiveRange. SetTimeRange and EnableControls take effect while messages are pumped,
// so a test waits for one visible change with PumpUntil before it checks the rest.
class PlayerControlTest : public PlayerWindowTest {
protected:
    void TearDown() override
    {
        // The range is global and outlives the window, so an empty one goes back before the next
        // test.
        brimlet::g_ArchiveRange.Set({});
        PlayerWindowTest::TearDown();
    }
};

TEST_F(PlayerControlTest, RangeLabelsShowTheTimesInTheArchivesZone)
{
    const struct {
        double first, last;
        // Here 24 is UTC, 26 an hour east and 0 twelve hours west. In the second case
        // 1700003600.75 is 23:13:20 UTC, and the added hour carries it past midnight to 00:13:20
        // on the 15th; the fraction is dropped, not rounded up.
        int zone;  // index into the zone table
        const char* start;
        const char* end;
    } cases[] = {
        {1700000000, 1700003600, 24, "Start Time : 2023.11.14 22:13:20", "End Time : 2023.11.14 23:13:20"},
        // An hour east of UTC.
        {1700000000.25, 1700003600.75, 26, "Start Time : 2023.11.14 23:13:20", "End Time : 2023.11.15 00:13:20"},
        // Twelve hours west.
        {1700000000, 1700003600, 0, "Start Time : 2023.11.14 10:13:20", "End Time : 2023.11.14 11:13:20"},
        // A time before 1970 cannot be shown.
        {-5, 3595, 24, "Start Time : Time Error", "End Time : 1970.01.01 00:59:55"},
    };
    for (const auto& c : cases) {
        brimlet::tagArchiveRange range;
        range.record.timeZone = static_cast<uint16_t>(c.zone);
        range.firstTime = c.first;
        range.lastTime = c.last;
        // The range must be set before SetTimeRange, which is given only the length: 3600 seconds
        // are 360000 hundredths.
        brimlet::g_ArchiveRange.Set(range);
        panel->SetTimeRange(360000);
        ASSERT_TRUE(PumpUntil([&] { return std::string(panel->StartLabel().GetText()) == c.start; })) << c.start;
        EXPECT_STREQ(panel->EndLabel().GetText(), c.end);
        EXPECT_EQ(panel->TimeSlider().GetRangeMax(), 360000);
        EXPECT_EQ(panel->TimeSlider().GetPos(), 0);
        EXPECT_TRUE(panel->TimeSlider().IsSeekArmed());
        // Moves the slider off zero, so that the next case finds 0 only if SetTimeRange puts it
        // back.
        panel->TimeSlider().SetPos(500);
    }
}

TEST_F(PlayerControlTest, EnablingSwitchesThePlaybackControlsOnly)
{
    const int playback[] = {IDC_STEP_BACK, IDC_PLAY_BACK, IDC_PAUSE, IDC_PLAY, IDC_STEP,
                            IDC_SNAPSHOT,  IDC_PRINT,     IDC_AUTHENTICITY, IDC_TIME_SLIDER};
    brimlet::tagArchiveRange range;
    range.record.timeZone = 24;  // UTC
    range.firstTime = 1700000000;
    range.lastTime = 1700000010;
    brimlet::g_ArchiveRange.Set(range);
    panel->SetTimeRange(1000);
    panel->EnableControls(true);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(IDC_PLAY); }));
    // Only the play button was waited for; the others must have switched along with it.
    for (int id : playback)
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_EQ(panel->StartLabel().IsActive(), 1);
    EXPECT_EQ(panel->EndLabel().IsActive(), 1);
    EXPECT_EQ(panel->PlayState(), CPlayerControlDlg::kPaused);
    EXPECT_STREQ(panel->StartLabel().GetText(), "Start Time : 2023.11.14 22:13:20");

    // The sound button switched off keeps its state through both.
    Click(IDC_SOUND);
    ASSERT_FALSE(panel->SoundOn());
    panel->EnableControls(false);
    ASSERT_TRUE(PumpUntil([&] { return !Enabled(IDC_PLAY); }));
    for (int id : playback)
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(panel->StartLabel().IsActive(), 0);
    EXPECT_STREQ(panel->StartLabel().GetText(), "Start Time : ");
    EXPECT_STREQ(panel->EndLabel().GetText(), "End Time : ");
    // Open, sound and volume are not touched.
    EXPECT_TRUE(Enabled(IDC_OPEN));
    EXPECT_TRUE(Enabled(IDC_SOUND));
    // The volume is off because the sound is, not because the panel was disabled; the next click
    // brings both back.
    EXPECT_FALSE(Enabled(IDC_VOLUME));
    EXPECT_FALSE(panel->SoundOn());
    Click(IDC_SOUND);
    EXPECT_TRUE(panel->SoundOn());
    EXPECT_TRUE(Enabled(IDC_VOLUME));
}

TEST_F(PlayerControlTest, PlayButtonsDoNothingWithoutAPlayback)
{
    // Enabled without an archive, so that only the missing playback can keep the clicks from
    // changing the state.
    panel->EnableControls(true);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(IDC_PLAY); }));
    for (int id : {IDC_PLAY, IDC_PLAY_BACK, IDC_STEP, IDC_STEP_BACK, IDC_PAUSE}) {
        Click(id);
        EXPECT_EQ(panel->PlayState(), CPlayerControlDlg::kPaused) << id;
        EXPECT_FALSE(video->m_bPictureUp) << id;
    }
    EXPECT_EQ(view->Engine(), nullptr);
    EXPECT_EQ(BoxCount(), 0u);
}

}  // namespace
