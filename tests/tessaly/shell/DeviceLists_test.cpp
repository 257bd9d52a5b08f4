// The left pane's device lists in the configuration program's own frame:
// the site file of a real folder named by "InstallDir", discovery
// responders on loopback, the registry's "LastTreeNo", and the site-change
// notices between the programs' windows.
#include "framework/Framework.h"

#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/CamSelView.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/MainFrame.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"
#include "tests/peers/DiscoveryAnswer.h"
#include "tests/peers/DiscoveryResponder.h"
#include "tests/peers/CfgPeer.h"
#include "tests/peers/ScriptedRasLine.h"
#include "tests/peers/WireBuilder.h"
#include "platform/ras/RasLine.h"
#include "protocol/CfgProtocol.h"
#include "protocol/DeviceUtil.h"
#include "tessaly/shell/RasDial.h"

#include <atomic>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kBound = 20000;  // a bound for a stuck test, never a timing check
constexpr const char* kKey = "SOFTWARE\\Pelmora\\Velko Manager";
constexpr uint32_t kVersion = 0x1000003;
// Record number i begins at 132 + i * 1064, so Gate (index 1) begins at byte 1196 and Dock (index
// 2) at 2260. The tests address fields by their offset inside a record; the version text read at
// offset 1032 with length 32 ends exactly at the record's end, 1064.
constexpr size_t kHeaderSize = 132;
constexpr size_t kRecordSize = 1064;
const uint8_t kGateMac[6] = {0x00, 0x1A, 0x2B, 0xAC, 0xBD, 0xCE};
const uint8_t kDockMac[6] = {0x00, 0x1A, 0x2B, 0x01, 0x02, 0x03};

// Creates the key when it is absent, so a test can run on a machine where the program has never
// stored a setting. For REG_SZ the caller's size has to count the terminating null. A failed
// ASSERT here ends this helper but not the test that called it.
void SetValue(const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    ::RegCloseKey(key);
}

// A key that cannot be opened is passed over quietly, so TearDown can call this whether or not
// SetUp got as far as writing the value.
void DeleteValue(const char* name)
{
    HKEY key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        ::RegDeleteValueA(key, name);
        ::RegCloseKey(key);
    }
}

DWORD ReadDword(const char* name)
{
    HKEY key;
    // This start value is what the caller gets when the key cannot be opened, so a missing setting
    // cannot pass for the 4 that a test expects.
    DWORD value = 0xFFFFFFFF, size = sizeof value, type = 0;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        ::RegCloseKey(key);
    }
    return value;
}

// The address is a number with the first octet in the high byte: 0x7F000001 is 127.0.0.1. The text
// form in the record's address member is not set here, so a caller that needs it fills it in. A
// null mac leaves the record's MAC as the constructor made it.
FixtureRecord Recorder(uint32_t no, uint32_t parent, const char* name, const char* serial, uint32_t ip,
                       const uint8_t mac[6], uint32_t port3)
{
    FixtureRecord r(no, parent, name, false);
    r.serial = serial;
    r.ip = ip;
    if (mac)
        std::memcpy(r.mac, mac, 6);
    r.port1 = 8001;
    r.port2 = 8002;
    r.port3 = port3;
    r.model = "TELVA";
    r.swVersion = "SW 2.3";
    return r;
}

// The site file of most tests: folder Hall holding Gate (answers as the
// responder's default recorder) and Dock (no serial, no MAC, found by its
// address and port 3).
std::vector<FixtureRecord> HallRecords()
{
    // The first two arguments are the record's own number and its parent's: Hall is 1 under 0,
    // Gate and Dock are 2 and 3 under 1. The positions matter as well, because tests change
    // records[1] for Gate and records[2] for Dock and read the same indexes back with
    // RecordOnDisk.
    std::vector<FixtureRecord> records = {FixtureRecord(1, 0, "Hall", true),
                                          Recorder(2, 1, "Gate", "SN0001", 0x7F000001, kGateMac, 80),
                                          Recorder(3, 1, "Dock", "", 0x7F000005, nullptr, 8100)};
    records[1].address = "127.0.0.1";
    records[2].address = "127.0.0.5";
    return records;
}

// Reads the first column of the rows the list has at this moment. Nodes below a collapsed parent
// have no row, so the result depends on what was expanded before.
std::vector<std::string> RowTexts(CListCtrl& list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows.push_back(static_cast<const char*>(list.GetItemText(i, 0)));
    return rows;
}

// Searches rows, not the tree, and returns the first match. A node under a collapsed folder gives
// null, which is why tests expand the root and then Hall before asking for Gate or Dock. To reach
// a node without expanding, walk userRoot->children instead.
CTreeItem* NodeNamed(shell::CMySuperGrid& list, const char* name)
{
    for (int i = 0; i < list.GetItemCount(); ++i) {
        CTreeItem* node = list.GetTreeItemOfRow(i);
        if (node && node->data->itemText == name)
            return node;
    }
    return nullptr;
}

// Gives each test a fresh site folder, registry values and cleared globals, and opens the real
// frame when the test calls Start. The order is: change the site file or start a peer, call Start,
// then point the socket with UseResponder. The file comes first because the lists are read from it
// as the program starts.
class DeviceListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit());
        // TearDown destroys the frame together with this view while the test process still has
        // other tests to run, so destroying the view must not end the process.
        CConfigView::s_bEndProcessOnDestroy = false;
        // The frame creates its left pane from this class during LoadFrame, so it has to be set
        // before Start.
        CMainFrame::s_pLeftPaneClass = RUNTIME_CLASS(CCamSelView);
        // These globals outlive a frame, so one test's session or tick count would otherwise leak
        // into the next. The timer test counts up from this 0, and the tests that fill in the
        // session device by hand rely on the remaining fields being zero.
        std::memset(&g_SessionDevice, 0, sizeof g_SessionDevice);
        g_DiscoveryTicks = 0;
        g_FirstRefresh = true;
        SetValue("InstallDir", REG_SZ, folder.path().c_str(), DWORD(folder.path().size() + 1));
        // Deliberately not the 4 that the program writes back; starting from 4, a start that wrote
        // nothing would look the same as one that did.
        const DWORD two = 2;
        SetValue("LastTreeNo", REG_DWORD, &two, sizeof two);
        WinWriteBytes(SitePath(), SiteFileBytes(kVersion, HallRecords()));
    }
    // The windows go first, while the registry values and the site folder they work with still
    // exist. The folder is a member of the fixture, so it is destroyed after this method returns.
    void TearDown() override
    {
        // The frame is not deleted here: an MFC frame window deletes itself once its window is
        // destroyed, so the frame pointer may already dangle. The handle can still be tested, and
        // it is null when the test never got as far as creating a frame.
        if (hFrame && ::IsWindow(hFrame))
            ::DestroyWindow(hFrame);
        // MFC normally frees its temporary window wrappers during idle processing in its own
        // message loop. The tests pump messages themselves, so the wrappers are released here.
        AfxDeleteTempObjects();
        DeleteValue("InstallDir");
        DeleteValue("LastTreeNo");
        CMainFrame::s_pLeftPaneClass = RUNTIME_CLASS(CCamSelView);
    }

    std::string SitePath() const { return folder.Path("zdvr.info"); }

    void Start()
    {
        // Allocated with new because the frame deletes itself along with its window; a frame on
        // the stack or in a smart pointer would be freed twice.
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr, nullptr));
        hFrame = frame->m_hWnd;
        // MFC sends this message when a frame is opened through a document template. LoadFrame
        // alone does not, so the views get their first update here, before the frame is shown.
        frame->SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        frame->ShowWindow(SW_SHOW);
        frame->UpdateWindow();
        // The cast gives null if the frame made a pane of another class; the checks below catch
        // that before a test uses the pointer.
        pane = dynamic_cast<CCamSelView*>(frame->GetLeftPane());
        view = frame->GetConfigView();
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(view, nullptr);
    }

    // Points the pane's discovery socket at a responder on loopback.
    void UseResponder(CDiscoveryResponder& responder)
    {
        // The socket belongs to the pane, so Start must have run, and the responder must have been
        // started as well for its port to be known. Until this is called the socket keeps the port
        // and destination it was created with.
        CMsgSocket* socket = pane->GetMsgSocket();
        ASSERT_NE(socket, nullptr);
        socket->SetDiscoveryPort(responder.Port());
        socket->SetDestination("127.0.0.1");
    }

    // SendMessage returns when the button's handler has finished, so the request has been dealt
    // with by then. The answers arrive later and need messages to be pumped before a test can see
    // them.
    void PressRefresh() { pane->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REFRESH_BUTTON, BN_CLICKED), 0); }

    shell::CMySuperGrid& Recorders() { return pane->List(CCamSelView::kRecorderList); }

    // Reads the file anew on each call, so a test sees what was really saved and not what the tree
    // holds. A file too short for the whole record gives an empty vector: index 2 needs 132 + 3 *
    // 1064 = 3324 bytes. Check for empty before reading fields from the result.
    std::vector<uint8_t> RecordOnDisk(size_t index)
    {
        std::vector<uint8_t> bytes = WinReadBytes(SitePath());
        const size_t at = kHeaderSize + index * kRecordSize;
        if (bytes.size() < at + kRecordSize)
            return {};
        return std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + kRecordSize);
    }

    CWinSiteFolder folder;
    CMainFrame* frame = nullptr;
    HWND hFrame = nullptr;
    CCamSelView* pane = nullptr;
    CConfigView* view = nullptr;
};

TEST_F(DeviceListTest, ShowsTheRecorderListWhateverLastTreeNoSaysAndWritesFourBack)
{
    Start();
    EXPECT_EQ(pane->CurrentListIndex(), CCamSelView::kRecorderList);
    EXPECT_EQ(ReadDword("LastTreeNo"), 4u);
    shell::CMySuperGrid& list = Recorders();
    EXPECT_TRUE(list.IsWindowVisible());
    // The lists ahead of the recorder list exist but must stay out of sight: hidden, with their
    // family buttons shrunk to no area, and with the root as their single row.
    for (int i = 0; i < CCamSelView::kRecorderList; ++i) {
        EXPECT_FALSE(pane->List(i).IsWindowVisible()) << "list " << i;
        CRect button;
        pane->FamilyButton(i).GetWindowRect(&button);
        EXPECT_LE(button.Width(), 1) << "family button " << i << " has no area";
        EXPECT_EQ(pane->List(i).GetItemCount(), 1) << "list " << i << " holds only its root";
    }
    // The last login's slot is empty, so the tree stays collapsed to its root.
    ASSERT_GE(list.GetItemCount(), 1);
    EXPECT_EQ(RowTexts(list)[0], "List of DVRs");
    list.ExpandItem(list.userRoot, 0);
    CTreeItem* hall = NodeNamed(list, "Hall");
    ASSERT_NE(hall, nullptr);
    list.ExpandItem(hall, list.GetRowOfItem(hall));
    // The site file holds Gate before Dock, but the rows show Dock first. The expected order is
    // the list's own and not that of the file.
    EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"List of DVRs", "Hall", "Dock", "Gate"}));
    EXPECT_EQ(NodeNamed(list, "Gate")->data->treeKind, 4u);
}

TEST_F(DeviceListTest, TheStartupRepaintTimerTicksFourTimesThenHandsOver)
{
    Start();
    ASSERT_TRUE(PumpUntil([] { return g_DiscoveryTicks == 3; }, kBound));
    // Its fourth tick stops it: the count stays at 3.
    const DWORD until = ::GetTickCount() + 1000;
    // There is no event for a tick that does not come, so messages are pumped for one second,
    // giving a further tick the chance to show in the count. The predicate ends the wait; 2000 is
    // just the upper limit.
    PumpUntil([&] { return ::GetTickCount() > until; }, 2000);
    EXPECT_EQ(g_DiscoveryTicks, 3);
}

TEST_F(DeviceListTest, CommandButtonsSplitTheWidthAsTheLayoutSays)
{
    Start();
    // A client area 250 wide.
    CRect window, client;
    pane->GetWindowRect(&window);
    pane->GetClientRect(&client);
    // SetWindowPos takes the outer size while the layout works on the client area, so the width
    // taken up by the frame is measured first and added. With 4 pixels of frame, for example, the
    // window is made 254 wide to leave 250 inside.
    const int extra = window.Width() - client.Width();
    pane->SetWindowPos(nullptr, 0, 0, 250 + extra, window.Height(), SWP_NOMOVE | SWP_NOZORDER);
    pane->GetClientRect(&client);
    ASSERT_EQ(client.Width(), 250);
    struct Expected {
        int index;
        int x;
        int width;
    } cases[] = {{0, -2, 62}, {1, 61, 64}, {2, 126, 61}, {3, 188, 63}};
    for (const Expected& c : cases) {
        CRect r;
        pane->CommandButton(c.index).GetWindowRect(&r);
        pane->ScreenToClient(&r);
        EXPECT_EQ(r.left, c.x) << "button " << c.index;
        EXPECT_EQ(r.Width(), c.width) << "button " << c.index;
        EXPECT_EQ(r.top, client.bottom - 20);
        EXPECT_EQ(r.Height(), 20);
    }
}

// Runs two rounds against one responder. The first answers as a device of another family and must
// change nothing; the second answers as the recorder and must reach both the node and the site
// file, which shows that the first answer was dropped and not merely lost.
TEST_F(DeviceListTest, RecorderAnswersAreMergedAndAnswersOfAnotherFamilyDropped)
{
    CDiscoveryResponder responder{"127.0.0.1"};
    ASSERT_TRUE(responder.Start());
    Start();
    UseResponder(responder);
    tagDiscoveryAnswerSpec camera;
    camera.code = 0x1111;
    camera.settingsPort = 80;
    camera.model = "R7TUN-4";  // family 2
    camera.swVersion = "CAM 9.9";
    responder.Script(0x0101, {BuildDiscoveryAnswer(camera)});
    PressRefresh();
    ASSERT_TRUE(responder.WaitForRequests(1));
    // The wait above proves that the request arrived, not that the answer was handled. A dropped
    // answer leaves nothing to wait for, so messages are pumped for a fixed half second before
    // looking.
    PumpUntil([] { return false; }, 500);
    CTreeItem* gate = NodeNamed(Recorders(), "Gate");
    // Gate has no row while the tree is collapsed, so the root and then Hall are opened before
    // searching again. Hall needs its row number as well, which exists only once the root is open.
    if (!gate) {
        Recorders().ExpandItem(Recorders().userRoot, 0);
        CTreeItem* hall = NodeNamed(Recorders(), "Hall");
        ASSERT_NE(hall, nullptr);
        Recorders().ExpandItem(hall, Recorders().GetRowOfItem(hall));
        gate = NodeNamed(Recorders(), "Gate");
    }
    ASSERT_NE(gate, nullptr);
    EXPECT_STREQ(gate->data->swVersion, "SW 2.3") << "a camera server's answer is dropped";
    EXPECT_FALSE(gate->data->answered);

    // The model is left at the spec's default here, unlike the camera above. The new version text
    // differs from the stored SW 2.3, so its arrival can be seen.
    tagDiscoveryAnswerSpec recorder;
    recorder.code = 0x1111;
    recorder.settingsPort = 80;
    recorder.swVersion = "SW 3.0";
    responder.Script(0x0101, {BuildDiscoveryAnswer(recorder)});
    PressRefresh();
    ASSERT_TRUE(PumpUntil([&] { return std::strcmp(gate->data->swVersion, "SW 3.0") == 0; }, kBound));
    EXPECT_TRUE(gate->data->answered);
    // The changed version reaches Gate's record (the second record).
    ASSERT_TRUE(PumpUntil([&] { return TextAt(RecordOnDisk(1), 1032, 32) == "SW 3.0"; }, kBound));
}

TEST_F(DeviceListTest, TheSessionNodeWithoutSerialAndMacIsFoundByAddressAndPortAndGetsItsPortsWritten)
{
    Start();
    g_SessionDevice.ip = 0x7F000005;
    g_SessionDevice.port3 = 8100;
    const std::vector<uint8_t> gateBefore = RecordOnDisk(1);
    CTreeItem* session = Recorders().FindSessionNode();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->data->itemText, "Dock");
    // The arguments are port 2, port 1, port 3, in that order. The record checks below show it:
    // 9001 lands in the port 1 field at offset 1004 and 9002 in the port 2 field at 1008.
    pane->SetSelectedPorts(9002, 9001, 9003);
    EXPECT_EQ(session->data->port3, 9003u);
    const std::vector<uint8_t> dock = RecordOnDisk(2);
    ASSERT_FALSE(dock.empty());
    EXPECT_EQ(LE32(dock, 1004), 9001u) << "port 1";
    EXPECT_EQ(LE32(dock, 1008), 9002u) << "port 2";
    EXPECT_EQ(LE32(dock, 1012), 9003u) << "port 3";
    EXPECT_EQ(RecordOnDisk(1), gateBefore) << "another recorder's record is not touched";
}

// Hall holds Gate and Gate(2), so another Gate becomes Gate(3), while Yard is free and comes back
// unchanged. The second argument names a node to leave out of the comparison, so that an entry
// being edited does not collide with itself.
TEST_F(DeviceListTest, ANewNameInAFolderIsNumberedPastTheNamesThere)
{
    std::vector<FixtureRecord> records = HallRecords();
    records[2].name = "Gate(2)";
    WinWriteBytes(SitePath(), SiteFileBytes(kVersion, records));
    Start();
    CTreeItem* hall = nullptr;
    // Goes through the tree's children instead of its rows, so nothing needs to be expanded first.
    for (CTreeItem* child : Recorders().userRoot->children)
        if (child->data->itemText == "Hall")
            hall = child;
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(Recorders().MakeUniqueName(hall, nullptr, "Gate"), "Gate(3)");
    EXPECT_EQ(Recorders().MakeUniqueName(hall, nullptr, "Yard"), "Yard");
    // A node keeps its own name against itself.
    EXPECT_EQ(Recorders().MakeUniqueName(hall, hall->children.back(), "Gate(2)"), "Gate(2)");
}

// The lists ahead of the recorder list have tree kind 0. Asking each of them to save must leave
// the folder with the same files as before, so no list creates a site file of its own.
TEST_F(DeviceListTest, TheListsOfOtherFamiliesTouchNoFile)
{
    Start();
    const std::vector<std::string> files = WinFolderFiles(folder.path());
    for (int i = 0; i < CCamSelView::kRecorderList; ++i) {
        EXPECT_EQ(pane->List(i).treeKind, 0) << "list " << i;
        pane->List(i).ConsistLlistAndUpdateFile();
    }
    EXPECT_EQ(WinFolderFiles(folder.path()), files);
}

// A notice as another program sends it to the configuration program.
tagDVrSiteInfo SiteInfo(uint32_t origin, const char* name, uint32_t ip, uint32_t port3, const char* serial,
                        const uint8_t* mac)
{
    // Zeroing the whole notice keeps the strncpy calls below terminated, since each copies at most
    // one byte less than its field. It also leaves the MAC as zeros when none is passed.
    tagDVrSiteInfo info = {};
    info.nOrigin = origin;
    std::strncpy(info.szName, name, sizeof info.szName - 1);
    info.nIpAddress = ip;
    info.nPort3 = port3;
    info.nPort1 = 8001;
    info.nPort2 = 8002;
    std::strncpy(info.szSerial, serial, sizeof info.szSerial - 1);
    if (mac)
        std::memcpy(info.Mac, mac, 6);
    return info;
}

// Encodes the old and the new record into one buffer and sends it as WM_COPYDATA. The call returns
// only after the frame has handled the message, so the buffer may live on the stack and the caller
// can check the result at once without pumping.
LRESULT SendNotice(HWND to, const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo)
{
    uint8_t buffer[kSiteChangeSize];
    EncodeSiteChange(oldInfo, newInfo, buffer);
    COPYDATASTRUCT data = {COPYDATA_SITE_CHANGE, DWORD(sizeof buffer), buffer};
    return ::SendMessageA(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

TEST_F(DeviceListTest, AReceivedNoticeUpdatesTheNodeButNoticesOfOriginZeroAreIgnored)
{
    Start();
    tagDVrSiteInfo oldInfo = SiteInfo(1, "Gate", 0x7F000001, 80, "SN0001", kGateMac);
    tagDVrSiteInfo mine = SiteInfo(0, "Front gate", 0x7F000001, 9100, "SN0001", kGateMac);
    tagDVrSiteInfo mineOld = oldInfo;
    mineOld.nOrigin = 0;
    SendNotice(hFrame, mineOld, mine);
    CTreeItem* gate = nullptr;
    std::vector<CTreeItem*> nodes;
    // The tree is still collapsed, so Gate is looked for among the folders' children. It is
    // matched by MAC because its name is exactly what the notice might have changed.
    for (CTreeItem* hall : Recorders().userRoot->children)
        for (CTreeItem* child : hall->children)
            if (std::memcmp(child->data->mac, kGateMac, 6) == 0)
                gate = child;
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->data->itemText, "Gate") << "a notice that says it is this program's is not applied";

    // The sender saved the recorder's live login to the site file before it
    // told; the notice itself carries a login that is not taken.
    std::vector<FixtureRecord> saved = HallRecords();
    // This login and its saved flag at index 2 exist only in the file, while the notice below
    // carries a different user and password. The values found in the node afterwards therefore
    // tell which source was used.
    saved[1].logins2 = {{"guard", "pw-file"}};
    saved[1].saved[2] = 1;
    saved[1].port3 = 9100;
    WinWriteBytes(SitePath(), SiteFileBytes(kVersion, saved));
    // Taken after the test's own write, so that the comparison further down shows any write made
    // by the receiving program.
    const std::vector<uint8_t> sent = WinReadBytes(SitePath());
    tagDVrSiteInfo newInfo = SiteInfo(1, "Front gate", 0x7F000001, 9100, "SN0001", kGateMac);
    std::strcpy(newInfo.szLiveUser, "intruder");
    std::strcpy(newInfo.szLivePassword, "pw-notice");
    newInfo.bLivePasswordSaved = 1;
    SendNotice(hFrame, oldInfo, newInfo);
    EXPECT_EQ(gate->data->itemText, "Front gate");
    EXPECT_EQ(gate->data->port3, 9100u);
    EXPECT_STREQ(gate->data->logins2[0].user, "guard") << "the logins come from the site file";
    EXPECT_STREQ(gate->data->logins2[0].password, "pw-file");
    EXPECT_EQ(gate->data->passwordSaved[2], 1u);
    EXPECT_EQ(WinReadBytes(SitePath()), sent) << "a received notice rewrites no file";
    // A second notice from the same old record no longer finds it (its port changed).
    tagDVrSiteInfo again = SiteInfo(1, "Old name", 0x7F000001, 80, "", nullptr);
    oldInfo = SiteInfo(1, "Gate", 0x7F000001, 80, "", nullptr);
    SendNotice(hFrame, oldInfo, again);
    EXPECT_EQ(gate->data->itemText, "Front gate");
}

TEST_F(DeviceListTest, ANoticeForTheSessionRecorderSendsTheSelectionAgain)
{
    Start();
    // Fills in the session device by hand to match Gate in MAC, serial, address and port, standing
    // in for a login. The notice changes nothing but the name, so the new name in the session
    // device shows that the selection was sent again.
    std::memcpy(g_SessionDevice.mac, kGateMac, 6);
    std::strcpy(g_SessionDevice.serial, "SN0001");
    g_SessionDevice.ip = 0x7F000001;
    g_SessionDevice.port3 = 80;
    std::strcpy(g_SessionDevice.name, "Gate");
    tagDVrSiteInfo oldInfo = SiteInfo(2, "Gate", 0x7F000001, 80, "SN0001", kGateMac);
    tagDVrSiteInfo newInfo = SiteInfo(2, "Front gate", 0x7F000001, 80, "SN0001", kGateMac);
    SendNotice(hFrame, oldInfo, newInfo);
    // The view took the record: the session device carries the new name.
    EXPECT_STREQ(g_SessionDevice.name, "Front gate");
}


// ---- End to end: discovery, a double click and the login against the
// settings peer ----

TEST_F(DeviceListTest, ARecorderFoundByDiscoveryIsLoggedInToByADoubleClick)
{
    CCfgPeer peer{kDefaultCfgFixedUser, "1234"};
    ASSERT_TRUE(peer.Start());
    CWireBuilder body;
    // The serial, MAC and address are the ones in Gate's record, so the device information
    // received at login describes the same recorder the user picked in the list.
    body.U32(4).Text("TELVA", 16).Text("HW 1.0", 32).Text("SW 3.0", 32).Text("SN0001", 24).U32(0x7F000001);
    body.Bytes(kGateMac, 6).U16(0).Text("Front door", 32);
    tagCfgPeerReply info;
    info.body = body.bytes();
    peer.Script(REQ_GET_DEVICE_INFO, info);
    tagCfgPeerReply firewall;
    firewall.body = CWireBuilder().U32(1).U32(peer.Port()).bytes();
    peer.Script(REQ_GET_FIREWALL, firewall);
    std::vector<FixtureRecord> records = HallRecords();
    // The peer's port is known only once it has started, so the record is rewritten with it before
    // Start reads the file. The discovery answer below names the same port; site file, discovery
    // and login have to agree on it.
    records[1].port3 = peer.Port();
    WinWriteBytes(SitePath(), SiteFileBytes(kVersion, records));

    CDiscoveryResponder responder{"127.0.0.1"};
    ASSERT_TRUE(responder.Start());
    tagDiscoveryAnswerSpec answer;
    answer.code = 0x1111;
    answer.settingsPort = peer.Port();
    answer.swVersion = "SW 3.0";
    responder.Script(0x0101, {BuildDiscoveryAnswer(answer)});
    Start();
    UseResponder(responder);
    shell::CMySuperGrid& list = Recorders();
    list.ExpandItem(list.userRoot, 0);
    CTreeItem* hall = NodeNamed(list, "Hall");
    ASSERT_NE(hall, nullptr);
    list.ExpandItem(hall, list.GetRowOfItem(hall));
    CTreeItem* gate = NodeNamed(list, "Gate");
    ASSERT_NE(gate, nullptr);
    PressRefresh();
    ASSERT_TRUE(PumpUntil([&] { return gate->data->answered != 0; }, kBound));

    // A click selects the recorder: the view shows it.
    CRect row;
    list.GetItemRect(list.GetRowOfItem(gate), &row, LVIR_BOUNDS);
    // GetItemRect gives client coordinates, which is also what the mouse messages expect. The
    // point lies inside the row, halfway down its height.
    const CPoint at(row.left + 120, row.top + row.Height() / 2);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_STREQ(g_SessionDevice.name, "Gate");
    EXPECT_EQ(g_SessionDevice.port3, uint32_t(peer.Port()));
    ::SetDlgItemTextA(view->m_hWnd, IDC_PASSWORD, "1234");
    // The list's double-click notice, as the list control sends it.
    NMITEMACTIVATE activate = {};
    // The notice goes to the pane, the list's parent, as the control itself would send it. The
    // password must already be in the view's field, since the double click logs in during this
    // call.
    activate.hdr.hwndFrom = list.m_hWnd;
    activate.hdr.idFrom = IDC_DEVICE_LIST;
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = list.GetRowOfItem(gate);
    activate.ptAction = at;
    pane->SendMessage(WM_NOTIFY, IDC_DEVICE_LIST, reinterpret_cast<LPARAM>(&activate));
    ASSERT_FALSE(view->IsLoginPanelShown()) << "the double click logged in";
    EXPECT_EQ(gate->data->image, shell::CMySuperGrid::kImageConnected);
    EXPECT_EQ(list.FindSessionNode(), gate);
    EXPECT_TRUE(list.IsIpInUse(0x7F000001));
    peer.Stop();
}

TEST_F(DeviceListTest, ARecorderAnsweringFromTwoAddressesKeepsItsSessionOverTenTicks)
{
    // The recorder's settings service at its session address 127.0.0.2.
    CCfgPeer peer{kDefaultCfgFixedUser, "1234"};
    ASSERT_TRUE(peer.Start(0, 0x7F000002));
    CWireBuilder body;
    body.U32(4).Text("TELVA", 16).Text("HW 1.0", 32).Text("SW 3.0", 32).Text("SN0001", 24).U32(0x7F000002);
    body.Bytes(kGateMac, 6).U16(0).Text("Front door", 32);
    tagCfgPeerReply info;
    info.body = body.bytes();
    peer.Script(REQ_GET_DEVICE_INFO, info);
    tagCfgPeerReply firewall;
    firewall.body = CWireBuilder().U32(1).U32(peer.Port()).bytes();
    peer.Script(REQ_GET_FIREWALL, firewall);
    std::vector<FixtureRecord> records = HallRecords();
    records[1].ip = 0x7F000002;
    records[1].address = "127.0.0.2";
    records[1].port3 = peer.Port();
    WinWriteBytes(SitePath(), SiteFileBytes(kVersion, records));

    // Its discovery answers: from 127.0.0.2 to a probe of that address, and
    // (below) from 127.0.0.3 to the broadcast, both naming 127.0.0.3. The
    // host's own sockets answer from the address they are bound to.
    CDiscoveryResponder responder{"127.0.0.2"};
    ASSERT_TRUE(responder.StartOnHostSockets());
    tagDiscoveryAnswerSpec answer;
    answer.code = 0x1111;
    answer.settingsPort = peer.Port();
    answer.address = 0x7F000003;
    responder.Script(0x0101, {BuildDiscoveryAnswer(answer)});
    Start();
    UseResponder(responder);
    pane->GetMsgSocket()->SetDestination("127.0.0.3");  // where the broadcast reaches it
    shell::CMySuperGrid& list = Recorders();
    list.ExpandItem(list.userRoot, 0);
    CTreeItem* hall = NodeNamed(list, "Hall");
    ASSERT_NE(hall, nullptr);
    list.ExpandItem(hall, list.GetRowOfItem(hall));
    CTreeItem* gate = NodeNamed(list, "Gate");
    ASSERT_NE(gate, nullptr);

    // Logged in at 127.0.0.2.
    CRect row;
    list.GetItemRect(list.GetRowOfItem(gate), &row, LVIR_BOUNDS);
    const CPoint at(row.left + 120, row.top + row.Height() / 2);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ::SetDlgItemTextA(view->m_hWnd, IDC_PASSWORD, "1234");
    NMITEMACTIVATE activate = {};
    activate.hdr.hwndFrom = list.m_hWnd;
    activate.hdr.idFrom = IDC_DEVICE_LIST;
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = list.GetRowOfItem(gate);
    activate.ptAction = at;
    pane->SendMessage(WM_NOTIFY, IDC_DEVICE_LIST, reinterpret_cast<LPARAM>(&activate));
    ASSERT_FALSE(view->IsLoginPanelShown());
    ASSERT_EQ(g_SessionDevice.ip, 0x7F000002u);

    // Now the broadcast is answered too, from the other address.
    ASSERT_TRUE(responder.AnswerAlsoAt("127.0.0.3"));
    // Counts session starts and ends together, so a session that is dropped and taken up again
    // raises the number by two, even though it looks unbroken afterwards.
    auto sessionRequests = [&] {
        int n = 0;
        for (const tagCfgPeerRequest& r : peer.Requests())
            n += r.code == REQ_CONFIG_START || r.code == REQ_CONFIG_END ? 1 : 0;
        return n;
    };
    // Read after the login, so that the login's own requests are part of the starting value.
    const int before = sessionRequests();
    for (int tick = 0; tick < 10; ++tick) {
        // Taken before the tick, because each tick is expected to bring two more requests: one to
        // the broadcast destination and one to the session's address.
        const size_t asked = responder.Requests().size();
        pane->SendMessage(WM_TIMER, CCamSelView::kDiscoveryTimer, 0);
        // Both answers came: the broadcast's and the probe's.
        ASSERT_TRUE(responder.WaitForRequests(asked + 2)) << "tick " << tick;
        ASSERT_TRUE(PumpUntil([&] { return gate->data->answered != 0; }, kBound)) << "tick " << tick;
        // Gate counts as answered after one reply; pumping a little longer lets the other one be
        // handled too before the next tick.
        PumpUntil([] { return false; }, 100);
    }
    EXPECT_EQ(sessionRequests(), before) << "no tick ended or started the session";
    EXPECT_FALSE(view->IsLoginPanelShown());
    EXPECT_EQ(gate->data->ip, 0x7F000002u);
    EXPECT_EQ(g_SessionDevice.ip, 0x7F000002u);
    peer.Stop();
}

TEST_F(DeviceListTest, AnAddressChangedReplyIsTakenOnlyForTheChangeAskedFor)
{
    std::vector<FixtureRecord> records = HallRecords();
    WinWriteBytes(SitePath(), SiteFileBytes(kVersion, records));
    CDiscoveryResponder responder{"127.0.0.1"};
    ASSERT_TRUE(responder.Start());
    Start();
    UseResponder(responder);
    shell::CMySuperGrid& list = Recorders();
    list.ExpandItem(list.userRoot, 0);
    CTreeItem* hall = NodeNamed(list, "Hall");
    ASSERT_NE(hall, nullptr);
    list.ExpandItem(hall, list.GetRowOfItem(hall));
    CTreeItem* gate = NodeNamed(list, "Gate");
    CTreeItem* dock = NodeNamed(list, "Dock");
    ASSERT_TRUE(gate && dock);
    // Dock is selected on purpose, while the change below is asked of Gate. A handler that applied
    // the reply to the selected row would move the wrong recorder.
    list.SelectRow(list.GetRowOfItem(dock));
    list.currentNode = dock;
    CString bound;
    UINT port = 0;
    // The responder needs the local port of the pane's socket to send it a message that was not
    // asked for.
    ASSERT_TRUE(pane->GetMsgSocket()->GetSockName(bound, port));
    // The message has an empty body and so does not say which recorder moved or where to. The
    // program has to take both from the request it has outstanding.
    const std::vector<uint8_t> done = CWireBuilder::Message(0x1102, 0, {});

    // Nobody asked: a reply that "the address changed" moves nothing.
    ASSERT_TRUE(responder.SendTo(done, uint16_t(port)));
    // The right outcome is that nothing happens, so messages are pumped for a fixed time to give
    // the reply its chance to be handled.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(dock->data->ip, 0x7F000005u) << "the selected recorder keeps its address";
    EXPECT_EQ(LE32(RecordOnDisk(2), 180), 0x7F000005u);

    // Gate is asked, by its MAC, to move to 127.0.0.9; its reply moves Gate,
    // whatever row is selected.
    responder.Script(REQ_CHANGE_IP, {done});
    char password[16] = {'1', '2', '3', '4'};
    ASSERT_EQ(pane->GetMsgSocket()->ReqChngIPAddrMsg(password, reinterpret_cast<const char*>(kGateMac), 0x7F000009),
              1);
    ASSERT_TRUE(PumpUntil([&] { return gate->data->ip == 0x7F000009u; }, kBound));
    EXPECT_EQ(dock->data->ip, 0x7F000005u);
    EXPECT_EQ(LE32(RecordOnDisk(1), 180), 0x7F000009u) << "Gate's record takes the new address";
    // Its reply came; another one changes nothing.
    ASSERT_TRUE(responder.SendTo(done, uint16_t(port)));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(gate->data->ip, 0x7F000009u);
    EXPECT_EQ(dock->data->ip, 0x7F000005u);
}

TEST_F(DeviceListTest, WhileADialUpLineIsUpRefreshSendsNothing)
{
    // A number of this test program's own: the phone book is the prefix's.
    const char kEntry[] = "5582001";
    // The script takes the line from opening the port straight to connected. Its device name has
    // to be the same as szDeviceName in the phone book entry below.
    auto line = std::make_shared<CScriptedRasLine>(
        "Pane Modem", std::vector<tagScriptStep>{{RASCS_OpenPort, 0, false}, {RASCS_Connected, 0, false}});
    RasSetLines({line});
    // Clears an entry that an earlier, interrupted run may have left in the phone book.
    RasDeleteEntry(nullptr, kEntry);
    CDiscoveryResponder responder{"127.0.0.1"};
    ASSERT_TRUE(responder.Start());
    Start();
    UseResponder(responder);
    RASENTRYA properties = {};
    properties.dwSize = sizeof properties;
    std::strcpy(properties.szLocalPhoneNumber, kEntry);
    std::strcpy(properties.szDeviceType, RASDT_Modem);
    std::strcpy(properties.szDeviceName, "Pane Modem");
    properties.dwfNetProtocols = RASNP_Ip;
    properties.dwFramingProtocol = RASFP_Ppp;
    properties.dwType = RASET_Phone;
    ASSERT_EQ(RasSetEntryPropertiesA(nullptr, kEntry, &properties, sizeof properties, nullptr, 0), 0u);
    {
        // The dialling object goes out of scope at once, and the check after the block shows that
        // the connection does not depend on it. This is why the line is taken down explicitly with
        // HangUpAll.
        CRasDial dial(nullptr);
        ASSERT_TRUE(dial.Dial(kEntry, "dialer", "pw", false));
    }
    ASSERT_TRUE(CRasDial::IsConnected());
    PressRefresh();
    PumpUntil([] { return false; }, 500);
    EXPECT_TRUE(responder.Requests().empty()) << "nothing goes out while the line is up";
    CRasDial::HangUpAll();
    // The counterpart to the silence above: the same button with the same responder now sends, so
    // the empty request list was due to the line and not to a wrongly set up socket.
    PressRefresh();
    EXPECT_TRUE(responder.WaitForRequests(1)) << "the same refresh sends once the line is down";
    // The scripted line and the entry are not tied to the fixture, so both are undone here for the
    // tests that follow.
    RasUseConfiguredLines();
    RasDeleteEntry(nullptr, kEntry);
}

TEST_F(DeviceListTest, AnOlderSiteFileIsUpgradedBeforeTheListIsReadWithPort80)
{
    std::vector<FixtureRecord> records = HallRecords();
    WinWriteBytes(SitePath(), SiteFileBytes(0x1000001, records));
    Start();
    shell::CMySuperGrid& list = Recorders();
    list.ExpandItem(list.userRoot, 0);
    CTreeItem* hall = NodeNamed(list, "Hall");
    ASSERT_NE(hall, nullptr) << "the upgraded file is read at the first start";
    list.ExpandItem(hall, list.GetRowOfItem(hall));
    CTreeItem* gate = NodeNamed(list, "Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->data->port3, 80u) << "this program's upgrade, not the site explorer's 8405";
    // The version is the file's first four bytes, lowest byte first. Reading it from disk shows
    // that the upgrade was saved and not just applied in memory.
    EXPECT_EQ(LE32(WinReadBytes(SitePath()), 0), 0x1000003u);
}

}  // namespace
