// The play control and speed panels under Xvfb: presses become play
// requests of a network thread logged in to the recorder simulator on
// loopback; the speed and volume sliders act at the release of the mouse;
// images, tips and enabling follow the play state, sound and dial-out.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"

#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/PlayControlDlg.h"
#include "peers/RecorderSim.h"
#include "resources/moravel/MoravelRes.h"
#include "support/WindowCapture.h"

#include <cstring>
#include <vector>

namespace {

// Drives a real play control panel through window messages and checks both sides of it: what the
// panel shows, and what reaches the recorder simulator or the network thread. The fixture builds
// the panel inside a host window for each test, and LogIn adds the simulator and the network
// thread where a test needs requests, speed codes or volume. Presses and slider releases are sent
// directly, so the panel has handled them on return, while requests travel through another thread
// and have to be waited for. Calls made from other threads take effect once this thread pumps its
// messages.
struct tagPlayRequest {
    uint32_t command, speed;
};

class PlayControlTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        panel = std::make_unique<CPlayControlDlg>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 900, 32);
        panel->ShowWindow(SW_SHOWNA);
        mainWnd->m_pPlayControl = panel.get();
    }
    // Takes things down in order of use: the main window loses its pointer before the network
    // thread object is destroyed, and that object goes before the simulator it is connected to.
    // The panel goes before the base class clears up the windows around it.
    void TearDown() override
    {
        mainWnd->m_pNetCtrl = nullptr;
        engine.reset();
        if (simStarted)
            sim.Stop();
        // The recorder status is global, so it is cleared here to keep one test's login from
        // showing in the next.
        g_DvrStatus = {};
        panel.reset();
        PanelTest::TearDown();
    }

    // A network thread logged in to the simulator, given to the main window.
    void LogIn()
    {
        UsePlaybackContent(sim);
        ASSERT_TRUE(sim.Start());
        // Set as soon as the simulator runs, so that TearDown stops it even when a later step of
        // the login fails.
        simStarted = true;
        engine = LoggedInEngine(sim, &view);
        ASSERT_NE(engine, nullptr);
        // Logging in produces one play control request by itself. Waiting for it here gives every
        // later count a fixed start: the first press that sends something makes request 2.
        ASSERT_TRUE(sim.WaitForRequest(REQ_PB_PLAYCTRL, 1));
        mainWnd->m_pNetCtrl = engine.get();
        panel->EnableControls(true);
    }

    // Decodes the play control requests received since the simulator started, in order of arrival.
    // The body holds big-endian 32-bit words, the command first and the speed code second; bodies
    // shorter than those 8 bytes are skipped.
    std::vector<tagPlayRequest> PlayRequests()
    {
        std::vector<tagPlayRequest> out;
        for (const tagSimRequest& r : sim.Requests()) {
            if (r.header.command != REQ_PB_PLAYCTRL || r.body.size() < 8)
                continue;
            auto word = [&](size_t i) {
                const uint8_t* b = r.body.data() + 4 * i;
                return static_cast<uint32_t>(b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]);
            };
            out.push_back({word(0), word(1)});
        }
        return out;
    }
    // Waits until the recorder has received count play requests.
    std::vector<tagPlayRequest> WaitPlays(size_t count)
    {
        EXPECT_TRUE(sim.WaitForRequest(REQ_PB_PLAYCTRL, static_cast<int>(count)));
        return PlayRequests();
    }

    // Until the calls posted to the panel have been handled.
    bool Settle()
    {
        return PumpUntil([&] {
            MSG msg;
            return !::PeekMessageA(&msg, panel->m_hWnd, WM_APP, 0xBFFF, PM_NOREMOVE);
        });
    }
    // Sends the notice a button would send, straight to the panel. The button itself is not
    // involved, so its enabled state does not hold the press back; tests that depend on it check
    // Enabled first.
    void Click(int id)
    {
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(panel->m_hWnd, id)));
    }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(panel->m_hWnd, id)) != FALSE; }
    // The slider at pos, then the mouse released on it.
    void ReleaseSpeedAt(int pos)
    {
        CSkinSliderCtrl& slider = panel->SpeedDlg()->Slider();
        slider.SetPos(pos);
        NMHDR header = {slider.m_hWnd, IDC_PC_SPEED, static_cast<UINT>(NM_RELEASEDCAPTURE)};
        panel->SpeedDlg()->SendMessage(WM_NOTIFY, IDC_PC_SPEED, reinterpret_cast<LPARAM>(&header));
    }
    void ReleaseVolumeAt(int pos)
    {
        panel->VolumeSlider().SetPos(pos);
        NMHDR header = {panel->VolumeSlider().m_hWnd, IDC_PC_VOLUME, static_cast<UINT>(NM_RELEASEDCAPTURE)};
        panel->SendMessage(WM_NOTIFY, IDC_PC_VOLUME, reinterpret_cast<LPARAM>(&header));
    }

    std::unique_ptr<CPlayControlDlg> panel;
    CRecorderSim sim;
    bool simStarted = false;
    // Declared before the engine, which is given its address at login, so that it is destroyed
    // after the engine.
    IPBNetView view;
    std::unique_ptr<CPBNetCtrl> engine;
};

TEST_F(PlayControlTest, StartsPausedAtNormalSpeedWithItsImagesAndTips)
{
    EXPECT_EQ(panel->PlayState(), CPlayControlDlg::kPaused);
    EXPECT_EQ(panel->SpeedStep(), 1);
    EXPECT_EQ(panel->SpeedDlg()->Step(), 1);
    EXPECT_EQ(panel->SpeedDlg()->Slider().GetPos(), 1000);
    // One step is 1000 slider units, so the range of 7000 gives steps 0 to 7, and normal speed,
    // step 1, sits at 1000.
    EXPECT_EQ(panel->SpeedDlg()->Slider().GetRangeMax(), 7000);
    EXPECT_EQ(panel->VolumeSlider().GetPos(), 100);
    EXPECT_EQ(panel->VolumeSlider().GetRangeMax(), 128);
    EXPECT_TRUE(panel->AudioOn());
    const struct {
        int id;
        UINT image;
        const char* tip;
    } buttons[] = {
        {IDC_PC_PREV, IDB_PREV, "Prev."},        {IDC_PC_REVERSE, IDB_REVERSE, "Reverse Play"},
        {IDC_PC_PAUSE, IDB_PAUSE, "Pause"},      {IDC_PC_PLAY, IDB_PLAY, "Play"},
        {IDC_PC_NEXT, IDB_NEXT, "Next"},         {IDC_PC_AUDIO, IDB_AUDIO_ON, "Audio"},
        {IDC_PC_TEXTLIST, IDB_TEXTLIST, "Text List"},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(panel->ShownImage(b.id), b.image) << b.id;
        EXPECT_STREQ(panel->TipOf(b.id), b.tip) << b.id;
    }
    EXPECT_STREQ(panel->TipOf(IDC_PC_VOLUME), "Volume");

    // Buttons are the size of their images; the layout centres the play group.
    CRect play;
    ::GetWindowRect(::GetDlgItem(panel->m_hWnd, IDC_PC_PLAY), &play);
    panel->ScreenToClient(&play);
    // With a width of 900 this is 435, so the play button spans 451 to 485, and the speed panel
    // takes the rightmost 215 pixels, from 685.
    const int a = (900 - 30) / 2;
    EXPECT_EQ(play, CRect(a + 16, 4, a + 50, 26));
    CRect speed;
    panel->SpeedDlg()->GetWindowRect(&speed);
    panel->ScreenToClient(&speed);
    EXPECT_EQ(speed, CRect(900 - 215, 2, 900, 30));
}

TEST_F(PlayControlTest, PressesBecomePlayRequestsAndPlayingTwiceSendsOne)
{
    LogIn();
    ASSERT_TRUE(PumpUntil([&] { return Enabled(IDC_PC_PLAY); }));

    Click(IDC_PC_PLAY);
    EXPECT_EQ(panel->PlayState(), CPlayControlDlg::kPlaying);
    EXPECT_EQ(panel->ShownImage(IDC_PC_PLAY), IDB_PLAY_ON);
    EXPECT_EQ(panel->ShownImage(IDC_PC_PAUSE), IDB_PAUSE);
    Click(IDC_PC_PLAY);
    Click(IDC_PC_PAUSE);
    EXPECT_EQ(panel->ShownImage(IDC_PC_PAUSE), IDB_PAUSE_ON);
    Click(IDC_PC_PAUSE);  // already paused: nothing
    Click(IDC_PC_REVERSE);
    EXPECT_EQ(panel->ShownImage(IDC_PC_REVERSE), IDB_REVERSE_ON);
    Click(IDC_PC_NEXT);  // a step while playing shows pause at once
    EXPECT_EQ(panel->PlayState(), CPlayControlDlg::kPaused);
    Click(IDC_PC_NEXT);
    Click(IDC_PC_PREV);

    // Eight presses give six requests, and the login's PB_SHOW comes first, which makes seven. The
    // repeated play and the repeated pause send nothing. The first Next arrives during reverse
    // play and sends PB_SHOW in place of a step; the second one, now paused, sends PB_STEP.
    const std::vector<tagPlayRequest> plays = WaitPlays(7);
    const uint32_t expected[] = {PB_SHOW, PB_PLAY, PB_SHOW, PB_REVERSE, PB_SHOW, PB_STEP, PB_STEP_BACK};
    ASSERT_GE(plays.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(plays[i].command, expected[i]) << i;
    ::Sleep(200);
    // WaitPlays returns as soon as seven have arrived, so a surplus request could still be on its
    // way. The pause before this count gives it time to show up.
    EXPECT_EQ(PlayRequests().size(), 7u) << "no request for the second play or the second pause";
}

TEST_F(PlayControlTest, SpeedIsChosenAtTheReleaseAndSnapsToItsStep)
{
    LogIn();
    // A release goes to the nearest step, halves upward: 3400 gives step 3 and the thumb moves to
    // 3000, while 3500 gives step 4. The code sent to the recorder is not the step: steps 1, 3 and
    // 4 give 1, 4 and 8, but the two ends have codes of their own, 130 for step 0 and 0 for step
    // 7.
    const struct {
        int released;
        int step, snapped;
        uint32_t code;
    } cases[] = {
        {3400, 3, 3000, 4}, {3500, 4, 4000, 8}, {499, 0, 0, 130}, {7000, 7, 7000, 0}, {1499, 1, 1000, 1},
    };
    for (const auto& c : cases) {
        ReleaseSpeedAt(c.released);
        EXPECT_EQ(panel->SpeedDlg()->Step(), c.step) << c.released;
        EXPECT_EQ(panel->SpeedDlg()->Slider().GetPos(), c.snapped) << c.released;
        EXPECT_EQ(panel->SpeedStep(), c.step) << c.released;
        EXPECT_EQ(engine->Speed(), c.code) << c.released;
    }
    // While paused the code is only stored: nothing was sent.
    EXPECT_EQ(PlayRequests().size(), 1u);

    // While playing a change resends the play request with the new code.
    Click(IDC_PC_PLAY);
    // The last case above left step 1 with code 1, and the play request carries that stored code.
    ASSERT_EQ(WaitPlays(2).back().speed, 1u);
    ReleaseSpeedAt(3400);
    tagPlayRequest resent = WaitPlays(3).back();
    EXPECT_EQ(resent.command, PB_PLAY);
    EXPECT_EQ(resent.speed, 4u);
    // The same step again changes nothing.
    ReleaseSpeedAt(3100);
    ::Sleep(200);
    // 3100 rounds to step 3, which is already set, so the total stays at three: login, play and
    // the resend.
    EXPECT_EQ(PlayRequests().size(), 3u);
}

TEST_F(PlayControlTest, VolumeIsScaledAtTheRelease)
{
    LogIn();
    // The volume is the position times 128 / 100, rounded down: 50 gives 64, and the slider's end
    // at 128 gives 163 (from 163.84). The starting position of 100 therefore means 128.
    const struct {
        int pos, volume;
    } cases[] = {{0, 0}, {128, 163}, {50, 64}, {100, 128}};
    for (const auto& c : cases) {
        ReleaseVolumeAt(c.pos);
        EXPECT_EQ(engine->Volume(), c.volume) << c.pos;
    }
}

TEST_F(PlayControlTest, SoundOffDisablesTheVolumeAndTellsTheThread)
{
    LogIn();
    ASSERT_TRUE(PumpUntil([&] { return Enabled(IDC_PC_AUDIO); }));
    // Once the button is enabled its tip names what the next press will do, so it reads "Audio
    // Off" while sound is on.
    EXPECT_STREQ(panel->TipOf(IDC_PC_AUDIO), "Audio Off");
    Click(IDC_PC_AUDIO);
    EXPECT_FALSE(panel->AudioOn());
    EXPECT_FALSE(Enabled(IDC_PC_VOLUME));
    EXPECT_EQ(panel->ShownImage(IDC_PC_AUDIO), IDB_AUDIO_OFF);
    EXPECT_STREQ(panel->TipOf(IDC_PC_AUDIO), "Audio On");
    // Blinking is not started while sound is off.
    panel->SetAudioBlink(true);
    ASSERT_TRUE(Settle());
    // KillTimer fails when there is no such timer, which makes it a test for whether blinking
    // runs. Where the timer does exist, the check also ends it.
    EXPECT_FALSE(::KillTimer(panel->m_hWnd, CPlayControlDlg::kAudioTimer));

    Click(IDC_PC_AUDIO);
    EXPECT_TRUE(panel->AudioOn());
    EXPECT_TRUE(Enabled(IDC_PC_VOLUME));
    EXPECT_EQ(panel->ShownImage(IDC_PC_AUDIO), IDB_AUDIO_ON);
    EXPECT_STREQ(panel->TipOf(IDC_PC_AUDIO), "Audio Off");
}

TEST_F(PlayControlTest, BlinkingStartsOnThePanelsThreadWhenTheWorkerAsks)
{
    OnOtherThread([&] { panel->SetAudioBlink(true); });
    // Posted: the timer starts once the panel's thread has taken the call.
    EXPECT_FALSE(::KillTimer(panel->m_hWnd, CPlayControlDlg::kAudioTimer));
    ASSERT_TRUE(Settle());
    // This check has stopped the timer, so blinking is asked for again before the tick is tried.
    EXPECT_TRUE(::KillTimer(panel->m_hWnd, CPlayControlDlg::kAudioTimer)) << "the timer runs";

    // Without a connection a tick stops it and shows the plain image.
    panel->SetAudioBlink(true);
    ASSERT_TRUE(Settle());
    // The tick is sent by hand, so the test does not wait for the timer's interval. No LogIn was
    // made, so the main window has no network thread here.
    panel->SendMessage(WM_TIMER, CPlayControlDlg::kAudioTimer, 0);
    EXPECT_FALSE(panel->BlinkPhase());
    EXPECT_EQ(panel->ShownImage(IDC_PC_AUDIO), IDB_AUDIO_ON);
    EXPECT_FALSE(::KillTimer(panel->m_hWnd, CPlayControlDlg::kAudioTimer));
}

TEST_F(PlayControlTest, DialOutKeepsStepBackAndSoundDisabled)
{
    mainWnd->m_nDialOut = 1;
    // EnableControls reads the dial-out state when it is called; changing m_nDialOut alone alters
    // no button, hence the second call below.
    panel->EnableControls(true);
    for (int id : {IDC_PC_REVERSE, IDC_PC_PAUSE, IDC_PC_PLAY, IDC_PC_NEXT, IDC_PC_TEXTLIST})
        EXPECT_TRUE(Enabled(id)) << id;
    for (int id : {IDC_PC_PREV, IDC_PC_AUDIO, IDC_PC_VOLUME})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(panel->SpeedDlg()->Slider().IsWindowEnabled());
    EXPECT_STREQ(panel->TipOf(IDC_PC_AUDIO), "Audio");

    mainWnd->m_nDialOut = 0;
    panel->EnableControls(true);
    for (int id : {IDC_PC_PREV, IDC_PC_AUDIO, IDC_PC_VOLUME})
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(PlayControlTest, DisablingFromAnotherThreadResetsEverything)
{
    panel->EnableControls(true);
    Click(IDC_PC_PLAY);
    Click(IDC_PC_AUDIO);
    ReleaseSpeedAt(5000);
    ASSERT_EQ(panel->SpeedStep(), 5);
    ASSERT_EQ(panel->PlayState(), CPlayControlDlg::kPlaying);

    OnOtherThread([&] { panel->EnableControls(false); });
    // The call from the other thread is carried out by this one, so messages must be pumped before
    // the reset can be seen. The play button turning disabled is taken as the sign that it has
    // happened.
    ASSERT_TRUE(PumpUntil([&] { return !Enabled(IDC_PC_PLAY); }));
    for (int id : {IDC_PC_PREV, IDC_PC_REVERSE, IDC_PC_PAUSE, IDC_PC_PLAY, IDC_PC_NEXT, IDC_PC_AUDIO, IDC_PC_VOLUME,
                   IDC_PC_TEXTLIST})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(panel->SpeedDlg()->Slider().IsWindowEnabled());
    EXPECT_EQ(panel->PlayState(), CPlayControlDlg::kPaused);
    EXPECT_EQ(panel->ShownImage(IDC_PC_PAUSE), IDB_PAUSE_ON);
    EXPECT_EQ(panel->ShownImage(IDC_PC_PLAY), IDB_PLAY);
    EXPECT_EQ(panel->SpeedStep(), 1);
    EXPECT_EQ(panel->SpeedDlg()->Step(), 1);
    EXPECT_EQ(panel->SpeedDlg()->Slider().GetPos(), 1000);
    EXPECT_TRUE(panel->AudioOn());
    EXPECT_EQ(panel->ShownImage(IDC_PC_AUDIO), IDB_AUDIO_ON);
}

TEST_F(PlayControlTest, TheTextListIsShownOnceThenOnlyRaisedUntilClosed)
{
    CTestHostWnd list;
    ASSERT_TRUE(list.Make(100, 100));
    list.ShowWindow(SW_HIDE);
    mainWnd->m_pTextList = &list;
    panel->EnableControls(true);

    Click(IDC_PC_TEXTLIST);
    EXPECT_TRUE(list.IsWindowVisible());
    EXPECT_TRUE(panel->TextListShown());
    EXPECT_EQ(panel->ShownImage(IDC_PC_TEXTLIST), IDB_TEXTLIST_SHOWN);

    // Hidden behind the panel's back: if the second press showed the window again instead of
    // raising it, the list would become visible and the check below would fail.
    list.ShowWindow(SW_HIDE);  // a second press only raises it
    Click(IDC_PC_TEXTLIST);
    EXPECT_FALSE(list.IsWindowVisible());
    EXPECT_EQ(panel->ShownImage(IDC_PC_TEXTLIST), IDB_TEXTLIST_SHOWN);

    panel->OnTextListClosed();
    EXPECT_FALSE(panel->TextListShown());
    EXPECT_EQ(panel->ShownImage(IDC_PC_TEXTLIST), IDB_TEXTLIST);
    Click(IDC_PC_TEXTLIST);
    EXPECT_TRUE(list.IsWindowVisible());
    // The list lives on this test's stack, so the main window must drop its pointer before the
    // window goes.
    mainWnd->m_pTextList = nullptr;
    list.DestroyWindow();
}

TEST_F(PlayControlTest, EnterAndEscapeLeaveThePanel)
{
    // A dialog's default answer to either command is to end itself, which would hide the panel
    // inside its host.
    panel->SendMessage(WM_COMMAND, IDOK, 0);
    panel->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(::IsWindow(panel->m_hWnd));
    EXPECT_TRUE(panel->IsWindowVisible());
}

}  // namespace

namespace {

TEST_F(PlayControlTest, PaintsThePanelColourAndTheButtonFaces)
{
    const COLORREF raised = RGB(0x5F, 0x86, 0xEA), sunken = RGB(0x2F, 0x4F, 0xB0);
    panel->EnableControls(true);
    const int a = (900 - 30) / 2;
    auto at = [&](int x, int y) { return ScreenPixel(*panel, x, y); };
    // Painting follows later than the call that causes it, so the first pixel is waited for. Each
    // probe lies 4 pixels right and 3 down from a button's corner, on its face: for the play
    // button that is 455, 7.
    ASSERT_TRUE(PumpUntil([&] { return at(a + 16 + 4, 4 + 3) == raised; })) << std::hex << at(a + 16 + 4, 4 + 3);
    // Between the text list button and the step back button: the panel.
    for (int x = 140; x < a - 95; x += 7)
        for (int y = 0; y < 32; y += 3)
            ASSERT_EQ(at(x, y), CPlayControlDlg::kPanelColour) << x << "," << y;
    // Until a state is set all three show the raised face; then the
    // button of the state shows the sunken one.
    EXPECT_EQ(at(a - 11 + 4, 4 + 3), raised);
    EXPECT_EQ(at(a - 54 + 4, 4 + 3), raised);
    Click(IDC_PC_PLAY);
    EXPECT_TRUE(PumpUntil([&] { return at(a + 16 + 4, 4 + 3) == sunken; }));
    Click(IDC_PC_PAUSE);
    // Both faces are checked in one condition, because the old button must rise as well as the new
    // one sink, and the two may be repainted at different moments.
    EXPECT_TRUE(PumpUntil([&] { return at(a + 16 + 4, 4 + 3) == raised && at(a - 11 + 4, 4 + 3) == sunken; }));
}

}  // namespace
