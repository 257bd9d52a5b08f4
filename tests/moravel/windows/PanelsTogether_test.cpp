// The panels together against the recorder simulator on loopback, wired
// to the network thread as the main window wires them: a login fills the
// disk, span, time search and media range panels; a time chosen in the time
// search panel is shown and its event log listed; Play plays from there.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"

#include "moravel/media/DvrTime.h"
#include "moravel/windows/ChannelBarDlg.h"
#include "moravel/windows/DiskInfoDlg.h"
#include "moravel/windows/EventLogDlg.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/PlayControlDlg.h"
#include "moravel/windows/TextListDlg.h"
#include "moravel/windows/TimeSearchDlg.h"
#include "moravel/windows/TimeSpanDlg.h"
#include "resources/moravel/MoravelRes.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// WM_APP starts the range Windows leaves to an application, so this number cannot meet a system
// message. Run and the message map must use the same one, since the LPARAM is cast back to a
// function pointer.
constexpr UINT WM_RUN_ON_PANELS = WM_APP + 0x333;

// Runs calls of the network thread on the panels' thread, as the main
// window posts them.
class CPanelThreadWnd : public CWnd {
public:
    // Call it on the panels' thread: Windows delivers a window's posted messages to the thread
    // that created it, and this decides where the calls run. Without WS_VISIBLE the window stays
    // hidden and serves only as an address for messages.
    BOOL Make()
    {
        LPCSTR cls = AfxRegisterWndClass(0, nullptr, nullptr);
        return CreateEx(0, cls, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
    }
    // Returns without waiting for the call, so whatever the call captures must outlive the
    // caller's frame. The heap copy belongs to the message once the post succeeds; when it fails,
    // OnRun will not see the pointer and the copy is deleted here.
    void Run(std::function<void()> call)
    {
        auto* copy = new std::function<void()>(std::move(call));
        if (!PostMessage(WM_RUN_ON_PANELS, 0, reinterpret_cast<LPARAM>(copy)))
            delete copy;
    }

protected:
    // Takes over the copy made by Run; the unique_ptr frees it even if the call throws.
    afx_msg LRESULT OnRun(WPARAM, LPARAM call)
    {
        std::unique_ptr<std::function<void()>> run(reinterpret_cast<std::function<void()>*>(call));
        (*run)();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPanelThreadWnd, CWnd)
    ON_MESSAGE(WM_RUN_ON_PANELS, OnRun)
END_MESSAGE_MAP()

// The network thread's view of the panels.
class CPanelsView : public IPBNetView {
public:
    // Borrowed pointers, used below without a null check. The fixture sets them all in SetUp,
    // before a test creates the engine that calls this view.
    CPanelThreadWnd* ui = nullptr;
    CMediaRangeDlg* range = nullptr;
    CTimeSpanDlg* span = nullptr;
    CTimeSearchDlg* search = nullptr;
    CDiskInfoDlg* disk = nullptr;
    CPlayControlDlg* play = nullptr;
    CEventLogDlg* log = nullptr;
    CTextListDlg* text = nullptr;

    void FindRecordedTime(int command) override { range->FindRecordedTime(command); }
    void UpdateMediaRange(int32_t t, bool toEnd) override { range->UpdateMediaRange(t, toEnd); }
    void PostPlayTime(int32_t t, int flag) override { range->PostPlayTime(t, flag); }
    void PostRangeChanged(bool loaded) override { range->PostRangeChanged(loaded); }
    void GetShownWindow(int32_t& start, int32_t& end, int32_t& mark) override
    {
        // One hold for all three reads, so that start, end and mark belong to the same state of
        // the timeline and not to two sides of a change.
        std::lock_guard<std::recursive_mutex> hold(range->Timeline().viewLock);
        start = range->Timeline().viewStart;
        end = range->Timeline().viewEnd;
        mark = range->Timeline().cursor;
    }
    void SetPlayMark(int32_t t) override { range->PostPlayTime(t, 0); }
    void ClearFilterArmed() override { range->ClearFilterArmed(); }
    int32_t SetTimeSpan(uint32_t s) override
    {
        // The span is captured by value because the lambda runs after this method has returned.
        // g_pMainWnd is tested when the call runs, not when it is queued. The 0 returned says
        // nothing about the outcome.
        ui->Run([s] {
            if (g_pMainWnd)
                g_pMainWnd->SetTimeSpan(s);
        });
        return 0;
    }
    void SetSearchTime(int32_t t) override { search->SetSearchTime(t); }
    void SetMediaRange(bool keep) override { search->SetMediaRange(keep); }
    void ActivateTimeSpan(uint32_t s) override
    {
        span->SetActive(true);
        span->SelectSpan(s);
    }
    void ShowRange(int32_t from, int32_t to) override { span->ShowRange(from, to); }
    void UpdateHddStatus() override { disk->UpdateHddStatus(); }
    void ActivateDiskPanel() override { disk->SetActive(1); }
    void EnableControls(bool on) override { play->EnableControls(on); }
    void SetAudioBlink(bool on) override { play->SetAudioBlink(on); }
    void OnTextFrame(tagETCFRAME* frame) override
    {
        // The frame goes with the message. If the post fails, no receiver will get it, so it is
        // released here, to the process block heap.
        if (!text->PostMessage(WM_PB_TEXTFRAME, 0, reinterpret_cast<LPARAM>(frame)))
            ProcessBlockHeap().release(frame);
    }
    void SetLogWindow(int32_t from, int32_t to) override { log->SetWindow(from, to); }
    void PostLogClear() override { log->PostClear(); }
    void PostLogRebuild() override { log->PostRebuild(); }
    bool LoadLogBlock(tagETCFRAME* block, int32_t& first, int32_t& last) override
    {
        return log->LoadLogBlock(block, first, last);
    }
};

constexpr uint32_t kFirst = 1709251200;  // 2024-03-01 00:00:00 UTC
// Exactly one day later, at midnight, so the end of the recording already falls on 2 March: the
// calendar check below expects day 2.
constexpr uint32_t kLast = kFirst + 86400;

// Wires real panels, a real network engine and the simulator together. SetUp leaves the engine
// empty, so that a test can fill the simulator's script before anything logs in.
class PanelsTogetherTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        ASSERT_TRUE(ui.Make());
        // Shown with SW_SHOWNA, so that no panel takes the activation. The places tile the 950 x
        // 164 host: range and play control share the left 500 columns (140 + 24 rows), span ends
        // at 746, disk runs from 750 to 944.
        auto make = [&](CDialog& panel, int x, int y, int w, int h) {
            panel.MoveWindow(x, y, w, h);
            panel.ShowWindow(SW_SHOWNA);
        };
        ASSERT_TRUE(range.Create(&host));
        make(range, 0, 0, 500, 140);
        ASSERT_TRUE(play.Create(&host));
        make(play, 0, 140, 500, 24);
        ASSERT_TRUE(span.Create(&host));
        make(span, 500, 0, 246, 110);
        ASSERT_TRUE(disk.Create(&host));
        make(disk, 750, 0, 194, 160);
        ASSERT_TRUE(search.Create(&host));
        make(search, 0, 0, 247, 164);
        // The search panel covers the same corner as the media range and play control panels, so
        // it is hidden; the test drives it by messages.
        search.ShowWindow(SW_HIDE);
        ASSERT_TRUE(log.Create(&host));
        log.ShowWindow(SW_HIDE);
        ASSERT_TRUE(text.Create());
        mainWnd->m_pMediaRange = &range;
        mainWnd->m_pPlayControl = &play;
        mainWnd->m_pTimeSpan = &span;
        mainWnd->m_pDiskInfo = &disk;
        mainWnd->m_pTextList = &text;
        // Start from the logged-out look. The test later waits for an active disk panel and
        // enabled play controls, which proves something only if they are off here.
        span.SetActive(false);
        disk.SetActive(0);
        play.EnableControls(false);
        view.ui = &ui;
        view.range = &range;
        view.span = &span;
        view.search = &search;
        view.disk = &disk;
        view.play = &play;
        view.log = &log;
        view.text = &text;
    }
    void TearDown() override
    {
        // The order matters: first the main window forgets the engine, then the engine goes while
        // the simulator, the view and the panels it uses still exist. The base class comes last
        // because it destroys mainWnd, which these lines write to.
        mainWnd->m_pNetCtrl = nullptr;
        engine.reset();
        sim.Stop();
        mainWnd->m_pMediaRange = nullptr;
        mainWnd->m_pPlayControl = nullptr;
        mainWnd->m_pTimeSpan = nullptr;
        mainWnd->m_pDiskInfo = nullptr;
        mainWnd->m_pTextList = nullptr;
        // A global that outlives the fixture; cleared so that the next test does not start with
        // this recorder's status.
        g_DvrStatus = {};
        std::remove("recv_log.txt");
        std::remove("log_trace.txt");
        PanelTest::TearDown();
    }
    // Picks the play control requests out of all the simulator has recorded. Each call builds a
    // new list, so callers compare sizes to see new requests and copy an element instead of
    // keeping a reference into the temporary.
    std::vector<std::vector<uint8_t>> PlayRequests()
    {
        std::vector<std::vector<uint8_t>> out;
        for (const tagSimRequest& r : sim.Requests())
            if (r.header.command == REQ_PB_PLAYCTRL)
                out.push_back(r.body);
        return out;
    }
    // Reads the i-th 32-bit word, high byte first: word 4 is bytes 16 to 19, so the body must hold
    // at least 20 bytes.
    static uint32_t Word(const std::vector<uint8_t>& body, size_t i)
    {
        return static_cast<uint32_t>(body[4 * i] << 24 | body[4 * i + 1] << 16 | body[4 * i + 2] << 8 | body[4 * i + 3]);
    }

    CPanelThreadWnd ui;
    CMediaRangeDlg range;
    CPlayControlDlg play;
    CTimeSpanDlg span;
    CDiskInfoDlg disk;
    CTimeSearchDlg search;
    CEventLogDlg log;
    CTextListDlg text;
    CPanelsView view;
    CRecorderSim sim;
    // Declared last and so destroyed first, ahead of the view, panels and simulator it works with.
    std::unique_ptr<CPBNetCtrl> engine;
};

TEST_F(PanelsTogetherTest, ASimulatedRecordingIsSearchedAndPlayed)
{
    UsePlaybackContent(sim);
    sim.Script().hdd[2] = kFirst;
    sim.Script().hdd[3] = kLast;
    // With these two values the checks below expect times unshifted from UTC: kLast reads
    // 2024.03.02 00:00:00.
    sim.Script().timeZone = 24;
    sim.Script().dstFlag = 0;
    std::vector<uint8_t> block;
    CRecorderSim::LogRecord(block, kFirst + 36000, 0, 2, 0x1202);   // motion at 10:00
    CRecorderSim::LogRecord(block, kFirst + 36060, 0, 1, 0x1001);   // input alarm at 10:01
    // Both records were appended to one block, so a single log block must yield two rows.
    sim.Script().logBlocks = {block};
    ASSERT_TRUE(sim.Start());
    // The simulator has to be running by now, as the login asks it for its port.
    engine = LoggedInEngine(sim, &view);
    ASSERT_NE(engine, nullptr);
    mainWnd->m_pNetCtrl = engine.get();

    // The login's first status: the panels show the end of the recording.
    ASSERT_TRUE(PumpUntil([&] { return span.CurrentSpan() == 3600u && disk.IsActive() && play.IsWindowEnabled(); }));
    ASSERT_TRUE(PumpUntil([&] { return range.Timeline().viewEnd == static_cast<int32_t>(kLast); }));
    ASSERT_TRUE(PumpUntil([&] { return std::string(disk.InfoLabel().GetText()).find("Latest\t: 2024.03.02 00:00:00") !=
                                       std::string::npos; }))
        << disk.InfoLabel().GetText();
    ASSERT_TRUE(PumpUntil([&] { return search.Calendar().Date().day == 2; }));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(play.m_hWnd, IDC_PC_PLAY)));

    // Search 10:00:30 on 1 March and go there.
    search.SetPickerValue(CTimeSearchDlg::ToPcValue(kFirst + 36030));
    // Play control requests may already have been sent during the login; only those beyond this
    // count come from the clicks below.
    const size_t before = PlayRequests().size();
    search.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TSR_GO, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(search.m_hWnd, IDC_TSR_GO)));
    // The jump is posted to the media range panel: the window thread runs on.
    ASSERT_TRUE(PumpUntil([&] { return PlayRequests().size() >= before + 1; }));
    std::vector<uint8_t> shown = PlayRequests().back();
    EXPECT_EQ(Word(shown, 0), PB_SHOW);
    EXPECT_EQ(Word(shown, 4), kFirst + 36030);
    ASSERT_TRUE(PumpUntil([&] { return range.Timeline().cursor == static_cast<int32_t>(kFirst + 36030); }));
    // The jump centres the 3600-second span on the chosen time: 10:00:30 less 1800 seconds is
    // 09:30:30, the start the span panel must also show.
    EXPECT_EQ(range.Timeline().viewStart, static_cast<int32_t>(kFirst + 36030 - 1800));
    EXPECT_NE(std::string(span.RangeLabel().GetText()).find("From\t : 2024.03.01 09:30:30"), std::string::npos)
        << span.RangeLabel().GetText();
    // The view's event log: both events listed, the timeline marks them.
    ASSERT_TRUE(PumpUntil([&] { return log.RowCount() == 2; }));
    // Samples the timeline's picture just right of the column for 10:01:01, one second after the
    // input alarm, and five pixels below the top of row 0. It is polled because the marks need not
    // be drawn at the moment the list has its rows.
    ASSERT_TRUE(PumpUntil([&] {
        return range.Timeline().PictureAt(range.Timeline().ColumnOf(kFirst + 36061) + 1, CEventTimeline::RowTop(0) + 5) ==
               CEventTimeline::kColours[1];
    }));

    // Play from there.
    play.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PC_PLAY, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(play.m_hWnd, IDC_PC_PLAY)));
    // The jump accounted for the first request after the baseline, so the second is the one from
    // Play.
    ASSERT_TRUE(PumpUntil([&] { return PlayRequests().size() >= before + 2; }));
    const std::vector<uint8_t> played = PlayRequests().back();
    EXPECT_EQ(Word(played, 0), PB_PLAY);
    EXPECT_EQ(Word(played, 1), 1u);
    EXPECT_EQ(play.PlayState(), CPlayControlDlg::kPlaying);
}

}  // namespace
