// The event and relay panels of the live main panel against a recorder
// simulator on loopback: the recorder's log and text streams, events listed
// and filtered, relay state drawn and switched, ended streams replaced.
#include "framework/Framework.h"

#include "orbisk/ExploreMessages.h"
#include "quillon/DvrItemInfo.h"
#include "quillon/EventPanelDlg.h"
#include "quillon/LogNetCtrl.h"
#include "quillon/RelayPanelDlg.h"
#include "quillon/TextNetCtrl.h"
#include "support/DialogAnswerer.h"
#include "support/WindowCapture.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tests/quillon/LivePanelFixture.h"

namespace {

// The kind of a content word starts at bit 10, so these are 0x1C00 and 0x0800. Adding them to the
// simulator's content table makes the panel open a log stream and a text stream.
constexpr uint16_t kLogContent = 7 << 10;
constexpr uint16_t kTextContent = 2 << 10;
// ButtonFace compares one captured pixel with these colours exactly, so they must match what the
// relay buttons draw.
const COLORREF kRelayOnFace = RGB(0x30, 0xE0, 0x40);
const COLORREF kRelayOffFace = RGB(0x40, 0x48, 0x60);
const COLORREF kRelayDisabledFace = RGB(0xA2, 0xB0, 0xD0);

// Appends one log record to the block, so that several calls build a single message holding
// several records.
void PutRecord(std::vector<uint8_t>& block, uint32_t seconds, uint32_t code, uint8_t channel = 1,
               uint8_t category = 1)
{
    CRecorderSim::LogRecord(block, seconds, 0, channel, code, category);
}

// A live panel connected to one simulated recorder named "Lobby" that has both a log and a text
// input. When a test body starts, both streams are up and the relay state is known to be 0x5.
class EventPanelTest : public LivePanel {
protected:
    // The order matters: the simulator must be running before its port goes into the site file,
    // and its script must be set before the panel opens and connects. The waits at the end let a
    // test send at once without losing data to a stream that is not up yet.
    void SetUp() override
    {
        LivePanel::SetUp();
        ASSERT_TRUE(sim.Start());
        ScriptRecorder(sim, 1);
        sim.Script().content.push_back({kLogContent, {}});
        sim.Script().content.push_back({kTextContent, {}});
        sim.Script().timeZone = 47;  // +05:30
        sim.Script().dstFlag = 0;
        // Bits 0 and 2 stand for relays 1 and 3, which are on in every test until a relay event
        // changes them.
        sim.Script().relayReplyBits = 0x5;
        WriteSite({SiteRecorder(1, "Lobby", "SNE", 3, sim.Port(), "viewer")});
        Open();
        events = panel->EventPanel();
        relays = panel->RelayPanel();
        ASSERT_TRUE(events && events->m_hWnd && relays && relays->m_hWnd);
        // The row is looked up by serial because it is known only once the panel has put the
        // recorder into its table.
        ASSERT_TRUE(PumpUntil([&] { return Table().FindRecorderBySerial("SNE") >= 0; }, kGuardMs));
        row = Table().FindRecorderBySerial("SNE");
        // The log stream asks for the relays once its service is granted.
        ASSERT_TRUE(PumpUntil([&] { return Record().logStream && Record().relayState == 0x5; }, kGuardMs));
        ASSERT_TRUE(PumpUntil([&] { return sim.ServiceConnections(FRAME_TEXT) == 1; }, kGuardMs));
    }
    // Looks the record up anew on each call, and is usable only after SetUp has found the row.
    tagDVrInfo& Record() { return *Table().GetRecord(row); }
    // Sends the records as one log message to the connected log stream. The message's own time
    // stays fixed, whatever times the records carry. The rows appear later, so callers pump
    // messages until they do.
    bool SendLog(const std::vector<uint8_t>& records)
    {
        return sim.SendToService(FRAME_LOG, CRecorderSim::LiveLogMessage(records, 1700000000));
    }
    CString Cell(int item, int column) { return events->EventList().GetItemText(item, column); }
    // SetCurSel does not notify the parent window, so the selection change is sent by hand, as the
    // combo box would send it after a user's choice.
    void ChooseKindFilter(int filter)
    {
        events->FilterCombo().SetCurSel(filter);
        events->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EVENT_FILTER, CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(events->FilterCombo().m_hWnd));
    }
    // Builds the notification a list control sends for a mouse click on a row. SendMessage returns
    // after the handler has run, so its effects can be checked right away.
    void ClickEvent(int item, UINT code = NM_CLICK)
    {
        NMITEMACTIVATE nm = {};
        nm.hdr.hwndFrom = events->EventList().m_hWnd;
        nm.hdr.idFrom = IDC_EVENT_LIST;
        nm.hdr.code = code;
        nm.iItem = item;
        events->SendMessage(WM_NOTIFY, IDC_EVENT_LIST, reinterpret_cast<LPARAM>(&nm));
    }
    // Collects the relay requests the simulator has received, oldest first, as big-endian 32-bit
    // words: the bytes 00 08 00 00 become 0x80000. Bodies shorter than four bytes are passed over.
    std::vector<uint32_t> RelayWords()
    {
        std::vector<uint32_t> words;
        for (const tagSimRequest& r : sim.Requests())
            if (r.header.command == REQ_RELAY && r.body.size() >= 4)
                words.push_back(uint32_t(r.body[0]) << 24 | uint32_t(r.body[1]) << 16 | uint32_t(r.body[2]) << 8 |
                                r.body[3]);
        return words;
    }
    // Repaints the button at once and samples a point on its face. A failed capture gives
    // CLR_INVALID, which equals none of the face colours, so the comparison fails.
    COLORREF ButtonFace(int relay)
    {
        CWindowCapture shot;
        CBitmapButton& button = relays->Button(relay);
        button.RedrawWindow();
        if (!shot.Capture(button.m_hWnd))
            return CLR_INVALID;
        return shot.Pixel(15, 12);
    }

    CRecorderSim sim;
    CEventPanelDlg* events = nullptr;
    CRelayPanelDlg* relays = nullptr;
    int row = -1;
};

TEST_F(EventPanelTest, EveryRecordOfALogBlockIsListedAndDescribed)
{
    std::vector<uint8_t> block;
    // The high byte of the code names the kind and the low byte the number: 0x1003 is input alarm
    // 3, and 0x1402 below is relay 2 switched on.
    PutRecord(block, 1700000000, 0x1003);
    PutRecord(block, 1700000001, 0x4001);  // never shown
    PutRecord(block, 1700000002, 0x1402, 2, 3);
    PutRecord(block, 1700000003, 0x30000, 0, 0);
    ASSERT_TRUE(SendLog(block));
    // Four records were sent and three rows are expected, as 0x4001 makes none.
    ASSERT_TRUE(PumpUntil([&] { return events->EventList().GetItemCount() == 3; }, kGuardMs))
        << events->EventList().GetItemCount();
    EXPECT_EQ(events->RowCount(), 3);
    EXPECT_STREQ(Cell(0, 2), "Input Alarm 3");
    EXPECT_STREQ(Cell(1, 2), "Relay 2 On");
    EXPECT_STREQ(Cell(2, 2), "Fan Fail");
    EXPECT_STREQ(Cell(0, 1), "Lobby");
    // 1700000000 is 22:13:20 UTC; the recorder's zone is 5:30 ahead.
    EXPECT_STREQ(Cell(0, 0), "03:43:20 + 05:30");
    // Relay 2 on: bit 1 joins the state the recorder's reply gave.
    EXPECT_EQ(Record().relayState, 0x7u);
    EXPECT_EQ(events->History().GetCount(), 3);

    // Only the errors under the filter "Error".
    ChooseKindFilter(3);
    ASSERT_TRUE(PumpUntil([&] { return events->EventList().GetItemCount() == 1; }));
    EXPECT_STREQ(Cell(0, 2), "Fan Fail");
    // Filtering hides rows without discarding events: going back to the first filter brings all
    // three back with nothing sent again.
    ChooseKindFilter(0);
    ASSERT_TRUE(PumpUntil([&] { return events->EventList().GetItemCount() == 3; }));
}

TEST_F(EventPanelTest, RelayNumberZeroChangesNoRelay)
{
    std::vector<uint8_t> block;
    // The low byte is 0 in both relay codes, while relay numbers start at 1 and relay n uses bit n
    // - 1. Such an event is still listed but has no bit to set or clear.
    PutRecord(block, 1700000000, 0x1400);
    PutRecord(block, 1700000001, 0x1500);
    // An ordinary alarm at the end shows that the rest of the block is still handled after the two
    // odd records.
    PutRecord(block, 1700000002, 0x1001);
    ASSERT_TRUE(SendLog(block));
    ASSERT_TRUE(PumpUntil([&] { return events->EventList().GetItemCount() == 3; }, kGuardMs));
    EXPECT_EQ(Record().relayState, 0x5u);
}

TEST_F(EventPanelTest, TheRelayPanelDrawsTheStateAndSwitchesRelayFour)
{
    // A click on an event selects its recorder on the relay panel.
    std::vector<uint8_t> block;
    PutRecord(block, 1700000000, 0x1003);
    ASSERT_TRUE(SendLog(block));
    ASSERT_TRUE(PumpUntil([&] { return events->EventList().GetItemCount() == 1; }, kGuardMs));
    ClickEvent(0);
    // The click also publishes the event's time, which is the record's own time and not the moment
    // it arrived.
    EXPECT_EQ(g_nEventTime, 1700000000u);
    EXPECT_EQ(events->SelectedRecorder(), &Record());
    EXPECT_EQ(events->SelectedChannel(), 1);
    // Entry 0 is "None", so an index above it means that a recorder was selected.
    ASSERT_GT(relays->Combo().GetCurSel(), 0);
    CString name;
    relays->Combo().GetLBText(relays->Combo().GetCurSel(), name);
    EXPECT_STREQ(name, "Lobby");

    // 0x5: relays 1 and 3 on; relay 1 shows it while disabled, relay 2
    // its disabled look; relays 3 and 4 can be pressed.
    EXPECT_TRUE(relays->IsOn(1));
    EXPECT_FALSE(relays->IsOn(2));
    EXPECT_TRUE(relays->IsOn(3));
    EXPECT_FALSE(relays->IsOn(4));
    EXPECT_FALSE(relays->Button(1).IsWindowEnabled());
    EXPECT_FALSE(relays->Button(2).IsWindowEnabled());
    EXPECT_TRUE(relays->Button(3).IsWindowEnabled());
    EXPECT_TRUE(relays->Button(4).IsWindowEnabled());
    EXPECT_EQ(ButtonFace(1), kRelayOnFace);
    EXPECT_EQ(ButtonFace(2), kRelayDisabledFace);
    EXPECT_EQ(ButtonFace(3), kRelayOnFace);
    EXPECT_EQ(ButtonFace(4), kRelayOffFace);

    // Relay 4 off: the request switches it on; a later reply with another
    // state is not taken (the state comes back as a relay event).
    sim.Script().relayReplyBits = 0xF;
    // Button identifiers run on from IDC_RELAY_FIRST for relay 1, so an offset of 3 presses relay
    // 4.
    relays->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RELAY_FIRST + 3, BN_CLICKED),
                        reinterpret_cast<LPARAM>(relays->Button(4).m_hWnd));
    ASSERT_TRUE(PumpUntil([&] { return RelayWords().size() == 2; }, kGuardMs));
    // The first word is the query the log stream sent during SetUp, which switches nothing. The
    // second has bit 3 set, for relay 4.
    EXPECT_EQ(RelayWords()[0], 0u);
    EXPECT_EQ(RelayWords()[1], 0x8u);
    std::vector<uint8_t> on;
    PutRecord(on, 1700000005, 0x1404);
    ASSERT_TRUE(SendLog(on));
    ASSERT_TRUE(PumpUntil([&] { return events->EventList().GetItemCount() == 2; }, kGuardMs));
    // The event adds bit 3 to 0x5, giving 0xD. Had the reply to the click been taken, the state
    // would be 0xF.
    EXPECT_EQ(Record().relayState, 0xDu);
    EXPECT_TRUE(relays->IsOn(4));
    EXPECT_EQ(ButtonFace(4), kRelayOnFace);

    // Relay 4 on: the request switches it off.
    relays->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RELAY_FIRST + 3, BN_CLICKED),
                        reinterpret_cast<LPARAM>(relays->Button(4).m_hWnd));
    ASSERT_TRUE(PumpUntil([&] { return RelayWords().size() == 3; }, kGuardMs));
    // The relays to switch off are in the upper half of the word: 0x8 shifted left by 16 is
    // 0x80000. The lower half, for switching on, stays zero.
    EXPECT_EQ(RelayWords()[2], 0x80000u);

    // "None" resets the buttons.
    relays->Combo().SetCurSel(0);
    relays->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RELAY_COMBO, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(relays->Combo().m_hWnd));
    for (int relay = 1; relay <= 4; ++relay) {
        EXPECT_FALSE(relays->Button(relay).IsWindowEnabled()) << relay;
        EXPECT_FALSE(relays->IsOn(relay)) << relay;
    }
}

TEST_F(EventPanelTest, TextInputIsListedUnderTheFilterText)
{
    ChooseKindFilter(CEventPanelDlg::kTextFilter);
    ChooseKindFilter(CEventPanelDlg::kTextFilter);
    EXPECT_TRUE(events->IsTextViewShown());
    EXPECT_TRUE(events->TextView().IsWindowVisible());
    EXPECT_FALSE(events->EventList().IsWindowVisible());
    // The text ends in a carriage return and a line feed, which are kept as a single newline. That
    // newline starts a second, empty line, so the line count is 2.
    ASSERT_TRUE(sim.SendToService(FRAME_TEXT, CRecorderSim::TextFrameMessage(2, 1700000000, 0, {'A', 'B', '\r', '\n'})));
    ASSERT_TRUE(PumpUntil([&] { return events->TextView().GetItemCount() == 1; }, kGuardMs));
    const auto* text = reinterpret_cast<const tagTEXTITEM*>(events->TextView().GetItemData(0));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->text, "AB\n");
    EXPECT_EQ(text->lines, 2);
    EXPECT_EQ(text->channel, 2);
    const CString title = events->TextView().GetItemText(0);
    // Finding the time at position 0 means that the title begins with it, in the recorder's zone
    // as in the event list.
    EXPECT_EQ(title.Find("03:43:20 + 05:30"), 0) << static_cast<LPCSTR>(title);
    EXPECT_GE(title.Find("Lobby"), 0);
    // The row's own words, not the event kind's "Text Input".
    EXPECT_STREQ(title.Right(16), "CH[2] Text input") << static_cast<LPCSTR>(title);
    EXPECT_GT(events->TextView().GetItemExtraHeight(0), 5);
    // The text stream the view started is the only one: "Text" twice
    // made none of its own.
    EXPECT_EQ(sim.ServiceConnections(FRAME_TEXT), 1);
    EXPECT_EQ(events->TextCount(), 1);

    // Back to the events: the texts stay for the next time.
    ChooseKindFilter(0);
    EXPECT_FALSE(events->IsTextViewShown());
    EXPECT_TRUE(events->EventList().IsWindowVisible());
    EXPECT_EQ(events->TextCount(), 1);
}

TEST_F(EventPanelTest, AnEndedLogStreamIsReplacedByTheStreamTimer)
{
    ASSERT_EQ(sim.ServiceConnections(FRAME_LOG), 1);
    std::vector<uint8_t> block;
    PutRecord(block, 1700000000, 0x1003);
    ASSERT_TRUE(SendLog(block));
    ASSERT_TRUE(PumpUntil([&] { return events->History().GetCount() == 1; }, kGuardMs));
    sim.CloseAll();
    // The stream pointers are cleared while messages are pumped, not by CloseAll itself. Both must
    // be null before the timer handler runs, so that it finds two streams to replace.
    ASSERT_TRUE(PumpUntil([&] { return Record().logStream == nullptr && Record().textStream == nullptr; }, kGuardMs));
    // The events received stay.
    EXPECT_EQ(events->History().GetCount(), 1);
    // The handler is called directly, which spares the test the wait for the real timer.
    panel->View()->OnStreamTimer();
    ASSERT_TRUE(PumpUntil([&] { return sim.ServiceConnections(FRAME_LOG) == 2; }, kGuardMs));
    EXPECT_NE(Record().logStream, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return sim.ServiceConnections(FRAME_TEXT) == 2; }, kGuardMs));
    // The same block is sent once more and counts as a new event: the history does not look for
    // duplicates.
    ASSERT_TRUE(SendLog(block));
    ASSERT_TRUE(PumpUntil([&] { return events->History().GetCount() == 2; }, kGuardMs));
}

TEST_F(EventPanelTest, PinnedRowsBlinkThePinInsteadOfScrolling)
{
    events->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EVENT_PIN, BN_CLICKED),
                        reinterpret_cast<LPARAM>(events->PinButton().m_hWnd));
    EXPECT_TRUE(events->IsPinned());
    // Pinning alone starts no blinking; a row arriving while pinned does, and releasing the pin
    // ends it.
    EXPECT_FALSE(events->IsBlinking());
    std::vector<uint8_t> block;
    PutRecord(block, 1700000000, 0x1001);
    ASSERT_TRUE(SendLog(block));
    ASSERT_TRUE(PumpUntil([&] { return events->IsBlinking(); }, kGuardMs));
    events->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EVENT_PIN, BN_CLICKED),
                        reinterpret_cast<LPARAM>(events->PinButton().m_hWnd));
    EXPECT_FALSE(events->IsPinned());
    EXPECT_FALSE(events->IsBlinking());
}

TEST_F(EventPanelTest, UnderARecorderFilterOnlyThatRecordersExpiredRowsLeave)
{
    uint32_t now = 100000;
    // The panel's clock reads the local variable by reference, so changing it later moves the
    // panel's time forward.
    events->m_now = [&] { return now; };
    std::vector<uint8_t> block;
    PutRecord(block, 1700000000, 0x1001);
    PutRecord(block, 1700000001, 0x1002);
    ASSERT_TRUE(SendLog(block));
    ASSERT_TRUE(PumpUntil([&] { return events->RowCount() == 2; }, kGuardMs));
    // Entry 0 is "All" and entry 1 is the only recorder, "Lobby".
    events->RecorderCombo().SetCurSel(1);
    events->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EVENT_DVR, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(events->RecorderCombo().m_hWnd));
    EXPECT_STREQ(events->RecorderFilter(), "Lobby");
    // One second more than the ten minutes an event is kept, so both rows are due to leave when
    // the next event is added. Age is counted on the panel's clock, not from the times in the
    // records.
    now += 601;
    std::vector<uint8_t> later;
    PutRecord(later, 1700000700, 0x1203);
    ASSERT_TRUE(SendLog(later));
    // The count falls from 2 to 1: the new event joins and both old ones go. The row count is
    // waited for separately, as the list must follow the history.
    ASSERT_TRUE(PumpUntil([&] { return events->History().GetCount() == 1; }, kGuardMs));
    ASSERT_TRUE(PumpUntil([&] { return events->RowCount() == 1; }, kGuardMs));
    EXPECT_STREQ(Cell(0, 2), "Motion Cam. 3");
}

// Every record of a log block that a recording keeps goes into the running
// recording of the recorder's window, read back through the archive class;
// the records the archive leaves out (codes 0x40xx-0x5Fxx) stay out.
TEST_F(EventPanelTest, ALogBlockGoesIntoARunningRecording)
{
    CScratchFolder scratch;
    ASSERT_TRUE(scratch.ok());
    if (!RecordInto(scratch.Win()))
        GTEST_SKIP() << "no fixed drive Z: in this prefix";
    CChannelViewDlg& window = *panel->View()->Window(0);
    // Waits for running video before the recording is started.
    ASSERT_TRUE(PumpUntil([&] { return window.m_nPictures > 5; }, kGuardMs));
    // The log goes into the recording of the window that shows this recorder, so the test depends
    // on window 0 being that one.
    ASSERT_EQ(window.m_nRow, row);
    // OnRecord is a toggle: this call starts the recording and the later one ends it.
    window.OnRecord();
    ASSERT_TRUE(window.Recording().IsRecording());
    // Copied while the recording runs, because the file is opened again under this path after the
    // recording has ended.
    const std::string path = window.Recording().Path();
    std::vector<uint8_t> block;
    PutRecord(block, 1700000000, 0x1003);
    PutRecord(block, 1700000001, 0x4001);
    PutRecord(block, 1700000002, 0x1203, 3);
    ASSERT_TRUE(SendLog(block));
    // The block went into the recording before its events were posted
    // (0x4001 is no event).
    ASSERT_TRUE(PumpUntil([&] { return events->History().GetCount() == 2; }, kGuardMs));
    window.OnRecord();
    ASSERT_FALSE(window.Recording().IsRecording());
    const tagRecordedArchive recorded = ReadRecording(path);
    ASSERT_TRUE(recorded.opened) << path;
    // From here on this vector hides the fixture's panel pointer of the same name.
    std::vector<uint32_t> events;
    for (uint32_t code : recorded.logCodes)
        if ((code >> 8) < 0x40 || (code >> 8) > 0x5F)  // not the recording's own frame-rate records
            events.push_back(code);
    EXPECT_EQ(events, (std::vector<uint32_t>{0x1003, 0x1203}));
}

// An entry of the DVR list without a text (a recorder without a name):
// choosing it says so and leaves the filter as it was.
TEST_F(EventPanelTest, AnEmptyRecorderNameSaysTheSelectionFailed)
{
    std::vector<uint8_t> block;
    PutRecord(block, 1700000000, 0x1001);
    PutRecord(block, 1700000001, 0x1002);
    ASSERT_TRUE(SendLog(block));
    ASSERT_TRUE(PumpUntil([&] { return events->RowCount() == 2; }, kGuardMs));
    const int empty = events->RecorderCombo().AddString("");
    ASSERT_GE(empty, 0);
    std::vector<SeenBox> boxes;
    // Answers the message box that the selection brings up. Windows gives dialog boxes the class
    // #32770; any other window is left alone. The text is read before OK is pressed, since the box
    // is gone afterwards.
    CDialogAnswerer answerer([&](HWND w) {
        if (ClassOf(w) != "#32770")
            return false;
        boxes.push_back(CDialogAnswerer::ReadBox(w));
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    events->RecorderCombo().SetCurSel(empty);
    // The call returns only after the box has been closed, so the recorded boxes can be checked
    // without pumping.
    events->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EVENT_DVR, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(events->RecorderCombo().m_hWnd));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "DVR name selection failed.");
    EXPECT_STREQ(events->RecorderFilter(), "All");
    EXPECT_EQ(events->RowCount(), 2);
    EXPECT_EQ(events->EventList().GetItemCount(), 2);
}

// A motion event that carries a 12-character text in one extra record:
// the description, "/" and the text.
TEST_F(EventPanelTest, AnEventsTextFollowsItsDescription)
{
    std::vector<uint8_t> block;
    // The last argument announces 16 extra bytes after the record, and must equal the size of the
    // array appended next. Its first four bytes are not part of the text, which leaves 12
    // characters.
    CRecorderSim::LogRecord(block, 1700000000, 0, 2, 0x1202, 1, 16);
    const uint8_t extra[16] = {0, 0, 0, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'};
    block.insert(block.end(), extra, extra + sizeof extra);
    // A plain record behind the extra bytes shows that reading goes on at the right place after
    // them.
    PutRecord(block, 1700000001, 0x1001);
    ASSERT_TRUE(SendLog(block));
    ASSERT_TRUE(PumpUntil([&] { return events->EventList().GetItemCount() == 2; }, kGuardMs));
    EXPECT_STREQ(Cell(0, 2), "Motion Cam. 2/ABCDEFGHIJKL");
    EXPECT_STREQ(Cell(1, 2), "Input Alarm 1");
}

// A text that arrives while the recorder filter names another recorder is
// kept, not shown, and listed once the filter is "All" again.
TEST_F(EventPanelTest, ATextHiddenByTheRecorderFilterComesBackWithAll)
{
    ChooseKindFilter(CEventPanelDlg::kTextFilter);
    // No recorder has this name; the entry only gives the filter something that does not match
    // "Lobby".
    const int other = events->RecorderCombo().AddString("Gate");
    ASSERT_GT(other, 0);
    events->RecorderCombo().SetCurSel(other);
    events->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EVENT_DVR, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(events->RecorderCombo().m_hWnd));
    ASSERT_STREQ(events->RecorderFilter(), "Gate");
    ASSERT_TRUE(sim.SendToService(FRAME_TEXT, CRecorderSim::TextFrameMessage(1, 1700000000, 0, {'H', 'i'})));
    // TextCount counts the texts kept, while the view's item count covers those shown. Waiting for
    // the first proves that the text has arrived before the view is checked for being empty.
    ASSERT_TRUE(PumpUntil([&] { return events->TextCount() == 1; }, kGuardMs));
    EXPECT_EQ(events->TextView().GetItemCount(), 0);
    events->RecorderCombo().SetCurSel(0);
    events->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EVENT_DVR, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(events->RecorderCombo().m_hWnd));
    ASSERT_TRUE(PumpUntil([&] { return events->TextView().GetItemCount() == 1; }, kGuardMs));
    const auto* text = reinterpret_cast<const tagTEXTITEM*>(events->TextView().GetItemData(0));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->text, "Hi");
    EXPECT_EQ(events->TextCount(), 1);
}

// With another recorder chosen on the relay panel, a relay event of this
// one leaves the panel's buttons as they were.
TEST_F(EventPanelTest, ARelayEventOfAnotherRecorderLeavesTheRelayPanelAlone)
{
    const int other = relays->Combo().AddString("Gate");
    ASSERT_GT(other, 0);
    relays->Combo().SetCurSel(other);
    relays->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RELAY_COMBO, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(relays->Combo().m_hWnd));
    std::vector<uint8_t> block;
    PutRecord(block, 1700000000, 0x1404);
    ASSERT_TRUE(SendLog(block));
    ASSERT_TRUE(PumpUntil([&] { return events->EventList().GetItemCount() == 1; }, kGuardMs));
    // The recorder's own state still takes the event, 0x5 plus bit 3, although the panel shows
    // another entry.
    EXPECT_EQ(Record().relayState, 0xDu);
    EXPECT_EQ(relays->Combo().GetCurSel(), other);
    // Relays 1, 3 and 4 are on in that state, so a panel that wrongly followed the event would
    // show at least one button on.
    for (int relay = 1; relay <= 4; ++relay) {
        EXPECT_FALSE(relays->IsOn(relay)) << relay;
        EXPECT_FALSE(relays->Button(relay).IsWindowEnabled()) << relay;
    }
}

// A recorder with text input and no log: it is not in the DVR list, yet a
// rename lists its texts under the new name.
class TextOnlyRecorderTest : public LivePanel {
protected:
    // Only the text content is added to the script, so no log stream is made and there is no relay
    // state to wait for. The text connection is the sign that the recorder is ready.
    void SetUp() override
    {
        LivePanel::SetUp();
        ASSERT_TRUE(sim.Start());
        ScriptRecorder(sim, 1);
        sim.Script().content.push_back({kTextContent, {}});
        WriteSite({SiteRecorder(1, "Lobby", "SNT", 4, sim.Port(), "viewer")});
        Open();
        events = panel->EventPanel();
        ASSERT_TRUE(events && events->m_hWnd);
        ASSERT_TRUE(PumpUntil([&] { return Table().FindRecorderBySerial("SNT") >= 0; }, kGuardMs));
        row = Table().FindRecorderBySerial("SNT");
        ASSERT_TRUE(PumpUntil([&] { return sim.ServiceConnections(FRAME_TEXT) == 1; }, kGuardMs));
    }
    tagDVrInfo& Record() { return *Table().GetRecord(row); }

    CRecorderSim sim;
    CEventPanelDlg* events = nullptr;
    int row = -1;
};

TEST_F(TextOnlyRecorderTest, ARenameListsItsTextsUnderTheNewName)
{
    EXPECT_EQ(Record().logStream, nullptr);
    EXPECT_EQ(events->RecorderCombo().GetCount(), 1);  // "All" alone
    events->FilterCombo().SetCurSel(CEventPanelDlg::kTextFilter);
    events->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EVENT_FILTER, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(events->FilterCombo().m_hWnd));
    ASSERT_TRUE(sim.SendToService(FRAME_TEXT, CRecorderSim::TextFrameMessage(1, 1700000000, 0, {'G', 'o'})));
    ASSERT_TRUE(PumpUntil([&] { return events->TextView().GetItemCount() == 1; }, kGuardMs));
    EXPECT_GE(events->TextView().GetItemText(0).Find("Lobby"), 0);

    CItemInfo item;
    // Filling the item from the record makes it identify this recorder; only then is its text
    // replaced by the new name.
    ItemInfoFromDvrInfo(item, Record());
    item.SetItemText("Hall");
    // The message carries a pointer to a local item. SendMessage returns after the handler is
    // done, so the item outlives its use there, and the record's name can be checked at once.
    panel->SendMessage(WM_RENAME_DVR, reinterpret_cast<WPARAM>(&item), 0);
    ASSERT_STREQ(Record().name, "Hall");
    ASSERT_TRUE(PumpUntil([&] { return events->TextView().GetItemText(0).Find("Hall") >= 0; }, kGuardMs))
        << static_cast<LPCSTR>(events->TextView().GetItemText(0));
    // The existing entry was given the new title; no second one was added beside it.
    EXPECT_EQ(events->TextView().GetItemCount(), 1);
    EXPECT_EQ(events->TextView().GetItemText(0).Find("Lobby"), -1);
    EXPECT_EQ(events->TextCount(), 1);
}

}  // namespace
