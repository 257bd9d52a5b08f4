/*
 * These tests drive the playback engine CPBNetCtrl and check what it sends to the recorder, what
 * it tells its windows and what it queues as sound. The fixture logs in to a recorder simulator
 * over loopback; other tests hand blocks straight to the engine or play an archive through its
 * local server. CRecordingView stands in for the windows and logs the calls the engine makes,
 * mostly from its network thread, so the tests wait for a logged call before they look at results.
 * The disk status and the content codes are globals shared by the tests, so the status is cleared
 * after use. The engine has to go before the simulator, the view or a sound window it uses.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "moravel/media/PBNetCtrl.h"
#include "peers/RecorderSim.h"
#include "peers/WireBuilder.h"
#include "support/CallLog.h"
#include "support/SoundTap.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tests/moravel/media/ToneSound.h"
#include "tools/sample_archive/SampleArchive.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {


// The windows of the playback program as the network thread sees them:
// every call is written down.
class CRecordingView : public IPBNetView, public CCallLog {
public:
    // The engine asks for these answers while it runs, so a test sets the matching fields before
    // the step that makes the engine read them. With a null sound window audio still fills the
    // ring, but nothing plays it.
    HWND SoundWindow() override { return soundWindow; }
    bool IsArchiveSite() override { return archiveSite; }
    void GetShownWindow(int32_t& start, int32_t& end, int32_t& mark) override
    {
        start = shownStart;
        end = shownEnd;
        mark = shownMark;
    }
    void UpdateHddStatus() override { Note("UpdateHdd"); }
    void ShowRange(int32_t from, int32_t to) override { Note("ShowRange", from, to); }
    bool IsDialOut() override { return dialOut; }
    void PostNetError(uint16_t code, intptr_t l) override { Note("NetError", code, l); }
    void PostChannels(int count, const uint8_t* channels) override
    {
        // The list and the log entry are written under one hold of the lock, so a test that has
        // seen the "Channels" call also finds the complete list.
        std::lock_guard<std::mutex> hold(lock);
        // Four ids are copied whatever the count says, so the caller must pass at least four;
        // unused places hold 255.
        channelList.assign(channels, channels + 4);
        calls.push_back({"Channels", count, 0});
    }
    void PostBusy(int busy) override { Note("Busy", busy); }
    void StartRefreshTimer(uint32_t period) override { Note("Timer", period); }
    void RestartRefreshTimer(uint32_t period) override { Note("RestartTimer", period); }
    void FindRecordedTime(int command) override { Note("FindRecordedTime", command); }
    void UpdateMediaRange(int32_t t, bool toEnd) override { Note("UpdateMediaRange", t, toEnd); }
    void PostPlayTime(int32_t t, int flag) override { Note("PlayTime", t, flag); }
    void PostRangeChanged(bool loaded) override { Note("RangeChanged", loaded); }
    void MarkIdlePanes(int32_t t, bool loading) override { Note("MarkIdle", t, loading); }
    void StartWaitTimer(int32_t t) override { Note("StartWait", t); }
    void StopWaitTimer() override { Note("StopWait"); }
    void SetSearchTime(int32_t t) override { Note("SearchTime", t); }
    void SetSlack(uint32_t s) override { Note("Slack", s); }
    void EnableControls(bool on) override { Note("EnableControls", on); }
    void SetAudioBlink(bool on) override { Note("AudioBlink", on); }
    void SetMediaRange(bool keep) override { Note("SetMediaRange", keep); }
    void ActivateTimeSpan(uint32_t span) override { Note("TimeSpan", span); }
    void DispatchFrame(const tagVIDEOFRAME* frame) override { Note("Video", frame->channel, frame->seconds); }
    void DispatchFrameBatch(FrameBatchPtr batch) override
    {
        // The batch is noted first because the move below leaves this pointer empty. The note
        // names the channel of the batch's first picture.
        Note("Batch", batch.get()[0].channel);
        IPBNetView::DispatchFrameBatch(std::move(batch));
    }
    void OnTextFrame(tagETCFRAME* frame) override
    {
        // The fields are read before the base class gets the frame, as the frame may not be used
        // after that.
        Note("Text", frame->channel, frame->length);
        IPBNetView::OnTextFrame(frame);
    }
    void SetLogWindow(int32_t from, int32_t to) override { Note("LogWindow", from, to); }
    void PostLogClear() override
    {
        // The engine's record of the loaded log is cleared at once on the calling thread, so the
        // tests need no message loop for it.
        Note("LogClear");
        if (engine)
            engine->ClearLoadedLog();
    }
    void PostLogRebuild() override { Note("LogRebuild"); }
    bool LoadLogBlock(tagETCFRAME* block, int32_t& first, int32_t& last) override
    {
        // The block belongs to this method, which has to give it back to the heap. Its length is
        // read before the release, and the loaded range comes from the test's own logFirst and
        // logLast, not from the block.
        Note("Log", block->length);
        ProcessBlockHeap().release(block);
        first = logFirst;
        last = logLast;
        return true;
    }

    std::vector<uint8_t> channelList;
    bool dialOut = false;
    HWND soundWindow = nullptr;
    bool archiveSite = false;
    int32_t shownStart = 0, shownEnd = 0, shownMark = 0;
    int32_t logFirst = 0, logLast = 0;
    // Not owned. It is null until a test sets it, and PostLogClear then leaves the loaded range
    // alone.
    CPBNetCtrl* engine = nullptr;
};

// The seven words stand in the order in which they are sent, and ParsePlay fills them by position,
// so a field may not be moved or inserted without changing the parser.
struct tagPlayRequest {
    uint32_t command, speed, windowStart, windowEnd, position, flags, count;
    std::vector<uint8_t> channels;
};

tagPlayRequest ParsePlay(const std::vector<uint8_t>& body)
{
    // Words are sent high byte first: word(4), the position, is made from bytes 16 to 19. The body
    // must hold at least the seven words.
    auto word = [&](size_t i) {
        return static_cast<uint32_t>(body[4 * i] << 24 | body[4 * i + 1] << 16 | body[4 * i + 2] << 8 | body[4 * i + 3]);
    };
    tagPlayRequest r = {word(0), word(1), word(2), word(3), word(4), word(5), word(6), {}};
    // The channel ids follow the seven words of four bytes, so they start at byte 28.
    r.channels.assign(body.begin() + 28, body.end());
    return r;
}

// An audio frame message of one record: the group word carries the marker
// bit when asked.
std::vector<uint8_t> AudioMessage(uint8_t channel, bool marked, uint32_t seconds, size_t dataSize)
{
    // The channel sits in the low bits, the marker is bit 9, and bit 10 is set in both forms.
    // Channel 2 marked gives 0x0602, channel 7 unmarked 0x0407.
    const uint16_t group = static_cast<uint16_t>((1 << 10) | (marked ? 1 << 9 : 0) | channel);
    CWireBuilder body;
    body.U16(group).U16(1).U32(0);
    body.U16(group).U8(0).U8(0).U32(seconds).U32(250000).U32(static_cast<uint32_t>(dataSize));
    // These four bytes head the sound data and count towards dataSize, which is why the loop below
    // starts at 4. A size of 504 thus leaves 500 bytes of two samples each, or 1000 samples.
    body.U16(0x0100).U8(20).U8(0);
    for (size_t b = 4; b < dataSize; ++b)
        body.U8(static_cast<uint8_t>(b * 7));
    return CWireBuilder::Message(REQ_FRAME, 0, body.bytes());
}

// The recorded range the simulator reports in its disk status. It is 65536 seconds long, far more
// than the 3600 second window, so the engine has to choose a part of it to show.
const uint32_t kFirst = 0x60000000;
const uint32_t kLast = 0x60010000;

class PBNetCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An entry 0x0Cnn puts channel nn into slot nn - 1 of the engine's video channels: 0x0C05
        // fills slot 4 with 5, and 0x0C10 fills slot 15 with 16. The 0x0401 entry must not fill a
        // slot.
        sim.Script().content = {{0x0C02, {}}, {0x0C05, {}}, {0x0C09, {}}, {0x0C0C, {}}, {0x0C10, {}}, {0x0401, {}}};
        ASSERT_TRUE(sim.Start());
    }
    void TearDown() override
    {
        // The engine's thread still talks to the simulator and calls the view, so it is ended
        // first. The disk status is global and would otherwise reach the next test with this one's
        // range.
        engine.reset();
        sim.Stop();
        g_DvrStatus = {};
    }

    // Starts the thread and logs in; returns when the first disk status
    // has set the range.
    void LogIn()
    {
        engine = std::make_unique<CPBNetCtrl>(&view);
        // The view gets the engine before the thread starts, so that a log clear from that thread
        // already finds it.
        view.engine = engine.get();
        ASSERT_TRUE(engine->Start());
        tagPBLoginInfo login = {};
        std::strcpy(login.user, "admin");
        std::strcpy(login.password, "1234");
        std::strcpy(login.address, "localhost");
        login.port = static_cast<uint32_t>(sim.Port());
        ASSERT_TRUE(engine->Connect(&login));
        // The host is kept in its resolved form, not as the name typed into the login.
        EXPECT_STREQ(engine->Host(), "127.0.0.1");
        ASSERT_TRUE(view.WaitFor([&] { return engine->IsRangeKnown(); }));
        ASSERT_TRUE(sim.WaitForRequest(REQ_PB_PLAYCTRL, 1));
        // The simulator notes the request before it answers with the play
        // position: frames a test sends from here on must follow that
        // answer, or its position would overwrite the time they set.
        ASSERT_TRUE(view.WaitFor([&] { return view.Count("PlayTime") >= 2; }))
            << "the position reply to the first play request";
    }

    // The play requests the recorder received, in order.
    std::vector<tagPlayRequest> PlayRequests()
    {
        std::vector<tagPlayRequest> out;
        for (const tagSimRequest& r : sim.Requests())
            if (r.header.command == REQ_PB_PLAYCTRL)
                out.push_back(ParsePlay(r.body));
        return out;
    }
    // Returns the request with the given number, counted from 1 since the simulator started, not
    // the next one to arrive. The login sends number 1, so a test's own requests start at 2. On a
    // timeout the failure is recorded and a zeroed request returned, so the caller's checks fail
    // without reading past the list.
    tagPlayRequest NextPlay(size_t count)
    {
        EXPECT_TRUE(sim.WaitForRequest(REQ_PB_PLAYCTRL, static_cast<int>(count)));
        std::vector<tagPlayRequest> all = PlayRequests();
        return all.size() >= count ? all[count - 1] : tagPlayRequest{};
    }

    // Members are destroyed in reverse order, so the engine goes before the view and the simulator
    // even where TearDown has not reset it.
    CRecorderSim sim;
    CRecordingView view;
    std::unique_ptr<CPBNetCtrl> engine;
};

TEST_F(PBNetCtrlTest, LoginReadsVersionChannelsAndRangeThenShowsTheMiddleOfTheWindow)
{
    LogIn();
    EXPECT_TRUE(engine->IsLoggedIn());
    EXPECT_STREQ(engine->Version().text1, "HW-1.20");
    EXPECT_STREQ(engine->Version().text2, "SW-3.45");
    ASSERT_EQ(view.Count("Channels"), 1);
    EXPECT_EQ(view.Calls("Channels")[0].a, 4);
    EXPECT_EQ(view.channelList, (std::vector<uint8_t>{2, 5, 9, 12}));
    // Slot n - 1 holds channel n and an unused slot holds 0, unlike the channel list above, which
    // is packed, has four places and so leaves out channel 16.
    const uint8_t expectedSlots[16] = {0, 2, 0, 0, 5, 0, 0, 0, 9, 0, 0, 12, 0, 0, 0, 16};
    EXPECT_EQ(std::memcmp(engine->VideoChannels(), expectedSlots, 16), 0);
    uint32_t codes[kEventCodeTableWords];
    // CopyTo returns the buffer it was given while a content list is held and null when there is
    // none.
    EXPECT_EQ(g_pContentCodes->CopyTo(codes), codes);

    EXPECT_EQ(g_DvrStatus.diskSize, 1000000u);
    EXPECT_EQ(g_DvrStatus.freeSpace, 250000u);
    EXPECT_EQ(g_DvrStatus.firstTime, kFirst);
    EXPECT_EQ(g_DvrStatus.lastTime, kLast);
    EXPECT_EQ(g_DvrStatus.recordCount, 1234u);
    EXPECT_EQ(DvrZoneIndex(g_DvrStatus), 9);
    EXPECT_TRUE(DvrDstFlag(g_DvrStatus));
    // The bias is in seconds: -360 minutes times 60 is -21600, six hours.
    EXPECT_EQ(g_DvrStatus.zoneBias, -360 * 60);

    // The recorded range is longer than the window: half a window before the end.
    const tagPlayRequest first = NextPlay(1);
    EXPECT_EQ(first.command, PB_SHOW);
    EXPECT_EQ(first.position, kLast - 1800);
    EXPECT_EQ(first.speed, 130u);
    EXPECT_EQ(first.flags & kSoundFlag, 0u);
    ASSERT_EQ(view.Count("UpdateMediaRange"), 1);
    EXPECT_EQ(view.Calls("UpdateMediaRange")[0].a, static_cast<int32_t>(kLast - 1800));
    EXPECT_EQ(view.Calls("TimeSpan").at(0).a, 3600);
    EXPECT_EQ(view.Calls("Timer").back().a, 10000);
    EXPECT_EQ(view.Count("EnableControls"), 1);
}

TEST_F(PBNetCtrlTest, PlayStepPauseAndSeekBecomePlayRequests)
{
    LogIn();
    // SetChannels sends a request of its own, which is number 2. It takes the first two ids of the
    // list and fills the other two places with 255, while the count word stays at 4.
    engine->SetChannels(2, view.channelList.data());
    tagPlayRequest r = NextPlay(2);
    EXPECT_EQ(r.command, PB_SHOW);
    EXPECT_EQ(r.count, 4u);
    EXPECT_EQ(r.channels, (std::vector<uint8_t>{2, 5, 255, 255}));

    engine->PlayForward();
    r = NextPlay(3);
    EXPECT_EQ(r.command, PB_PLAY);
    EXPECT_EQ(r.speed, 1u);
    EXPECT_EQ(r.flags & kSoundFlag, 0u) << "sound only for one channel";
    // The refresh timer runs at 30000 while playing and goes back to 10000 once the picture stands
    // still, as the pause below shows.
    EXPECT_EQ(view.Calls("Timer").back().a, 30000);
    EXPECT_EQ(view.Calls("FindRecordedTime").back().a, 1);

    engine->StepForward();  // while playing: a pause instead
    r = NextPlay(4);
    EXPECT_EQ(r.command, PB_SHOW);
    // A pause or a step names no position, whereas a seek further down sends a real time.
    EXPECT_EQ(r.position, kNoPosition);
    EXPECT_EQ(view.Calls("RestartTimer").back().a, 10000);

    engine->StepForward();
    r = NextPlay(5);
    EXPECT_EQ(r.command, PB_STEP);
    EXPECT_EQ(r.position, kNoPosition);
    EXPECT_EQ(engine->Request().command, PB_SHOW) << "the next step steps again";
    engine->StepBackward();
    EXPECT_EQ(NextPlay(6).command, PB_STEP_BACK);

    // Selecting a channel sends nothing by itself, unlike SetChannels: request 7 is already the
    // backward play, and it carries the new channel.
    engine->SelectChannel(5);
    engine->PlayBackward();
    r = NextPlay(7);
    EXPECT_EQ(r.command, PB_REVERSE);
    EXPECT_EQ(r.count, 4u);
    EXPECT_EQ(r.channels, (std::vector<uint8_t>{5, 255, 255, 255}));
    EXPECT_EQ(r.flags & kSoundFlag, 0u) << "no sound backwards";

    // Changing direction takes one request, with no pause sent in between.
    engine->PlayForward();
    r = NextPlay(8);
    EXPECT_EQ(r.command, PB_PLAY);
    EXPECT_NE(r.flags & kSoundFlag, 0u) << "forward at speed 1 on one channel asks for sound";
    // A new speed is sent at once while playing, as another play request. Step 3 gives speed 4,
    // and as sound goes with speed 1, the sound flag is dropped although one channel is still
    // selected.
    engine->SetSpeedStep(3);
    r = NextPlay(9);
    EXPECT_EQ(r.speed, 4u);
    EXPECT_EQ(r.flags & kSoundFlag, 0u);
    EXPECT_EQ(view.Calls("Slack").back().a, 28);

    engine->Pause();
    EXPECT_EQ(NextPlay(10).command, PB_SHOW);
    engine->Pause();  // already stopped: nothing
    // A seek outside the recorded range is pulled back into it, not refused. Past the end it lands
    // 60 seconds before the last time, so that something is left to show; before the start it
    // lands on the first time itself.
    engine->SeekTo(static_cast<int32_t>(kLast + 100));
    r = NextPlay(11);
    EXPECT_EQ(r.position, kLast - 60);
    EXPECT_EQ(r.command, PB_SHOW);
    engine->SeekTo(static_cast<int32_t>(kFirst - 5));
    r = NextPlay(12);
    EXPECT_EQ(r.position, kFirst);
    // The windows are told the corrected time, not the one asked for.
    EXPECT_EQ(view.Calls("SearchTime").back().a, static_cast<int32_t>(kFirst));
    // The total shows that the second pause sent nothing; a surplus request would also have
    // shifted the numbers 11 and 12 above.
    EXPECT_EQ(PlayRequests().size(), 12u);
}

TEST_F(PBNetCtrlTest, FramesAreSortedByKind)
{
    LogIn();
    // The selected channel decides which marked audio is played, so it has to be set before the
    // frames are sent.
    engine->SelectChannel(2);
    ASSERT_TRUE(sim.SendRaw(CRecorderSim::VideoFrameMessage(2, 2, kLast - 10, 600)));
    ASSERT_TRUE(sim.SendRaw(CRecorderSim::EtcFrameMessage(FRAME_TEXT, 1, 1, kLast - 9, 40)));
    ASSERT_TRUE(sim.SendRaw(CRecorderSim::VideoFrameMessage(1, 3, kLast - 8, 600, false, 0, true)));
    ASSERT_TRUE(sim.SendRaw(AudioMessage(2, true, kLast - 7, 504)));   // the played channel
    ASSERT_TRUE(sim.SendRaw(AudioMessage(3, true, kLast - 7, 504)));   // another channel: dropped
    ASSERT_TRUE(sim.SendRaw(AudioMessage(0, true, kLast - 7, 504)));   // channel 0: played
    ASSERT_TRUE(sim.SendRaw(AudioMessage(7, false, kLast - 7, 504)));  // unmarked: played
    ASSERT_TRUE(sim.SendRaw(AudioMessage(2, false, kLast - 6, 0)));    // empty: only freed
    // Three of the five audio frames are played at 2000 bytes each, which makes 6000. The view has
    // no sound window, so nothing drains the ring and the amount can be waited for. The blink is
    // switched on once, not once for each frame.
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("AudioBlink") == 1 && engine->Ring().QueuedBytes() == 6000; }))
        << "blink " << view.Count("AudioBlink") << " queued " << engine->Ring().QueuedBytes() << " video "
        << view.Count("Video") << " text " << view.Count("Text") << " open " << engine->IsSoundOpen();
    // There are two Video calls for one plain frame and one batch, because the base class passes
    // the batch's picture on to DispatchFrame.
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("Video") == 2 && view.Count("Batch") == 1 && view.Count("Text") == 1; }));
    EXPECT_EQ(view.Calls("Video")[0].a, 2);
    EXPECT_EQ(view.Calls("Batch")[0].a, 1);
    EXPECT_EQ(view.Calls("Text")[0].b, 40);
    EXPECT_TRUE(engine->IsSoundOpen());
    // The block size follows from the frame: 1000 samples of two bytes each.
    EXPECT_EQ(engine->Ring().BlockBytes(), 2000);  // 504 data bytes: 1000 samples
    EXPECT_EQ(engine->GetQueuedBlocks(), 3);
    // The time is that of the last frame that was played; the empty frame's kLast - 6 must not
    // replace it.
    EXPECT_EQ(engine->CurrentTime(), static_cast<int32_t>(kLast - 7));
}

TEST_F(PBNetCtrlTest, IdenticalStatusChangesNothingAndAMovedEndLoadsTheLog)
{
    LogIn();
    ASSERT_EQ(view.Count("UpdateHdd"), 1);
    // The login has already started the timer, so the check below counts from here.
    const int timers = view.Count("Timer");
    const int32_t last = static_cast<int32_t>(kLast);
    // The shown window is 3600 seconds long and reaches 600 past the recorded end, so the new end
    // at last + 100 falls inside it. The mark lies within the recorded range, so no new position
    // has to be requested.
    view.shownStart = last - 3000;
    view.shownEnd = last + 600;
    view.shownMark = last - 1800;
    engine->ReqHddStatus();  // the same status again
    {
        // The simulator's own thread reads the script, so a change made while it is serving needs
        // its lock.
        std::lock_guard<std::mutex> hold(sim.Lock());
        sim.Script().hdd[3] = kLast + 100;  // the recorded range grew
    }
    // The login made the first status request, so this waits for the one sent above.
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_HDDSTATUS, 2));
    engine->ReqHddStatus();
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("UpdateHdd") == 2; }));
    EXPECT_EQ(view.Count("Timer"), timers + 1) << "only the changed status restarts the timer";
    EXPECT_EQ(g_DvrStatus.lastTime, kLast + 100);
    // The new end lies in the shown window: the log of the window is asked for.
    ASSERT_EQ(view.Count("ShowRange"), 1);
    EXPECT_EQ(view.Calls("ShowRange")[0].a, last - 3000);
    // The range shown stops at the new recorded end, last + 100, not at the window's end of last +
    // 600.
    EXPECT_EQ(view.Calls("ShowRange")[0].b, last + 100);
    EXPECT_EQ(view.Calls("UpdateMediaRange").back().a, last - 3000);
    EXPECT_EQ(view.Calls("UpdateMediaRange").back().b, 0);
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_LOG, 1));
    EXPECT_EQ(PlayRequests().size(), 1u) << "no locate: the play mark is inside the range";
}

TEST_F(PBNetCtrlTest, LogIsLoadedOnlyWhereTheWindowIsNotYetLoaded)
{
    LogIn();
    // A first window loads [start - 1800, start + span + 1800].
    engine->RequestLog(3000, 3600);
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_LOG, 1));
    EXPECT_EQ(view.Count("LogClear"), 1);
    // The log answer says what is now loaded: [1000, 5000].
    view.logFirst = 1000;
    // The network thread reads both values in LoadLogBlock, so they have to be set before the log
    // frame is sent.
    view.logLast = 5000;
    ASSERT_TRUE(sim.SendRaw(CRecorderSim::EtcFrameMessage(FRAME_LOG, 0, 1, 1000, 32, 0, 1)));
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("Log") == 1; }));
    // The "Log" call is noted before LoadLogBlock returns, and the engine stores the loaded range
    // only from the returned values. Seeing the call is therefore not enough, and the range itself
    // has to be waited for.
    ASSERT_TRUE(view.WaitFor([&] {
        int32_t from = 0, to = 0;
        engine->LoadedLog(from, to);
        return from == 1000 && to == 5000;
    }));
    engine->RequestLog(3000, 3600);
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_LOG, 2));
    std::vector<std::vector<uint8_t>> logs;
    for (const tagSimRequest& r : sim.Requests())
        if (r.header.command == REQ_PB_LOG)
            logs.push_back(r.body);
    ASSERT_EQ(logs.size(), 2u);
    // The window [3000, 6600] is widened by 1800 on both sides, which gives 1200 to 8400.
    EXPECT_EQ(logs[0], CWireBuilder().U32(3000 - 1800).U32(3000 + 3600 + 1800).bytes());
    // The same widened window is now loaded up to 5000, and its start at 1200 lies after the
    // loaded 1000, so just the rest from 5000 to 8400 is asked for.
    EXPECT_EQ(logs[1], CWireBuilder().U32(5000).U32(8400).bytes());
    // The second request adds to the log already held, so it must not clear it.
    EXPECT_EQ(view.Count("LogClear"), 1);
    // Asking for the log also moves the window that later play requests carry.
    EXPECT_EQ(engine->Request().windowStart, 3000u);
    EXPECT_EQ(engine->Request().windowEnd, 3000u + 3600u);
}

TEST_F(PBNetCtrlTest, StatusWithNoRecordsAndRefusedLoginReachTheMainWindow)
{
    // No client is connected yet, so the script can be changed here without the lock.
    sim.Script().hdd[5] = 0;  // record count 0
    engine = std::make_unique<CPBNetCtrl>(&view);
    ASSERT_TRUE(engine->Start());
    tagPBLoginInfo login = {};
    std::strcpy(login.address, "127.0.0.1");
    login.port = static_cast<uint32_t>(sim.Port());
    ASSERT_TRUE(engine->Connect(&login));
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("NetError") == 1; }));
    // The code says that the second value is a text to show. That value, 61230, is
    // IDS_NO_RECORDED_DATA.
    EXPECT_EQ(view.Calls("NetError")[0].a, 1324);  // the playback program's text notice
    EXPECT_EQ(view.Calls("NetError")[0].b, 61230);
    EXPECT_FALSE(engine->IsRangeKnown());
    // The first connection is ended before the script changes, so the refusal below answers a new
    // login.
    engine.reset();

    sim.Script().loginStatus = ST_AUTH_FAILED;
    // A second view starts with an empty log, so the count of 1 below cannot come from the first
    // login's error.
    CRecordingView refused;
    engine = std::make_unique<CPBNetCtrl>(&refused);
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(engine->Connect(&login));
    ASSERT_TRUE(refused.WaitFor([&] { return refused.Count("NetError") == 1; }));
    // A refused login passes the recorder's status on as the code itself, not as a text notice
    // like the one above.
    EXPECT_EQ(refused.Calls("NetError")[0].a, ST_AUTH_FAILED);
    EXPECT_FALSE(engine->IsLoggedIn());
}

// The windows name events from a copy of the content list's codes: it is
// there while the list is held, replaced by the next list, gone once the
// engine is, and a copy taken before stays as it was.
TEST_F(PBNetCtrlTest, ContentCodesAreACopyKeptWhileTheListIsHeld)
{
    // The first and the last place of the recorder's 32 codes are set, so a list cut short or
    // shifted would show.
    sim.Script().events[0] = 0x1203;
    sim.Script().events[31] = 0x1001;
    LogIn();
    uint32_t codes[kEventCodeTableWords];
    ASSERT_EQ(g_pContentCodes->CopyTo(codes), codes);
    EXPECT_EQ(codes[0], 0x1203u);
    EXPECT_EQ(codes[31], 0x1001u);
    // The table has more places than the recorder sends, and those past the sent codes read as
    // zero.
    EXPECT_EQ(codes[32], 0u);  // a recorder's list has 32

    sim.Script().events[0] = 0x1000;
    engine->ReqContentList();
    uint32_t next[kEventCodeTableWords];
    // CopyTo is tested first, because without a list `next` is not filled and must not be read.
    // The loop runs until the new code arrives, since the old list may still be held for a while.
    ASSERT_TRUE(view.WaitFor([&] { return g_pContentCodes->CopyTo(next) && next[0] == 0x1000u; }));
    EXPECT_EQ(next[31], 0x1001u);
    engine.reset();
    uint32_t after[kEventCodeTableWords];
    EXPECT_EQ(g_pContentCodes->CopyTo(after), nullptr);
    // The engine and its list are gone by now, and the copy taken at the start still has its first
    // value.
    EXPECT_EQ(codes[0], 0x1203u);
}

// The playback program's own message numbers, which its windows and the
// text list are built against; the archive player's differ.
TEST(PBNetCtrlMessages, CarryThePlaybackProgramsNumbers)
{
    // The expected numbers are written out instead of using the constants, so a change in the
    // header fails here. Window messages count from 0x400, which is WM_USER.
    const struct {
        const char* name;
        uint64_t value;
        uint64_t expected;
    } cases[] = {
        {"PB_ERR_TEXT", PB_ERR_TEXT, 1324},
        {"WM_PB_CHANNELS", WM_PB_CHANNELS, 0x400 + 311},
        {"WM_PB_TEXTFRAME", WM_PB_TEXTFRAME, 0x400 + 316},
        {"WM_PB_BUSY", WM_PB_BUSY, 0x400 + 317},
        {"IDS_NO_RECORDED_DATA", IDS_NO_RECORDED_DATA, 61230},
        {"IDS_BAD_VERSION", IDS_BAD_VERSION, 61232},
        {"IDS_BAD_CONTENTS", IDS_BAD_CONTENTS, 61233},
        {"IDS_BAD_HDD_STATUS", IDS_BAD_HDD_STATUS, 61234},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST_F(PBNetCtrlTest, UnresolvableAddressOrNoViewIsHandled)
{
    engine = std::make_unique<CPBNetCtrl>(nullptr);
    ASSERT_TRUE(engine->Start());
    tagPBLoginInfo login = {};
    // The .invalid domain is reserved and does not resolve, so the test does not depend on the
    // network it runs in.
    std::strcpy(login.address, "no.such.host.invalid");
    login.port = 1;
    EXPECT_FALSE(engine->Connect(&login));
    EXPECT_FALSE(engine->IsConnectIssued());
    // Without windows every delivered block is only freed: each kind, and
    // a picture group's list with every picture of it. A block of the
    // process heap that is still in use passes HeapValidate with its size;
    // the sizes are odd ones, which no other allocation here takes.
    auto live = [](void* block, size_t bytes) {
        // The order matters: HeapSize may be asked only about a block that HeapValidate has
        // accepted. Comparing the size as well keeps a new block at the same address from passing
        // for the old one.
        return ::HeapValidate(::GetProcessHeap(), 0, block) && ::HeapSize(::GetProcessHeap(), 0, block) == bytes;
    };
    // The callback receives the engine as a plain integer, the user value handed back with each
    // delivery.
    const DWORD_PTR user = reinterpret_cast<DWORD_PTR>(engine.get());
    // The last kind, 77, is none the engine knows; a block like that has to be freed too.
    for (DWORD kind : {FRAME_AUDIO, FRAME_TEXT, FRAME_VIDEO, FRAME_LOG, 77u}) {
        // The larger of the two structures is used, so the block is big enough whichever of them
        // the engine reads it as.
        const size_t bytes = std::max(sizeof(tagETCFRAME), sizeof(tagVIDEOFRAME)) + 1237;
        auto* frame = static_cast<tagETCFRAME*>(ProcessBlockHeap().alloc(bytes));
        ASSERT_NE(frame, nullptr);
        frame->kind = kind;
        frame->channel = 1;
        frame->length = 100;
        ASSERT_TRUE(live(frame, bytes));
        CPBNetCtrl::DataCallback(user, kind, frame);
        EXPECT_FALSE(live(frame, bytes)) << "kind " << kind << " was kept";
    }
    const size_t listBytes = 3 * sizeof(tagMPEG4FRAME) + 1;
    auto* list = static_cast<tagMPEG4FRAME*>(ProcessBlockHeap().alloc(listBytes));
    ASSERT_NE(list, nullptr);
    const size_t pictureBytes[2] = {1301, 1303};
    for (int i = 0; i < 2; ++i) {
        list[i].length = static_cast<uint32_t>(pictureBytes[i]);
        list[i].data = static_cast<uint8_t*>(ProcessBlockHeap().alloc(pictureBytes[i]));
        ASSERT_NE(list[i].data, nullptr);
    }
    // The picture addresses are copied out first, because the list that holds them is freed by the
    // call.
    uint8_t* pictures[2] = {list[0].data, list[1].data};
    CPBNetCtrl::DataCallback(user, FRAME_GOP, list);
    EXPECT_FALSE(live(list, listBytes)) << "the group's list was kept";
    EXPECT_FALSE(live(pictures[0], pictureBytes[0])) << "a picture of the group was kept";
    EXPECT_FALSE(live(pictures[1], pictureBytes[1])) << "a picture of the group was kept";
    EXPECT_FALSE(engine->IsSoundOpen());
}

// One unmarked audio frame block of n ADPCM data bytes, as the client
// delivers it.
tagETCFRAME* AudioBlock(size_t n, uint32_t seconds)
{
    // The block comes from the process heap because the engine takes it over and releases it
    // there; the caller must not touch it after OnData.
    auto* frame = static_cast<tagETCFRAME*>(ProcessBlockHeap().alloc(sizeof(tagETCFRAME)));
    frame->kind = FRAME_AUDIO;
    frame->channel = 1;
    frame->length = static_cast<uint32_t>(n);
    frame->seconds = seconds;
    // The first four bytes head the ADPCM data and the samples start at byte 4. With n of 0 these
    // bytes are still written inside the block, but the length says there is no sound.
    frame->data[0] = 0x03;
    frame->data[2] = 30;
    for (size_t i = 4; i < n; ++i)
        frame->data[i] = static_cast<uint8_t>(i % 3 ? 0x71 : 0x9E);
    return frame;
}

TEST(PBNetCtrlAudio, FullRingIsEmptiedAndTheFrameDropped)
{
    CRecordingView view;  // no sound window: nothing drains the ring
    CPBNetCtrl engine(&view);
    ASSERT_TRUE(engine.Start());
    // Each frame of 104 bytes has 100 bytes of samples, two to a byte and two bytes each when
    // decoded, so it fills one block with 400 bytes. This loop leaves no block free.
    for (int i = 0; i < kAudioBlocks; ++i)
        engine.OnData(FRAME_AUDIO, AudioBlock(104, 1000 + i));
    EXPECT_EQ(engine.Ring().FilledBlocks(), kAudioBlocks);
    EXPECT_EQ(engine.Ring().QueuedBytes(), kAudioBlocks * 400);
    // The frame that finds no free block empties the whole ring and is not queued itself, so the
    // count is 0 and not 1.
    engine.OnData(FRAME_AUDIO, AudioBlock(104, 2000));
    EXPECT_EQ(engine.Ring().FilledBlocks(), 0);
    EXPECT_EQ(engine.Ring().QueuedBytes(), 0);
    // 14 queued blocks are dropped when a picture arrives.
    for (int i = 0; i < 14; ++i)
        engine.OnData(FRAME_AUDIO, AudioBlock(104, 3000 + i));
    // The picture too comes from the process heap, as the engine takes the block over.
    auto* video = static_cast<tagVIDEOFRAME*>(ProcessBlockHeap().alloc(sizeof(tagVIDEOFRAME)));
    video->kind = FRAME_VIDEO;
    video->channel = 1;
    engine.OnData(FRAME_VIDEO, video);
    EXPECT_EQ(engine.Ring().FilledBlocks(), 0);
    EXPECT_EQ(view.Count("Video"), 1);
    // An empty frame changes nothing.
    engine.OnData(FRAME_AUDIO, AudioBlock(0, 4000));
    EXPECT_EQ(engine.Ring().FilledBlocks(), 0);
}

// A seek empties the ring while the decoder has a block in hand: that
// block's sound is from before the seek and is not queued, nor is block 0
// marked filled for it.
TEST(PBNetCtrlAudio, AResetBetweenTakingAndCommittingABlockDropsItsSound)
{
    CRecordingView view;
    CPBNetCtrl engine(&view);
    ASSERT_TRUE(engine.Start());
    for (int i = 0; i < 3; ++i)
        engine.OnData(FRAME_AUDIO, AudioBlock(104, 1000 + i));
    ASSERT_TRUE(engine.IsSoundOpen());
    ASSERT_EQ(engine.Ring().FilledBlocks(), 3);
    // Taking a block only hands out the memory at the write position; it counts as filled once it
    // is committed.
    uint8_t* block = engine.GetFreeAudioBlock();
    ASSERT_NE(block, nullptr);
    // 400 bytes is the block size the three frames above have set, so this fills the block
    // exactly.
    std::memset(block, 0x7F, 400);  // the sound from before the seek
    engine.ResetAudio();            // the seek, from another thread
    // The commit has to notice that the ring was reset after the block was taken. Otherwise it
    // would count one filled block and move the write position to 1, and sound from before the
    // seek would play after it.
    engine.CommitAudioBlock();
    EXPECT_EQ(engine.Ring().FilledBlocks(), 0);
    EXPECT_EQ(engine.Ring().QueuedBytes(), 0);
    EXPECT_EQ(engine.Ring().WriteIndex(), 0);
    // The first sound after the seek goes into block 0 and is all that waits.
    engine.OnData(FRAME_AUDIO, AudioBlock(104, 2000));
    EXPECT_EQ(engine.Ring().FilledBlocks(), 1);
    EXPECT_EQ(engine.Ring().QueuedBytes(), 400);
    EXPECT_EQ(engine.Ring().WriteIndex(), 1);
    // Without a reset the taken block is committed as before.
    ASSERT_NE(engine.GetFreeAudioBlock(), nullptr);
    // The block taken just before joins the one already queued, which makes two.
    engine.CommitAudioBlock();
    EXPECT_EQ(engine.Ring().FilledBlocks(), 2);
}

TEST(PBNetCtrlAudio, SoundStartsAfterMoreThanThreeBlocksAndStopsWhenDrained)
{
    // The player is created for a window, so a real one is needed, though it is not shown.
    HWND window = CreateWindowA("STATIC", "sound", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    CRecordingView view;
    view.soundWindow = window;
    {
        // The inner scope ends the engine, and with it the player, before the window is destroyed.
        CPBNetCtrl engine(&view);
        ASSERT_TRUE(engine.Start());
        for (int i = 0; i < 3; ++i)
            engine.OnData(FRAME_AUDIO, AudioBlock(504, 1000));
        ASSERT_TRUE(engine.Player().IsCreated());
        EXPECT_EQ(engine.Volume(), kFullVolume);
        EXPECT_TRUE(engine.Player().IsStopped()) << "three blocks are not enough to start";
        engine.SetVolume(64);
        // The fourth frame brings the ring above three blocks, which starts the player. Four
        // blocks of 1000 samples at 8000 a second make the half second that drains below.
        engine.OnData(FRAME_AUDIO, AudioBlock(504, 1001));
        EXPECT_FALSE(engine.Player().IsStopped());
        // Half a second of sound drains; the fill callback then stops the player.
        EXPECT_TRUE(view.WaitFor([&] { return engine.Player().IsStopped(); }));
        EXPECT_EQ(engine.Ring().QueuedBytes(), 0);
        EXPECT_EQ(engine.Ring().FilledBlocks(), 0);
    }
    DestroyWindow(window);
}

TEST(PBNetCtrlArchive, PlaysAnArchiveFileThroughTheLocalServerFromItsFirstTime)
{
    CScratchFolder folder;
    SampleArchiveSpec spec;
    spec.startTime = 1700000000;
    spec.seconds = 4;
    spec.password = "pw";
    ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "clip.dv4", spec), 0);
    CRecordingView view;
    // Set before the engine connects, because it decides where the first picture is taken from: an
    // archive's first time, not half a window before the end as for a recorder.
    view.archiveSite = true;
    CPBNetCtrl engine(&view);
    view.engine = &engine;
    ASSERT_TRUE(engine.Start());
    tagPBLoginInfo login = {};
    std::strcpy(login.address, "127.0.0.1");
    std::strcpy(login.password, "pw");
    login.archive = 1;
    login.serve = 1;
    std::strcpy(login.archivePath, folder.Win("clip.dv4").c_str());
    bool needPassword = false;
    // This has to come before Connect, as it writes the local server's port into the login. It
    // also reports that the archive was written with a password.
    ASSERT_TRUE(engine.StartLocalServer(&login, needPassword));
    EXPECT_TRUE(needPassword);
    ASSERT_GT(login.port, 0u);
    ASSERT_TRUE(engine.Connect(&login));
    ASSERT_TRUE(view.WaitFor([&] { return engine.IsRangeKnown(); }));
    EXPECT_EQ(g_DvrStatus.firstTime, spec.startTime);
    // The sample has two channels, and the two unused places of the list hold 255.
    EXPECT_EQ(view.channelList, (std::vector<uint8_t>{1, 2, 255, 255}));
    // An archive starts at its first time, and its first picture comes.
    EXPECT_EQ(view.Calls("UpdateMediaRange").at(0).a, static_cast<int32_t>(spec.startTime));
    engine.SetChannels(2, view.channelList.data());
    engine.PlayForward();
    // Pictures may arrive singly or in batches, so both kinds of call count towards the three.
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("Video") + view.Count("Batch") >= 3; }));

    // The copy keeps the login valid apart from its path, so the failure can come only from the
    // file that does not exist.
    tagPBLoginInfo missing = login;
    std::strcpy(missing.archivePath, folder.Win("none.dv4").c_str());
    EXPECT_FALSE(engine.StartLocalServer(&missing, needPassword));
    // This test has no fixture to clear the global status, so it does so itself.
    g_DvrStatus = {};
}

}  // namespace

namespace {

// An audio frame message of one marked record holding an ADPCM block.
std::vector<uint8_t> AdpcmAudioMessage(uint8_t channel, uint32_t seconds, const std::vector<uint8_t>& adpcm)
{
    // Channel and marker are packed as in AudioMessage, but here the caller supplies the whole
    // ADPCM block with its four leading bytes.
    const uint16_t group = static_cast<uint16_t>((1 << 10) | (1 << 9) | channel);
    CWireBuilder body;
    body.U16(group).U16(1).U32(0);
    body.U16(group).U8(0).U8(0).U32(seconds).U32(0).U32(static_cast<uint32_t>(adpcm.size()));
    for (uint8_t b : adpcm)
        body.U8(b);
    return CWireBuilder::Message(REQ_FRAME, 0, body.bytes());
}

TEST_F(PBNetCtrlTest, PlayedSoundReachesTheDeviceAtTheChosenVolume)
{
    CSoundTap tap;
    ASSERT_TRUE(tap.IsAvailable()) << "SUITE_SOUND_OUT is not set";
    CToneSound tone;
    ASSERT_TRUE(tone.Build(3));
    HWND window = CreateWindowA("STATIC", "sound", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The window has to be in place before the first audio frame, as that frame opens the player.
    view.soundWindow = window;
    LogIn();
    engine->SelectChannel(2);

    // Each later frame gets a time one second higher, so the engine's current time tells which
    // frame it has reached.
    uint32_t seconds = kLast - 100;
    // The first frame opens the player, and with it the device (which
    // truncates the device's file); it waits in the ring until more than
    // three blocks are there.
    ASSERT_TRUE(sim.SendRaw(AdpcmAudioMessage(2, seconds, tone.silentFrame)));
    // One frame of two bytes per sample has to be waiting. It is too little to start the player,
    // so the amount stays put.
    ASSERT_TRUE(view.WaitFor([&] {
        return engine->IsSoundOpen() && engine->Ring().QueuedBytes() == 2 * kToneFrameSamples;
    }));
    ASSERT_TRUE(engine->Player().IsCreated());
    // The mark has to follow the opening of the device; set earlier, it would refer to a file that
    // is then truncated.
    ASSERT_TRUE(tap.Mark());
    // The volume applies when the player takes the sound from the ring, so
    // each play is taken whole before the next volume is set. The last
    // play at full volume closes the silent one.
    for (size_t p = 0; p < std::size(kTonePlayVolumes); ++p) {
        engine->SetVolume(kTonePlayVolumes[p]);
        // The first play already has its silent frame waiting in the ring from above, so each play
        // begins with one.
        if (p > 0) {
            ASSERT_TRUE(sim.SendRaw(AdpcmAudioMessage(2, ++seconds, tone.silentFrame)));
        }
        for (const std::vector<uint8_t>& frame : tone.toneFrames)
            ASSERT_TRUE(sim.SendRaw(AdpcmAudioMessage(2, ++seconds, frame)));
        // All three conditions are needed. The ring is also empty before this play's frames
        // arrive, and the time reaches the last frame while its sound is still queued. Only
        // together with the stopped player do they show that the play is over and the volume can
        // change.
        ASSERT_TRUE(view.WaitFor([&] {
            return engine->CurrentTime() == static_cast<int32_t>(seconds) && engine->Ring().QueuedBytes() == 0 &&
                   engine->Player().IsStopped();
        })) << "play " << p << " was not taken from the ring: time " << engine->CurrentTime() << " of " << seconds
           << ", " << engine->Ring().QueuedBytes() << " bytes in " << engine->Ring().FilledBlocks() << " blocks, player "
           << (engine->Player().IsStopped() ? "stopped" : "playing");
    }

    tone.ExpectThreePlaysHeard(tap);
    // The window belongs to this test, so the engine that plays into it is ended here and not left
    // to TearDown.
    engine.reset();
    DestroyWindow(window);
}

}  // namespace
