// The text list under Xvfb: text frames from the recorder simulator through
// a logged-in network thread, lines, order and duplicates, 1000 entries,
// the hold button's blinking, FindText, the saved file and the jump of a
// double click.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"
#include "tests/moravel/windows/TempFolder.h"

#include "moravel/media/DvrTime.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/PlayControlDlg.h"
#include "moravel/windows/TextListDlg.h"
#include "peers/RecorderSim.h"
#include "resources/moravel/MoravelRes.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t T0 = 1709294400;  // 2024-03-01 12:00:00 UTC

// The network thread's view: text frames go to the list, as the main window posts them.
class CTextView : public IPBNetView {
public:
    // Not owned; SetUp sets it before a test can log in.
    CTextListDlg* list = nullptr;
    void OnTextFrame(tagETCFRAME* frame) override
    {
        // A posted frame belongs to the list's message handler. If posting fails nobody will
        // receive it, so it goes back to the block heap here.
        if (!list->PostMessage(WM_PB_TEXTFRAME, 0, reinterpret_cast<LPARAM>(frame)))
            ProcessBlockHeap().release(frame);
    }
};

class TextListTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        g_DvrStatus = {};
        // With this zone value the expected titles show the same clock time as UTC.
        g_DvrStatus.zoneWord = 24;
        g_DvrStatus.firstTime = T0 - 86400;
        g_DvrStatus.lastTime = T0 + 86400;
        list = std::make_unique<CTextListDlg>();
        ASSERT_TRUE(list->Create());
        list->SetWindowPos(nullptr, 0, 600, 420, 260, SWP_NOZORDER | SWP_NOACTIVATE);
        mainWnd->m_pTextList = list.get();
        view.list = list.get();
    }
    void TearDown() override
    {
        // The order matters. The main window's pointers are cleared first so that nothing reaches
        // objects about to go. The engine then ends before the simulator it talks to and before
        // the list its view posts to.
        mainWnd->m_pNetCtrl = nullptr;
        mainWnd->m_pTextList = nullptr;
        engine.reset();
        if (simStarted)
            sim.Stop();
        list.reset();
        g_DvrStatus = {};
        PanelTest::TearDown();
    }
    // Inserts an entry as the list's own message does.
    void Insert(double time, uint8_t channel, const char* text)
    {
        // Handed over with the message and not deleted here: the list owns it from then on, or
        // disposes of it when it drops the entry.
        auto* entry = new tagTEXTENTRY;
        std::memset(entry, 0, sizeof(*entry));
        entry->time = time;
        entry->channel = channel;
        std::strncpy(entry->text, text, CTextListDlg::kMaxText);
        // Stays 1 even for a text with a line break, since these entries do not pass through
        // EntryOf, which counts the lines.
        entry->lines = 1;
        list->SendMessage(WM_TEXTLIST_INSERT, 0, reinterpret_cast<LPARAM>(entry));
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        // Held over the whole loop, so no entry can be added or removed between two calls of
        // Entry. The loop ends at the null pointer returned past the last entry.
        std::lock_guard<std::mutex> hold(g_TextListLock);
        for (int i = 0; list->Entry(i); ++i)
            out.push_back(list->Entry(i)->text);
        return out;
    }
    std::string Found(double t, uint8_t channel)
    {
        std::unique_ptr<char[]> text = list->FindText(t, channel);
        // A missing text becomes a word of its own, so it cannot be confused with an empty one.
        return text ? std::string(text.get()) : std::string("(none)");
    }
    void LogIn()
    {
        UsePlaybackContent(sim);
        // The simulator gets the same zone value as the status set in SetUp, and before it starts
        // to answer.
        sim.Script().timeZone = 24;
        sim.Script().dstFlag = 0;
        ASSERT_TRUE(sim.Start());
        // Set after a successful start, so TearDown does not stop a simulator that never ran.
        simStarted = true;
        engine = LoggedInEngine(sim, &view);
        ASSERT_NE(engine, nullptr);
        mainWnd->m_pNetCtrl = engine.get();
    }

    std::unique_ptr<CTextListDlg> list;
    CTextView view;
    CRecorderSim sim;
    bool simStarted = false;
    std::unique_ptr<CPBNetCtrl> engine;
};

TEST_F(TextListTest, AFrameBecomesAnEntryOfItsLines)
{
    // The frame's channel, time and bytes (the lines themselves: TextEntry's tests).
    auto frame = std::make_unique<tagETCFRAME>();
    std::memset(frame.get(), 0, sizeof(*frame));
    frame->channel = 3;
    frame->seconds = T0;
    frame->subSeconds = 250000;
    const uint8_t bytes[] = {'A', '\r', '\n', 'B', 0};
    frame->length = sizeof(bytes);
    std::memcpy(frame->data, bytes, sizeof(bytes));
    std::unique_ptr<tagTEXTENTRY> made = CTextListDlg::EntryOf(*frame);
    // Both the carriage return and the line feed become a line break, so the pair leaves an empty
    // line between A and B and the count is 3.
    EXPECT_STREQ(made->text, "A\n\nB");
    EXPECT_EQ(made->lines, 3);
    EXPECT_EQ(made->channel, 3);
    // The sub-second part counts millionths: 250000 is a quarter of a second.
    EXPECT_DOUBLE_EQ(made->time, T0 + 0.25);
    // A length past the frame's room takes the room only.
    std::memset(frame.get(), 'x', sizeof(*frame));
    // The fill above also overwrote the length field, so the oversized value is set after it. The
    // result must still be cut at 2048 characters and terminated.
    frame->length = 0xFFFFFFFF;
    EXPECT_EQ(std::strlen(CTextListDlg::EntryOf(*frame)->text), 2048u);
    tagTEXTENTRY entry = {};
    entry.time = T0 + 5;
    entry.channel = 2;
    EXPECT_STREQ(CTextListDlg::RowTitle(entry), "2024.03.01 12:00:05     CH[2] Text input");
    // Channel 255 leaves the channel out of the title.
    entry.channel = 255;
    EXPECT_STREQ(CTextListDlg::RowTitle(entry), "2024.03.01 12:00:05     Text input");
}

TEST_F(TextListTest, TextFromTheRecorderIsListedAndMovesThePlayTime)
{
    CMediaRangeDlg range;
    ASSERT_TRUE(range.Create(&host));
    mainWnd->m_pMediaRange = &range;
    LogIn();
    ASSERT_TRUE(sim.SendRaw(CRecorderSim::TextFrameMessage(2, T0 + 7, 0, {'T', 'O', 'T', 'A', 'L', '\r', '9', '.', '5', '0', 0})));
    // The frame arrives on the network thread and reaches the list as a posted message, so
    // messages have to be pumped until the entry appears.
    ASSERT_TRUE(PumpUntil([&] { return list->EntryCount() == 1; }));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TOTAL\n9.50"}));
    // Receiving the text also moves the engine's current time to the second of the frame.
    EXPECT_EQ(engine->CurrentTime(), static_cast<int32_t>(T0 + 7));
    EXPECT_EQ(list->Report().GetItemCount(), 1);
    EXPECT_STREQ(list->Report().GetItemText(0), "2024.03.01 12:00:07     CH[2] Text input");
    // The second line of the text needs room below the title row.
    EXPECT_GT(list->Report().GetItemExtraHeight(0), 5);
    // The dialog is local to this test, so the pointer is cleared before it goes out of scope.
    mainWnd->m_pMediaRange = nullptr;
}

TEST_F(TextListTest, EntriesKeepTimeOrderAndDropDuplicates)
{
    Insert(T0 + 10, 1, "b");
    Insert(T0 + 20, 1, "c");
    Insert(T0 + 5, 1, "a");      // older: goes before
    Insert(T0 + 10, 1, "dup");   // same time and channel: dropped
    Insert(T0 + 10, 2, "b2");    // another channel: kept, before the one of its time
    Insert(T0 + 10, 1, "dup2");  // a duplicate behind another channel's entry
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b2", "b", "c"}));
    EXPECT_EQ(list->Report().GetItemCount(), 4);
    // Rows follow the order of the entries, and each row's item data points to its entry. Row 1 is
    // "b2", the entry of channel 2.
    EXPECT_EQ(reinterpret_cast<const tagTEXTENTRY*>(list->Report().GetItemData(1))->channel, 2);
}

TEST_F(TextListTest, AThousandEntriesMakeRoomAtTheFarEnd)
{
    // Times run from T0 to T0 + 9990 in steps of 10, so no entry is a duplicate of another.
    for (int i = 0; i < 1000; ++i)
        Insert(T0 + 10 * i, 1, std::to_string(i).c_str());
    ASSERT_EQ(list->EntryCount(), 1000);
    // Each insertion beyond 1000 drops the entry at the opposite end of the time order. Here "0"
    // goes and "1" becomes the first.
    Insert(T0 + 20000, 1, "late");  // later than all: the oldest goes
    std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 1000u);
    EXPECT_EQ(texts.front(), "1");
    EXPECT_EQ(texts.back(), "late");
    // This time the entry dropped is "late", added just before, which leaves "999" as the last
    // again.
    Insert(T0 - 100, 1, "early");  // earlier than all: the newest goes
    texts = Texts();
    ASSERT_EQ(texts.size(), 1000u);
    EXPECT_EQ(texts.front(), "early");
    EXPECT_EQ(texts.back(), "999");
    EXPECT_EQ(list->Report().GetItemCount(), 1000);
}

TEST_F(TextListTest, HoldingBlinksWhenTextArrivesAndClosingReleases)
{
    CPlayControlDlg control;
    ASSERT_TRUE(control.Create(&host));
    mainWnd->m_pPlayControl = &control;
    list->ShowWindow(SW_SHOWNA);
    // Sends the command a real button would send to its parent, with the button's handle.
    auto click = [&](int id) {
        list->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(list->m_hWnd, id)));
    };
    EXPECT_EQ(list->HoldImage(), static_cast<UINT>(IDB_TL_FREE));
    click(IDC_TL_HOLD);
    EXPECT_TRUE(list->IsHeld());
    EXPECT_EQ(list->HoldImage(), static_cast<UINT>(IDB_TL_HELD));
    EXPECT_FALSE(list->IsBlinking());
    Insert(T0, 1, "new");
    EXPECT_TRUE(list->IsBlinking());
    // The timer message is sent by hand, so the test need not wait for the real interval. Two
    // ticks swap the picture and bring it back.
    list->SendMessage(WM_TIMER, CTextListDlg::kBlinkTimer, 0);
    EXPECT_EQ(list->HoldImage(), static_cast<UINT>(IDB_TL_BLINK));
    list->SendMessage(WM_TIMER, CTextListDlg::kBlinkTimer, 0);
    EXPECT_EQ(list->HoldImage(), static_cast<UINT>(IDB_TL_HELD));
    click(IDC_TL_HOLD);
    EXPECT_FALSE(list->IsHeld());
    EXPECT_FALSE(list->IsBlinking());
    // KillTimer fails when there is no such timer, which shows that releasing the hold has already
    // stopped it.
    EXPECT_FALSE(::KillTimer(list->m_hWnd, CTextListDlg::kBlinkTimer));

    // Holds and blinks again, so that closing has both states to undo.
    click(IDC_TL_HOLD);
    Insert(T0 + 1, 1, "more");
    control.EnableControls(true);
    control.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PC_TEXTLIST, BN_CLICKED),
                        reinterpret_cast<LPARAM>(::GetDlgItem(control.m_hWnd, IDC_PC_TEXTLIST)));
    ASSERT_TRUE(control.TextListShown());
    // Closing must do three things: hide the window but keep it for the next showing, end the hold
    // with its blinking, and set the play control's button back.
    list->SendMessage(WM_CLOSE);
    EXPECT_FALSE(list->IsWindowVisible());
    EXPECT_TRUE(::IsWindow(list->m_hWnd)) << "hidden, not destroyed";
    EXPECT_FALSE(list->IsHeld());
    EXPECT_FALSE(list->IsBlinking());
    EXPECT_FALSE(control.TextListShown());
    EXPECT_EQ(control.ShownImage(IDC_PC_TEXTLIST), static_cast<UINT>(IDB_TEXTLIST));
    mainWnd->m_pPlayControl = nullptr;
}

TEST_F(TextListTest, FindTextTakesAnExactMatchFirstThenTheNearestWithinTwoSeconds)
{
    Insert(T0, 1, "exact");
    Insert(T0, 2, "other channel");
    Insert(T0 + 1, 1, "one later");
    Insert(T0 + 10, 1, "far");
    EXPECT_EQ(Found(T0, 1), "exact");
    EXPECT_EQ(Found(T0, 2), "other channel");
    // Channel 3 has no entry, so the nearest time of any channel counts. Two entries lie at T0,
    // and the one of channel 1 is expected.
    EXPECT_EQ(Found(T0, 3), "exact") << "nearer than the entry a second later";
    // The entry is exactly 2 seconds away, so the limit itself still counts.
    EXPECT_EQ(Found(T0 + 3, 1), "one later");
    // The neighbours are 5 and 4 seconds away, both too far.
    EXPECT_EQ(Found(T0 + 6, 1), "(none)");
    EXPECT_EQ(Found(T0 + 11.5, 1), "far");
    EXPECT_EQ(Found(T0 - 2.5, 1), "(none)");
}

TEST_F(TextListTest, TheSavedFileListsEveryEntry)
{
    // Removes the saved file along with the folder at the end of the test, after the read handle
    // below has been closed.
    CTempFolder folder;
    Insert(T0 + 1, 1, "first\nline two");
    Insert(T0 + 2, 255, "second");
    const std::string path = std::string(folder.Path()) + "\\texts.txt";
    ASSERT_TRUE(list->SaveTo(path.c_str(), "Yard 3"));
    std::string saved;
    // Opened without sharing, so this also fails if SaveTo has left its own handle open.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[4096];
    DWORD got = 0;
    // A successful read of 0 bytes marks the end of the file.
    while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        saved.append(buffer, got);
    ::CloseHandle(file);
    const std::string equals(80, '='), dashes(80, '-');
    // Line breaks inside a text are written as a carriage return and line feed, and the channel
    // does not appear at all, neither for 1 nor for 255.
    EXPECT_EQ(saved, "\r\nDVR Name : Yard 3\r\n" + equals + "\r\n" +
                           "\r\nTime :\t2024.03.01 12:00:01\r\n" + dashes + "\r\nText Contents :\tfirst\r\nline two\r\n" +
                           dashes + "\r\n" + "\r\nTime :\t2024.03.01 12:00:02\r\n" + dashes +
                           "\r\nText Contents :\tsecond\r\n" + dashes + "\r\n");
    // Missing folders are not created; saving just reports failure.
    EXPECT_FALSE(list->SaveTo((std::string(folder.Path()) + "\\no\\such\\x.txt").c_str(), "Yard 3"));
}

TEST_F(TextListTest, ADoubleClickJumpsToTheEntrysSecond)
{
    CMediaRangeDlg range;
    ASSERT_TRUE(range.Create(&host));
    mainWnd->m_pMediaRange = &range;
    // Places the cursor at T0 first, 5000 seconds from the entry, so the jump is a visible change.
    range.UpdateMediaRange(T0, true);
    // The fraction shows that the jump goes to the whole second: T0 - 4999.25 is cut down to T0 -
    // 5000.
    Insert(T0 - 5000 + 0.75, 1, "x");
    // Built by hand to look like the notification the report sends for a double click on its first
    // row.
    NMRVITEM item = {};
    item.hdr.hwndFrom = list->Report().m_hWnd;
    item.hdr.idFrom = IDC_TL_REPORT;
    item.hdr.code = RVN_DBLCLICK;
    item.iItem = 0;
    list->SendMessage(WM_NOTIFY, IDC_TL_REPORT, reinterpret_cast<LPARAM>(&item));
    ASSERT_TRUE(PumpUntil([&] { return range.Timeline().cursor == static_cast<int32_t>(T0 - 5000); }));
    // A double click below the last row carries -1, which must not be used as a row number.
    item.iItem = -1;
    list->SendMessage(WM_NOTIFY, IDC_TL_REPORT, reinterpret_cast<LPARAM>(&item));
    mainWnd->m_pMediaRange = nullptr;
}

TEST_F(TextListTest, ClearEmptiesAndHides)
{
    // Shown first, since otherwise the check that Clear hides the window would prove nothing.
    list->ShowWindow(SW_SHOWNA);
    Insert(T0, 1, "a");
    list->Clear();
    EXPECT_EQ(list->EntryCount(), 0);
    EXPECT_EQ(list->Report().GetItemCount(), 0);
    EXPECT_FALSE(list->IsWindowVisible());
}

}  // namespace
