/*
 * Drives the System page, and briefly the Connectivity page, as real windows against a scripted
 * recorder peer, and checks both what the controls show and which bytes go over the wire. A
 * fixture scripts one reply per request code before the tests look at the page; a test then
 * changes some replies or controls, starts a read, an Apply or a click, and compares the peer's
 * record. Most tests note the size of that record first and look only at the requests after the
 * mark. Two private messages recur: WM_USER + 200 makes the page run its read chain again, and
 * WM_USER + 113 tells it that something changed. Request order matters throughout, because reads
 * and writes run as chains that a refusal can cut short.
 */
#include "framework/Framework.h"

#include "peers/CfgPeer.h"
#include "peers/WireBuilder.h"
#include "protocol/DeviceUtil.h"
#include "resources/tessaly/TessalyRes.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/PageHost.h"
#include "support/WindowCapture.h"
#include "tests/tessaly/pages/PageSheetTest.h"
#include "tessaly/pages/Page2SystemVelkoDvr.h"
#include "tessaly/pages/Page3NetworkVelkoDvr.h"
#include "tessaly/pages/system/PanelAudio.h"
#include "tessaly/pages/system/PanelBeeper.h"
#include "tessaly/pages/system/PanelDateTime.h"
#include "tessaly/pages/system/PanelInOut.h"
#include "tessaly/pages/system/PanelLanguage.h"
#include "tessaly/pages/system/PanelMisc.h"
#include "tessaly/pages/system/PanelMonitor.h"
#include "tessaly/pages/system/PanelTextDevice.h"
#include "tessaly/pages/system/PanelTimeSync.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ThemeBrushes.h"
#include "tessaly/shell/TimeZoneTables.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Serves as a scripted reply and as the expected body of a write, because the language and beeper
// settings travel as the same single 32-bit value in both directions.
std::vector<uint8_t> Word(uint32_t v)
{
    CWireBuilder b;
    b.U32(v);
    return b.bytes();
}

// A window's place in another's client pixels.
CRect InWindow(HWND w, HWND in)
{
    // GetWindowRect answers in screen pixels, and a null source window makes MapWindowPoints
    // convert from the screen. The rectangle goes in as two points, its top left and bottom right
    // corners.
    CRect r;
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A time-sync reply in its short form: four bytes, the server address, the interval.
std::vector<uint8_t> TimeSyncShort(uint8_t enable, uint8_t mode, uint32_t address, uint32_t interval)
{
    // Twelve bytes in all, against 72 in the long form. The 7 in the fourth byte has no control to
    // show it, so a write that brings it back proves that the byte was kept from the read.
    CWireBuilder b;
    b.U8(enable).U8(mode).U8(0).U8(7).U32(address).U32(interval);
    return b.bytes();
}

// The long form: four bytes, the 64-byte server text, the interval.
std::vector<uint8_t> TimeSyncLong(uint8_t enable, uint8_t mode, const std::string& server, uint32_t interval)
{
    CWireBuilder b;
    // The third byte is 1 here and 0 in the short form, so that a test can tell whether a write
    // returns the value read.
    b.U8(enable).U8(mode).U8(1).U8(7).Text(server, 64).U32(interval);
    return b.bytes();
}

// The body of a generic reply: u16 length, then the bytes.
std::vector<uint8_t> Generic(const std::vector<uint8_t>& body)
{
    CWireBuilder b;
    // The length is cast to 16 bits, so a body has to stay below 65536 bytes for the prefix to be
    // right.
    b.U16(static_cast<uint16_t>(body.size())).Bytes(body);
    return b.bytes();
}

// A text device read's body: the fields from the flags on.
std::vector<uint8_t> TextDevice(uint16_t flags, uint8_t camera, const char* header1, const char* delimiter,
                                uint16_t timeout, uint16_t lines)
{
    CWireBuilder b;
    // The body is 145 bytes: 2 + 1 + 1 + 64 + 64 + 9 + 2 + 2. A write puts the device byte in
    // front, which moves each field up by one; the delimiter, at 132 here, is found at 133 there.
    b.U16(flags).U8(0).U8(camera).Text(header1, 64).Text("", 64).Text(delimiter, 9).U16(timeout).U16(lines);
    return b.bytes();
}

// One audio channel's read body: four entries of u16 flags, spare 0, gain.
std::vector<uint8_t> AudioChannel(std::initializer_list<uint16_t> flags, std::initializer_list<uint8_t> gains)
{
    CWireBuilder b;
    // The flags decide how many entries are written. When the gains run out first, the remaining
    // entries get gain 0 instead of reading past the end of the list.
    auto gain = gains.begin();
    for (uint16_t f : flags)
        b.U16(f).U8(0).U8(gain != gains.end() ? *gain++ : 0);
    return b.bytes();
}

// A date-time reply: the format byte, bytes 1 to 26 numbered 1 to 26, and
// byte 27 (the profile in force).
std::vector<uint8_t> DateTime(uint8_t format)
{
    // Giving each byte its own position as its value makes a shifted or dropped byte show up in
    // the comparison with what an Apply sends back.
    std::vector<uint8_t> b{format};
    for (uint8_t i = 1; i <= 27; ++i)
        b.push_back(i);
    return b;
}

// An in/out reply: every input mode, every output mode, the dwell index.
std::vector<uint8_t> InOut(uint8_t input, uint8_t output, uint8_t dwell)
{
    // The layout is 32 inputs at 0 to 31, 32 outputs at 32 to 63 and the dwell index at 64, 65
    // bytes together. Output three is therefore byte 34.
    std::vector<uint8_t> b(32, input);
    b.insert(b.end(), 32, output);
    b.push_back(dwell);
    return b;
}

// Zones of the program's table: Berlin keeps daylight saving (rule 2),
// West Central Africa has none.
constexpr uint32_t kZoneBerlin = 26;
// The daylight-saving rule here is 0, so choosing this row hides the auto-adjust box. Its offset
// is the same 3600 seconds as Berlin's, so the tests tell the two rows apart by index and box, not
// by the clock.
constexpr uint32_t kZoneWestAfrica = 30;
constexpr int32_t kBerlinOffset = 3600;
// 2024-07-15 10:20:30 UTC.
constexpr uint32_t kClock = 1721038830;

// The page with its tab table open to the test.
class CTestSystemPage : public CPage2SystemVelkoDvr {
public:
    using CTabbedSettingsPage::SetModifiedFlag;
    using CPage2SystemVelkoDvr::OnSetActive;
    // Asks the button itself, so the tests check what the operator can press as well as the page's
    // own flag.
    bool ApplyEnabled() { return ::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_PAGE_APPLY)) != FALSE; }
};

// Holds the default recorder state that the expected values below refer to: Berlin, English,
// time-sync client, beeper on. A test that needs another state scripts the reply again and sends
// WM_USER + 200, since the page has already read the defaults by then.
class SystemPagesTest : public PageSheetTest<CTestSystemPage> {
protected:
    void ScriptRecorder() override
    {
        // The Miscellaneous panel takes the firmware version from this global session record, not
        // from a reply, so it has to be filled by hand.
        std::strcpy(g_SessionDevice.swVersion, "2.1.07");
        peer.Script(REQ_GET_CAMERA_COUNT, CfgBody({4, 4, 1}));
        // The audio and text settings share REQ_GENERIC. The plain script answers the text device
        // read, while the entries keyed by class and sub-code take audio reads (4, 5), audio
        // writes (4, 6) and text writes (5, 6).
        peer.Script(REQ_GENERIC, CfgBody(Generic(TextDevice(0x9000, 0, "STX", "0d0a", 500, 2))));
        // One reply serves all four channels. Bit 12 is monitoring and bit 13 recording, so the
        // four periods read as monitoring only, recording only, both and neither, with gains 5 to
        // 8 to tell them apart.
        peer.ScriptGeneric(4, 5, CfgBody(Generic(AudioChannel({0x1000, 0x2000, 0x3000, 0}, {5, 6, 7, 8}))));
        peer.ScriptGeneric(4, 6, CfgBody({}));
        peer.ScriptGeneric(5, 6, CfgBody({}));
        // A failed ASSERT leaves only this function, so the replies below would then not be
        // scripted.
        ASSERT_TRUE(LoadTimeZoneTables(::GetModuleHandleA(nullptr)));
        ScriptZone(kClock, kZoneBerlin, kBerlinOffset, 1, 0, {});
        peer.Script(REQ_GET_DATE_TIME, CfgBody(DateTime(0x10)));
        peer.Script(REQ_GET_IN_OUT, CfgBody(InOut(1, 2, 3)));
        peer.Script(REQ_GET_LANGUAGE, CfgBody(Word(2)));
        peer.Script(REQ_GET_MONITOR, CfgBody({3, 1, 0, 0, 1}));
        peer.Script(REQ_GET_TIME_SYNC, CfgBody(TimeSyncShort(1, 0, 0x0A000005, 60)));
        peer.Script(REQ_GET_BEEPER, CfgBody(Word(1)));
    }

    // The three time-zone replies: the daylight-saving flags (one per row,
    // Berlin's rule 2 when none are given), an empty zone list, the zone.
    void ScriptZone(uint32_t time, uint32_t zone, uint32_t offset, uint32_t autoAdjust, uint32_t dst,
                    std::vector<uint8_t> flags)
    {
        // An empty vector selects the defaults, so a test that wants no zone at all to have
        // daylight saving has to pass 74 zeros.
        if (flags.empty()) {
            flags.assign(74, 0);
            flags[kZoneBerlin] = 2;
        }
        CWireBuilder f;
        // The reply carries the row count as 32 bits, then one rule byte for each row of the
        // table.
        f.U32(static_cast<uint32_t>(flags.size()));
        for (uint8_t v : flags)
            f.U8(v);
        peer.Script(REQ_GET_TIME_ZONE_FLAGS, CfgBody(f.bytes()));
        peer.Script(REQ_GET_TIME_ZONE_LIST, CfgBody(Word(0)));
        // Five 32-bit values. The matching write has only the first four, because whether daylight
        // saving is in effect is read but not sent back.
        peer.Script(REQ_GET_TIME_ZONE, CfgBody(CWireBuilder().U32(time).U32(zone).U32(offset).U32(autoAdjust).U32(dst).bytes()));
    }

    // Searches the whole record, including the reads made while the page was set up. Since is the
    // one to use for requests caused by a single step.
    std::vector<tagCfgPeerRequest> Of(uint16_t code)
    {
        std::vector<tagCfgPeerRequest> out;
        for (const tagCfgPeerRequest& r : peer.Requests())
            if (r.code == code)
                out.push_back(r);
        return out;
    }
    std::vector<uint16_t> Codes() { return CodesOf(peer.Requests()); }
    static std::string ItemText(CComboBox& list, int item)
    {
        // CB_GETLBTEXT copies without knowing the buffer's size, so an item may have at most 63
        // characters. For an index that does not exist nothing is copied and the result is an
        // empty string.
        char text[64] = {};
        list.SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
        return text;
    }
    void Click(UINT id)
    {
        // Sends the page the notice a button gives its parent. It is sent, not posted, so the
        // handler has finished and its requests are on record when this returns. The button's
        // enabled state is not consulted.
        page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(page->m_hWnd, static_cast<int>(id))));
    }
    std::vector<tagCfgPeerRequest> Since(size_t mark) { return RequestsSince(peer, mark); }
    // With nothing selected GetCurSel gives -1, for which ItemText returns an empty string.
    static std::string Shown(CComboBox& list) { return ItemText(list, list.GetCurSel()); }

    // The panel's place in the page's client pixels.
    CRect PanelRect(int tab) { return InWindow(page->GetPanel(tab)->m_hWnd, page->m_hWnd); }
    int VisiblePanels()
    {
        int n = 0;
        // IsWindowVisible also needs the parent windows to be visible, so this counts what is
        // really on the screen and not just the panels' own style bits.
        for (int i = 0; i < page->GetPanelCount(); ++i)
            n += page->GetPanel(i)->IsWindowVisible() ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(SystemPagesTest, NineTabsWithTheirCaptionsAndPanelsInOnePlace)
{
    CSkinTabCtrl& tabs = page->GetTabs();
    ASSERT_TRUE(tabs.m_hWnd);
    // The position in this array is the tab number used by SelectTab and GetPanel in the tests
    // below, for example 0 for Time, 2 for Audio and 4 for the inputs and outputs.
    const char* captions[] = {"Time", "Language", "Audio", "Text", "In- and Outputs", "Monitor Setup",
                              "Time synchronization", "Beeper", "Miscellaneous"};
    const UINT templates[] = {340, 331, 332, 333, 364, 372, 350, 339, 373};
    ASSERT_EQ(tabs.GetItemCount(), 9);
    ASSERT_EQ(page->GetPanelCount(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TabText(tabs, i), captions[i]);
        EXPECT_EQ(page->GetPanel(i)->GetTemplateId(), templates[i]);
        EXPECT_EQ(::GetParent(page->GetPanel(i)->m_hWnd), page->m_hWnd);
        EXPECT_EQ(PanelRect(i), CRect(28, 46, 28 + 488, 46 + 400));
    }
    CRect tabRect;
    tabs.GetWindowRect(&tabRect);
    ::MapWindowPoints(nullptr, page->m_hWnd, reinterpret_cast<POINT*>(&tabRect), 2);
    EXPECT_EQ(tabRect, CRect(14, 14, 14 + 510, 14 + 460));
    // Only the Time panel shows at first.
    EXPECT_EQ(page->GetShownPanel(), 0);
    EXPECT_EQ(VisiblePanels(), 1);
}

TEST_F(SystemPagesTest, SelectingATabShowsOnlyItsPanel)
{
    // Goes up, further up and back down, so that both directions have to hide the panel shown
    // before.
    for (int tab : {4, 8, 1, 0}) {
        SCOPED_TRACE(tab);
        page->SelectTab(tab);
        EXPECT_EQ(page->GetShownPanel(), tab);
        EXPECT_EQ(VisiblePanels(), 1);
    }
}

TEST_F(SystemPagesTest, PanelChangeNoticeSetsTheFlagAndEnablesApply)
{
    EXPECT_FALSE(page->ApplyEnabled());
    EXPECT_FALSE(page->GetModifiedFlag());
    // What a panel sends its page when the operator changed one of its controls.
    page->GetPanel(2)->GetParent()->SendMessage(WM_USER + 113);
    EXPECT_TRUE(page->ApplyEnabled());
    EXPECT_TRUE(page->HasPendingChanges());
    page->SetModifiedFlag(false);
    EXPECT_FALSE(page->ApplyEnabled());
    EXPECT_FALSE(page->HasPendingChanges());
}

TEST_F(SystemPagesTest, EnterAndEscapeOnAPanelKeepItShown)
{
    page->SelectTab(3);
    CSettingsPanel* panel = page->GetPanel(3);
    // Enter and Escape reach a dialog as IDOK and IDCANCEL. The default handling of a dialog ends
    // it, which hides a modeless one, so the panel has to swallow both.
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // The condition is never true, so this simply handles messages for 20 ms and gives a posted
    // close the chance to take effect before the check.
    PumpUntil([] { return false; }, 20);
    ASSERT_TRUE(::IsWindow(panel->m_hWnd));
    EXPECT_TRUE(panel->IsWindowVisible());
}

TEST_F(SystemPagesTest, PanelsPaintInThePagesColours)
{
    CSettingsPanel* panel = page->GetPanel(0);
    CClientDC dc(panel);
    // The panel answers this message with the brush and sets the colours on the DC it was given.
    // Passing our own DC lets the test read those colours back afterwards.
    HBRUSH staticBrush = reinterpret_cast<HBRUSH>(
        panel->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), reinterpret_cast<LPARAM>(panel->m_hWnd)));
    EXPECT_EQ(staticBrush, DarkBrush());
    EXPECT_EQ(::GetTextColor(dc.GetSafeHdc()), kStaticTextColor);
    HBRUSH editBrush = reinterpret_cast<HBRUSH>(
        panel->SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), reinterpret_cast<LPARAM>(panel->m_hWnd)));
    EXPECT_EQ(editBrush, LightBrush());
    EXPECT_EQ(::GetBkColor(dc.GetSafeHdc()), kLightBackColor);
}

// ---- language, monitor and beeper ---------------------------------------------

TEST_F(SystemPagesTest, ActivationShowsWhatTheRecorderHolds)
{
    // A language reply of the index alone keeps the template's eight names.
    CComboBox& language = page->PanelLanguage().List();
    // The scripted reply is the single value 2, which selects the third name, English.
    ASSERT_EQ(language.GetCount(), 8);
    EXPECT_EQ(ItemText(language, 0), "Chinese");
    EXPECT_EQ(ItemText(language, 7), "Spanish");
    EXPECT_EQ(Shown(language), "English");
    // Monitor bytes 3, 1, 0, 0, 1.
    const char* monitor[] = {"3", "On", "Off", "Follows", "On"};
    // A monitor byte is the index of the item to select, not the value shown. Index 20 in this
    // list, for instance, reads "60".
    ASSERT_EQ(page->PanelMonitor().List(0).GetCount(), 21);
    EXPECT_EQ(ItemText(page->PanelMonitor().List(0), 20), "60");
    for (int i = 0; i < CPanelMonitor::kBytes; ++i)
        EXPECT_EQ(Shown(page->PanelMonitor().List(i)), monitor[i]) << i;
    EXPECT_EQ(Shown(page->PanelBeeper().List()), "On");
    // Filling the controls from the replies must not look like a change made by the operator.
    EXPECT_FALSE(page->ApplyEnabled());
}

TEST_F(SystemPagesTest, LanguageNamesFromTheRecorderReplaceTheList)
{
    CWireBuilder b;
    // Index 1, a count of 3, then names in fields of 32 bytes. With the names replaced, index 1
    // now means Deutsch.
    b.U32(1).U8(3).Text("English", 32).Text("Deutsch", 32).Text("Svenska", 32);
    peer.Script(REQ_GET_LANGUAGE, CfgBody(b.bytes()));
    page->SendMessage(WM_USER + 200);
    CComboBox& language = page->PanelLanguage().List();
    ASSERT_EQ(language.GetCount(), 3);
    EXPECT_EQ(ItemText(language, 2), "Svenska");
    EXPECT_EQ(Shown(language), "Deutsch");
}

TEST_F(SystemPagesTest, ApplySendsLanguageMonitorAndBeeperWithTheValuesShown)
{
    // Only the fourth monitor byte differs from the read. The expected body is 3, 1, 0, 2, 1 where
    // 3, 1, 0, 0, 1 was read.
    ChooseItem(page->PanelMonitor().List(3), 2);  // dwell time "6"
    ASSERT_TRUE(page->ApplyEnabled());
    const size_t mark = peer.Requests().size();
    Click(IDC_PAGE_APPLY);
    const auto sent = Since(mark);
    // Language, the four audio channels, monitor and beeper go on every Apply.
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_LANGUAGE, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_SET_MONITOR, REQ_SET_BEEPER}));
    // The recorded length includes a 32-byte header: 32 + 4 for one value here, and 32 + 5 for the
    // monitor bytes below.
    EXPECT_EQ(sent[0].length, 36u);
    EXPECT_EQ(sent[0].body, Word(2));
    EXPECT_EQ(sent[5].length, 37u);
    EXPECT_EQ(sent[5].body, (std::vector<uint8_t>{3, 1, 0, 2, 1}));
    EXPECT_EQ(sent[6].length, 36u);
    EXPECT_EQ(sent[6].body, Word(1));
    EXPECT_FALSE(page->ApplyEnabled());
    EXPECT_FALSE(page->HasPendingChanges());
}

TEST_F(SystemPagesTest, ListsWithoutASelectionSendWhatWasRead)
{
    // SetCurSel sends no selection notice to the parent, so the page is marked as changed by hand
    // below. Without that, Apply would send nothing.
    page->PanelLanguage().List().SetCurSel(-1);
    page->PanelMonitor().List(0).SetCurSel(-1);
    page->PanelBeeper().List().SetCurSel(-1);
    page->SendMessage(WM_USER + 113);
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    const auto sent = Since(mark);
    ASSERT_EQ(sent.size(), 7u);
    // With no selection there is no index to send. The value of the last read goes out in its
    // place, and not -1.
    EXPECT_EQ(sent[0].body, Word(2));
    EXPECT_EQ(sent[5].body, (std::vector<uint8_t>{3, 1, 0, 0, 1}));
    EXPECT_EQ(sent[6].body, Word(1));
}

TEST_F(SystemPagesTest, ApplyWithTheFlagClearSendsNothing)
{
    const size_t mark = peer.Requests().size();
    // False also means that there was nothing to apply, so a false result alone does not prove
    // that a write failed.
    EXPECT_FALSE(page->Apply());
    EXPECT_TRUE(Since(mark).empty());
}

TEST_F(SystemPagesTest, AFailedWriteReportsFailureAndKeepsApply)
{
    std::vector<std::string> seen;
    CDialogAnswerer answerer([&](HWND w) {
        seen.push_back(CDialogAnswerer::ReadBox(w).text);
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    // The second argument of 1 makes the reply a refusal. The tests below refuse requests in the
    // same way.
    peer.Script(REQ_SET_MONITOR, CfgBody({}, 1));
    // The beeper is the setting changed, yet it is written after the monitor settings. The refusal
    // therefore keeps the operator's own change from being sent at all.
    ChooseItem(page->PanelBeeper().List(), 0);
    const size_t mark = peer.Requests().size();
    EXPECT_FALSE(page->Apply());
    // The chain stops at the refused monitor settings.
    EXPECT_EQ(CodesOf(Since(mark)), (std::vector<uint16_t>{REQ_SET_LANGUAGE, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_SET_MONITOR}));
    EXPECT_TRUE(page->ApplyEnabled());
    EXPECT_TRUE(page->HasPendingChanges());
    // What went through before it stays on the recorder: the operator is told.
    ASSERT_EQ(seen.size(), 1u);
    // The message names panels, not requests: the four audio writes appear as one "Audio".
    EXPECT_EQ(seen[0], "The settings were not all applied. The recorder took these before the failure:\n"
                       "Language, Audio");
}

TEST_F(SystemPagesTest, AFailedReadStopsTheChainAndClearsTheFlag)
{
    // The page is marked as changed first, so that the cleared flag at the end can only come from
    // the read.
    page->SendMessage(WM_USER + 113);
    ASSERT_TRUE(page->ApplyEnabled());
    peer.Script(REQ_GET_LANGUAGE, CfgBody({}, 1));
    const size_t mark = peer.Requests().size();
    page->SendMessage(WM_USER + 200);
    EXPECT_EQ(CodesOf(Since(mark)), (std::vector<uint16_t>{REQ_GET_CAMERA_COUNT, REQ_GET_TIME_ZONE_FLAGS, REQ_GET_TIME_ZONE_LIST,
                                                            REQ_GET_TIME_ZONE, REQ_GET_DATE_TIME, REQ_GET_LANGUAGE}));
    // Even a read cut short clears the flag, so a change that was pending before it is no longer
    // offered for Apply.
    EXPECT_FALSE(page->ApplyEnabled());
    EXPECT_FALSE(page->HasPendingChanges());
}

TEST_F(SystemPagesTest, ChoosingInAListMarksThePage)
{
    struct {
        const char* name;
        CComboBox* list;
    } lists[] = {{"language", &page->PanelLanguage().List()},
                 {"monitor 4", &page->PanelMonitor().List(4)},
                 {"beeper", &page->PanelBeeper().List()}};
    for (auto& l : lists) {
        SCOPED_TRACE(l.name);
        // The flag is cleared for each list, otherwise the first one would hide a later list that
        // sends no notice. Index 0 differs from what the three lists show, so the choice is a real
        // change.
        page->SetModifiedFlag(false);
        ASSERT_FALSE(page->ApplyEnabled());
        ChooseItem(*l.list, 0);
        EXPECT_TRUE(page->ApplyEnabled());
    }
}

TEST_F(SystemPagesTest, ActivationOpensOnTheTimeTab)
{
    page->SelectTab(5);
    ASSERT_EQ(page->GetShownPanel(), 5);
    // Called directly to stand for the operator coming back to this page, which starts again on
    // the Time tab whatever was shown before.
    page->OnSetActive();
    EXPECT_EQ(page->GetShownPanel(), 0);
}

// ---- miscellaneous ------------------------------------------------------------

namespace {

// Presses the factory reset while an operator answers its boxes.
std::vector<SeenBox> FactoryReset(CPanelMisc& panel, int answer)
{
    std::vector<SeenBox> seen;
    // The answering callback and this function both use the list of boxes, so both take the lock.
    std::mutex lock;
    CDialogAnswerer answerer([&](HWND w) {
        {
            std::lock_guard<std::mutex> hold(lock);
            // The text is read before the button is pressed, because the box is gone afterwards.
            // The lock is given up first, so it is not held while the press lets the panel go on.
            seen.push_back(CDialogAnswerer::ReadBox(w));
        }
        CDialogAnswerer::Press(w, answer);
        return true;
    });
    // Sending blocks until the panel's handler returns, and by then its boxes have been answered.
    // The list returned is therefore complete, including a box that reports a failure.
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MISC_FACTORY_DEFAULTS, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(panel.m_hWnd, IDC_MISC_FACTORY_DEFAULTS)));
    std::lock_guard<std::mutex> hold(lock);
    return seen;
}

}  // namespace

TEST_F(SystemPagesTest, MiscShowsTheFirmwareVersionOfTheLogin)
{
    EXPECT_EQ(TextOf(::GetDlgItem(page->PanelMisc().m_hWnd, IDC_MISC_FIRMWARE)), "Firmware Version   2.1.07");
}

TEST_F(SystemPagesTest, FactoryResetAnsweredNoSendsNothing)
{
    const size_t mark = peer.Requests().size();
    const auto seen = FactoryReset(page->PanelMisc(), IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "All settings will be set back to factory default values. Are you sure?");
    EXPECT_TRUE(Since(mark).empty());
}

TEST_F(SystemPagesTest, FactoryResetReadsEverythingAgain)
{
    // Without a pending change beforehand, the clear flag checked at the end would prove nothing.
    page->SendMessage(WM_USER + 113);
    const size_t mark = peer.Requests().size();
    const auto seen = FactoryReset(page->PanelMisc(), IDYES);
    EXPECT_EQ(seen.size(), 1u);
    // The reset is followed by the full chain of fifteen reads. The extra zone reads that
    // activation adds when it opens the Time tab are not part of it.
    EXPECT_EQ(CodesOf(Since(mark)),
              (std::vector<uint16_t>{REQ_FACTORY_DEFAULT, REQ_GET_CAMERA_COUNT, REQ_GET_TIME_ZONE_FLAGS, REQ_GET_TIME_ZONE_LIST,
                                     REQ_GET_TIME_ZONE, REQ_GET_DATE_TIME, REQ_GET_LANGUAGE, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC,
                                     REQ_GET_TIME_SYNC, REQ_GET_IN_OUT, REQ_GET_MONITOR, REQ_GET_BEEPER}));
    EXPECT_FALSE(page->ApplyEnabled());
    EXPECT_FALSE(page->HasPendingChanges());
}

TEST_F(SystemPagesTest, RefusedFactoryResetSaysSo)
{
    peer.Script(REQ_FACTORY_DEFAULT, CfgBody({}, 1));
    const size_t mark = peer.Requests().size();
    const auto seen = FactoryReset(page->PanelMisc(), IDYES);
    // The first box is the question and the second the report. No read follows, since the settings
    // on the recorder have not been replaced.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "Flash Information reset failed.");
    EXPECT_EQ(CodesOf(Since(mark)), (std::vector<uint16_t>{REQ_FACTORY_DEFAULT}));
}

// ---- time synchronization -------------------------------------------------------

TEST_F(SystemPagesTest, TimeSyncModeEnablesTheServerOnlyForAClient)
{
    CPanelTimeSync& panel = page->PanelTimeSync();
    CWnd* server = panel.GetDlgItem(IDC_TSYNC_SERVER);
    CComboBox* mode = static_cast<CComboBox*>(panel.GetDlgItem(IDC_TSYNC_MODE));
    ASSERT_EQ(mode->GetCount(), 2);
    EXPECT_EQ(ItemText(*mode, 0), "Client");
    EXPECT_EQ(ItemText(*mode, 1), "Master");
    // The scripted mode byte is 0, which is Client, so the server field starts enabled.
    EXPECT_TRUE(server->IsWindowEnabled());
    ChooseItem(*mode, 1);
    EXPECT_FALSE(server->IsWindowEnabled());
    EXPECT_TRUE(page->ApplyEnabled());
    ChooseItem(*mode, 0);
    EXPECT_TRUE(server->IsWindowEnabled());
}

TEST_F(SystemPagesTest, ShortTimeSyncReplyGoesBackInTheLongForm)
{
    CPanelTimeSync& panel = page->PanelTimeSync();
    // The short reply holds an address and no server name. The address is not put into the field
    // as text.
    EXPECT_EQ(TextOf(panel.GetDlgItem(IDC_TSYNC_SERVER)->m_hWnd), "");
    EXPECT_EQ(::IsDlgButtonChecked(panel.m_hWnd, IDC_TSYNC_ENABLE), BST_CHECKED);
    // Without a change on the panel nothing of it is sent.
    page->SendMessage(WM_USER + 113);
    size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    // Looks through the whole record, so no time-sync write may have been made since the page was
    // set up either.
    EXPECT_TRUE(Of(REQ_SET_TIME_SYNC).empty());
    // The operator names a server.
    panel.GetDlgItem(IDC_TSYNC_SERVER)->SetWindowText("ntp.example.net");
    EXPECT_TRUE(page->ApplyEnabled());
    mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    const auto sent = Since(mark);
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_LANGUAGE, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_SET_TIME_SYNC, REQ_SET_MONITOR, REQ_SET_BEEPER}));
    // 32 bytes of header and the 72 bytes of the long form: 4 + 64 + 4.
    EXPECT_EQ(sent[5].length, 104u);
    CWireBuilder expected;
    // The enable, mode, third and fourth bytes and the interval of 60 return as read. Only the
    // four address bytes give way to the 64-byte name.
    expected.U8(1).U8(0).U8(0).U8(7).Text("ntp.example.net", 64).U32(60);
    EXPECT_EQ(sent[5].body, expected.bytes());
}

TEST_F(SystemPagesTest, LongServerNameIsSentWhole)
{
    // The longest name that still leaves room for the closing zero in a field of 64 bytes.
    const std::string name(63, 'n');
    peer.Script(REQ_GET_TIME_SYNC, CfgBody(TimeSyncLong(0, 0, "old.example", 30)));
    page->SendMessage(WM_USER + 200);
    CPanelTimeSync& panel = page->PanelTimeSync();
    EXPECT_EQ(TextOf(panel.GetDlgItem(IDC_TSYNC_SERVER)->m_hWnd), "old.example");
    EXPECT_FALSE(page->ApplyEnabled());
    panel.GetDlgItem(IDC_TSYNC_SERVER)->SetWindowText(name.c_str());
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    const auto sent = Since(mark);
    // The seven requests of a normal Apply and the time-sync write, which sits after the four
    // audio writes.
    ASSERT_EQ(sent.size(), 8u);
    ASSERT_EQ(sent[5].code, REQ_SET_TIME_SYNC);
    ASSERT_EQ(sent[5].body.size(), 72u);
    // The name starts after the four leading bytes and fills body bytes 4 to 66. Byte 67 is its
    // closing zero, and the interval follows at 68.
    EXPECT_EQ(std::string(sent[5].body.begin() + 4, sent[5].body.begin() + 67), name);
    EXPECT_EQ(sent[5].body[67], 0);
    EXPECT_EQ(sent[5].body[2], 1);  // the server location as read
}

TEST_F(SystemPagesTest, SynchronizeAsksAtOnceAndChangesNothing)
{
    CPanelTimeSync& panel = page->PanelTimeSync();
    page->SendMessage(WM_USER + 113);
    const size_t mark = peer.Requests().size();
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TSYNC_SYNCHRONIZE, BN_CLICKED),
                      reinterpret_cast<LPARAM>(panel.GetDlgItem(IDC_TSYNC_SYNCHRONIZE)->m_hWnd));
    const auto sent = Since(mark);
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SYNC_TIME}));
    // The request is a bare 32-byte header without a body.
    EXPECT_EQ(sent[0].length, 32u);
    EXPECT_TRUE(sent[0].digestsMatch);
    // Synchronizing leaves the pending change from above alone. GetTimeSync returning false below
    // means that the panel itself has nothing to write.
    EXPECT_TRUE(page->ApplyEnabled());
    tagTimeSyncParm unchanged{};
    EXPECT_FALSE(panel.GetTimeSync(&unchanged));
}

// ---- text input device ---------------------------------------------------------

namespace {

// The text device request of the last Apply (class 5, sub-code 6), or none.
bool TextWrite(const std::vector<tagCfgPeerRequest>& sent, std::vector<uint8_t>* body)
{
    // A generic body starts with six bytes: class, sub-code and length, 16 bits each with the high
    // byte first. Bytes 1 and 3 are the low halves of the first two. The body handed out begins
    // after them, with the device byte.
    for (const tagCfgPeerRequest& r : sent)
        if (r.code == REQ_GENERIC && r.body.size() >= 6 && r.body[1] == 5 && r.body[3] == 6) {
            *body = std::vector<uint8_t>(r.body.begin() + 6, r.body.end());
            return true;
        }
    return false;
}

}  // namespace

TEST_F(SystemPagesTest, TextSyncListHoldsAllAndEveryCamera)
{
    CComboBox* sync = static_cast<CComboBox*>(page->PanelTextDevice().GetDlgItem(IDC_TEXT_SYNC));
    ASSERT_EQ(sync->GetCount(), 9);
    EXPECT_EQ(ItemText(*sync, 0), "All");
    EXPECT_EQ(ItemText(*sync, 1), "Camera 1");
    EXPECT_EQ(ItemText(*sync, 8), "Camera 8");
    EXPECT_EQ(sync->GetCurSel(), 0);
    // The read asks for device 0 (after the four audio channels).
    const auto reads = Of(REQ_GENERIC);
    // The first four generic reads belong to the audio channels, so the text device read is the
    // fifth.
    ASSERT_GE(reads.size(), 5u);
    EXPECT_EQ(reads[4].length, 39u);
    // Reads as class 5, sub-code 5, a length of 1 and the device number 0. Reads use sub-code 5
    // and writes 6, for the audio class as well.
    EXPECT_EQ(reads[4].body, (std::vector<uint8_t>{0, 5, 0, 5, 0, 1, 0}));
}

TEST_F(SystemPagesTest, TextFlagsAndCameraShowAndGoBack)
{
    peer.Script(REQ_GENERIC, CfgBody(Generic(TextDevice(0xA000, 2, "STX", "0d", 100, 1))));
    page->SendMessage(WM_USER + 200);
    CPanelTextDevice& panel = page->PanelTextDevice();
    // Flags 0xA000 have bits 15 and 13 set. Bit 15 is the recording box, and bit 13 says that one
    // camera is meant, here 2, which counts from 0 and so shows as "Camera 3".
    EXPECT_EQ(::IsDlgButtonChecked(panel.m_hWnd, IDC_TEXT_RECORDING), BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(panel.m_hWnd, IDC_TEXT_MONITORING), BST_UNCHECKED);
    CComboBox* sync = static_cast<CComboBox*>(panel.GetDlgItem(IDC_TEXT_SYNC));
    EXPECT_EQ(Shown(*sync), "Camera 3");
    // Unchecked "Seek Header" leaves the header edits disabled.
    EXPECT_FALSE(panel.GetDlgItem(IDC_TEXT_HEADER1)->IsWindowEnabled());
    // "All" chosen: bit 13 clear and camera 255; the header text still goes.
    ChooseItem(*sync, 0);
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    std::vector<uint8_t> body;
    ASSERT_TRUE(TextWrite(Since(mark), &body));
    // One device byte and the 145 bytes of the settings. Device is at 0, flags at 1, camera at 4,
    // the headers at 5 and 69, the delimiter at 133, the timeout at 142 and the lines at 144.
    ASSERT_EQ(body.size(), 146u);
    EXPECT_EQ(body[0], 0);
    // The high byte of the flags: 0xA000 without bit 13 is 0x8000, so the recording bit is still
    // there.
    EXPECT_EQ(body[1], 0x80);
    EXPECT_EQ(body[2], 0x00);
    EXPECT_EQ(body[4], 255);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[5])), "STX");
    EXPECT_EQ(body[142], 0);  // timeout, big-endian
    EXPECT_EQ(body[143], 100);
    EXPECT_EQ(body[144], 0);  // lines
    EXPECT_EQ(body[145], 1);
}

TEST_F(SystemPagesTest, TextWithoutACameraChosenSendsTheCameraRead)
{
    peer.Script(REQ_GENERIC, CfgBody(Generic(TextDevice(0xA000, 2, "STX", "0d", 100, 1))));
    page->SendMessage(WM_USER + 200);
    CPanelTextDevice& panel = page->PanelTextDevice();
    // Clearing the selection by message raises no notice. The edit of the line count below is what
    // makes the panel and the page count as changed.
    panel.SendDlgItemMessage(IDC_TEXT_SYNC, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    panel.GetDlgItem(IDC_TEXT_LINES)->SetWindowText("3");
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    std::vector<uint8_t> body;
    ASSERT_TRUE(TextWrite(Since(mark), &body));
    // With no item selected neither the camera nor bit 13 can be worked out from the list, so both
    // keep the values read, 0xA000 and 2.
    EXPECT_EQ(body[1], 0xA0);
    EXPECT_EQ(body[4], 2);
}

TEST_F(SystemPagesTest, TextDelimiterIsCheckedAsHexAndARefusalStaysPending)
{
    CPanelTextDevice& panel = page->PanelTextDevice();
    std::vector<SeenBox> seen;
    std::mutex lock;
    CDialogAnswerer answerer([&](HWND w) {
        {
            std::lock_guard<std::mutex> hold(lock);
            seen.push_back(CDialogAnswerer::ReadBox(w));
        }
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    // Refused: no text request, the chain goes on, and the Apply is not
    // done: the page stays modified with Apply enabled.
    panel.GetDlgItem(IDC_TEXT_DELIMITER)->SetWindowText("0x0a");
    size_t mark = peer.Requests().size();
    EXPECT_FALSE(page->Apply());
    EXPECT_TRUE(page->ApplyEnabled()) << "the refused delimiter is still to be sent";
    EXPECT_TRUE(page->HasPendingChanges());
    std::vector<uint8_t> body;
    EXPECT_FALSE(TextWrite(Since(mark), &body));
    EXPECT_EQ(CodesOf(Since(mark)), (std::vector<uint16_t>{REQ_SET_LANGUAGE, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_SET_MONITOR, REQ_SET_BEEPER}));
    {
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "Please enter a hexa value.");
    }
    // The next Apply checks the same text again.
    mark = peer.Requests().size();
    // Nothing was edited in between. The panel has to remember that its text is still unsent, or
    // this second Apply would skip the check and report success.
    EXPECT_FALSE(page->Apply());
    EXPECT_FALSE(TextWrite(Since(mark), &body));
    EXPECT_TRUE(page->ApplyEnabled());
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(seen.size(), 2u);
    }
    // Lower-case hex digits pass and go as typed.
    panel.GetDlgItem(IDC_TEXT_DELIMITER)->SetWindowText("0D0a");
    mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    ASSERT_TRUE(TextWrite(Since(mark), &body));
    // The delimiter field starts at 1 + 2 + 1 + 1 + 64 + 64 = 133. The letters keep the case in
    // which they were typed, and a zero follows them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[133]), 4), "0D0a");
    EXPECT_EQ(body[137], 0);
    EXPECT_FALSE(page->ApplyEnabled()) << "everything went";
}

TEST_F(SystemPagesTest, TextSpinStopsAtItsBounds)
{
    CPanelTextDevice& panel = page->PanelTextDevice();
    struct {
        const char* start;
        // A positive delta lowers the number and a negative one raises it: 10 with 1 gives 9, and
        // 10 with -1 gives 11. Results stay within 0 to 65535, so 65534 with -5 stops at 65535 and
        // does not wrap.
        int delta;
        UINT expected;
    } cases[] = {{"65535", -1, 65535}, {"65534", -5, 65535}, {"0", 1, 0}, {"10", 1, 9}, {"10", -1, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        panel.GetDlgItem(IDC_TEXT_TIMEOUT)->SetWindowText(c.start);
        // The notice of the spin control is built by hand, which allows steps such as -5 that one
        // click on an arrow would not give.
        NMUPDOWN step{};
        step.hdr.hwndFrom = panel.GetDlgItem(IDC_TEXT_TIMEOUT_SPIN)->m_hWnd;
        step.hdr.idFrom = IDC_TEXT_TIMEOUT_SPIN;
        step.hdr.code = static_cast<UINT>(UDN_DELTAPOS);
        step.iDelta = c.delta;
        panel.SendMessage(WM_NOTIFY, IDC_TEXT_TIMEOUT_SPIN, reinterpret_cast<LPARAM>(&step));
        EXPECT_EQ(::GetDlgItemInt(panel.m_hWnd, IDC_TEXT_TIMEOUT, nullptr, FALSE), c.expected);
    }
}

TEST_F(SystemPagesTest, RefusedCameraCountStopsTheReadChain)
{
    peer.Script(REQ_GET_CAMERA_COUNT, CfgBody({}, 1));
    const size_t mark = peer.Requests().size();
    page->SendMessage(WM_USER + 200);
    // The camera count is the first read of the chain, so refusing it leaves no other request.
    EXPECT_EQ(CodesOf(Since(mark)), (std::vector<uint16_t>{REQ_GET_CAMERA_COUNT}));
}

// ---- the Connectivity page ------------------------------------------------------

namespace {

class ConnectivityPageTest : public PageInSheetTest<CPage3NetworkVelkoDvr> {
protected:
    // Gives places relative to the page, so the expected rectangles do not depend on where the
    // sheet stands on the screen.
    CRect InPage(HWND w) { return InWindow(w, page->m_hWnd); }
};

}  // namespace

TEST_F(ConnectivityPageTest, SixTabsAndTheDialUpPanelWithoutOne)
{
    CSkinTabCtrl& tabs = page->GetTabs();
    const char* captions[] = {"Network", "xDSL", "HTTP Port", "COM Port", "PSTN Dial-In", "Email Setup"};
    const UINT templates[] = {342, 343, 345, 346, 347, 336};
    ASSERT_EQ(tabs.GetItemCount(), 6);
    ASSERT_EQ(page->GetPanelCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TabText(tabs, i), captions[i]);
        EXPECT_EQ(page->GetPanel(i)->GetTemplateId(), templates[i]);
        EXPECT_EQ(InPage(page->GetPanel(i)->m_hWnd), CRect(28, 46, 28 + 488, 46 + 400));
    }
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(page->GetShownPanel(), 0);
    // The dial-up panel exists, hidden, at its template's place.
    CSettingsPanel& dialUp = page->PanelDialUp();
    // The panel is a real window but not counted in GetPanelCount, so selecting tabs can neither
    // reach nor show it. The loop below tries all six.
    ASSERT_TRUE(::IsWindow(dialUp.m_hWnd));
    EXPECT_EQ(dialUp.GetTemplateId(), 348u);
    EXPECT_FALSE(dialUp.IsWindowVisible());
    EXPECT_EQ(InPage(dialUp.m_hWnd).TopLeft(), CPoint(0, 0));
    for (int tab = 0; tab < 6; ++tab) {
        page->SelectTab(tab);
        EXPECT_EQ(page->GetShownPanel(), tab);
        EXPECT_FALSE(dialUp.IsWindowVisible());
    }
}

TEST_F(ConnectivityPageTest, PanelChangeNoticeEnablesApply)
{
    HWND apply = ::GetDlgItem(page->m_hWnd, IDC_PAGE_APPLY);
    EXPECT_FALSE(::IsWindowEnabled(apply));
    // Sent straight to the page here, while the System page test goes through a panel's parent.
    page->SendMessage(WM_USER + 113);
    EXPECT_TRUE(::IsWindowEnabled(apply));
    page->SetModifiedFlag(false);
    EXPECT_FALSE(::IsWindowEnabled(apply));
}

// ---- date, time and time zone -----------------------------------------------------

namespace {

// Reads and writes of the audio settings carry the same request code, so this list also stands for
// the four audio reads where a read chain is expected.
const std::vector<uint16_t> kAudioWrites{REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC};

// Puts expected chains together from named pieces, which keeps the order of the requests readable.
std::vector<uint16_t> Join(std::initializer_list<std::vector<uint16_t>> parts)
{
    std::vector<uint16_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Answers every box (OK, or the given answer where it asks Yes or No) and
// keeps what each said.
class CBoxAnswers {
public:
    explicit CBoxAnswers(int yesOrNo)
        : m_answerer([this, yesOrNo](HWND w) {
              {
                  std::lock_guard<std::mutex> hold(m_lock);
                  m_seen.push_back(CDialogAnswerer::ReadBox(w).text);
              }
              // A box with a Yes button is taken as a question and gets the given answer. Any
              // other box is closed with OK, so one object can serve a test that meets both kinds.
              CDialogAnswerer::Press(w, ::GetDlgItem(w, IDYES) ? yesOrNo : IDOK);
              return true;
          })
    {
    }
    // Returns a copy made under the lock, so a test can compare it while the callback may still
    // add to the list.
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_seen;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_seen;
    // Declared last on purpose. Members are built in this order and destroyed in reverse, so the
    // lock and the list exist before the callback can run and outlive the answerer that uses them.
    CDialogAnswerer m_answerer;
};

SYSTEMTIME PickerTime(CPanelDateTime& panel)
{
    SYSTEMTIME st{};
    panel.Picker().GetTime(&st);
    return st;
}

// The body of a zone write: four 32-bit values, 16 bytes. A time of 0 in it leaves the recorder's
// clock alone.
std::vector<uint8_t> ZoneBody(uint32_t time, uint32_t index, int32_t offset, uint32_t autoAdjust)
{
    CWireBuilder b;
    b.U32(time).U32(index).U32(static_cast<uint32_t>(offset)).U32(autoAdjust);
    return b.bytes();
}

bool CheckBoxShown(CPanelDateTime& panel)
{
    // True only while the panel is visible too, so the Time tab has to be the one shown when this
    // is asked.
    return ::IsWindowVisible(::GetDlgItem(panel.m_hWnd, IDC_TIME_AUTO_ADJUST)) != FALSE;
}

bool CheckBoxChecked(CPanelDateTime& panel)
{
    return ::IsDlgButtonChecked(panel.m_hWnd, IDC_TIME_AUTO_ADJUST) == BST_CHECKED;
}

const char kZoneNotSet[] = "The timezone is not set. please set it!";

}  // namespace

TEST_F(SystemPagesTest, ActivationSendsFifteenReadsThenTheTimeTabsThree)
{
    const std::vector<uint16_t> zone{REQ_GET_TIME_ZONE_FLAGS, REQ_GET_TIME_ZONE_LIST, REQ_GET_TIME_ZONE};
    // The last three are the zone reads of the Time tab being shown, made on top of the fifteen of
    // the chain.
    EXPECT_EQ(Codes(), Join({{REQ_GET_CAMERA_COUNT}, zone, {REQ_GET_DATE_TIME, REQ_GET_LANGUAGE}, kAudioWrites,
                             {REQ_GENERIC, REQ_GET_TIME_SYNC, REQ_GET_IN_OUT, REQ_GET_MONITOR, REQ_GET_BEEPER}, zone}));
    // The audio reads ask for channels 0 to 3, one byte each.
    const auto generic = Of(REQ_GENERIC);
    ASSERT_GE(generic.size(), 4u);
    for (uint8_t c = 0; c < 4; ++c) {
        EXPECT_EQ(generic[c].length, 39u);
        // Class 4, sub-code 5, a length of 1, then the channel counted from 0. With the 32-byte
        // header that makes 39 bytes.
        EXPECT_EQ(generic[c].body, (std::vector<uint8_t>{0, 4, 0, 5, 0, 1, c}));
    }
}

TEST_F(SystemPagesTest, OnlyTheTimeTabReadsAgainWhenChosen)
{
    const size_t mark = peer.Requests().size();
    for (int tab = 1; tab < 9; ++tab)
        page->SelectTab(tab);
    // The other eight panels show what the last chain read and ask for nothing when they are
    // chosen.
    EXPECT_TRUE(Since(mark).empty());
    page->SelectTab(0);
    EXPECT_EQ(CodesOf(Since(mark)),
              (std::vector<uint16_t>{REQ_GET_TIME_ZONE_FLAGS, REQ_GET_TIME_ZONE_LIST, REQ_GET_TIME_ZONE}));
}

TEST_F(SystemPagesTest, TimePanelShowsZoneClockAndFormats)
{
    CPanelDateTime& panel = page->PanelDateTime();
    ASSERT_EQ(panel.ZoneList().GetCount(), 74);
    EXPECT_EQ(ItemText(panel.ZoneList(), 0), "(GMT-12:00) Baker Island, Howland Island");
    EXPECT_EQ(panel.ZoneList().GetCurSel(), static_cast<int>(kZoneBerlin));
    EXPECT_EQ(panel.ZoneOffset(), kBerlinOffset);
    // Berlin keeps daylight saving: the box shows the recorder's auto-adjust.
    EXPECT_TRUE(CheckBoxShown(panel));
    EXPECT_TRUE(CheckBoxChecked(panel));
    // 10:20:30 UTC is 11:20:30 in Berlin while no daylight saving is in effect.
    const SYSTEMTIME st = PickerTime(panel);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 7);
    EXPECT_EQ(st.wDay, 15);
    // The shown hour is the UTC clock plus the zone's 3600 seconds. The reply says that daylight
    // saving is not in effect, and the panel goes by that even for a day in July.
    EXPECT_EQ(st.wHour, 11);
    EXPECT_EQ(st.wMinute, 20);
    EXPECT_EQ(st.wSecond, 30);
    SYSTEMTIME days[2] = {};
    // The range is read as first and last day. Both have to be the 15th, so exactly one day is
    // marked.
    ASSERT_TRUE(panel.Calendar().GetSelRange(days));
    EXPECT_EQ(days[0].wDay, 15);
    EXPECT_EQ(days[1].wDay, 15);
    EXPECT_EQ(days[0].wMonth, 7);
    // The recorder's clock is shown, not edited.
    EXPECT_FALSE(panel.Calendar().IsWindowEnabled());
    EXPECT_FALSE(panel.Picker().IsWindowEnabled());
    // Format byte 0x10: date index 1, time index 0.
    ASSERT_EQ(panel.DateFormatList().GetCount(), 3);
    EXPECT_EQ(Shown(panel.DateFormatList()), "MM/DD/YYYY");
    EXPECT_EQ(Shown(panel.TimeFormatList()), "24H");
    EXPECT_STREQ(panel.PickerFormat(), "HH:mm:ss");
}

TEST_F(SystemPagesTest, DaylightSavingInEffectShowsMidnightUtcAsTwoOClock)
{
    ScriptZone(1710028800u, kZoneBerlin, kBerlinOffset, 1, 1, {});  // 2024-03-10 00:00 UTC
    page->SendMessage(WM_USER + 200);
    const SYSTEMTIME st = PickerTime(page->PanelDateTime());
    EXPECT_EQ(st.wDay, 10);
    EXPECT_EQ(st.wMonth, 3);
    // Midnight plus 3600 seconds for the zone and another hour for daylight saving. The hour comes
    // from the reply's last value being 1, not from the date.
    EXPECT_EQ(st.wHour, 2);
    EXPECT_EQ(st.wMinute, 0);
}

TEST_F(SystemPagesTest, AClockIn1970LeavesCalendarAndPickerAsTheyWere)
{
    ScriptZone(0, kZoneBerlin, kBerlinOffset, 1, 0, {});
    page->SendMessage(WM_USER + 200);
    const SYSTEMTIME st = PickerTime(page->PanelDateTime());
    // A clock of 0 is not shown. Year and hour are still those of the first read, 2024 and 11.
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wHour, 11);
}

TEST_F(SystemPagesTest, ANegativeClockIsReportedHalfASecondLater)
{
    CBoxAnswers boxes(IDOK);
    // As a signed number this is -16, which the panel treats as a clock error and not as a date
    // far in the future.
    ScriptZone(0xFFFFFFF0u, kZoneBerlin, kBerlinOffset, 1, 0, {});
    page->SendMessage(WM_USER + 200);
    // Nothing yet: the report waits for the panel's timer.
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Texts().empty(); }, 5000));
    // Goes on handling messages for another 700 ms, longer than the half second of the timer, so a
    // timer that was not stopped would show a second box.
    PumpUntil([] { return false; }, 700);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Time Error! Please reset the time. "}));
    EXPECT_EQ(PickerTime(page->PanelDateTime()).wHour, 11);
}

TEST_F(SystemPagesTest, AutoAdjustIsHiddenForAZoneWithoutDaylightSaving)
{
    // Auto-adjust is scripted as 1, so the hidden and unchecked box comes from the zone's rule and
    // not from the reply.
    ScriptZone(kClock, kZoneWestAfrica, 3600, 1, 0, {});
    page->SendMessage(WM_USER + 200);
    CPanelDateTime& panel = page->PanelDateTime();
    EXPECT_EQ(panel.ZoneList().GetCurSel(), static_cast<int>(kZoneWestAfrica));
    EXPECT_FALSE(CheckBoxShown(panel));
    EXPECT_FALSE(CheckBoxChecked(panel));
}

TEST_F(SystemPagesTest, ChoosingAZoneShowsTheCheckBoxOnlyWithDaylightSaving)
{
    CPanelDateTime& panel = page->PanelDateTime();
    ChooseItem(panel.ZoneList(), kZoneWestAfrica);
    EXPECT_FALSE(CheckBoxShown(panel));
    EXPECT_FALSE(CheckBoxChecked(panel));
    EXPECT_TRUE(page->ApplyEnabled());
    ChooseItem(panel.ZoneList(), kZoneBerlin);
    EXPECT_TRUE(CheckBoxShown(panel));
    // Passing through the zone without daylight saving cleared the box. Coming back to one that
    // has it checks the box again.
    EXPECT_TRUE(CheckBoxChecked(panel));
}

TEST_F(SystemPagesTest, AmPmAloneSendsTheFormatByteAndNoWarning)
{
    CBoxAnswers boxes(IDNO);
    CPanelDateTime& panel = page->PanelDateTime();
    ChooseItem(panel.TimeFormatList(), 1);
    EXPECT_STREQ(panel.PickerFormat(), "tt hh:mm:ss");
    EXPECT_TRUE(page->ApplyEnabled());
    size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    auto sent = Since(mark);
    ASSERT_EQ(CodesOf(sent), Join({{REQ_SET_DATE_TIME, REQ_SET_LANGUAGE}, kAudioWrites, {REQ_SET_MONITOR, REQ_SET_BEEPER}}));
    // 32 bytes of header and 27 of body: the format byte and bytes 1 to 26.
    EXPECT_EQ(sent[0].length, 59u);
    // Date index 1 x 16 + time index 1; bytes 1 to 26 as read, byte 27 not sent.
    std::vector<uint8_t> expected = DateTime(0x11);
    // Removes byte 27, the profile in force, which is part of the reply but not of the write.
    expected.pop_back();
    EXPECT_EQ(sent[0].body, expected);
    EXPECT_TRUE(boxes.Texts().empty());
    // Sent once: the next Apply has no format to send.
    page->SendMessage(WM_USER + 113);
    mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    EXPECT_EQ(CodesOf(Since(mark)), Join({{REQ_SET_LANGUAGE}, kAudioWrites, {REQ_SET_MONITOR, REQ_SET_BEEPER}}));
}

TEST_F(SystemPagesTest, AZoneChangeAnsweredYesSendsItAndReadsTheZoneAgain)
{
    CBoxAnswers boxes(IDYES);
    ChooseItem(page->PanelDateTime().ZoneList(), kZoneWestAfrica);
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    const auto sent = Since(mark);
    // The accepted zone is read back right after the write, before the chain goes on to the
    // language settings.
    ASSERT_EQ(CodesOf(sent), Join({{REQ_SET_TIME_ZONE, REQ_GET_TIME_ZONE, REQ_SET_LANGUAGE}, kAudioWrites,
                                   {REQ_SET_MONITOR, REQ_SET_BEEPER}}));
    EXPECT_EQ(sent[0].length, 48u);
    // The clock left alone, the new row with its offset, the box unchecked.
    EXPECT_EQ(sent[0].body, ZoneBody(0, kZoneWestAfrica, 3600, 0));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Warning!  All images on disk will be deleted.  Continue?"}));
}

TEST_F(SystemPagesTest, AZoneChangeAnsweredNoSendsNothingAndShowsTheRecordersZone)
{
    CBoxAnswers boxes(IDNO);
    CPanelDateTime& panel = page->PanelDateTime();
    ChooseItem(panel.ZoneList(), kZoneWestAfrica);
    const size_t mark = peer.Requests().size();
    // Declining is not a failure: Apply returns true, the other settings are still written and the
    // flag ends up clear.
    ASSERT_TRUE(page->Apply());
    EXPECT_EQ(CodesOf(Since(mark)), Join({{REQ_GET_TIME_ZONE, REQ_GET_DATE_TIME, REQ_SET_LANGUAGE}, kAudioWrites,
                                          {REQ_SET_MONITOR, REQ_SET_BEEPER}}));
    EXPECT_EQ(boxes.Texts().size(), 1u);
    // The choice in the list is dropped in favour of the recorder's zone, which the two reads
    // above fetched again.
    EXPECT_EQ(panel.ZoneList().GetCurSel(), static_cast<int>(kZoneBerlin));
    EXPECT_FALSE(page->ApplyEnabled());
}

TEST_F(SystemPagesTest, ZoneIndexesBeyondTheTable)
{
    const struct {
        uint32_t index;
        bool read;
    } cases[] = {{74, true}, {75, true}, {76, false}, {0xFFFFFFFFu, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CBoxAnswers boxes(IDOK);
        ScriptZone(kClock, c.index, 7200, 0, 0, {});
        const size_t mark = peer.Requests().size();
        page->SendMessage(WM_USER + 200);
        CPanelDateTime& panel = page->PanelDateTime();
        if (c.read) {
            // Read, but no row of the table: nothing chosen, the recorder's
            // own offset for the clock, and the operator is told.
            EXPECT_EQ(Since(mark).back().code, REQ_GET_BEEPER);
            EXPECT_EQ(panel.ZoneList().GetCurSel(), CB_ERR);
            EXPECT_EQ(panel.ZoneOffset(), 7200);
            // 10:20 UTC plus the 7200 seconds from the reply. With no row to look up, the offset
            // can only come from there.
            EXPECT_EQ(PickerTime(panel).wHour, 12);
            EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kZoneNotSet}));
        } else {
            // Refused without a message: the chain stops at the zone.
            EXPECT_EQ(CodesOf(Since(mark)), (std::vector<uint16_t>{REQ_GET_CAMERA_COUNT, REQ_GET_TIME_ZONE_FLAGS,
                                                                    REQ_GET_TIME_ZONE_LIST, REQ_GET_TIME_ZONE}));
            EXPECT_TRUE(boxes.Texts().empty());
        }
    }
}

TEST_F(SystemPagesTest, ApplyWithoutAZoneSendsNoZoneAndGoesOn)
{
    CBoxAnswers boxes(IDYES);
    ScriptZone(kClock, 74, 7200, 0, 0, {});
    page->SendMessage(WM_USER + 200);
    page->SendMessage(WM_USER + 113);
    const size_t mark = peer.Requests().size();
    // The chain is not cut short as it is after a refused write. The other settings go out, but
    // the result is false and the page stays pending because the zone is still owed.
    EXPECT_FALSE(page->Apply()) << "the zone was not sent: the Apply is not done";
    EXPECT_EQ(CodesOf(Since(mark)), Join({{REQ_SET_LANGUAGE}, kAudioWrites, {REQ_SET_MONITOR, REQ_SET_BEEPER}}));
    EXPECT_TRUE(page->ApplyEnabled());
    EXPECT_TRUE(page->HasPendingChanges());
    // Once for the read, once for the Apply; never the zone warning.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kZoneNotSet, kZoneNotSet}));
}

TEST_F(SystemPagesTest, ZoneFlagsFromTheRecorderMarkTheTableRows)
{
    std::vector<uint8_t> flags(74, 0);
    flags[kZoneWestAfrica] = 3;
    ScriptZone(kClock, kZoneWestAfrica, 3600, 1, 0, flags);
    page->SendMessage(WM_USER + 200);
    EXPECT_EQ(ZoneRuleIndex(g_TimeZones[kZoneWestAfrica]), 3u);
    // The reply replaces the rules of all rows. Berlin had rule 2 from the fixture's first read
    // and loses it here, because its flag is 0 this time.
    EXPECT_EQ(ZoneRuleIndex(g_TimeZones[kZoneBerlin]), 0u);
    EXPECT_TRUE(CheckBoxShown(page->PanelDateTime()));
    EXPECT_TRUE(CheckBoxChecked(page->PanelDateTime()));
}

// ---- audio -----------------------------------------------------------------------

namespace {

// A click on a cell that is not the focus cell; the grid asks its owner
// before any editor would open.
void ClickCell(CGridCtrl& grid, int row, int col)
{
    CRect cell;
    ASSERT_TRUE(grid.GetCellRect(row, col, &cell));
    // The centre of the cell keeps the click away from the borders, where a grid may take it for
    // the start of a column resize.
    const LPARAM at = MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y);
    ::PostMessageA(grid.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageA(grid.m_hWnd, WM_LBUTTONUP, 0, at);
    // The posted clicks are handled only while messages are pumped. The condition never holds, so
    // this runs for the full 150 ms.
    PumpUntil([] { return false; }, 150);
}

// The audio writes of the last Apply: channel byte first, then the entries.
std::vector<std::vector<uint8_t>> AudioWrites(const std::vector<tagCfgPeerRequest>& sent)
{
    std::vector<std::vector<uint8_t>> out;
    // Class 4 with sub-code 6 is an audio write. The check keeps out the text device write, which
    // uses the same request code with class 5.
    for (const tagCfgPeerRequest& r : sent)
        if (r.code == REQ_GENERIC && r.body.size() >= 6 && r.body[1] == 4 && r.body[3] == 6)
            out.emplace_back(r.body.begin() + 6, r.body.end());
    return out;
}

}  // namespace

TEST_F(SystemPagesTest, AudioGridShowsTheSelectedPeriod)
{
    CPanelAudio& panel = page->PanelAudio();
    CGridCtrl& grid = panel.Grid();
    // One heading row and a row for each of the four channels, so channel n is in row n.
    ASSERT_EQ(grid.GetRowCount(), 5);
    ASSERT_EQ(grid.GetColumnCount(), 4);
    EXPECT_EQ(std::string(grid.GetItemText(0, 0)), "Ch.");
    EXPECT_EQ(std::string(grid.GetItemText(0, 1)), "Monitoring");
    EXPECT_EQ(std::string(grid.GetItemText(0, 2)), "Recording");
    EXPECT_EQ(std::string(grid.GetItemText(0, 3)), "Gain");
    EXPECT_EQ(std::string(grid.GetItemText(4, 0)), "4");
    EXPECT_EQ(panel.Periods().GetItemCount(), 4);
    EXPECT_EQ(TabText(panel.Periods(), 1), " Weekday Night ");
    EXPECT_EQ(InWindow(grid.m_hWnd, panel.m_hWnd), CRect(14, 36, 14 + 441, 36 + 101));
    // Period 0 of every channel: flags 0x1000, gain 5.
    for (int row = 1; row <= 4; ++row) {
        // Image 1 is a checked cell and 0 an empty one.
        EXPECT_EQ(grid.GetItemImage(row, 1), 1);
        EXPECT_EQ(grid.GetItemImage(row, 2), 0);
        EXPECT_EQ(std::string(grid.GetItemText(row, 3)), "5");
    }
    // Period 3: flags 0, gain 8.
    panel.Periods().SetCurSel(3);
    EXPECT_EQ(panel.ShownPeriod(), 3);
    EXPECT_EQ(grid.GetItemImage(2, 1), 0);
    EXPECT_EQ(std::string(grid.GetItemText(2, 3)), "8");
    // Looking at another period reloads the grid but is not a change.
    EXPECT_FALSE(page->ApplyEnabled());
}

TEST_F(SystemPagesTest, AudioCheckCellsToggleWithoutAnEditor)
{
    CPanelAudio& panel = page->PanelAudio();
    page->SelectTab(2);
    CGridCtrl& grid = panel.Grid();
    ClickCell(grid, 2, 1);
    EXPECT_EQ(grid.GetItemImage(2, 1), 0);
    // A check cell flips on the click itself and must leave no edit window behind in the grid.
    EXPECT_EQ(::GetDlgItem(grid.m_hWnd, IDC_GRID_EDITOR), nullptr);
    EXPECT_TRUE(page->ApplyEnabled());
    ClickCell(grid, 3, 2);
    EXPECT_EQ(grid.GetItemImage(3, 2), 1);
    EXPECT_EQ(::GetDlgItem(grid.m_hWnd, IDC_GRID_EDITOR), nullptr);
}

TEST_F(SystemPagesTest, AudioPeriodsSurviveTabSwitchesAndGoInTheirEntries)
{
    CPanelAudio& panel = page->PanelAudio();
    CGridCtrl& grid = panel.Grid();
    // Weekday Night (0x2000 read): monitoring on for channel 1.
    panel.Periods().SetCurSel(1);
    grid.SetItemImage(1, 1, 1);
    // Leaving a period stores the grid's cells into it before the next period is loaded. Without
    // that step, the check set above would be lost on coming back.
    panel.Periods().SetCurSel(2);
    EXPECT_EQ(grid.GetItemImage(1, 1), 1);  // Weekend Day reads 0x3000
    grid.SetItemImage(1, 1, 0);
    panel.Periods().SetCurSel(1);
    EXPECT_EQ(grid.GetItemImage(1, 1), 1);
    EXPECT_EQ(grid.GetItemImage(1, 2), 1);
    // Cells set from code send no notice, so the page has to be told before it will apply
    // anything.
    page->SendMessage(WM_USER + 113);
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    const auto sent = Since(mark);
    const auto writes = AudioWrites(sent);
    ASSERT_EQ(writes.size(), 4u);
    // 32 bytes of header, 6 of class, sub-code and length, then 17 of content: the channel and
    // four entries of 4 bytes.
    for (const tagCfgPeerRequest& r : sent)
        if (r.code == REQ_GENERIC)
            EXPECT_EQ(r.length, 55u);
    // Channel 0: periods 0 to 3 as flags, spare, gain.
    EXPECT_EQ(writes[0], (std::vector<uint8_t>{0, 0x10, 0, 0, 5, 0x30, 0, 0, 6, 0x20, 0, 0, 7, 0, 0, 0, 8}));
    EXPECT_EQ(writes[3][0], 3);
    // The last channel was not touched, so its flags go back exactly as scripted. Channel 0 above
    // differs in periods 1 and 2, where 0x20 became 0x30 and 0x30 became 0x20.
    EXPECT_EQ(writes[3], (std::vector<uint8_t>{3, 0x10, 0, 0, 5, 0x20, 0, 0, 6, 0x30, 0, 0, 7, 0, 0, 0, 8}));
}

TEST_F(SystemPagesTest, AudioKeepsOtherFlagBitsAndAnyGain)
{
    // Channel entries: 0x1001 with gain 12, then 0x2003 with gain 200.
    CWireBuilder b;
    b.U16(0x1001).U8(9).U8(12).U16(0x2003).U8(0).U8(200);
    peer.ScriptGeneric(4, 5, CfgBody(Generic(b.bytes())));
    page->SendMessage(WM_USER + 200);
    CGridCtrl& grid = page->PanelAudio().Grid();
    EXPECT_EQ(grid.GetItemImage(1, 1), 1);
    // A gain outside the choices 0 to 9 is still shown as the number read.
    EXPECT_EQ(std::string(grid.GetItemText(1, 3)), "12");
    page->SendMessage(WM_USER + 113);
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    const auto writes = AudioWrites(Since(mark));
    ASSERT_EQ(writes.size(), 4u);
    // The period shown and one never shown keep their other bits, the spare
    // byte and the gain; the short reply left periods 2 and 3 at 0.
    EXPECT_EQ(writes[1], (std::vector<uint8_t>{1, 0x10, 0x01, 9, 12, 0x20, 0x03, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A gain cell whose text is none of the choices 0 to 9 (as a paste could
// leave it) keeps the gain read: "300" went to the recorder as 44.
TEST_F(SystemPagesTest, AudioGainTextThatIsNoChoiceLeavesTheGainAsRead)
{
    CGridCtrl& grid = page->PanelAudio().Grid();
    grid.SetItemText(1, 3, "300");
    grid.SetItemText(2, 3, "9");
    page->SendMessage(WM_USER + 113);
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    const auto writes = AudioWrites(Since(mark));
    ASSERT_EQ(writes.size(), 4u);
    // Index 4 is the gain of the first period: the channel byte, two bytes of flags and the spare
    // come before it.
    EXPECT_EQ(writes[0][4], 5) << "channel 1 keeps the gain it read";
    EXPECT_EQ(writes[1][4], 9) << "channel 2 takes the gain chosen";
}

TEST_F(SystemPagesTest, AudioGainOpensItsChoiceList)
{
    CPanelAudio& panel = page->PanelAudio();
    page->SelectTab(2);
    CGridCtrl& grid = panel.Grid();
    // With the focus already on the cell, the click opens the editor. On another cell it would
    // only move the focus there.
    grid.SetFocusCell(1, 3);
    ClickCell(grid, 1, 3);
    const HWND editor = ::GetDlgItem(grid.m_hWnd, IDC_GRID_EDITOR);
    ASSERT_NE(editor, nullptr);
    // The ten choices are the gains 0 to 9.
    EXPECT_EQ(::SendMessageA(editor, CB_GETCOUNT, 0, 0), 10);
    EXPECT_TRUE(page->ApplyEnabled());
}

// ---- in- and outputs -------------------------------------------------------------

namespace {

// The in/out write of the last Apply, or an empty body.
std::vector<uint8_t> InOutWrite(const std::vector<tagCfgPeerRequest>& sent)
{
    // Returns as soon as the code matches. Because a real write always has 65 bytes here, an empty
    // result can only mean that no such request was sent.
    for (const tagCfgPeerRequest& r : sent)
        if (r.code == REQ_SET_IN_OUT)
            return r.body;
    return {};
}

}  // namespace

TEST_F(SystemPagesTest, InOutGridsShowTheModesAndTheDwellTime)
{
    CPanelInOut& panel = page->PanelInOut();
    ASSERT_EQ(panel.Columns(), 4);  // a login of an unknown class
    for (CGridCtrl* grid : {&panel.InputGrid(), &panel.OutputGrid()}) {
        ASSERT_EQ(grid->GetRowCount(), 2);
        ASSERT_EQ(grid->GetColumnCount(), 4);
        EXPECT_EQ(std::string(grid->GetItemText(0, 3)), "4");
        // Four columns of 100 and a border of 2 give the width of 402 checked below, and two rows
        // of 18 with the border give the height of 38.
        EXPECT_EQ(grid->GetColumnWidth(2), 100);
        EXPECT_EQ(grid->GetRowHeight(1), 18);
        // Four columns fit the window made for them: no scroll bars.
        EXPECT_EQ(::GetWindowLongA(grid->m_hWnd, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
    }
    EXPECT_EQ(InWindow(panel.InputGrid().m_hWnd, panel.m_hWnd), CRect(20, 25, 20 + 402, 25 + 38));
    EXPECT_EQ(InWindow(panel.OutputGrid().m_hWnd, panel.m_hWnd), CRect(20, 110, 20 + 402, 110 + 38));
    EXPECT_EQ(std::string(panel.InputGrid().GetItemText(1, 0)), "N.O.");
    EXPECT_EQ(std::string(panel.OutputGrid().GetItemText(1, 3)), "N.C.");
    CComboBox& dwell = panel.DwellList();
    // Off and Follows come first, then 1 to 20 at indexes 2 to 21, then the coarser steps from 25
    // to 60 at 22 to 29. The scripted index 3 therefore shows "2".
    ASSERT_EQ(dwell.GetCount(), 30);
    EXPECT_EQ(ItemText(dwell, 0), "Off");
    EXPECT_EQ(ItemText(dwell, 1), "Follows");
    EXPECT_EQ(ItemText(dwell, 2), "1");
    EXPECT_EQ(ItemText(dwell, 21), "20");
    EXPECT_EQ(ItemText(dwell, 22), "25");
    EXPECT_EQ(ItemText(dwell, 29), "60");
    EXPECT_EQ(dwell.GetCurSel(), 3);
}

TEST_F(SystemPagesTest, OutputThreeNormallyClosedSendsByte34)
{
    peer.Script(REQ_GET_IN_OUT, CfgBody(InOut(1, 1, 3)));
    page->SendMessage(WM_USER + 200);
    CPanelInOut& panel = page->PanelInOut();
    // Nothing changed: no in/out request.
    page->SendMessage(WM_USER + 113);
    size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    EXPECT_TRUE(InOutWrite(Since(mark)).empty());
    // The operator's choice in the output grid's list.
    panel.OutputGrid().SetItemText(1, 2, "N.C.");
    page->SendMessage(WM_USER + 113);
    mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    const auto sent = Since(mark);
    const std::vector<uint8_t> body = InOutWrite(sent);
    ASSERT_EQ(body.size(), 65u);
    for (const tagCfgPeerRequest& r : sent)
        if (r.code == REQ_SET_IN_OUT)
            EXPECT_EQ(r.length, 97u);
    // The recorder reported mode 1 for all 32 inputs and outputs, but only the four columns shown
    // are written. The positions beyond them go out as 0.
    std::vector<uint8_t> expected(65, 0);
    for (int c = 0; c < 4; ++c)
        expected[c] = expected[32 + c] = 1;
    expected[34] = 2;
    expected[64] = 3;
    EXPECT_EQ(body, expected);
}

TEST_F(SystemPagesTest, InOutModesOutsideTheTwoTexts)
{
    std::vector<uint8_t> reply = InOut(1, 2, 5);
    reply[0] = 0;   // shown as "N.O."
    reply[1] = 7;   // shown by its number
    peer.Script(REQ_GET_IN_OUT, CfgBody(reply));
    page->SendMessage(WM_USER + 200);
    CPanelInOut& panel = page->PanelInOut();
    EXPECT_EQ(std::string(panel.InputGrid().GetItemText(1, 0)), "N.O.");
    EXPECT_EQ(std::string(panel.InputGrid().GetItemText(1, 1)), "7");
    // Neither counts as a change.
    tagInOutParm now{};
    // GetInOut returns false while nothing differs from the read, so a mode that the list cannot
    // offer does not by itself cause a write.
    EXPECT_FALSE(panel.GetInOut(&now));
    // Another change sends mode 7 back as it was, and the 0 as 1.
    ChooseItem(panel.DwellList(), 1);
    EXPECT_TRUE(page->ApplyEnabled());
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    const std::vector<uint8_t> body = InOutWrite(Since(mark));
    ASSERT_EQ(body.size(), 65u);
    EXPECT_EQ(body[0], 1);
    EXPECT_EQ(body[1], 7);
    EXPECT_EQ(body[64], 1);
}

TEST_F(SystemPagesTest, DwellListWithoutASelectionSendsTheIndexRead)
{
    CPanelInOut& panel = page->PanelInOut();
    panel.DwellList().SetCurSel(-1);
    // An input mode is changed as well, so that the panel has something to send. N.C. is written
    // as 2.
    panel.InputGrid().SetItemText(1, 0, "N.C.");
    page->SendMessage(WM_USER + 113);
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    const std::vector<uint8_t> body = InOutWrite(Since(mark));
    ASSERT_EQ(body.size(), 65u);
    EXPECT_EQ(body[0], 2);
    // The dwell index comes from the read, because the list has no selection to give one.
    EXPECT_EQ(body[64], 3);
}

TEST_F(SystemPagesTest, SixteenChannelLoginsShowSixteenColumnsCappedInWidth)
{
    for (int channelClass : {2, 3}) {
        SCOPED_TRACE(channelClass);
        // The number of columns is settled while the panel is created, so the class has to be set
        // before CreatePanel. That is also why a new panel is made instead of using the page's.
        // The global goes back to -1 straight after.
        g_SessionModelIndex = channelClass;
        CPanelInOut panel;
        ASSERT_TRUE(panel.CreatePanel(host.get()));
        g_SessionModelIndex = -1;
        EXPECT_EQ(panel.Columns(), 16);
        EXPECT_EQ(panel.InputGrid().GetColumnCount(), 16);
        int width = 0;
        for (int c = 0; c < 16; ++c)
            width += panel.OutputGrid().GetColumnWidth(c);
        EXPECT_GT(width, 16 * 20);  // sized to the texts
        // Up to 470 pixels of content plus border the window fits its columns. Beyond that it
        // stays at 472 and gains 16 pixels of height for a horizontal scroll bar, so 18 + 18 + 2
        // becomes 54.
        const bool capped = width + 2 > 470;
        const CRect r = InWindow(panel.OutputGrid().m_hWnd, panel.m_hWnd);
        EXPECT_EQ(r.left, 20);
        EXPECT_EQ(r.top, 110);
        EXPECT_EQ(r.Width(), capped ? 472 : width + 2);
        EXPECT_EQ(r.Height(), 18 + 18 + (capped ? 16 : 0) + 2);
    }
}

TEST_F(SystemPagesTest, InOutTabPaintsItsGridsInTheSettingsColours)
{
    peer.Script(REQ_GET_IN_OUT, CfgBody(InOut(1, 2, 3)));
    // The grid has to be on the screen for the captures below, and its panel is hidden while
    // another tab is chosen.
    page->SelectTab(4);
    CPanelInOut& panel = page->PanelInOut();
    ASSERT_TRUE(panel.IsWindowVisible());
    CGridCtrl& grid = panel.OutputGrid();
    CRect fixed, mode;
    ASSERT_TRUE(grid.GetCellRect(0, 1, &fixed));
    ASSERT_TRUE(grid.GetCellRect(1, 1, &mode));
    // A small block inside each cell, away from the centred text.
    const CRect fixedCorner(fixed.left + 3, fixed.top + 3, fixed.left + 9, fixed.top + 6);
    const CRect modeCorner(mode.left + 3, mode.top + 3, mode.left + 9, mode.top + 6);
    CWindowCapture shot;
    // Repaints and captures again until both blocks have their colours or three seconds have
    // passed, as a first capture may come before the window is fully drawn.
    const bool painted = PumpUntil(
        [&] {
            grid.Invalidate();
            // Invalidate only marks the grid for repainting. UpdateWindow has it painted at once,
            // before the capture.
            grid.UpdateWindow();
            return shot.Capture(grid.m_hWnd) && shot.AllColor(fixedCorner, RGB(70, 114, 203)) &&
                   shot.AllColor(modeCorner, RGB(255, 255, 255));
        },
        3000);
    EXPECT_TRUE(painted) << shot.SaveForFailure("inout-grid");
    // The panel around the groups in the dark colour.
    CWindowCapture whole;
    ASSERT_TRUE(whole.Capture(panel.m_hWnd));
    // The point lies right of the grids, which end at 422, and below them, as the lower one ends
    // at 148. It therefore shows the panel's own background.
    EXPECT_EQ(whole.Pixel(460, 300), RGB(15, 56, 164));
}
