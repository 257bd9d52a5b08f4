// The player's sound button with an archive whose sound really plays:
// switched off, the sound stops and the button says so; switched on again
// while the archive plays, the next sound blinks again.
#include "framework/Framework.h"

#include "tests/brimlet/PlayerTestSupport.h"

#include <ctime>

namespace {

class PlayerSoundTest : public PlayerWindowTest {};

TEST_F(PlayerSoundTest, SoundSwitchedOffAndOnAgainBlinksAgain)
{
    CScratchFolder folder;
    ASSERT_TRUE(folder.ok());
    SampleArchiveSpec spec;
    spec.seconds = 40;
    spec.channels = 1;
    spec.videoMark = true;
    ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "sound.dv4", spec), 0);
    g_strPendingPath = folder.Win("sound.dv4").c_str();
    view->PostMessage(WM_PLAYER_OPEN);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(IDC_PLAY) && view->Engine(); }, 30000));
    Click(IDC_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return panel->Blinking(); }, 15000));

    // Off: the button shows it, the volume is locked.
    Click(IDC_SOUND);
    EXPECT_FALSE(panel->SoundOn());
    EXPECT_TRUE(ButtonShows(IDC_SOUND, IDB_SOUND_OFF));
    EXPECT_FALSE(Enabled(IDC_VOLUME));
    // No sound comes any more while the archive plays on; the button keeps
    // showing that sound is off.
    brimlet::CPBNetCtrl* engine = view->Engine();
    ASSERT_TRUE(PumpUntil([&] { return std::time(nullptr) - engine->LastAudioTime() > 2; }, 15000));
    EXPECT_TRUE(ButtonShows(IDC_SOUND, IDB_SOUND_OFF));
    EXPECT_EQ(panel->PlayState(), CPlayerControlDlg::kPlaying);
    // On again: the next sound makes it blink, on and off.
    Click(IDC_SOUND);
    EXPECT_TRUE(panel->SoundOn());
    EXPECT_TRUE(Enabled(IDC_VOLUME));
    bool off = false;
    EXPECT_TRUE(PumpUntil([&] {
        off = off || !panel->Blinking();
        return off && panel->Blinking() && ButtonShows(IDC_SOUND, IDB_SOUND_BLINK);
    }, 15000));
    EXPECT_EQ(panel->PlayState(), CPlayerControlDlg::kPlaying);
    Click(IDC_PAUSE);
}

}  // namespace
