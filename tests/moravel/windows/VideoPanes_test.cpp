/*
 * Drives the video panes and the Mini Viewer on real windows, with a host that records what they
 * report and answers from plain fields. Sample pictures are wrapped as frames or whole batches and
 * handed to the container, which passes them to the pane of their channel. The tests then read the
 * panes' decode counters, stored groups and status texts, and capture the screen where the drawn
 * result matters. Channels must be set before frames are sent, and a group needs its key frame
 * before its other pictures can be shown. Some tests dispatch or start the wait timer from a
 * second thread, while the window's thread has to keep handling messages.
 */
#include "framework/Framework.h"

#include "moravel/media/FrameTag.h"
#include "moravel/windows/MiniViewerWnd.h"
#include "moravel/windows/VideoPaneDlg.h"
#include "moravel/windows/VideoPanesDlg.h"
#include "moravel/windows/VideoPanesHost.h"
#include "moravel/windows/PaneTestFrames.h"
#include "resources/moravel/VideoPanesRes.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tools/sample_archive/SampleMedia.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <ostream>
#include <vector>

// Rectangles in failure messages.
void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// The main window's part: records what the panes tell it.
class CTestHost : public IVideoPanesHost, public IMiniViewerOwner {
public:
    // On by default. Switching it off stops the pass that clears idle panes and makes the Mini
    // Viewer ignore the mouse.
    bool netThread = true;
    bool playing = false;
    bool dialOut = false;
    int displayMode = 0;
    bool zoomFlags[4] = {};
    // Not owned. The test that sets it must reset it before its viewer goes away.
    CMiniViewerWnd* mini = nullptr;
    // The records keep the order of the calls. Pane numbers start at 0 while audio and selected
    // hold channel numbers, so choosing pane 3 in a 1 to 4 grid adds 3 to miniPanes and 4 to
    // audio.
    std::vector<int> miniPanes, audio, selected, buttons, zoomUpdates;
    int allChannels = 0;
    std::vector<bool> panels;
    // Atomic, because frames are also dispatched from a second thread in one of the tests.
    std::atomic<int> playTimes{0};

    bool HasNetThread() override { return netThread; }
    bool IsPlaying() override { return playing; }
    bool IsDialOut() override { return dialOut; }
    bool PaneZoomFlag(int pane) override { return zoomFlags[pane]; }
    CMiniViewerWnd* MiniViewer() override { return mini; }
    int DisplayMode() override { return displayMode; }
    void EnablePanels(bool on) override { panels.push_back(on); }
    void ShowInMiniViewer(int pane) override { miniPanes.push_back(pane); }
    void MarkChannelButton(int button) override { buttons.push_back(button); }
    void SetAudioChannel(int channel) override { audio.push_back(channel); }
    void SelectChannel(int channel) override { selected.push_back(channel); }
    void SelectAllChannels() override { ++allChannels; }
    void PostPlayTime(int32_t, int) override { ++playTimes; }
    void UpdatePaneZoom(int pane) override { zoomUpdates.push_back(pane); }
};

class VideoPanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops at once if the sample pictures cannot be had, before any window is made.
        ASSERT_EQ(Pictures(1).size(), 1u);
        ASSERT_TRUE(area.Make());
        panes.reset(new CVideoPanesDlg(&host));
        ASSERT_TRUE(panes->Create(IDD_VIDEO_PANES, &area));
        panes->SetWindowPos(nullptr, 5, 5, kAreaWidth, kAreaHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        panes->ShowWindow(SW_SHOWNOACTIVATE);
    }
    void TearDown() override
    {
        // The window is destroyed before its object, and both before the parent area.
        panes->DestroyWindow();
        panes.reset();
        area.DestroyWindow();
    }

    // The pump afterwards lets the new layout and any posted messages take effect before a test
    // looks. An empty list is valid and means that no channel is shown.
    void SetChannels(std::vector<uint8_t> channels)
    {
        panes->SetChannels(static_cast<int>(channels.size()), channels.data());
        Pump();
    }
    static void Pump()
    {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    // The frames of a group: picture i gets sequence i.
    std::vector<FramePtr> Group(int count, int channel = 1, int gop = 0, uint32_t seconds = kBaseTime)
    {
        std::vector<FramePtr> frames;
        std::vector<SamplePicture> pictures = Pictures(count);
        for (int i = 0; i < count; ++i) {
            FrameSpec f;
            f.channel = channel;
            f.key = i == 0;
            f.gop = gop;
            f.seconds = seconds;
            // Sequences start at 1, so the picture at index i of its group carries i + 1. The
            // checks of picLow16 below depend on this.
            f.sequence = static_cast<uint16_t>(i + 1);
            frames.push_back(MakeFrame(f, pictures[i].bitstream));
        }
        return frames;
    }
    CVideoPaneDlg& Pane(int i) { return *panes->Pane(i); }
    // Pixels of the pane's middle that are not black.
    int LitPixels(CVideoPaneDlg& pane)
    {
        CWindowCapture shot;
        EXPECT_TRUE(shot.Capture(pane.GetSafeHwnd()));
        // The margins leave out the edges of the pane, so captions and the frame do not count as
        // picture.
        const RECT inner = {20, 25, shot.Width() - 20, shot.Height() - 25};
        const int all = (inner.right - inner.left) * (inner.bottom - inner.top);
        // Colours within 8 of black count as black, so 0 means an empty pane.
        return all - shot.CountColor(inner, RGB(0, 0, 0), 8);
    }

    CTestHost host;
    CAreaHost area;
    std::unique_ptr<CVideoPanesDlg> panes;
};

TEST_F(VideoPanesTest, FourChannelsLieInAGridAndTheFirstIsSelected)
{
    SetChannels({3, 5, 7, 9});
    EXPECT_EQ(panes->m_nLayout, 4);
    EXPECT_EQ(panes->m_nSelected, 0);
    EXPECT_EQ(host.panels, std::vector<bool>{true});
    EXPECT_EQ(host.miniPanes, std::vector<int>{0});
    // The sound follows by channel number, here 3, whereas the Mini Viewer was given the pane
    // number 0.
    EXPECT_EQ(host.audio, std::vector<int>{3});
    // Two columns with 2 pixels left, between and right use up 6 of the width. The second column
    // therefore starts at 2 + cw + 2, and the rows follow the same pattern.
    const int cw = (kAreaWidth - 6) / 2, ch = (kAreaHeight - 6) / 2;
    const POINT at[4] = {{2, 2}, {cw + 4, 2}, {2, ch + 4}, {cw + 4, ch + 4}};
    for (int i = 0; i < 4; ++i) {
        CRect r;
        Pane(i).GetWindowRect(&r);
        panes->ScreenToClient(&r);
        EXPECT_EQ(r, CRect(at[i].x, at[i].y, at[i].x + cw, at[i].y + ch)) << "pane " << i;
        EXPECT_TRUE(Pane(i).IsWindowVisible());
        EXPECT_TRUE(Pane(i).IsWindowEnabled());
    }
    EXPECT_EQ(Pane(2).m_nChannel, 7);
    EXPECT_TRUE(Pane(0).m_bSelected);

    // Nothing: no panels, no panes enabled.
    SetChannels({});
    EXPECT_EQ(host.panels, (std::vector<bool>{true, false}));
    EXPECT_EQ(panes->m_nSelected, -1);
    EXPECT_FALSE(Pane(0).IsWindowEnabled());
    // 255 marks a pane without a channel.
    EXPECT_EQ(Pane(0).m_nChannel, 255);
}

TEST_F(VideoPanesTest, ADoubleClickZoomsAPaneAndAnotherReturnsToTheGrid)
{
    SetChannels({1, 2, 3, 4});
    ::SendMessageA(Pane(2).GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    Pump();
    EXPECT_EQ(panes->m_nZoomed, 2);
    EXPECT_EQ(panes->m_nSelected, 2);
    EXPECT_EQ(host.selected, std::vector<int>{3}) << "the network thread plays the zoomed channel alone";
    EXPECT_EQ(host.buttons, std::vector<int>{3});
    CRect r;
    Pane(2).GetWindowRect(&r);
    panes->ScreenToClient(&r);
    // The zoomed pane takes the whole area, less the same margin of 2 pixels.
    EXPECT_EQ(r, CRect(2, 2, kAreaWidth - 2, kAreaHeight - 2));
    EXPECT_FALSE(Pane(0).IsWindowVisible());

    ::SendMessageA(Pane(2).GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    Pump();
    EXPECT_EQ(panes->m_nZoomed, -1);
    EXPECT_EQ(host.allChannels, 1);
    // Zooming marked button 3, and going back to the grid marks button 5.
    EXPECT_EQ(host.buttons, (std::vector<int>{3, 5}));
    EXPECT_TRUE(Pane(0).IsWindowVisible());

    // In dial-out mode a double click does nothing.
    host.dialOut = true;
    ::SendMessageA(Pane(1).GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(panes->m_nZoomed, -1);
}

TEST_F(VideoPanesTest, AClickSelectsAPaneOnceAndItsSoundFollows)
{
    SetChannels({1, 2, 3, 4});
    // SetChannels already selected pane 0 and reported it, so those entries are dropped to leave
    // the click's own.
    host.miniPanes.clear();
    host.audio.clear();
    ::SendMessageA(Pane(3).GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    Pump();
    EXPECT_EQ(panes->m_nSelected, 3);
    EXPECT_TRUE(Pane(3).m_bSelected);
    EXPECT_FALSE(Pane(0).m_bSelected);
    EXPECT_EQ(host.miniPanes, std::vector<int>{3});
    EXPECT_EQ(host.audio, std::vector<int>{4});
    ::SendMessageA(Pane(3).GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(host.miniPanes.size(), 1u) << "selecting the selected pane changes nothing";
}

TEST_F(VideoPanesTest, NothingIsShownBeforeAKeyFrameThenTheKeyFramesPicture)
{
    SetChannels({1, 2, 3, 4});
    std::vector<FramePtr> frames = Group(4);
    // The group's later pictures first, as after a jump: dropped.
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(panes->DispatchFrame(frames[i].get()));
    // The frames were accepted, as the return values show, yet without their key frame not one was
    // decoded.
    EXPECT_EQ(Pane(0).m_nDecodeCalls, 0);
    EXPECT_FALSE(Pane(0).m_bShown);
    EXPECT_EQ(LitPixels(Pane(0)), 0);

    EXPECT_TRUE(panes->DispatchFrame(frames[0].get()));
    EXPECT_EQ(Pane(0).m_nDecodeCalls, 1);
    EXPECT_TRUE(Pane(0).m_bShown);
    // The pane remembers the time of its last picture; the clearing of idle panes is measured from
    // it.
    EXPECT_EQ(Pane(0).m_nLastTime, static_cast<int>(kBaseTime));
    EXPECT_GT(LitPixels(Pane(0)), 1000) << "the decoded picture is on the pane";
    EXPECT_EQ(LitPixels(Pane(1)), 0) << "channel 2 has no picture";
    EXPECT_GT(host.playTimes.load(), 0);
}

TEST_F(VideoPanesTest, SteppingBackShowsStoredPicturesWithoutDecoding)
{
    SetChannels({1, 2, 3, 4});
    std::vector<FramePtr> frames = Group(6);
    for (auto& f : frames)
        panes->DispatchFrame(f.get());
    EXPECT_EQ(Pane(0).m_nDecodeCalls, 6);
    EXPECT_EQ(Pane(0).m_nLastIndex, 5);
    // Runs back from index 4 to 0, since picture 5 is the one on show.
    for (int i = 4; i >= 0; --i)
        panes->DispatchFrame(frames[i].get());
    EXPECT_EQ(Pane(0).m_nDecodeCalls, 6) << "backward steps come from the list";
    EXPECT_EQ(Pane(0).m_nLastIndex, 5) << "the last decoded frame stays the decoder's";
}

TEST_F(VideoPanesTest, AJumpForwardInsideTheGroupDecodesTheSkippedFramesSilently)
{
    SetChannels({1, 2, 3, 4});
    std::vector<FramePtr> frames = Group(8);
    // The recorder's batch of the group, then its key frame, then frame 6.
    FrameBatchPtr batch = MakeBatch(1, 0, kBaseTime, Pictures(8));
    ASSERT_TRUE(batch);
    // The batch only fills the pane's list. The decode count shows that nothing is decoded before
    // the key frame is dispatched.
    panes->DispatchFrameBatch(std::move(batch));
    panes->DispatchFrame(frames[0].get());
    EXPECT_EQ(Pane(0).m_nDecodeCalls, 1);
    const int litAfterKey = LitPixels(Pane(0));
    panes->DispatchFrame(frames[6].get());
    // One decode for the key frame, five for pictures 1 to 5, which the decoder needs before it
    // can build picture 6, and one for picture 6 itself.
    EXPECT_EQ(Pane(0).m_nDecodeCalls, 7) << "frames 1 to 5 silently, then frame 6";
    EXPECT_EQ(Pane(0).m_nLastIndex, 6);
    // Index 6 carries sequence 7. Had a skipped picture been shown, its lower number would be
    // here.
    EXPECT_EQ(Pane(0).m_LastHeader.picLow16, 7u) << "only frame 6 was shown";
    EXPECT_GT(litAfterKey, 1000);
}

TEST_F(VideoPanesTest, AWrongTagShowsCorruptedEveryTime)
{
    SetChannels({1, 2, 3, 4});
    std::vector<FramePtr> frames = Group(2);
    frames[0]->data[40] ^= 0x5A;  // inside the picture: the tag no longer fits
    // Makes sure that the changed byte really breaks the tag, so the test cannot pass on an intact
    // frame.
    ASSERT_NE(CheckFrameTag(0, frames[0]->data, static_cast<int>(frames[0]->length) - 8), 0);
    panes->DispatchFrame(frames[0].get());
    EXPECT_EQ(Pane(0).m_nCorruptedShown, 1);
    EXPECT_EQ(Pane(0).m_nDecodeCalls, 0);
    // The entry remembers the failed check, and the picture never reaches the decoder.
    EXPECT_EQ(Pane(0).m_pGop[0].state, kGopTagWrong);
    CWindowCapture shot;
    ASSERT_TRUE(shot.Capture(Pane(0).GetSafeHwnd()));
    // The area around the pane's centre where the text is drawn. The colour is matched loosely, as
    // the edges of letters may be blended.
    const RECT middle = {shot.Width() / 2 - 75, shot.Height() / 2 - 15, shot.Width() / 2 + 40, shot.Height() / 2 + 20};
    EXPECT_GT(shot.CountColor(middle, RGB(255, 0, 0), 30), 20) << shot.SaveForFailure("corrupted");
    // Sending the same frame again must show the text again, even though its entry is already
    // marked as wrong.
    panes->DispatchFrame(frames[0].get());
    EXPECT_EQ(Pane(0).m_nCorruptedShown, 2);
}

TEST_F(VideoPanesTest, FramesShorterThanTheirSubHeaderAreVideoLossAndNotRead)
{
    SetChannels({1, 2, 3, 4});
    host.netThread = false;  // no idle-pane pass to clear the text at once
    for (bool tagged : {false, true}) {
        FrameSpec f;
        f.key = true;
        f.tagged = tagged;
        // The frame is built whole and then given a false length, so the memory behind it stays
        // valid while the length claims too little.
        FramePtr frame = MakeFrame(f, {});
        frame->length = tagged ? 27 : 19;
        panes->DispatchFrame(frame.get());
        EXPECT_EQ(Pane(0).m_nDecodeCalls, 0) << tagged;
        EXPECT_EQ(Pane(0).m_nCorruptedShown, 0) << "not tag-checked either";
        // The status says video loss and not corruption, as the length is judged before the tag.
        EXPECT_EQ(std::string(Pane(0).m_strStatus), "Video Loss Cam.");
    }
}

TEST_F(VideoPanesTest, IdlePanesClearAfterTheSlackAndTheAudioAllowance)
{
    SetChannels({1, 2, 3, 4});
    // The cases fit one rule: a pane is cleared when its last picture lies further from the given
    // time, on either side, than slack and extra together. With slack 7 and extra 2 a distance of
    // 8 stays and one of 10 goes; 7 against slack 7 stays.
    const struct {
        uint32_t slack;
        int32_t later;
        int extra;
        bool cleared;
    } cases[] = {
        {7, 10, 0, true}, {7, 7, 0, false}, {7, 8, 2, false}, {7, 10, 2, true}, {28, 10, 0, false}, {7, -8, 0, true},
    };
    int gop = 0;
    for (const auto& c : cases) {
        panes->slack = c.slack;
        // A key frame of a new group each time, so it is decoded, not
        // taken from the list.
        std::vector<FramePtr> key = Group(1, 1, ++gop % 32);
        panes->DispatchFrame(key[0].get());
        ASSERT_TRUE(Pane(0).m_bShown);
        panes->ClearIdlePanes(static_cast<int32_t>(kBaseTime) + c.later, c.extra);
        EXPECT_EQ(!Pane(0).m_bShown, c.cleared) << c.slack << " " << c.later << " " << c.extra;
        // A cleared pane also forgets its time, so 0 stands for no picture.
        EXPECT_EQ(Pane(0).m_nLastTime == 0, c.cleared);
    }
    // A frame of another channel 10 s later clears pane 0 at normal speed.
    panes->slack = 7;
    std::vector<FramePtr> key = Group(1, 1, ++gop % 32);
    panes->DispatchFrame(key[0].get());
    ASSERT_TRUE(Pane(0).m_bShown);
    // Channel 3 belongs to pane 2. Its frame is 10 seconds on, more than the slack of 7, so
    // dispatching it clears pane 0 as a side effect.
    std::vector<FramePtr> other = Group(1, 3, 0, kBaseTime + 10);
    panes->DispatchFrame(other[0].get());
    EXPECT_FALSE(Pane(0).m_bShown);
    EXPECT_TRUE(Pane(2).m_bShown);
}

// Runs on the second thread and reads the target time from the container, so the test must set
// m_nWaitTime before starting it.
DWORD WINAPI StartWaitTimerCall(LPVOID p)
{
    auto* panes = static_cast<CVideoPanesDlg*>(p);
    panes->StartWaitTimer(panes->m_nWaitTime);
    return 0;
}

// The network thread's seek starts the wait timer from its own thread: the
// timer is set on the window's thread and still blanks the far panes.
TEST_F(VideoPanesTest, TheWaitTimerStartedFromAnotherThreadRuns)
{
    SetChannels({1, 2});
    std::vector<FramePtr> frames = Group(1);
    panes->DispatchFrame(frames[0].get());
    ASSERT_TRUE(Pane(0).m_bShown);
    // 100 seconds from the picture on show, far outside the slack, so the timer has a pane to
    // blank.
    panes->m_nWaitTime = static_cast<int32_t>(kBaseTime) + 100;
    HANDLE thread = ::CreateThread(nullptr, 0, StartWaitTimerCall, panes.get(), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    // The request counts as armed as soon as the other thread has returned, although this thread
    // has not handled any message since.
    EXPECT_TRUE(panes->m_bWaitArmed);
    EXPECT_TRUE(PumpUntil([&] { return !Pane(0).m_bShown; }, 5000)) << "the timer never ran";

    // A stop between the request and its handling keeps the timer off.
    panes->DispatchFrame(frames[0].get());
    ASSERT_TRUE(Pane(0).m_bShown);
    thread = ::CreateThread(nullptr, 0, StartWaitTimerCall, panes.get(), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    // Called before this thread has pumped messages, so the request is still waiting when the stop
    // arrives.
    panes->StopWaitTimer();
    // The condition is never true, so this simply handles messages for 2200 milliseconds and gives
    // a timer left running the time to fire.
    PumpUntil([] { return false; }, 2200);
    EXPECT_TRUE(Pane(0).m_bShown);
}

TEST_F(VideoPanesTest, TheWaitTimerBlanksPanesFarFromTheTargetWithoutText)
{
    SetChannels({1, 2, 3, 4});
    std::vector<FramePtr> frames = Group(1);
    panes->DispatchFrame(frames[0].get());
    // Channel 2 gets a picture at +95 while the target is +100, so one pane lies inside the slack
    // and the other well outside.
    std::vector<FramePtr> inSlack = Group(1, 2, 0, kBaseTime + 95);
    panes->DispatchFrame(inSlack[0].get());
    panes->StartWaitTimer(static_cast<int32_t>(kBaseTime) + 100);
    EXPECT_TRUE(panes->m_bWaitArmed);
    ASSERT_TRUE(PumpUntil([&] { return !Pane(0).m_bShown; }));
    // The timer blanks silently. The loading text comes from ShowLoading, called further down with
    // its second argument true.
    EXPECT_TRUE(Pane(0).m_strStatus.IsEmpty());
    EXPECT_TRUE(Pane(1).m_bShown) << "5 s from the target is within the slack";
    EXPECT_TRUE(panes->m_bWaitArmed) << "stays armed";

    panes->DispatchFrame(frames[0].get());
    panes->ShowLoading(static_cast<int32_t>(kBaseTime) + 100, true);
    EXPECT_EQ(std::string(Pane(0).m_strStatus), "Loading ...");
    CWindowCapture shot;
    // Lets the pane paint its new status before the screen is captured.
    Pump();
    ASSERT_TRUE(shot.Capture(Pane(0).GetSafeHwnd()));
    EXPECT_GT(shot.CountColor({0, 0, 120, 30}, RGB(200, 200, 220), 40), 5) << shot.SaveForFailure("loading");
}

TEST_F(VideoPanesTest, ABatchForNoPanesChannelIsFreed)
{
    SetChannels({1, 2});
    FrameBatchPtr batch = MakeBatch(9, 0, kBaseTime, Pictures(2));
    ASSERT_TRUE(batch);
    panes->DispatchFrameBatch(std::move(batch));  // released inside, with the client's routine
    // Pane 0 still has no decoded picture, so the batch was not put in the wrong list.
    EXPECT_EQ(Pane(0).m_nLastIndex, -1);
}

// The first batch of a group froze the program. The
// client's blocks come from its own heap; a pane that freed them with the
// C library's free() aborted the process (munmap_chunk, double free). Here
// the batches are the client's own, decoded from a recorder's bytes, and
// each one replaces the last, so every block the panes took is released
// again: by the client library's routine, or the process ends here.
TEST_F(VideoPanesTest, GroupsDecodedByTheClientAreKeptAndReleasedByItsRoutine)
{
    SetChannels({1, 2, 3, 4});
    const std::vector<SamplePicture> pictures = Pictures(8);
    for (int round = 0; round < 3; ++round) {
        // Each round has its own group number and a later time, so its batches count as new groups
        // and replace those held.
        const uint32_t seconds = kBaseTime + 10 * static_cast<uint32_t>(round);
        for (int channel = 1; channel <= 4; ++channel) {
            FrameBatchPtr batch = MakeBatch(channel, round, seconds, pictures);
            ASSERT_TRUE(batch);
            EXPECT_EQ(batch.get()[8].data, nullptr) << "eight entries and the terminator";
            panes->DispatchFrameBatch(std::move(batch));
        }
        // A step back lands between key frames: the key frame, then picture 5.
        std::vector<FramePtr> frames = Group(8, 1, round, seconds);
        // The counter runs on through the rounds, so only the difference is checked.
        const LONG before = Pane(0).m_nDecodeCalls;
        EXPECT_TRUE(panes->DispatchFrame(frames[0].get()));
        EXPECT_TRUE(panes->DispatchFrame(frames[5].get()));
        EXPECT_EQ(Pane(0).m_nDecodeCalls - before, 6) << "the key frame, 1 to 4 silently, then 5";
        EXPECT_EQ(Pane(0).m_LastHeader.picLow16, 6u);
        EXPECT_GT(LitPixels(Pane(0)), 1000) << "round " << round;
        // Entry 7 holds sequence 8. Channel 1's frames have just been shown, and channel 2's list
        // is untouched by them.
        EXPECT_EQ(Pane(1).m_pGop[7].header.picLow16, 8u) << "channel 2 keeps its own group";
    }
    // A batch longer than the list may hold: the rest goes with the list.
    std::vector<SamplePicture> many;
    // Four pictures more than a list can hold, made by repeating the eight samples.
    for (int i = 0; i < kMaxGopEntries + 4; ++i)
        many.push_back(pictures[static_cast<size_t>(i) % pictures.size()]);
    panes->DispatchFrameBatch(MakeBatch(2, 5, kBaseTime + 100, many));
    // The last slot holds the picture of its own place, so the extra four neither ran past the
    // list nor overwrote its end.
    EXPECT_EQ(Pane(1).m_pGop[kMaxGopEntries - 1].header.picLow16, static_cast<uint32_t>(kMaxGopEntries));
}

// The frame thread dispatches while the user-interface thread changes the
// channel list: the container's lock keeps each frame whole.
struct DispatchJob {
    CVideoPanesDlg* panes = nullptr;
    std::vector<FramePtr>* frames = nullptr;
    // Both are shared between the two threads: the test sets stop and reads sent, while the loop
    // does the opposite.
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
};

// Sends the whole group again and again. The stop flag is looked at between passes, so a pass once
// begun is finished.
DWORD WINAPI DispatchLoop(LPVOID p)
{
    DispatchJob& j = *static_cast<DispatchJob*>(p);
    while (!j.stop) {
        for (auto& f : *j.frames)
            j.panes->DispatchFrame(f.get());
        ++j.sent;
    }
    return 0;
}

TEST_F(VideoPanesTest, ANewChannelListNeverMeetsAFrameHalfWay)
{
    DispatchJob job;
    SetChannels({1, 2, 3, 4});
    std::vector<FramePtr> frames = Group(6);
    job.panes = panes.get();
    // The loop uses the test's own vector and job, so the thread must have ended before this
    // function returns.
    job.frames = &frames;
    HANDLE thread = ::CreateThread(nullptr, 0, DispatchLoop, &job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Even rounds set one channel and odd rounds four. The last round is 19, so the test ends with
    // four; channel 1 is in pane 0 either way, which makes the final check certain.
    for (int round = 0; round < 20; ++round) {
        const uint8_t one[1] = {1};
        const uint8_t four[4] = {1, 2, 3, 4};
        if (round % 2)
            panes->SetChannels(4, four);
        else
            panes->SetChannels(1, one);
        Pump();
    }
    // Lets the thread complete a few passes, so that the frames and the channel changes have had a
    // chance to overlap.
    PumpUntil([&] { return job.sent > 3; });
    job.stop = true;
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    EXPECT_GT(job.sent.load(), 0);
    EXPECT_EQ(Pane(0).m_nChannel, 1);
}

// A paused, selected pane with a zoom rectangle redraws the region of its
// picture over the whole pane, through the resampler.
TEST_F(VideoPanesTest, APausedZoomedPaneShowsItsRegionEnlarged)
{
    CMiniViewerWnd mini(&host);
    ASSERT_TRUE(mini.Create(nullptr, "", WS_CHILD, CRect(0, 0, 178, 122), &area, kMiniViewerId));
    host.mini = &mini;
    SetChannels({1, 2, 3, 4});
    CVideoPaneDlg& pane = Pane(0);
    std::vector<FramePtr> frames = Group(1);
    panes->DispatchFrame(frames[0].get());
    ASSERT_TRUE(pane.m_bShown);
    ASSERT_EQ(pane.m_bih.biBitCount, 32) << "the test display is 24 bits deep, 32 per pixel";
    // The picture: red on the left half, blue on the right (bottom-up rows).
    uint32_t* pixels = reinterpret_cast<uint32_t*>(pane.m_pCurPicture);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 352; ++x)
            pixels[y * 352 + x] = x < 176 ? 0x00FF0000 : 0x000000FF;
    // The rectangle is in thumbnail pixels, half the picture's size across. Columns 10 to 70 stand
    // for 20 to 140 of the picture, well short of the blue that starts at 176.
    const RECT left = {10, 10, 70, 50};  // inside the red half
    mini.m_rects[0] = left;
    host.zoomFlags[0] = true;
    ::SendMessageA(pane.GetSafeHwnd(), PANE_SELECT, 1, 0);
    ASSERT_TRUE(pane.m_bZoomActive);
    // Captures afresh on each try, because the repaint comes through the message queue. Both
    // conditions are needed: a blank pane would have no blue either.
    ASSERT_TRUE(PumpUntil([&] {
        CWindowCapture shot;
        shot.Capture(pane.GetSafeHwnd());
        return shot.CountColor({0, 30, shot.Width(), shot.Height() - 30}, RGB(0, 0, 255), 60) == 0 &&
               shot.CountColor({0, 30, shot.Width(), shot.Height() - 30}, RGB(255, 0, 0), 60) > 0;
    })) << "the right half's blue is gone";
    CWindowCapture shot;
    ASSERT_TRUE(shot.Capture(pane.GetSafeHwnd()));
    // A strip along the right side, which shows blue without the zoom. All red here means that the
    // region was stretched over the full width.
    const RECT body = {shot.Width() - 60, 30, shot.Width() - 5, shot.Height() - 30};
    EXPECT_TRUE(shot.AllColor(body, RGB(255, 0, 0), 60)) << shot.SaveForFailure("zoomed");

    // No zoom: both halves again.
    host.zoomFlags[0] = false;
    ::SendMessageA(pane.GetSafeHwnd(), PANE_SELECT, 1, 0);
    ASSERT_TRUE(PumpUntil([&] {
        CWindowCapture again;
        again.Capture(pane.GetSafeHwnd());
        return again.CountColor({again.Width() - 60, 30, again.Width() - 5, again.Height() - 30}, RGB(0, 0, 255), 60) > 100;
    }));
    // The viewer is local to this test, while the host lives on into TearDown, where the panes are
    // destroyed.
    host.mini = nullptr;
}

TEST_F(VideoPanesTest, DirectDrawPanesShowTheDecodedPicture)
{
    // The panes are built anew under the other display mode, as the fixture made them with mode 0.
    panes->DestroyWindow();
    host.displayMode = 1;
    panes.reset(new CVideoPanesDlg(&host));
    ASSERT_TRUE(panes->Create(IDD_VIDEO_PANES, &area));
    panes->SetWindowPos(nullptr, 5, 5, kAreaWidth, kAreaHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    panes->ShowWindow(SW_SHOWNOACTIVATE);
    SetChannels({1, 2, 3, 4});
    // This mode gives a pane a renderer. Without the check the test could pass on the ordinary
    // drawing path.
    ASSERT_NE(Pane(0).m_pRenderer, nullptr);
    std::vector<FramePtr> frames = Group(3);
    for (auto& f : frames)
        panes->DispatchFrame(f.get());
    EXPECT_EQ(Pane(0).m_nDecodeCalls, 3);
    EXPECT_TRUE(PumpUntil([&] { return LitPixels(Pane(0)) > 1000; }));
    EXPECT_EQ(LitPixels(Pane(3)), 0);
}

// The clock mark's icon (21 x 20: a white face at (3, 2) of 15 x 16 with
// a dark hand down from (10, 5) and across at row 10) lies over the
// picture at the bottom, its left edge on a multiple of ten after the
// time: where its face is white and its hand dark, it was put whole.
TEST_F(VideoPanesTest, TheClockMarksIconLiesWholeOverThePicture)
{
    SetChannels({1, 2, 3, 4});
    std::vector<FramePtr> frames = Group(1);
    panes->DispatchFrame(frames[0].get());
    ASSERT_TRUE(PumpUntil([&] { return LitPixels(Pane(0)) > 1000; }));
    CWindowCapture shot;
    ASSERT_TRUE(shot.Capture(Pane(0).GetSafeHwnd()));
    // The icon is 20 rows high and ends 2 above the pane's bottom edge.
    const int top = shot.Height() - 22;
    const COLORREF white = RGB(255, 255, 255), hand = RGB(32, 32, 32);
    int found = -1;
    // Only multiples of ten can be its left edge, and the search ends where the icon would no
    // longer fit or once it is found.
    for (int x = 0; x + 21 <= shot.Width() && found < 0; x += 10) {
        const RECT face = {x + 3, top + 2, x + 10, top + 18};
        const RECT stem = {x + 10, top + 5, x + 11, top + 11};
        const RECT across = {x + 11, top + 10, x + 15, top + 11};
        // All three parts must match fully at one place, so a white caption or a partly covered
        // icon does not count.
        if (shot.AllColor(face, white) && shot.AllColor(stem, hand) && shot.AllColor(across, hand))
            found = x;
    }
    // The time text stands before the icon, so a find at column 0 would be wrong, and -1 means
    // that it was not found.
    EXPECT_GT(found, 0) << shot.SaveForFailure("clock_mark");
}

TEST(VideoPane, ZoomOffsetPointsAtTheRegionsLowestRow)
{
    // The rectangle is doubled across; downwards it grows by 240/120 or 288/120. For the tall
    // picture 6 becomes 14 (14.4) and 114 becomes 273 (273.6). Rows are stored from the bottom up,
    // so the lowest row of the region is 240 - 228 = 12 rows in, giving (12 x 352 + 16) x 4 =
    // 16960 bytes.
    const struct {
        RECT r;
        bool ntsc;
        int bytes;
        RECT picture;
        int offset;
    } cases[] = {
        {{0, 0, 176, 120}, true, 4, {0, 0, 352, 240}, 0},
        {{8, 6, 168, 114}, true, 4, {16, 12, 336, 228}, ((240 - 228) * 352 + 16) * 4},
        {{8, 6, 168, 114}, false, 3, {16, 14, 336, 273}, ((288 - 273) * 352 + 16) * 3},
        {{10, 10, 50, 40}, true, 2, {20, 20, 100, 80}, ((240 - 80) * 352 + 20) * 2},
    };
    for (const auto& c : cases) {
        // A copy is passed, because the call changes the rectangle from thumbnail to picture
        // coordinates in place.
        RECT r = c.r;
        EXPECT_EQ(CVideoPaneDlg::ZoomOffset(r, c.bytes, c.ntsc), c.offset);
        EXPECT_EQ(CRect(r), CRect(c.picture));
    }
}

TEST(VideoPane, TheClockMarkShowsBeyondAMinute)
{
    // Exactly 60 seconds gives no mark. Beyond that whole minutes are shown, so 61 seconds is
    // 00:01 and 3720 is 01:02. 24 hours is still shown as itself, and anything longer tested here
    // is held at 24:00 behind a ">".
    const struct {
        int64_t d;
        const char* text;  // null: no mark
    } cases[] = {
        {60, nullptr}, {-60, nullptr}, {0, nullptr}, {61, " + 00:01"}, {-61, " - 00:01"},
        {3600 + 120, " + 01:02"}, {1440 * 60, " + 24:00"}, {25 * 3600, " > + 24:00"}, {-25 * 3600, " > - 24:00"},
    };
    for (const auto& c : cases) {
        CString text;
        EXPECT_EQ(CVideoPaneDlg::ClockOffsetText(c.d, text), c.text != nullptr) << c.d;
        if (c.text)
            EXPECT_EQ(std::string(text), c.text) << c.d;
    }
}

TEST(VideoPane, TheDiagnosticLineNamesTheFrame)
{
    tagPaneFrameHeader h = {};
    h.keyFrame = 1;
    h.kind = 3;
    h.length = 12300;
    h.ntsc = 1;
    // The length is divided by 1000, not 1024: 12300 gives 12.3, where the other would give 12.0.
    EXPECT_EQ(std::string(CVideoPaneDlg::DiagnosticText(h)), "R 12.3k [N/M]");
    h.keyFrame = 0;
    h.kind = 0;
    h.ntsc = 0;
    h.length = 900;
    EXPECT_EQ(std::string(CVideoPaneDlg::DiagnosticText(h)), "D 0.9 k [P/W]");
}

TEST(VideoPane, EdgeRowsAreBlanked)
{
    BITMAPINFOHEADER bih = {};
    bih.biWidth = 352;
    bih.biHeight = 240;
    bih.biBitCount = 32;
    std::vector<uint8_t> picture(352 * 240 * 4, 0x7F);
    CVideoPaneDlg::BlankEdgeRows(picture.data(), bih);
    const size_t row = 352 * 4;
    // Two rows at each end are cleared. The checks after the loop take the first byte of row 2 and
    // the last byte of row 237, the nearest ones that must survive.
    for (size_t r : {size_t(0), size_t(1), size_t(238), size_t(239)})
        EXPECT_EQ(picture[r * row + 100], 0) << r;
    EXPECT_EQ(picture[2 * row], 0x7F);
    EXPECT_EQ(picture[237 * row + row - 1], 0x7F);
}

// The Mini Viewer's rectangle under the mouse and the keys.
class MiniViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(area.Make());
        mini.reset(new CMiniViewerWnd(&host));
        // A border of one pixel on each side leaves a client area of 176 x 120, the size of the
        // thumbnail that the rectangles are measured in.
        ASSERT_TRUE(mini->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 178, 122), &area,
                                 kMiniViewerId));
        // Pane 1 is used and not 0, so a change made to the wrong pane's rectangle would show.
        mini->m_nCurrentPane = 1;
    }
    void TearDown() override
    {
        mini->DestroyWindow();
        mini.reset();
        area.DestroyWindow();
    }
    // The repeat count travels in the message, so one call can stand for many presses of a held
    // key.
    void Key(UINT key, int repeat = 1)
    {
        ::SendMessageA(mini->GetSafeHwnd(), WM_KEYDOWN, key, static_cast<LPARAM>(repeat));
    }
    void Mouse(UINT msg, int x, int y, WPARAM flags)
    {
        ::SendMessageA(mini->GetSafeHwnd(), msg, flags, MAKELPARAM(x, y));
    }
    CRect Rect() const { return CRect(mini->m_rects[1]); }

    CTestHost host;
    CAreaHost area;
    std::unique_ptr<CMiniViewerWnd> mini;
};

TEST_F(MiniViewerTest, PageUpZoomsInToTwentyPixels)
{
    Key(VK_PRIOR);
    // A twentieth of 176 is 8.8, cut to 8 on each side, and a twentieth of 120 is 6.
    EXPECT_EQ(Rect(), CRect(8, 6, 168, 114));
    EXPECT_EQ(host.zoomUpdates, std::vector<int>{1});
    EXPECT_EQ(CRect(mini->m_rects[0]), CRect(0, 0, 176, 120)) << "another pane's rectangle is its own";
    // Each press takes a twentieth of the width off each side, whole
    // pixels only: the rectangle ends 20 pixels wide or less.
    Key(VK_PRIOR, 100);
    EXPECT_LE(Rect().Width(), 20);
    EXPECT_GE(Rect().Width(), 15);
    const CRect tiny = Rect();
    Key(VK_ADD);
    // Another key for zooming in has no effect at this size, so the rectangle cannot shrink to
    // nothing.
    EXPECT_EQ(Rect(), tiny) << "20 pixels or less: no further";
}

TEST_F(MiniViewerTest, PageDownNeverLeavesTheThumbnail)
{
    // Starts small and close to the lower right corner, so two edges reach their limit long before
    // the others.
    mini->m_rects[1] = {150, 100, 170, 114};
    for (int i = 0; i < 100; ++i) {
        const CRect before = Rect();
        Key(VK_NEXT);
        const CRect r = Rect();
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, 176);
        EXPECT_LE(r.bottom, 120);
        // An edge already at its limit cannot move, so growth is asked for only where there was
        // room before the press.
        if (before.right < 176)
            EXPECT_GT(r.right, before.right) << "at least a pixel a side";
        if (before.left > 0)
            EXPECT_LT(r.left, before.left) << "at least a pixel a side";
    }
    EXPECT_EQ(Rect(), CRect(0, 0, 176, 120));
}

TEST_F(MiniViewerTest, ArrowsStopAtTheEdgeAndDeleteResets)
{
    mini->m_rects[1] = {10, 10, 98, 70};
    Key(VK_LEFT, 25);
    // The move stops at the edge with the size kept at 88 x 60. It is not cut off by the steps
    // left over.
    EXPECT_EQ(Rect(), CRect(0, 10, 88, 70));
    Key(VK_DOWN, 100);
    EXPECT_EQ(Rect(), CRect(0, 60, 88, 120));
    Key(VK_DELETE);
    EXPECT_EQ(Rect(), CRect(0, 0, 176, 120));
}

TEST_F(MiniViewerTest, SmallDrawnRectanglesAndClicksOutsideGiveTheWholePicture)
{
    mini->m_rects[1] = {40, 30, 128, 90};
    // A click outside without moving.
    Mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 5, 5, 0);
    // A click outside that draws nothing gives up the region and returns to the whole picture.
    EXPECT_EQ(Rect(), CRect(0, 0, 176, 120));

    // A click inside leaves it.
    mini->m_rects[1] = {40, 30, 128, 90};
    Mouse(WM_LBUTTONDOWN, 50, 40, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 50, 40, 0);
    EXPECT_EQ(Rect(), CRect(40, 30, 128, 90));

    // A new rectangle drawn from outside: 20 wide gives the whole picture,
    // 40 wide keeps its 176 : 120 shape.
    for (int width : {20, 40}) {
        mini->m_rects[1] = {100, 80, 150, 114};
        Mouse(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
        // The height drawn, 30 rows, is not used. The width decides: 40 x 120 / 176 = 27.27, so
        // the bottom lies at 10 + 27 = 37.
        Mouse(WM_MOUSEMOVE, 10 + width, 40, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, 10 + width, 40, 0);
        if (width == 20)
            EXPECT_EQ(Rect(), CRect(0, 0, 176, 120));
        else
            EXPECT_EQ(Rect(), CRect(10, 10, 50, 37)) << "40 x 27 (27.27 rounded)";
    }
}

TEST_F(MiniViewerTest, DraggingTheTopLeftCornerAboveTheTopKeepsTheRatio)
{
    mini->m_rects[1] = {60, 20, 148, 80};
    Mouse(WM_LBUTTONDOWN, 60, 20, MK_LBUTTON);
    // The press on the corner itself picks the zone, and the moves that follow act on it until the
    // button is released.
    EXPECT_EQ(mini->m_nZone, CMiniViewerWnd::kTopLeft);
    Mouse(WM_MOUSEMOVE, -30, -40, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, -30, -40, 0);
    // 148 wide wants 101 rows; the top stops at 0, and the left edge moves
    // to 176 / 120 x 80 = 117 from the right one.
    EXPECT_EQ(Rect(), CRect(31, 0, 148, 80));
}

TEST_F(MiniViewerTest, TheCentreMovesTheRectangleWithinTheThumbnail)
{
    mini->m_rects[1] = {40, 30, 128, 90};
    Mouse(WM_LBUTTONDOWN, 84, 60, MK_LBUTTON);
    EXPECT_EQ(mini->m_nZone, CMiniViewerWnd::kCentre);
    // The pull is 216 pixels to the right, but only 48 are free. The rectangle stops at 176 with
    // its width kept, and its rows stay since the mouse did not move vertically.
    Mouse(WM_MOUSEMOVE, 300, 60, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 300, 60, 0);
    EXPECT_EQ(Rect(), CRect(88, 30, 176, 90));
}

TEST_F(MiniViewerTest, TheMouseDoesNothingWithoutANetworkThread)
{
    host.netThread = false;
    mini->m_rects[1] = {40, 30, 128, 90};
    Mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 5, 5, 0);
    // With a network thread the same click outside would have reset the rectangle.
    EXPECT_EQ(Rect(), CRect(40, 30, 128, 90));
}

TEST_F(MiniViewerTest, ThePictureFillsTheThumbnailUnderTheRectangle)
{
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof(bih);
    bih.biWidth = 352;
    bih.biHeight = 240;
    bih.biPlanes = 1;
    bih.biBitCount = 32;
    // One green in 32-bit pixels, so a row or column in the wrong place cannot matter and the
    // whole thumbnail has one expected colour.
    std::vector<uint32_t> green(352 * 240, 0x0000C000);
    mini->m_rects[1] = {40, 30, 128, 90};
    ASSERT_TRUE(mini->ShowPicture(2, green.data(), &bih));
    CWindowCapture shot;
    ASSERT_TRUE(shot.Capture(mini->GetSafeHwnd()));
    // This area lies below the rectangle, whose last row is above 90, so only the picture is seen
    // there.
    EXPECT_TRUE(shot.AllColor({100, 100, 170, 115}, RGB(0, 0xC0, 0), 8)) << shot.SaveForFailure("mini");
    // Column 40 is the left edge of the rectangle.
    EXPECT_EQ(shot.Pixel(40, 60), RGB(180, 180, 180)) << "the rectangle, unfocused";
    mini->Blank(true);
    ASSERT_TRUE(shot.Capture(mini->GetSafeHwnd()));
    EXPECT_TRUE(shot.AllColor({0, 0, 176, 120}, RGB(0, 0, 0)));
    // Blanking with true also puts the current pane's rectangle back to the whole picture.
    EXPECT_EQ(Rect(), CRect(0, 0, 176, 120));
}

}  // namespace
