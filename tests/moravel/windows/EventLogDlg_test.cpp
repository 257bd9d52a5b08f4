// The event log panel under Xvfb: log blocks from the recorder simulator on
// loopback through a logged-in network thread, duplicates, filters, the
// trace file, a double click that plays a row's moment on its channel, and
// trimming the list on both sides of the window.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"

#include "moravel/media/DvrTime.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/EventLogDlg.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/TraceFile.h"
#include "peers/RecorderSim.h"
#include "resources/moravel/MoravelRes.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t T0 = 1709294400;  // 2024-03-01 12:00:00 UTC

// The network thread's view of the windows: the log goes to the panel.
class CLogView : public IPBNetView {
public:
    // Not owned. SetUp points it at the fixture's panel, so the engine has to be gone before the
    // panel is.
    CEventLogDlg* log = nullptr;
    bool LoadLogBlock(tagETCFRAME* block, int32_t& first, int32_t& last) override
    {
        return log->LoadLogBlock(block, first, last);
    }
    void SetLogWindow(int32_t from, int32_t to) override { log->SetWindow(from, to); }
    void PostLogClear() override { log->PostClear(); }
    void PostLogRebuild() override { log->PostRebuild(); }
};

// A file that doesn't exist reads as an empty string, so a test can poll for a text in a trace
// that has yet to be written.
std::string ReadFile(const char* name)
{
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// SetUp gives a visible panel whose window runs from half an hour before T0 to half an hour after.
// The simulator and the network thread start in LogIn, so tests that feed the panel directly run
// without them.
class EventLogTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        g_DvrStatus = {};
        // Zone 24 shows times in UTC: T0 - 600 is listed as 11:50:00. LogIn has the simulator
        // report the same zone and the same recorded range.
        g_DvrStatus.zoneWord = 24;
        g_DvrStatus.firstTime = T0 - 86400;
        g_DvrStatus.lastTime = T0 + 86400;
        panel = std::make_unique<CEventLogDlg>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 247, 160);
        panel->ShowWindow(SW_SHOWNA);
        view.log = panel.get();
        panel->SetWindow(T0 - 1800, T0 + 1800);
    }
    // The order matters: the main window forgets the engine, then the engine goes while the
    // simulator and the panel it uses are still there. The panel goes last of the three, as the
    // view holds a plain pointer to it.
    void TearDown() override
    {
        mainWnd->m_pNetCtrl = nullptr;
        engine.reset();
        // A test that never logged in has no running simulator to stop.
        if (simStarted)
            sim.Stop();
        panel.reset();
        g_DvrStatus = {};
        std::remove("recv_log.txt");
        PanelTest::TearDown();
    }
    // Logs in to the simulator, which answers every log search with blocks.
    void LogIn(const std::vector<std::vector<uint8_t>>& blocks)
    {
        UsePlaybackContent(sim);
        sim.Script().logBlocks = blocks;
        sim.Script().hdd[2] = T0 - 86400;
        sim.Script().hdd[3] = T0 + 86400;
        sim.Script().timeZone = 24;
        sim.Script().dstFlag = 0;
        ASSERT_TRUE(sim.Start());
        simStarted = true;
        engine = LoggedInEngine(sim, &view);
        ASSERT_NE(engine, nullptr);
        mainWnd->m_pNetCtrl = engine.get();
    }
    // Asks the thread for the log of [T0 - 1800, T0 + 1800] and waits for
    // the rows it gives.
    bool LoadLog(int rows)
    {
        // The request takes a start and a length in seconds, so 3600 from T0 - 1800 reaches T0 +
        // 1800, the window set in SetUp.
        engine->RequestLog(static_cast<int32_t>(T0 - 1800), 3600);
        return PumpUntil([&] { return panel->RowCount() == rows; });
    }
    // Reads the panel's own row records, not the texts in the list control, which the filter test
    // checks separately.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (int i = 0; i < panel->List().RowCount(); ++i) {
            const tagLOGROW* row = panel->List().GetRow(i);
            out.push_back(std::string(row->timeText) + " " + row->description);
        }
        return out;
    }
    // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE a
    // user's choice would cause is sent by hand. The filter's value doubles as its position in the
    // combo box.
    void Select(int filter)
    {
        CWnd* combo = panel->GetDlgItem(IDC_EL_FILTER);
        combo->SendMessage(CB_SETCURSEL, filter);
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EL_FILTER, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->m_hWnd));
    }
    // Pumps until no message waits for the panel, so that work it has posted to itself is done
    // before a test looks at the result. PM_NOREMOVE leaves each message for the pump to dispatch.
    bool Settle()
    {
        return PumpUntil([&] {
            MSG msg;
            return !::PeekMessageA(&msg, panel->m_hWnd, 0, 0, PM_NOREMOVE);
        });
    }

    std::unique_ptr<CEventLogDlg> panel;
    CLogView view;
    CRecorderSim sim;
    bool simStarted = false;
    std::unique_ptr<CPBNetCtrl> engine;
};

// A block with one event of every kind the panel knows, and some it does not list.
std::vector<uint8_t> MixedBlock()
{
    // Eleven records, of which seven become rows with channels 1 to 4 shown. The two recording
    // changes of a single channel, the motion on channel 6 and the record after the window are
    // kept as events but not listed.
    std::vector<uint8_t> b;
    CRecorderSim::LogRecord(b, T0 - 600, 0, 1, 0x1003);    // input alarm 3
    CRecorderSim::LogRecord(b, T0 - 500, 250, 2, 0x1202);  // motion cam. 2
    CRecorderSim::LogRecord(b, T0 - 400, 0, 1, 0x1401);    // relay 1 on
    CRecorderSim::LogRecord(b, T0 - 300, 0, 1, 0x1501);    // relay 1 off
    CRecorderSim::LogRecord(b, T0 - 200, 0, 3, 0x3003);    // video loss cam. 3
    CRecorderSim::LogRecord(b, T0 - 100, 0, 2, 0x6000);    // text input
    CRecorderSim::LogRecord(b, T0, 0, 255, 0x10000);       // recording start, no channel
    CRecorderSim::LogRecord(b, T0 + 5, 0, 2, 0x4000);      // a channel's recording stop: not listed
    CRecorderSim::LogRecord(b, T0 + 6, 0, 2, 0x5F00);      // a channel's recording start: not listed
    CRecorderSim::LogRecord(b, T0 + 100, 0, 6, 0x1206);    // a channel not shown
    CRecorderSim::LogRecord(b, T0 + 7200, 0, 1, 0x1001);   // after the window
    return b;
}

TEST_F(EventLogTest, ABlockTwiceListsEachEventOnceAndFiltersChooseTheirKind)
{
    std::vector<uint8_t> second;
    CRecorderSim::LogRecord(second, T0 + 1000, 0, 4, 0x10100);  // recording stop
    LogIn({MixedBlock(), MixedBlock(), second});
    ASSERT_TRUE(LoadLog(8));
    // The repeated block adds nothing: 11 events from the mixed block and 1 from the second make
    // 12. Four of them have no row, which leaves the 8 waited for above.
    EXPECT_EQ(panel->Events().GetCount(), 12);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"11:50:00 Input Alarm 3", "11:51:40 Motion Cam. 2",
                                                "11:53:20 Relay 1 On", "11:55:00 Relay 1 Off",
                                                "11:56:40 Video Loss Cam. 3", "11:58:20 Text Input",
                                                "12:00:00 Recording Start", "12:16:40 Recording Stop"}));
    // The network thread knows what is loaded.
    int32_t from = 0, to = 0;
    engine->LoadedLog(from, to);
    // The loaded range spans the records received, not the rows shown: its end is the record at T0
    // + 7200, which lies past the window.
    EXPECT_EQ(from, static_cast<int32_t>(T0 - 600));
    EXPECT_EQ(to, static_cast<int32_t>(T0 + 7200));

    const struct {
        int filter;
        std::vector<std::string> rows;
    } filters[] = {
        {CEventLogDlg::kMotion, {"11:51:40 Motion Cam. 2"}},
        {CEventLogDlg::kInputAlarm, {"11:50:00 Input Alarm 3"}},
        {CEventLogDlg::kText, {"11:58:20 Text Input"}},
    };
    for (const auto& f : filters) {
        Select(f.filter);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Rows(), f.rows) << f.filter;
    }
    Select(CEventLogDlg::kAll);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Rows().size(), 8u);
    // The list control shows the rows' texts.
    char text[64] = {};
    panel->List().GetItemText(1, 1, text, sizeof(text));
    EXPECT_STREQ(text, "Motion Cam. 2");
    EXPECT_EQ(panel->List().GetItemCount(), 8);
}

TEST_F(EventLogTest, ARecordWithExtraLengthEndsTheBlock)
{
    std::vector<uint8_t> broken;
    // The last argument gives this record 8 bytes of extra length. Neither it nor the well-formed
    // record after it may become an event.
    CRecorderSim::LogRecord(broken, T0, 0, 1, 0x1001, 0, 8);
    CRecorderSim::LogRecord(broken, T0 + 1, 0, 1, 0x1002);
    LogIn({broken});
    engine->RequestLog(static_cast<int32_t>(T0 - 1800), 3600);
    // No row will ever appear here, so LoadLog has no count to wait for. The trace's closing line
    // tells that the block has been handled.
    ASSERT_TRUE(PumpUntil([&] { return ReadFile("recv_log.txt").find("LAST Log Block") != std::string::npos; }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->Events().GetCount(), 0);
    const std::string trace = ReadFile("recv_log.txt");
    EXPECT_NE(trace.find("Size(32) >\n\n @@@ Break Log @@@\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Time tm"), std::string::npos) << trace;
}

TEST_F(EventLogTest, TheTraceListsEveryRecordOfABlock)
{
    std::vector<uint8_t> block;
    CRecorderSim::LogRecord(block, T0, 125, 2, 0x1202, 1);
    LogIn({block});
    ASSERT_TRUE(LoadLog(1));
    const std::string trace = ReadFile("recv_log.txt");
    // The seconds and milliseconds are decimal, while code, channel and category are hexadecimal.
    // The match stops at the opening bracket of the count, so its value is left open.
    EXPECT_NE(trace.find("Time tm 1709294400 ms 125 2024.03.01 12:00:00 Code H(1202) Channel H(2) Category H(1) Cnt("),
              std::string::npos)
        << trace;
    // With a single record the range starts and ends at the same moment.
    EXPECT_NE(trace.find("< LogRange from 2024.03.01 12:00:00 to 2024.03.01 12:00:00 >\n"), std::string::npos) << trace;
}

// A recorder's log over weeks: the trace keeps its last megabyte and the
// one before it, never more.
TEST_F(EventLogTest, TheTraceStopsGrowingPastItsLimit)
{
    // A file put aside by an earlier run would distort the sizes measured below.
    std::remove("recv_log.txt.old");
    constexpr int kRecords = 512;
    std::string lastLine;
    // 30 blocks of 512 records give 15360 trace lines of about 90 characters, some 1.38 million in
    // all, enough to pass the limit once. Each block has its own 100 seconds, and records that
    // share a second differ in milliseconds (i = 0 and i = 100), so no two are duplicates.
    for (int b = 0; b < 30; ++b) {
        std::vector<uint8_t> records;
        for (int i = 0; i < kRecords; ++i)
            CRecorderSim::LogRecord(records, T0 - 1700 + b * 100 + i % 100, static_cast<uint16_t>(i), 1, 0x1201, 1);
        // The block comes from the heap the panel frees it to, with room for the frame header
        // before the records.
        auto* block = static_cast<tagETCFRAME*>(ProcessBlockHeap().alloc(kEtcFrameHeaderSize + records.size()));
        ASSERT_NE(block, nullptr);
        block->kind = FRAME_LOG;
        block->length = static_cast<uint32_t>(records.size());
        std::memcpy(block->data, records.data(), records.size());
        int32_t first = 0, last = 0;
        panel->LoadLogBlock(block, first, last);  // the panel frees the block
        ASSERT_TRUE(Settle());
    }
    const std::string trace = ReadFile("recv_log.txt"), old = ReadFile("recv_log.txt.old");
    std::remove("recv_log.txt.old");
    EXPECT_LE(trace.size(), static_cast<size_t>(CTraceFile::kLimit)) << "the trace grew past its limit";
    // Together the two files must hold at least a full limit, so changing over to a new file can't
    // lose recent lines.
    EXPECT_GE(old.size() + trace.size(), static_cast<size_t>(CTraceFile::kLimit)) << "less was kept than the limit";
    EXPECT_NE(old.find("Time tm"), std::string::npos);
    // The newest block is in the current file, whole.
    const std::string newest = "< RECV LOG BLOCK Count(" + std::to_string(g_nLogTraceBlocks - 1) + ")";
    EXPECT_NE(trace.find(newest), std::string::npos);
    EXPECT_NE(trace.find("ms 511 "), std::string::npos);
}

TEST_F(EventLogTest, ADoubleClickPlaysTheRowsMomentOnItsChannel)
{
    std::vector<uint8_t> block;
    CRecorderSim::LogRecord(block, T0 + 5, 0, 2, 0x1202);
    LogIn({block});
    CMediaRangeDlg range;
    ASSERT_TRUE(range.Create(&host));
    range.MoveWindow(250, 0, 600, 140);
    mainWnd->m_pMediaRange = &range;
    range.Timeline().viewStart = static_cast<int32_t>(T0 - 1800);
    range.Timeline().viewEnd = static_cast<int32_t>(T0 + 1800);
    range.Timeline().Redraw(false, 3600);
    ASSERT_TRUE(LoadLog(1));
    ASSERT_EQ(Rows(), (std::vector<std::string>{"12:00:05 Motion Cam. 2"}));
    auto plays = [&] {
        std::vector<tagSimRequest> out;
        for (const tagSimRequest& r : sim.Requests())
            if (r.header.command == REQ_PB_PLAYCTRL)
                out.push_back(r);
        return out;
    };
    // Play requests may have been sent already during login, so the test waits for one more than
    // there are now.
    const int before = static_cast<int>(plays().size());

    // The list's double-click notification is built by hand for row 0, which needs no mouse
    // position.
    NMITEMACTIVATE activate = {};
    activate.hdr.hwndFrom = panel->List().m_hWnd;
    activate.hdr.idFrom = IDC_EL_LIST;
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = 0;
    panel->SendMessage(WM_NOTIFY, IDC_EL_LIST, reinterpret_cast<LPARAM>(&activate));

    // SendMessage returns after the panel has handled the click, so the cursor can be checked at
    // once. The request travels through the network thread and has to be waited for.
    EXPECT_EQ(range.Timeline().cursor, static_cast<int32_t>(T0 + 5));
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_PLAYCTRL, before + 1));
    const tagSimRequest last = plays().back();
    // The body's words are big-endian. Word 4 is bytes 16 to 19, the moment to play.
    auto word = [&](size_t i) {
        const uint8_t* b = last.body.data() + 4 * i;
        return static_cast<uint32_t>(b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    };
    EXPECT_EQ(word(0), PB_SHOW);
    EXPECT_EQ(word(4), T0 + 5);
    // Channel 2 alone.
    ASSERT_EQ(last.body.size(), 32u);
    // The last four bytes, 28 to 31, are the channel list, with 255 in the unused places.
    EXPECT_EQ(std::vector<uint8_t>(last.body.begin() + 28, last.body.end()), (std::vector<uint8_t>{2, 255, 255, 255}));
    // The range panel is a local of this test, so the main window must let go of it before it is
    // destroyed.
    mainWnd->m_pMediaRange = nullptr;
}

TEST_F(EventLogTest, TrimmingKeepsFiveThousandASideAndAValidCursor)
{
    // 6000 items before the window, 10 inside, 6000 after.
    auto post = [&](double t) {
        // The item passes to the panel with the message; nothing here deletes it. Zeroing it first
        // gives items of the same time, code and channel equal contents, which the duplicate below
        // relies on.
        auto* item = new tagEVENTITEM;
        std::memset(item, 0, sizeof(*item));
        item->time = t;
        item->code = 0x1001;
        item->channel = 1;
        panel->SendMessage(WM_EVLOG_ITEM, 0, reinterpret_cast<LPARAM>(item));
    };
    for (int i = 0; i < 6000; ++i)
        post(T0 - 1800 - 6000 + i);
    for (int i = 0; i < 10; ++i)
        post(T0 + i);
    for (int i = 0; i < 6000; ++i)
        post(T0 + 1801 + i);
    // Arriving items are not trimmed. That waits for the rebuild posted below.
    ASSERT_EQ(panel->Events().GetCount(), 12010);
    panel->Events().FindFrom(T0 - 7800);  // the cursor on an item that goes
    panel->PostRebuild();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panel->RowCount(), 10);
    // 5000 before, 10 inside and 5000 after. Those before ran from T0 - 7800 to T0 - 1801, and the
    // oldest 1000 went, so the first is now at T0 - 6800.
    EXPECT_EQ(panel->Events().GetCount(), 10010);
    double first = 0, last = 0;
    ASSERT_TRUE(panel->Events().FirstLast(first, last));
    EXPECT_EQ(first, T0 - 1800 - 5000);
    EXPECT_EQ(last, T0 + 1800 + 5000);
    // The item under the cursor was trimmed away, so the cursor must have been moved off it.
    ASSERT_NE(panel->Events().Cursor(), nullptr);
    // Half a second after the first item is a new time, so this one counts: 10010 becomes 10011.
    post(T0 - 1800 - 5000 + 0.5);
    post(T0 + 1800 + 5000);  // a duplicate of the last one
    EXPECT_EQ(panel->Events().GetCount(), 10011);
}

TEST_F(EventLogTest, AResetEmptiesTheListAndGoesBackToAll)
{
    std::vector<uint8_t> block = MixedBlock();
    LogIn({block});
    ASSERT_TRUE(LoadLog(7));
    Select(CEventLogDlg::kText);
    ASSERT_TRUE(Settle());
    panel->Reset();
    EXPECT_EQ(panel->Events().GetCount(), 0);
    EXPECT_EQ(panel->GetFilter(), CEventLogDlg::kAll);
    // The combo box has to follow the filter: entry 0 is the one for all events.
    EXPECT_EQ(panel->GetDlgItem(IDC_EL_FILTER)->SendMessage(CB_GETCURSEL), 0);
    EXPECT_EQ(panel->List().GetItemCount(), 0);
    // Channels 1..4 again: one of channel 6 stays unlisted.
    engine->ClearLoadedLog();  // as after a new login
    const uint8_t six[] = {6};
    panel->SetChannels(1, six);
    ASSERT_TRUE(LoadLog(2));  // the recording start of no channel, and channel 6's motion
}

}  // namespace
