#include "framework/Framework.h"

#include "peers/CfgPeer.h"
#include "peers/WireBuilder.h"
#include "protocol/DeviceUtil.h"
#include "resources/tessaly/TessalyRes.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/PageHost.h"
#include "support/WindowCapture.h"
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

const char kPassword[] = "4321";

tagCfgPeerReply Body(const std::vector<uint8_t>& body, uint16_t status = 0)
{
    tagCfgPeerReply r;
    r.status = status;
    r.body = body;
    return r;
}

std::vector<uint8_t> Word(uint32_t v)
{
    CWireBuilder b;
    b.U32(v);
    return b.bytes();
}

// A window's place in another's client pixels.
CRect InWindow(HWND w, HWND in)
{
    CRect r;
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A time-sync reply in its short form: four bytes, the server address, the interval.
std::vector<uint8_t> TimeSyncShort(uint8_t enable, uint8_t mode, uint32_t address, uint32_t interval)
{
    CWireBuilder b;
    b.U8(enable).U8(mode).U8(0).U8(7).U32(address).U32(interval);
    return b.bytes();
}

// The long form: four bytes, the 64-byte server text, the interval.
std::vector<uint8_t> TimeSyncLong(uint8_t enable, uint8_t mode, const std::string& server, uint32_t interval)
{
    CWireBuilder b;
    b.U8(enable).U8(mode).U8(1).U8(7).Text(server, 64).U32(interval);
    return b.bytes();
}

// The body of a generic reply: u16 length, then the bytes.
std::vector<uint8_t> Generic(const std::vector<uint8_t>& body)
{
    CWireBuilder b;
    b.U16(static_cast<uint16_t>(body.size())).Bytes(body);
    return b.bytes();
}

// A text device read's body: the fields from the flags on.
std::vector<uint8_t> TextDevice(uint16_t flags, uint8_t camera, const char* header1, const char* delimiter,
                                uint16_t timeout, uint16_t lines)
{
    CWireBuilder b;
    b.U16(flags).U8(0).U8(camera).Text(header1, 64).Text("", 64).Text(delimiter, 9).U16(timeout).U16(lines);
    return b.bytes();
}

// One audio channel's read body: four entries of u16 flags, spare 0, gain.
std::vector<uint8_t> AudioChannel(std::initializer_list<uint16_t> flags, std::initializer_list<uint8_t> gains)
{
    CWireBuilder b;
    auto gain = gains.begin();
    for (uint16_t f : flags)
        b.U16(f).U8(0).U8(gain != gains.end() ? *gain++ : 0);
    return b.bytes();
}

// A date-time reply: the format byte, bytes 1 to 26 numbered 1 to 26, and
// byte 27 (the profile in force).
std::vector<uint8_t> DateTime(uint8_t format)
{
    std::vector<uint8_t> b{format};
    for (uint8_t i = 1; i <= 27; ++i)
        b.push_back(i);
    return b;
}

// An in/out reply: every input mode, every output mode, the dwell index.
std::vector<uint8_t> InOut(uint8_t input, uint8_t output, uint8_t dwell)
{
    std::vector<uint8_t> b(32, input);
    b.insert(b.end(), 32, output);
    b.push_back(dwell);
    return b;
}

// Zones of the program's table: Berlin keeps daylight saving (rule 2),
// West Central Africa has none.
constexpr uint32_t kZoneBerlin = 26;
constexpr uint32_t kZoneWestAfrica = 30;
constexpr int32_t kBerlinOffset = 3600;
// 2024-07-15 10:20:30 UTC.
constexpr uint32_t kClock = 1721038830;

// The page with its tab table open to the test.
class CTestSystemPage : public CPage2SystemVelkoDvr {
public:
    using CTabbedSettingsPage::SetModifiedFlag;
    using CPage2SystemVelkoDvr::OnSetActive;
    bool ApplyEnabled() { return ::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_PAGE_APPLY)) != FALSE; }
};

class SystemPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        ASSERT_TRUE(peer.Start());
        std::memset(&g_SessionDevice, 0, sizeof(g_SessionDevice));
        g_SessionDevice.ip = 0x7F000001;
        g_SessionDevice.port3 = peer.Port();
        g_SessionDevice.listNo = kRecorderDeviceKind;
        g_SessionPassword = kPassword;
        g_CfgDeviceKind = kRecorderDeviceKind;
        g_CfgErrorPending = false;
        std::strcpy(g_SessionDevice.swVersion, "2.1.07");
        peer.Script(REQ_GET_CAMERA_COUNT, Body({4, 4, 1}));
        peer.Script(REQ_GENERIC, Body(Generic(TextDevice(0x9000, 0, "STX", "0d0a", 500, 2))));
        peer.ScriptGeneric(4, 5, Body(Generic(AudioChannel({0x1000, 0x2000, 0x3000, 0}, {5, 6, 7, 8}))));
        peer.ScriptGeneric(4, 6, Body({}));
        peer.ScriptGeneric(5, 6, Body({}));
        ASSERT_TRUE(LoadTimeZoneTables(::GetModuleHandleA(nullptr)));
        ScriptZone(kClock, kZoneBerlin, kBerlinOffset, 1, 0, {});
        peer.Script(REQ_GET_DATE_TIME, Body(DateTime(0x10)));
        peer.Script(REQ_GET_IN_OUT, Body(InOut(1, 2, 3)));
        peer.Script(REQ_GET_LANGUAGE, Body(Word(2)));
        peer.Script(REQ_GET_MONITOR, Body({3, 1, 0, 0, 1}));
        peer.Script(REQ_GET_TIME_SYNC, Body(TimeSyncShort(1, 0, 0x0A000005, 60)));
        peer.Script(REQ_GET_BEEPER, Body(Word(1)));
        host = std::make_unique<CPageHost>();
        page = new CTestSystemPage;
        pageObject.reset(page);
        sheet = std::make_unique<CPropertySheet>();
        sheet->AddPage(page);
        ASSERT_TRUE(sheet->Create(host.get(), WS_CHILD | WS_VISIBLE));
        PumpUntil([] { return false; }, 50);
        ASSERT_TRUE(page->m_hWnd);
    }
    void TearDown() override
    {
        sheet.reset();
        pageObject.reset();
        host.reset();
        peer.Stop();
        g_CfgDeviceKind = 0;
        g_CfgErrorPending = false;
    }

    // The three time-zone replies: the daylight-saving flags (one per row,
    // Berlin's rule 2 when none are given), an empty zone list, the zone.
    void ScriptZone(uint32_t time, uint32_t zone, uint32_t offset, uint32_t autoAdjust, uint32_t dst,
                    std::vector<uint8_t> flags)
    {
        if (flags.empty()) {
            flags.assign(74, 0);
            flags[kZoneBerlin] = 2;
        }
        CWireBuilder f;
        f.U32(static_cast<uint32_t>(flags.size()));
        for (uint8_t v : flags)
            f.U8(v);
        peer.Script(REQ_GET_TIME_ZONE_FLAGS, Body(f.bytes()));
        peer.Script(REQ_GET_TIME_ZONE_LIST, Body(Word(0)));
        peer.Script(REQ_GET_TIME_ZONE, Body(CWireBuilder().U32(time).U32(zone).U32(offset).U32(autoAdjust).U32(dst).bytes()));
    }

    std::vector<tagCfgPeerRequest> Of(uint16_t code)
    {
        std::vector<tagCfgPeerRequest> out;
        for (const tagCfgPeerRequest& r : peer.Requests())
            if (r.code == code)
                out.push_back(r);
        return out;
    }
    std::vector<uint16_t> Codes()
    {
        std::vector<uint16_t> out;
        for (const tagCfgPeerRequest& r : peer.Requests())
            out.push_back(r.code);
        return out;
    }
    // The operator's choice in a panel's list.
    static void Choose(CComboBox& list, int item)
    {
        list.SetCurSel(item);
        ::SendMessage(::GetParent(list.m_hWnd), WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list.m_hWnd));
    }
    static std::string ItemText(CComboBox& list, int item)
    {
        char text[64] = {};
        list.SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
        return text;
    }
    void Click(UINT id)
    {
        page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(page->m_hWnd, static_cast<int>(id))));
    }
    // Requests since the mark.
    std::vector<tagCfgPeerRequest> Since(size_t mark)
    {
        std::vector<tagCfgPeerRequest> all = peer.Requests();
        return std::vector<tagCfgPeerRequest>(all.begin() + static_cast<long>(mark < all.size() ? mark : all.size()), all.end());
    }
    static std::vector<uint16_t> CodesOf(const std::vector<tagCfgPeerRequest>& requests)
    {
        std::vector<uint16_t> out;
        for (const tagCfgPeerRequest& r : requests)
            out.push_back(r.code);
        return out;
    }
    static std::string Shown(CComboBox& list) { return ItemText(list, list.GetCurSel()); }

    CCfgPeer peer{kDefaultCfgFixedUser, kPassword};

    // The panel's place in the page's client pixels.
    CRect PanelRect(int tab) { return InWindow(page->GetPanel(tab)->m_hWnd, page->m_hWnd); }
    int VisiblePanels()
    {
        int n = 0;
        for (int i = 0; i < page->GetPanelCount(); ++i)
            n += page->GetPanel(i)->IsWindowVisible() ? 1 : 0;
        return n;
    }

    std::unique_ptr<CPageHost> host;
    std::unique_ptr<CPropertySheet> sheet;
    std::unique_ptr<CPropertyPage> pageObject;
    CTestSystemPage* page = nullptr;
};

std::string TabText(CTabCtrl& tabs, int i)
{
    char text[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    tabs.GetItem(i, &item);
    return text;
}

}  // namespace

TEST_F(SystemPagesTest, NineTabsWithTheirCaptionsAndPanelsInOnePlace)
{
    CSkinTabCtrl& tabs = page->GetTabs();
    ASSERT_TRUE(tabs.m_hWnd);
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
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    PumpUntil([] { return false; }, 20);
    ASSERT_TRUE(::IsWindow(panel->m_hWnd));
    EXPECT_TRUE(panel->IsWindowVisible());
}

TEST_F(SystemPagesTest, PanelsPaintInThePagesColours)
{
    CSettingsPanel* panel = page->GetPanel(0);
    CClientDC dc(panel);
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
    ASSERT_EQ(language.GetCount(), 8);
    EXPECT_EQ(ItemText(language, 0), "Chinese");
    EXPECT_EQ(ItemText(language, 7), "Spanish");
    EXPECT_EQ(Shown(language), "English");
    // Monitor bytes 3, 1, 0, 0, 1.
    const char* monitor[] = {"3", "On", "Off", "Follows", "On"};
    ASSERT_EQ(page->PanelMonitor().List(0).GetCount(), 21);
    EXPECT_EQ(ItemText(page->PanelMonitor().List(0), 20), "60");
    for (int i = 0; i < CPanelMonitor::kBytes; ++i)
        EXPECT_EQ(Shown(page->PanelMonitor().List(i)), monitor[i]) << i;
    EXPECT_EQ(Shown(page->PanelBeeper().List()), "On");
    EXPECT_FALSE(page->ApplyEnabled());
}

TEST_F(SystemPagesTest, LanguageNamesFromTheRecorderReplaceTheList)
{
    CWireBuilder b;
    b.U32(1).U8(3).Text("English", 32).Text("Deutsch", 32).Text("Svenska", 32);
    peer.Script(REQ_GET_LANGUAGE, Body(b.bytes()));
    page->SendMessage(WM_USER + 200);
    CComboBox& language = page->PanelLanguage().List();
    ASSERT_EQ(language.GetCount(), 3);
    EXPECT_EQ(ItemText(language, 2), "Svenska");
    EXPECT_EQ(Shown(language), "Deutsch");
}

TEST_F(SystemPagesTest, ApplySendsLanguageMonitorAndBeeperWithTheValuesShown)
{
    Choose(page->PanelMonitor().List(3), 2);  // dwell time "6"
    ASSERT_TRUE(page->ApplyEnabled());
    const size_t mark = peer.Requests().size();
    Click(IDC_PAGE_APPLY);
    const auto sent = Since(mark);
    // Language, the four audio channels, monitor and beeper go on every Apply.
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_LANGUAGE, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_SET_MONITOR, REQ_SET_BEEPER}));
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
    page->PanelLanguage().List().SetCurSel(-1);
    page->PanelMonitor().List(0).SetCurSel(-1);
    page->PanelBeeper().List().SetCurSel(-1);
    page->SendMessage(WM_USER + 113);
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    const auto sent = Since(mark);
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0].body, Word(2));
    EXPECT_EQ(sent[5].body, (std::vector<uint8_t>{3, 1, 0, 0, 1}));
    EXPECT_EQ(sent[6].body, Word(1));
}

TEST_F(SystemPagesTest, ApplyWithTheFlagClearSendsNothing)
{
    const size_t mark = peer.Requests().size();
    EXPECT_FALSE(page->Apply());
    EXPECT_TRUE(Since(mark).empty());
}

TEST_F(SystemPagesTest, AFailedWriteReportsFailureAndKeepsApply)
{
    peer.Script(REQ_SET_MONITOR, Body({}, 1));
    Choose(page->PanelBeeper().List(), 0);
    const size_t mark = peer.Requests().size();
    EXPECT_FALSE(page->Apply());
    // The chain stops at the refused monitor settings.
    EXPECT_EQ(CodesOf(Since(mark)), (std::vector<uint16_t>{REQ_SET_LANGUAGE, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_SET_MONITOR}));
    EXPECT_TRUE(page->ApplyEnabled());
    EXPECT_TRUE(page->HasPendingChanges());
}

TEST_F(SystemPagesTest, AFailedReadStopsTheChainAndClearsTheFlag)
{
    page->SendMessage(WM_USER + 113);
    ASSERT_TRUE(page->ApplyEnabled());
    peer.Script(REQ_GET_LANGUAGE, Body({}, 1));
    const size_t mark = peer.Requests().size();
    page->SendMessage(WM_USER + 200);
    EXPECT_EQ(CodesOf(Since(mark)), (std::vector<uint16_t>{REQ_GET_CAMERA_COUNT, REQ_GET_TIME_ZONE_FLAGS, REQ_GET_TIME_ZONE_LIST,
                                                            REQ_GET_TIME_ZONE, REQ_GET_DATE_TIME, REQ_GET_LANGUAGE}));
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
        page->SetModifiedFlag(false);
        ASSERT_FALSE(page->ApplyEnabled());
        Choose(*l.list, 0);
        EXPECT_TRUE(page->ApplyEnabled());
    }
}

TEST_F(SystemPagesTest, ActivationOpensOnTheTimeTab)
{
    page->SelectTab(5);
    ASSERT_EQ(page->GetShownPanel(), 5);
    page->OnSetActive();
    EXPECT_EQ(page->GetShownPanel(), 0);
}

// ---- miscellaneous ------------------------------------------------------------

namespace {

// Presses the factory reset while an operator answers its boxes.
std::vector<SeenBox> FactoryReset(CPanelMisc& panel, int answer)
{
    std::vector<SeenBox> seen;
    std::mutex lock;
    CDialogAnswerer answerer([&](HWND w) {
        {
            std::lock_guard<std::mutex> hold(lock);
            seen.push_back(CDialogAnswerer::ReadBox(w));
        }
        CDialogAnswerer::Press(w, answer);
        return true;
    });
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
    page->SendMessage(WM_USER + 113);
    const size_t mark = peer.Requests().size();
    const auto seen = FactoryReset(page->PanelMisc(), IDYES);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(CodesOf(Since(mark)),
              (std::vector<uint16_t>{REQ_FACTORY_DEFAULT, REQ_GET_CAMERA_COUNT, REQ_GET_TIME_ZONE_FLAGS, REQ_GET_TIME_ZONE_LIST,
                                     REQ_GET_TIME_ZONE, REQ_GET_DATE_TIME, REQ_GET_LANGUAGE, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC,
                                     REQ_GET_TIME_SYNC, REQ_GET_IN_OUT, REQ_GET_MONITOR, REQ_GET_BEEPER}));
    EXPECT_FALSE(page->ApplyEnabled());
    EXPECT_FALSE(page->HasPendingChanges());
}

TEST_F(SystemPagesTest, RefusedFactoryResetSaysSo)
{
    peer.Script(REQ_FACTORY_DEFAULT, Body({}, 1));
    const size_t mark = peer.Requests().size();
    const auto seen = FactoryReset(page->PanelMisc(), IDYES);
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
    EXPECT_TRUE(server->IsWindowEnabled());
    Choose(*mode, 1);
    EXPECT_FALSE(server->IsWindowEnabled());
    EXPECT_TRUE(page->ApplyEnabled());
    Choose(*mode, 0);
    EXPECT_TRUE(server->IsWindowEnabled());
}

TEST_F(SystemPagesTest, ShortTimeSyncReplyGoesBackInTheLongForm)
{
    CPanelTimeSync& panel = page->PanelTimeSync();
    EXPECT_EQ(TextOf(panel.GetDlgItem(IDC_TSYNC_SERVER)->m_hWnd), "");
    EXPECT_EQ(::IsDlgButtonChecked(panel.m_hWnd, IDC_TSYNC_ENABLE), BST_CHECKED);
    // Without a change on the panel nothing of it is sent.
    page->SendMessage(WM_USER + 113);
    size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    EXPECT_TRUE(Of(REQ_SET_TIME_SYNC).empty());
    // The operator names a server.
    panel.GetDlgItem(IDC_TSYNC_SERVER)->SetWindowText("ntp.example.net");
    EXPECT_TRUE(page->ApplyEnabled());
    mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    const auto sent = Since(mark);
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_LANGUAGE, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_SET_TIME_SYNC, REQ_SET_MONITOR, REQ_SET_BEEPER}));
    EXPECT_EQ(sent[5].length, 104u);
    CWireBuilder expected;
    expected.U8(1).U8(0).U8(0).U8(7).Text("ntp.example.net", 64).U32(60);
    EXPECT_EQ(sent[5].body, expected.bytes());
}

TEST_F(SystemPagesTest, LongServerNameIsSentWhole)
{
    const std::string name(63, 'n');
    peer.Script(REQ_GET_TIME_SYNC, Body(TimeSyncLong(0, 0, "old.example", 30)));
    page->SendMessage(WM_USER + 200);
    CPanelTimeSync& panel = page->PanelTimeSync();
    EXPECT_EQ(TextOf(panel.GetDlgItem(IDC_TSYNC_SERVER)->m_hWnd), "old.example");
    EXPECT_FALSE(page->ApplyEnabled());
    panel.GetDlgItem(IDC_TSYNC_SERVER)->SetWindowText(name.c_str());
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    const auto sent = Since(mark);
    ASSERT_EQ(sent.size(), 8u);
    ASSERT_EQ(sent[5].code, REQ_SET_TIME_SYNC);
    ASSERT_EQ(sent[5].body.size(), 72u);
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
    EXPECT_EQ(sent[0].length, 32u);
    EXPECT_TRUE(sent[0].digestsMatch);
    EXPECT_TRUE(page->ApplyEnabled());
    tagTimeSyncParm unchanged{};
    EXPECT_FALSE(panel.GetTimeSync(&unchanged));
}

// ---- text input device ---------------------------------------------------------

namespace {

// The text device request of the last Apply (class 5, sub-code 6), or none.
bool TextWrite(const std::vector<tagCfgPeerRequest>& sent, std::vector<uint8_t>* body)
{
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
    ASSERT_GE(reads.size(), 5u);
    EXPECT_EQ(reads[4].length, 39u);
    EXPECT_EQ(reads[4].body, (std::vector<uint8_t>{0, 5, 0, 5, 0, 1, 0}));
}

TEST_F(SystemPagesTest, TextFlagsAndCameraShowAndGoBack)
{
    peer.Script(REQ_GENERIC, Body(Generic(TextDevice(0xA000, 2, "STX", "0d", 100, 1))));
    page->SendMessage(WM_USER + 200);
    CPanelTextDevice& panel = page->PanelTextDevice();
    EXPECT_EQ(::IsDlgButtonChecked(panel.m_hWnd, IDC_TEXT_RECORDING), BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(panel.m_hWnd, IDC_TEXT_MONITORING), BST_UNCHECKED);
    CComboBox* sync = static_cast<CComboBox*>(panel.GetDlgItem(IDC_TEXT_SYNC));
    EXPECT_EQ(Shown(*sync), "Camera 3");
    // Unchecked "Seek Header" leaves the header edits disabled.
    EXPECT_FALSE(panel.GetDlgItem(IDC_TEXT_HEADER1)->IsWindowEnabled());
    // "All" chosen: bit 13 clear and camera 255; the header text still goes.
    Choose(*sync, 0);
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    std::vector<uint8_t> body;
    ASSERT_TRUE(TextWrite(Since(mark), &body));
    ASSERT_EQ(body.size(), 146u);
    EXPECT_EQ(body[0], 0);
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
    peer.Script(REQ_GENERIC, Body(Generic(TextDevice(0xA000, 2, "STX", "0d", 100, 1))));
    page->SendMessage(WM_USER + 200);
    CPanelTextDevice& panel = page->PanelTextDevice();
    panel.SendDlgItemMessage(IDC_TEXT_SYNC, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    panel.GetDlgItem(IDC_TEXT_LINES)->SetWindowText("3");
    const size_t mark = peer.Requests().size();
    ASSERT_TRUE(page->Apply());
    std::vector<uint8_t> body;
    ASSERT_TRUE(TextWrite(Since(mark), &body));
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
    // Refused: no text request, the chain goes on.
    panel.GetDlgItem(IDC_TEXT_DELIMITER)->SetWindowText("0x0a");
    size_t mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    std::vector<uint8_t> body;
    EXPECT_FALSE(TextWrite(Since(mark), &body));
    EXPECT_EQ(CodesOf(Since(mark)), (std::vector<uint16_t>{REQ_SET_LANGUAGE, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_GENERIC, REQ_SET_MONITOR, REQ_SET_BEEPER}));
    {
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "Please enter a hexa value.");
    }
    // The next Apply checks the same text again.
    page->SendMessage(WM_USER + 113);
    mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    EXPECT_FALSE(TextWrite(Since(mark), &body));
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(seen.size(), 2u);
    }
    // Lower-case hex digits pass and go as typed.
    panel.GetDlgItem(IDC_TEXT_DELIMITER)->SetWindowText("0D0a");
    mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    ASSERT_TRUE(TextWrite(Since(mark), &body));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[133]), 4), "0D0a");
    EXPECT_EQ(body[137], 0);
}

TEST_F(SystemPagesTest, TextSpinStopsAtItsBounds)
{
    CPanelTextDevice& panel = page->PanelTextDevice();
    struct {
        const char* start;
        int delta;
        UINT expected;
    } cases[] = {{"65535", -1, 65535}, {"65534", -5, 65535}, {"0", 1, 0}, {"10", 1, 9}, {"10", -1, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        panel.GetDlgItem(IDC_TEXT_TIMEOUT)->SetWindowText(c.start);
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
    peer.Script(REQ_GET_CAMERA_COUNT, Body({}, 1));
    const size_t mark = peer.Requests().size();
    page->SendMessage(WM_USER + 200);
    EXPECT_EQ(CodesOf(Since(mark)), (std::vector<uint16_t>{REQ_GET_CAMERA_COUNT}));
}

// ---- the Connectivity page ------------------------------------------------------

namespace {

class ConnectivityPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<CPageHost>();
        page = new CPage3NetworkVelkoDvr;
        pageObject.reset(page);
        sheet = std::make_unique<CPropertySheet>();
        sheet->AddPage(page);
        ASSERT_TRUE(sheet->Create(host.get(), WS_CHILD | WS_VISIBLE));
        PumpUntil([] { return false; }, 50);
        ASSERT_TRUE(page->m_hWnd);
    }
    void TearDown() override
    {
        sheet.reset();
        pageObject.reset();
        host.reset();
    }

    CRect InPage(HWND w) { return InWindow(w, page->m_hWnd); }

    std::unique_ptr<CPageHost> host;
    std::unique_ptr<CPropertySheet> sheet;
    std::unique_ptr<CPropertyPage> pageObject;
    CPage3NetworkVelkoDvr* page = nullptr;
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
    page->SendMessage(WM_USER + 113);
    EXPECT_TRUE(::IsWindowEnabled(apply));
    page->SetModifiedFlag(false);
    EXPECT_FALSE(::IsWindowEnabled(apply));
}
