/*
 * Drives the recorder panel inside a real host window, against a site file on disk and local peers
 * that play recorders and registration servers. The host writes down the messages the panel sends
 * it, and the tests check that record together with the tree, the file and the requests the peers
 * received. The file, the registry value and the responder must be ready before a panel is
 * created, since creation loads the tree and starts the broadcasts. Panels must also be gone
 * before the host and the peers. Answers are either sent by the responder and waited for, or
 * handed straight to the panel, whose effects are then checked at once.
 */
#include "framework/Framework.h"

#include "orbisk/ExploreMessages.h"
#include "orbisk/NLXFtpClient.h"
#include "orbisk/ThreadNLX.h"
#include "orbisk/dialogs/DlgExplore.h"
#include "protocol/CfgProtocol.h"
#include "protocol/DeviceUtil.h"
#include "resources/orbisk/OrbiskRes.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"
#include "tests/orbisk/tree/SiteTreeBench.h"
#include "tests/peers/DiscoveryAnswer.h"
#include "tests/peers/CfgPeer.h"
#include "tests/peers/DiscoveryResponder.h"
#include "tests/peers/NlxFtpPeer.h"
#include "tests/peers/WireBuilder.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const DWORD kBound = 15000;  // a bound for a stuck test, never a timing check
// The same version that an upgraded site file carries, so the files written here are in the
// current layout.
constexpr uint32_t kVersion = 0x1000003;
constexpr uint32_t kLoopback = 0x7F000001;
const char kKey[] = "SOFTWARE\\Pelmora\\Velko Manager";

// The host program's window: every message of the panel written down.
class CExploreHost : public CWnd {
public:
    // The item's text is copied on arrival, because the item behind lParam may be deleted before
    // the test looks at the record.
    struct tagSeen {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::string itemText;
    };
    std::vector<tagSeen> seen;
    // Runs inside the host's handler, while the panel waits for it.
    std::function<void(UINT)> onMessage;

    int Count(UINT message) const
    {
        int n = 0;
        for (const tagSeen& s : seen)
            n += s.message == message;
        return n;
    }
    // Null if the message never came. The pointer leads into the vector, so it is good only until
    // the next message is recorded or the list is cleared.
    const tagSeen* Last(UINT message) const
    {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
            if (it->message == message)
                return &*it;
        }
        return nullptr;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The panel's own messages lie in this range, both ends included; the rest goes on to the
        // window class as usual.
        if (message >= WM_USER + 100 && message <= WM_USER + 116) {
            tagSeen s{message, wParam, lParam, ""};
            // Only these messages are read as carrying an item. Others may hold a plain number in
            // lParam, such as the 1 or 3 of a tree click, and following that as a pointer would
            // crash.
            if ((message == WM_RES_DISCOVER || message == WM_DVR_ADDED || message == WM_EDIT_ITEM) && lParam)
                s.itemText = reinterpret_cast<CItemInfo*>(lParam)->itemText.GetString();
            seen.push_back(s);
            // Runs after the message is recorded and before an edited item is deleted, so a
            // callback finds both in place.
            if (onMessage)
                onMessage(message);
            if (message == WM_EDIT_ITEM)
                delete reinterpret_cast<CItemInfo*>(lParam);  // the receiver owns the copy
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The panel with its message boxes written down.
class CTestExplore : public CDlgExplore {
public:
    using CDlgExplore::CDlgExplore;
    std::vector<UINT> boxes;
    using CDlgExplore::m_NewItemBuf;
    using CDlgExplore::m_nAddTimer;
    using CDlgExplore::m_bWaitDoxAnswer;
    using CDlgExplore::m_strWaitDoxAddr;

protected:
    // Answers OK without showing a box, so a refused change does not stop the test waiting for a
    // key.
    int ExploreMessageBox(UINT stringId, const CString&, UINT) override
    {
        boxes.push_back(stringId);
        return IDOK;
    }
};

void SetInstallDir(const std::string& folder)
{
    HKEY key;
    // Opens the key if it is already there. A failed ASSERT leaves only this helper, not the test
    // that called it.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(key, "InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                     static_cast<DWORD>(folder.size() + 1));
    ::RegCloseKey(key);
}

void ClearInstallDir()
{
    HKEY key;
    // A missing key is no error: then there is no value to take away. The key itself stays.
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        ::RegDeleteValueA(key, "InstallDir");
        ::RegCloseKey(key);
    }
}

void Put(char* field, size_t size, const char* text)
{
    // Clears the whole field first, so nothing of a longer old text remains, and copies at most
    // size - 1 characters, so the text ends in a zero byte. A 16-byte field takes 15 characters.
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// A recorder as a host describes it to AddDVR or ModifyDVR.
std::unique_ptr<CItemInfo> HostItem(const char* name, uint32_t ip, uint32_t port3 = 8000)
{
    auto item = std::make_unique<CItemInfo>();
    item->itemText = name;
    item->ip = ip;
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", ip >> 24, ip >> 16 & 255, ip >> 8 & 255, ip & 255);
    Put(item->address, sizeof item->address, dotted);
    item->port1 = 8001;
    item->port2 = 8002;
    item->port3 = port3;
    return item;
}

// Brings up what a panel needs: site file, registry value, discovery responder and host window. No
// panel is made here, so a test can still script answers or choose a broadcast period before
// calling NewPanel.
class DlgExplore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit());
        // "Hall" holds "Gate" and "Dock"; "Yard" stands alone under the root.
        std::vector<FixtureRecord> records = {FixtureRecord(1, 0, "Hall", true),
                                              TestRecorderRecord(2, 1, "Gate", 0x01, kLoopback, "SN0001"),
                                              TestRecorderRecord(3, 1, "Dock", 0x02, 0x7F000002, "SN0002"),
                                              TestRecorderRecord(4, 0, "Yard", 0x03, 0x7F000003, "SN0003")};
        WinWriteBytes(folder.Path("zdvr.info"), SiteFileBytes(kVersion, records));
        SetInstallDir(folder.path());
        ASSERT_TRUE(responder.Start());
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "explore host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CRect(10, 10, 330, 450), nullptr, 0));
    }
    void TearDown() override
    {
        // The panels go first, while the host they send to and the responder they broadcast to
        // still exist. The registry value goes last.
        panels.clear();
        responder.Stop();
        host.DestroyWindow();
        ClearInstallDir();
    }
    CTestExplore* NewPanel(UINT period = 0)
    {
        // The flag true leaves the user root as the only root. Period and target are set before
        // Create, because the first broadcasts follow at once and must already go to the
        // responder.
        auto panel = std::make_unique<CTestExplore>(&host, true);
        panel->m_nRediscoverPeriod = period;
        panel->SetDiscoveryTarget(responder.Address().c_str(), responder.Port());
        if (!panel->Create(IDD_EXPLORE, &host))
            return nullptr;
        panel->ShowWindow(SW_SHOW);
        panel->MoveWindow2(0, 0, 300, 400);
        panels.push_back(std::move(panel));
        // The fixture keeps ownership; the returned pointer lasts until the list of panels is
        // cleared.
        return panels.back().get();
    }
    bool Pump(const std::function<bool()>& condition, DWORD bound = kBound) { return PumpUntil(condition, bound); }
    // The condition is never true, so messages are dispatched for the full time. It suits waits
    // for something that should not happen.
    void PumpFor(DWORD ms) { PumpUntil([] { return false; }, ms); }
    CTreeItem* Node(CDlgExplore* panel, const char* text) { return panel->Grid()->SearchTreeItem(text); }
    size_t Discoveries()
    {
        size_t n = 0;
        // A request starts with its code, high byte first: bytes 0x12 0x34 would read as 0x1234.
        // The size is tested first so that a shorter packet is not read past its end.
        for (const auto& r : responder.Requests())
            n += r.size() >= 2 && (r[0] << 8 | r[1]) == REQ_DISCOVERY;
        return n;
    }

    CWinSiteFolder folder;
    CDiscoveryResponder responder;
    CExploreHost host;
    std::vector<std::unique_ptr<CTestExplore>> panels;
};

TEST_F(DlgExplore, ShowsTheSiteFilesRecordersAndListsThemForTheHost)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(Node(panel, "Gate"), nullptr);
    EXPECT_NE(Node(panel, "Dock"), nullptr);
    EXPECT_NE(Node(panel, "Yard"), nullptr);
    EXPECT_EQ(panel->Grid()->lanRoot, nullptr) << "the flag leaves only the user root";
    EXPECT_EQ(panel->GetMyItemCount(), 3);
    // Builds the list from the tree; without it the walk below would not see the tree as it stands
    // now.
    panel->ResetMyDVR();
    std::vector<std::string> names;
    for (tagMyDvrNode* n = panel->m_pMyDvrHead; n; n = n->pNext)
        names.push_back(n->pItem->itemText.GetString());
    // Tree order: a folder's children sorted, folders searched depth first.
    EXPECT_EQ(names, (std::vector<std::string>{"Dock", "Gate", "Yard"}));
    // Stepping back from the tail checks the backward links, which the forward walk does not
    // touch.
    ASSERT_NE(panel->m_pMyDvrTail, nullptr);
    EXPECT_EQ(std::string(panel->m_pMyDvrTail->pPrev->pItem->itemText), "Gate");
    // The grid lies inside the panel, 2 px down.
    CRect grid;
    // The rectangle comes in screen coordinates and must be converted before it can be compared
    // with the panel's edges.
    panel->Grid()->GetWindowRect(&grid);
    panel->ScreenToClient(&grid);
    EXPECT_EQ(grid.top, 2);
    EXPECT_EQ(grid.Width(), 300);
}

TEST_F(DlgExplore, BroadcastsTwiceAtOnceFourTimesAtStartThenEveryPeriod)
{
    const DWORD start = ::GetTickCount();
    CTestExplore* panel = NewPanel(1500);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Pump([&] { return Discoveries() >= 2; }));
    // The expected count equals what the responder has seen, from two upwards: 2 received gives 2,
    // and 5 received gives 2 + 3 = 5.
    EXPECT_EQ(panel->BroadcastsSent(), 2 + (Discoveries() >= 3 ? int(Discoveries()) - 2 : 0));
    ASSERT_TRUE(Pump([&] { return Discoveries() >= 6; }));
    // The limits lie 100 ms below the nominal 1200 and 1500 ms because the tick count moves in
    // coarse steps. Only too early is a failure; a slow machine may take longer.
    EXPECT_GE(::GetTickCount() - start, 1100u) << "the fourth start broadcast comes at 1200 ms";
    const DWORD sixth = ::GetTickCount();
    ASSERT_TRUE(Pump([&] { return Discoveries() >= 7; }));
    EXPECT_GE(::GetTickCount() - start, 1400u) << "then one per period";
    (void)sixth;
    // A second panel of the same process sends its own four.
    const size_t before = Discoveries();
    CTestExplore* second = NewPanel();
    ASSERT_NE(second, nullptr);
    // BroadcastsSent counts this panel alone. The responder hears both panels, so its total is
    // checked only as at least six more than before.
    ASSERT_TRUE(Pump([&] { return second->BroadcastsSent() >= 6; }));
    EXPECT_TRUE(Pump([&] { return Discoveries() >= before + 6; }));
}

TEST_F(DlgExplore, AnswersReachTheHostForUserRootRecordersOnly)
{
    tagDiscoveryAnswerSpec known;
    TestMac(0x01, known.mac);  // Gate
    tagDiscoveryAnswerSpec stranger;
    TestMac(0x77, stranger.mac);
    // Copied from Gate's answer, MAC included, so the model alone can be the reason for ignoring
    // it.
    tagDiscoveryAnswerSpec camera = known;  // a camera server's model is not a recorder
    camera.model = "TOSK58";
    responder.Script(REQ_DISCOVERY, {BuildDiscoveryAnswer(stranger), BuildDiscoveryAnswer(camera),
                                     BuildDiscoveryAnswer(known)});
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Pump([&] { return host.Count(WM_RES_DISCOVER) > 0; }));
    // The wanted message has arrived; the extra time lets a wrong one arrive too, since its
    // absence cannot be waited for directly.
    PumpFor(300);
    for (const auto& s : host.seen) {
        if (s.message == WM_RES_DISCOVER)
            EXPECT_EQ(s.itemText, "Gate");
    }
    // An answer from an unknown recorder adds no node named after its address.
    EXPECT_EQ(Node(panel, "127.0.0.1"), nullptr);
    CItemInfo* gate = Node(panel, "Gate")->data;
    EXPECT_EQ(std::string(gate->swVersion), "SW 2.3");
    EXPECT_TRUE(gate->answered);
}

TEST_F(DlgExplore, GetSelectedCamHandsOverTheRecorderOfTheSelection)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    CMySuperGrid* grid = panel->Grid();
    // With nothing selected the caller's item must keep its contents, which the preset text shows.
    grid->currentNode = nullptr;
    CItemInfo out;
    out.itemText = "untouched";
    panel->GetSelectedCam(&out);
    EXPECT_EQ(std::string(out.itemText), "untouched");

    CTreeItem* gate = Node(panel, "Gate");
    unsigned long mask = 1;
    panel->SetChannel(gate->data, &mask, 1, nullptr);
    ASSERT_EQ(gate->children.size(), 1u);
    // With a channel selected, the recorder above it is handed over: the text is Gate and the
    // channel number is 0, although the channel itself has number 1.
    grid->currentNode = gate->children[0];
    Put(gate->data->logins2[0].user, 16, "live");
    Put(gate->data->logins2[0].password, 16, "secret");
    panel->GetSelectedCam(&out);
    EXPECT_EQ(std::string(out.itemText), "Gate");
    EXPECT_EQ(out.channelNo, 0u);
    EXPECT_EQ(out.handoverKind, 0u);
    EXPECT_EQ(out.port1, 8001u);
    EXPECT_EQ(std::string(out.logins2[0].password), "secret");
    EXPECT_EQ(std::memcmp(out.mac, gate->data->mac, 6), 0);

    // A folder has no recorder above it to hand over, so the folder's own item is copied out.
    grid->currentNode = Node(panel, "Hall");
    panel->GetSelectedCam(&out);
    EXPECT_EQ(std::string(out.itemText), "Hall");
    EXPECT_EQ(out.folder, 1);
}

TEST_F(DlgExplore, SetChannelMakesTheMasksChannelsWithTheirNames)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    CTreeItem* gate = Node(panel, "Gate");
    // Bit n stands for channel n + 1: bits 0, 3 and 17 become channels 1, 4 and 18. The names are
    // indexed by bit, so channel 4 takes names[3].
    unsigned long mask = (1ul << 0) | (1ul << 3) | (1ul << 17);
    char names[20][24] = {};
    // Only four bytes are copied; the zeroed array supplies the end of the text.
    std::memcpy(names[3], "Door", 4);
    std::memset(names[17], 'N', 24);  // no zero byte: 23 are taken
    panel->SetChannel(gate->data, &mask, 20, names);
    ASSERT_EQ(gate->children.size(), 3u);
    EXPECT_EQ(gate->children[0]->data->channelNo, 1u);
    EXPECT_EQ(gate->children[1]->data->channelNo, 4u);
    EXPECT_EQ(gate->children[2]->data->channelNo, 18u);
    EXPECT_EQ(std::string(gate->children[1]->data->itemText), "Door");
    EXPECT_EQ(std::string(gate->children[2]->data->itemText), std::string(23, 'N'));
    // Again without names: the old channels go, the new ones take the
    // grid's own channel labels.
    mask = 1ul << 1;
    panel->SetChannel(gate->data, &mask, 20, nullptr);
    ASSERT_EQ(gate->children.size(), 1u);
    EXPECT_EQ(gate->children[0]->data->channelNo, 2u);
    // A bit beyond the count is no channel.
    mask = 1ul << 5;
    // A count of 5 covers bits 0 to 4, so bit 5 makes nothing. The call still removes the channel
    // made before, which leaves the recorder without children.
    panel->SetChannel(gate->data, &mask, 5, nullptr);
    EXPECT_TRUE(gate->children.empty());
}

TEST_F(DlgExplore, SetDVRStatusSetsTheRecordersImage)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    CItemInfo* gate = Node(panel, "Gate")->data;
    // The recorder is found by address and settings port; the name x matches no node and does not
    // matter.
    auto probe = HostItem("x", kLoopback);
    // Pairs of status and expected image. The last pair leaves image 3, so the check after the
    // loop would notice if status 2, whose image is 5, reached Gate by mistake.
    const int cases[][2] = {{1, 3}, {11, 13}, {2, 5}, {0, 3}};
    for (const auto& c : cases) {
        panel->SetDVRStatus(probe.get(), c[0]);
        EXPECT_EQ(gate->image, c[1]) << "status " << c[0];
    }
    auto nowhere = HostItem("y", 0x7F000009);
    panel->SetDVRStatus(nowhere.get(), 2);  // not in the tree: nothing
    EXPECT_EQ(gate->image, 3);
}

TEST_F(DlgExplore, SetChStatusAndSetSelectedDVRWorkOnTheChannels)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    CTreeItem* gate = Node(panel, "Gate");
    unsigned long mask = 0x3;
    panel->SetChannel(gate->data, &mask, 2, nullptr);
    auto probe = HostItem("x", kLoopback);
    // Channel numbers count from 1, so channel 2 is children[1]; its neighbour must keep image 9.
    panel->SetChStatus(probe.get(), 2, true);
    EXPECT_EQ(gate->children[1]->data->image, 10);
    EXPECT_EQ(gate->children[0]->data->image, 9);
    panel->SetChStatus(probe.get(), 2, false);
    EXPECT_EQ(gate->children[1]->data->image, 9);
    CTreeItem* hall = Node(panel, "Hall");
    // Hall is opened first because Gate has no row while its folder is closed, and Gate is opened
    // next so that its channels have rows to select.
    panel->Grid()->ExpandItem(hall, panel->Grid()->GetRowOfItem(hall));
    panel->Grid()->ExpandItem(gate, panel->Grid()->GetRowOfItem(gate));
    panel->SetSelectedDVR(probe.get(), 2);
    EXPECT_EQ(panel->Grid()->currentNode, gate->children[1]);
    // A channel of -1 selects the recorder's own row instead of one of its channels.
    panel->SetSelectedDVR(probe.get(), -1);
    EXPECT_EQ(panel->Grid()->GetSelectedRow(), panel->Grid()->GetRowOfItem(gate));
}

TEST_F(DlgExplore, TheSixthPendingAddAsksTheHostToAddItself)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 5; ++i)
        panel->AddDVR(HostItem("new", 0x7F000010 + i).get());
    // Five adds fit into the waiting slots. No messages are pumped in this test, so no timer or
    // network answer frees a slot before the sixth call.
    EXPECT_EQ(host.Count(WM_INSERT_DVR), 0);
    panel->AddDVR(HostItem("sixth", 0x7F000020).get());
    EXPECT_EQ(host.Count(WM_INSERT_DVR), 1);
    EXPECT_EQ(host.Count(WM_DVR_ADDED), 0);
}

TEST_F(DlgExplore, EachPendingAddEndsOnItsOwnAnswerOrItsOwnWait)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    // The fourth start broadcast comes at 1200 ms, so 1300 ms puts all of them behind. Clearing
    // the record afterwards leaves only what the adds cause.
    PumpFor(1300);  // the start broadcasts are over
    host.seen.clear();
    auto a = HostItem("Alpha", 0x7F000011);
    auto b = HostItem("Beta", 0x7F000012);
    auto c = HostItem("Gamma", 0x7F000013);
    const DWORD start = ::GetTickCount();
    panel->AddDVR(a.get());
    panel->AddDVR(b.get());
    panel->AddDVR(c.get());
    // Alpha answers now, Beta a second later; Gamma never.
    RES_DISCOVER_IVREL answer = MakeAnswer(0x7F000011, 0x31, 8000, "SN-A");
    // Handed to the panel directly, so the add is finished when the call returns and can be
    // checked without pumping.
    panel->ResDiscoverProc(&answer);
    ASSERT_EQ(host.Count(WM_DVR_ADDED), 1);
    EXPECT_EQ(host.Last(WM_DVR_ADDED)->itemText, "Alpha");
    PumpFor(1000);
    answer = MakeAnswer(0x7F000012, 0x32, 8000, "SN-B");
    panel->ResDiscoverProc(&answer);
    ASSERT_EQ(host.Count(WM_DVR_ADDED), 2) << "Beta is added on its own answer";
    EXPECT_EQ(host.Last(WM_DVR_ADDED)->itemText, "Beta");
    ASSERT_TRUE(Pump([&] { return host.Count(WM_DVR_ADDED) == 3; }));
    // Measured from before the first add, with 100 ms of slack for the tick count. A wait shared
    // by all three and cut short by an answer would end too early and fail here.
    EXPECT_GE(::GetTickCount() - start, 2900u) << "Gamma waits its own three seconds";
    // A wParam of 1 reports a recorder that was added, even one that never answered; a refused add
    // reports 0.
    EXPECT_EQ(host.Last(WM_DVR_ADDED)->wParam, 1u);
    EXPECT_EQ(host.Last(WM_DVR_ADDED)->itemText, "Gamma");
    // The timer runs only while some add waits, and the last one has just ended.
    EXPECT_EQ(panel->m_nAddTimer, 0u);
    CTreeItem* gamma = Node(panel, "Gamma");
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->data->ip, 0x7F000013u);
    EXPECT_EQ(std::memcmp(gamma->data->mac, "\0\0\0\0\0\0", 6), 0) << "unanswered: address alone";
    CTreeItem* alpha = Node(panel, "Alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(std::string(alpha->data->serial), "SN-A");
    // All three are in the file.
    const std::vector<uint8_t> file = WinReadBytes(folder.Path("zdvr.info"));
    // Built from both iterators, so the string keeps the zero bytes inside the file and the search
    // reaches records beyond the first zero.
    const std::string bytes(file.begin(), file.end());
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        EXPECT_NE(bytes.find(name), std::string::npos) << name;
}

TEST_F(DlgExplore, AnAnswersMacBeatsTheAddressAndOthersStillMerge)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    auto byAddress = HostItem("ByAddress", 0x7F000031);
    auto byMac = HostItem("ByMac", 0x7F000032);
    TestMac(0x42, byMac->mac);
    panel->AddDVR(byAddress.get());
    panel->AddDVR(byMac.get());
    // An answer from ByAddress's address, but with ByMac's MAC.
    RES_DISCOVER_IVREL answer = MakeAnswer(0x7F000031, 0x42, 8000, "SN-M");
    // Two adds fit this answer: the first by address, the second by MAC 0x42. The MAC decides, so
    // ByMac is added and ByAddress goes on waiting.
    panel->ResDiscoverProc(&answer);
    ASSERT_EQ(host.Count(WM_DVR_ADDED), 1);
    EXPECT_EQ(host.Last(WM_DVR_ADDED)->itemText, "ByMac");
    // A known recorder's answer while an add waits is merged as always.
    RES_DISCOVER_IVREL gate = MakeAnswer(kLoopback, 0x01, 8000, "SN0001");
    Put(gate.swVersion, sizeof gate.swVersion, "SW 9.9");
    panel->ResDiscoverProc(&gate);
    // Gate was not waiting to be added, so its answer updates the node already in the tree.
    EXPECT_EQ(std::string(Node(panel, "Gate")->data->swVersion), "SW 9.9");
    EXPECT_GT(host.Count(WM_RES_DISCOVER), 0);
    EXPECT_NE(panel->m_nAddTimer, 0u) << "ByAddress still waits";
}

TEST_F(DlgExplore, AnAddWithNeitherAddressNorMacIsRefusedAtOnce)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    auto nothing = HostItem("Nothing", 0);
    panel->AddDVR(nothing.get());
    // Checked without pumping: the refusal is sent from within the call. Its lParam is 0, as there
    // is no item to show the host.
    ASSERT_EQ(host.Count(WM_DVR_ADDED), 1);
    EXPECT_EQ(host.Last(WM_DVR_ADDED)->wParam, 0u);
    EXPECT_EQ(host.Last(WM_DVR_ADDED)->lParam, 0);
    EXPECT_EQ(panel->m_nAddTimer, 0u);
}

TEST_F(DlgExplore, PendingSlotsForgetTheirLoginsWhenFreed)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    auto item = HostItem("Secretive", 0x7F000041);
    Put(item->logins2[0].user, 16, "live");
    Put(item->logins2[0].password, 16, "pw-live");
    Put(item->logins1[0].password, 16, "pw-play");
    // Index 2 belongs to logins2, the live login, and marks its password as one to be saved.
    item->passwordSaved[2] = 1;
    panel->AddDVR(item.get());
    // Shows that the slot really held the password while waiting; otherwise finding zeros later
    // would prove nothing.
    EXPECT_EQ(std::string(panel->m_NewItemBuf[0].logins2[0].password), "pw-live");
    RES_DISCOVER_IVREL answer = MakeAnswer(0x7F000041, 0x51, 8000, "SN-S");
    panel->ResDiscoverProc(&answer);
    const CItemInfo& slot = panel->m_NewItemBuf[0];
    const char zero[sizeof slot.logins1] = {};
    // Whole arrays are compared, not just the first characters, so no piece of a login can stay
    // behind after its end.
    EXPECT_EQ(std::memcmp(slot.logins1, zero, sizeof slot.logins1), 0);
    EXPECT_EQ(std::memcmp(slot.logins2, zero, sizeof slot.logins2), 0);
    // The recorder keeps its saved live password.
    CItemInfo* added = Node(panel, "Secretive")->data;
    // The login must reach the tree's item before the slot is cleared, or the recorder would lose
    // it as well.
    EXPECT_EQ(std::string(added->logins2[0].password), "pw-live");
}

TEST_F(DlgExplore, ModifyDVRRefusesASiblingsNameButNotAnotherFolders)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    auto old = HostItem("Gate", kLoopback);
    auto edited = HostItem("Dock", kLoopback);
    // The first item says which recorder is meant, by its address; the second carries the new
    // values. Dock is Gate's sibling in Hall, so the name is refused and the tree stays as it was.
    EXPECT_FALSE(panel->ModifyDVR(old.get(), edited.get(), true));
    EXPECT_EQ(panel->boxes, (std::vector<UINT>{IDS_NAME_IN_USE}));
    EXPECT_EQ(std::string(Node(panel, "Gate")->data->itemText), "Gate");
    auto renamed = HostItem("Yard", kLoopback);  // "Yard" lives outside "Hall"
    EXPECT_TRUE(panel->ModifyDVR(old.get(), renamed.get(), true));
    // Still the one box from the first attempt, so the accepted rename asked nothing.
    EXPECT_EQ(panel->boxes.size(), 1u);
    EXPECT_EQ(panel->GetMyItemCount(), 3);
}

TEST_F(DlgExplore, ModifyDVRRefusesTheAddressOfAnotherRecorder)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    auto old = HostItem("Gate", kLoopback);
    auto edited = HostItem("Gate", 0x7F000003);  // Yard's address and port
    EXPECT_FALSE(panel->ModifyDVR(old.get(), edited.get(), true));
    EXPECT_EQ(panel->boxes, (std::vector<UINT>{IDS_RECORDER_EXISTS}));
}

TEST_F(DlgExplore, EqualUserNamesSaveTheLivePasswordForBothLogins)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    auto old = HostItem("Gate", kLoopback);
    auto edited = HostItem("Gate", kLoopback);
    Put(edited->logins2[0].user, 16, "oper");
    Put(edited->logins2[0].password, 16, "pw-9");
    // The same user as in the live login, but with no password and no saved mark of its own. Both
    // must be taken over from logins2.
    Put(edited->logins1[0].user, 16, "oper");
    edited->passwordSaved[2] = 1;
    ASSERT_TRUE(panel->ModifyDVR(old.get(), edited.get(), false));
    EXPECT_EQ(edited->serial[0], 0) << "the caller's serial and MAC are cleared";
    CItemInfo* gate = Node(panel, "Gate")->data;
    EXPECT_EQ(gate->passwordSaved[1], 1u);
    // Read back from the file.
    CString password;
    ASSERT_TRUE(gate->GetPasswd(2, "oper", password));
    EXPECT_EQ(std::string(password), "pw-9");
    // Emptied so that the second read cannot pass on the text left by the first.
    password.Empty();
    ASSERT_TRUE(gate->GetPasswd(1, "oper", password));
    EXPECT_EQ(std::string(password), "pw-9");
}

TEST_F(DlgExplore, DeleteItemOfAnUnknownRecorderIsSilent)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    // If a question appears after all, it is answered No, so a failure shows up as a count above
    // zero instead of a test that hangs.
    CDialogAnswerer answerer([](HWND w) {
        CDialogAnswerer::Press(w, IDNO);
        return true;
    });
    auto unknown = HostItem("Nobody", 0x7F000099);
    panel->DeleteItem(unknown.get());
    // A null item is accepted as well and asks nothing.
    panel->DeleteItem(nullptr);
    PumpFor(200);
    EXPECT_EQ(answerer.Answered(), 0);
    EXPECT_EQ(panel->GetMyItemCount(), 3);
}

TEST_F(DlgExplore, DeleteItemRemovesTheRecorderAskedForAndTellsTheHost)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    // Proves that the item passed in decides what is deleted, and that the selection does not.
    panel->Grid()->currentNode = Node(panel, "Yard");  // another row selected
    CDialogAnswerer answerer([](HWND w) {
        CDialogAnswerer::Press(w, IDYES);
        return true;
    });
    auto dock = HostItem("Dock", 0x7F000002);
    panel->DeleteItem(dock.get());
    EXPECT_EQ(Node(panel, "Dock"), nullptr);
    EXPECT_NE(Node(panel, "Yard"), nullptr);
    EXPECT_EQ(host.Count(WM_DELETE_ITEM), 1);
    EXPECT_EQ(answerer.Answered(), 1);
    // The list is rebuilt before counting: three recorders less Dock leave two.
    panel->ResetMyDVR();
    int n = 0;
    for (tagMyDvrNode* e = panel->m_pMyDvrHead; e; e = e->pNext)
        ++n;
    EXPECT_EQ(n, 2);
}


TEST_F(DlgExplore, ThePanelShowsTheTreeWithTheSelectedRecorder)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    CMySuperGrid* grid = panel->Grid();
    CTreeItem* hall = Node(panel, "Hall");
    grid->ExpandItem(hall, grid->GetRowOfItem(hall));
    CTreeItem* gate = Node(panel, "Gate");
    unsigned long mask = 0x3;
    panel->SetChannel(gate->data, &mask, 2, nullptr);
    grid->ExpandItem(gate, grid->GetRowOfItem(gate));
    auto probe = HostItem("x", kLoopback);
    panel->SetChStatus(probe.get(), 2, true);
    panel->SetSelectedDVR(probe.get(), -1);
    grid->SetFocus();
    // Painting is forced before the capture, so the picture shows the latest selection and channel
    // images and not an earlier frame.
    grid->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    PumpFor(200);
    CWindowCapture shot;
    ASSERT_TRUE(shot.Capture(grid->GetSafeHwnd()));
    shot.SaveBmp("explore_panel.bmp");  // the picture of the notes
    CRect selected, other;
    ASSERT_TRUE(grid->GetItemRect(grid->GetRowOfItem(gate), &selected, LVIR_BOUNDS));
    ASSERT_TRUE(grid->GetItemRect(grid->GetRowOfItem(Node(panel, "Yard")), &other, LVIR_BOUNDS));
    // The selected row must show plenty of the selection colour and Yard's row none of it. A lower
    // limit serves instead of an exact count because icon and text cover part of the row.
    EXPECT_GT(shot.CountColor(selected, RGB(20, 30, 112)), 40) << shot.SaveForFailure("explore_selected");
    EXPECT_EQ(shot.CountColor(other, RGB(20, 30, 112)), 0) << shot.SaveForFailure("explore_other");
    // The rows: the user root, Hall, Dock, Gate, its two channels, Yard.
    EXPECT_EQ(grid->GetItemCount(), 7);
    // The grid fills the panel below its 2-pixel top edge.
    CRect inPanel;
    grid->GetWindowRect(&inPanel);
    panel->ScreenToClient(&inPanel);
    CRect client;
    panel->GetClientRect(&client);
    // The grid ends 2 pixels above the panel's lower edge, the same margin as at its top.
    EXPECT_EQ(inPanel.bottom, client.bottom - 2);
}

TEST_F(DlgExplore, TheGridsNoticesReachTheHostAsTheGridSentThem)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    CMySuperGrid* grid = panel->Grid();
    auto yard = HostItem("x", 0x7F000003);
    // The menu commands act on the selected row, so Yard is selected before any of them is sent.
    panel->SetSelectedDVR(yard.get(), -1);
    // The context menu's commands come from the grid itself; the mouse's
    // and the name editor's notices are sent as the grid sends them.
    struct {
        const char* name;
        UINT command;
        UINT message;
        WPARAM w;
        LPARAM l;
    } cases[] = {
        {"Add New DVR", ID_POPUP_INSERT_IVREL, WM_INSERT_DVR, 0, 0},
        {"Dial-out", ID_POPUP_DIALUP, WM_DIALUP, 0, 0},
        {"Login", ID_POPUP_LOGIN, WM_ITEM_LOGIN, 0, 0},
        {"a recorder's icon clicked", 0, WM_TREE_ITEM_CLICK, 0x1234, 1},
        {"a folder clicked", 0, WM_TREE_ITEM_CLICK, 0, 3},
        {"a label edited", 0, WM_RENAME_DVR, 0x5678, 0},
        {"a drag begun", 0, WM_BEGIN_DRAG, 0x9ABC, 0},
        {"a drop", 0, WM_DROP_ITEM, 0, 0},
    };
    for (const auto& c : cases) {
        host.seen.clear();
        // An entry with a command goes to the grid as a menu choice, which the grid turns into its
        // message. An entry with 0 goes straight to the panel, as if the grid had sent it.
        if (c.command)
            grid->SendMessage(WM_COMMAND, c.command, 0);
        else
            panel->SendMessage(c.message, c.w, c.l);
        // Exactly one: the panel neither swallows a notice nor passes it on twice.
        ASSERT_EQ(host.Count(c.message), 1) << c.name;
        EXPECT_EQ(host.Last(c.message)->wParam, c.w) << c.name;
        EXPECT_EQ(host.Last(c.message)->lParam, c.l) << c.name;
    }
    // "Edit DVR": a copy of the selected recorder, the host's to delete.
    host.seen.clear();
    grid->SendMessage(WM_COMMAND, ID_POPUP_RENAME_IVREL, 0);
    ASSERT_EQ(host.Count(WM_EDIT_ITEM), 1);
    EXPECT_EQ(host.Last(WM_EDIT_ITEM)->itemText, "Yard");
    // Only the addresses are compared, because the host has already deleted the copy it received.
    // Were it the tree's own item, that delete would have destroyed the node's data.
    EXPECT_NE(host.Last(WM_EDIT_ITEM)->lParam, reinterpret_cast<LPARAM>(Node(panel, "Yard")->data));
    // The drag icon is the panel's own icon.
    const LRESULT icon = panel->SendMessage(WM_GETICON, ICON_BIG);
    ASSERT_NE(icon, 0);
    EXPECT_EQ(panel->SendMessage(WM_QUERYDRAGICON), icon);
}

TEST_F(DlgExplore, AMovedRecorderReachesTheHostAfterTheListIsRebuilt)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    // The list is built before Pier exists, so Pier can appear in it later only if the move
    // message rebuilds it.
    panel->ResetMyDVR();
    // A recorder dropped into the user root: the tree has it, the list not yet.
    RES_DISCOVER_IVREL answer = MakeAnswer(0x7F000044, 0x44, 8000, "SN0044");
    CTreeItem* pier = panel->Grid()->HowToInsertItemsAfterTheGridHasBeenInitialized(0, "Pier", &answer);
    ASSERT_NE(pier, nullptr);
    std::vector<std::string> listSeen;
    // Reads the list at the moment the host is told, since a look after the call would not show
    // whether the rebuild came first.
    host.onMessage = [&](UINT message) {
        if (message != WM_MOVE_ITEM)
            return;
        for (tagMyDvrNode* n = panel->m_pMyDvrHead; n; n = n->pNext)
            listSeen.push_back(n->pItem->itemText.GetString());
    };
    panel->SendMessage(WM_MOVE_ITEM, 1, reinterpret_cast<LPARAM>(pier->data));
    // The callback refers to this test's local variables, so it is removed before they go out of
    // scope and TearDown closes the windows.
    host.onMessage = nullptr;
    ASSERT_EQ(host.Count(WM_MOVE_ITEM), 1);
    EXPECT_EQ(host.Last(WM_MOVE_ITEM)->wParam, 1u);
    EXPECT_EQ(host.Last(WM_MOVE_ITEM)->lParam, reinterpret_cast<LPARAM>(pier->data));
    // Hall's recorders come first, then the root's own in order, with Pier between Gate and Yard.
    EXPECT_EQ(listSeen, (std::vector<std::string>{"Dock", "Gate", "Pier", "Yard"}));
}

TEST_F(DlgExplore, FindItemTakesSerialAndMacTogetherThenThePhoneThenAddressAndPort)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    CItemInfo* yard = Node(panel, "Yard")->data;
    // Written into the tree's own item, so the dial-out rows of the table have a phone number to
    // find.
    Put(yard->phone, sizeof yard->phone, "5551234");
    struct {
        const char* name;
        const char* serial;
        uint8_t macLast;  // 0: no MAC
        uint32_t ip;
        uint32_t port3;
        const char* phone;  // non-null: a dial-out item
        const char* found;  // null: none
    } cases[] = {
        {"serial and MAC of one recorder", "SN0001", 0x01, 0, 0, nullptr, "Gate"},
        {"serial of one, MAC of another", "SN0001", 0x02, 0, 0, nullptr, nullptr},
        {"serial and MAC of none", "SN9999", 0x09, kLoopback, 8000, nullptr, nullptr},
        {"serial without MAC: the address", "SN0001", 0, 0x7F000002, 8000, nullptr, "Dock"},
        {"address and settings port", "", 0, 0x7F000003, 8000, nullptr, "Yard"},
        {"address with another port", "", 0, 0x7F000003, 8001, nullptr, nullptr},
        {"a dial-out recorder's phone", "", 0, 0, 0, "5551234", "Yard"},
        {"a phone nobody has", "", 0, 0x7F000003, 8000, "5550000", nullptr},
    };
    for (const auto& c : cases) {
        auto item = std::make_unique<CItemInfo>();
        Put(item->serial, sizeof item->serial, c.serial);
        // Without this the MAC stays unset, and the serial alone does not decide: SN0001 with
        // Dock's address finds Dock, not Gate.
        if (c.macLast)
            TestMac(c.macLast, item->mac);
        item->ip = c.ip;
        item->port3 = c.port3;
        if (c.phone) {
            // A dial-out item is matched by phone alone: 5550000 finds nothing although the
            // address and port in that row are Yard's.
            item->dialOut = 1;
            Put(item->phone, sizeof item->phone, c.phone);
        }
        // Serial and MAC given together are final. SN9999 with MAC 0x09 finds nothing, although
        // the address and port in that row would lead to Gate.
        CItemInfo* found = panel->FindItem(item.get());
        // A null result becomes the text (none), so a miss is compared and printed like a name
        // instead of being followed.
        EXPECT_EQ(found ? std::string(found->itemText) : "(none)", c.found ? c.found : "(none)") << c.name;
    }
}

TEST_F(DlgExplore, TheLastRecorderAndTheFilesRecordsAreReadThroughTheGrid)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    CItemInfo* yard = Node(panel, "Yard")->data;
    auto out = std::make_unique<CItemInfo>();
    EXPECT_FALSE(panel->GetLastCam(2, out.get())) << "no last recorder yet";
    panel->SetLastCam(2, yard);
    ASSERT_TRUE(panel->GetLastCam(2, out.get()));
    EXPECT_EQ(std::string(out->itemText), "Yard");
    EXPECT_EQ(out->ip, 0x7F000003u);
    // The copy carries the kind it was stored under, which is 2 here.
    EXPECT_EQ(out->treeKind, 2u);
    auto other = std::make_unique<CItemInfo>();
    // Nothing was stored under kind 1, so asking for it fails even though kind 2 now has a
    // recorder.
    EXPECT_FALSE(panel->GetLastCam(1, other.get())) << "the other program's slot is its own";
    // A recorder of the file found by its serial.
    auto wanted = std::make_unique<CItemInfo>();
    // The serial is the one detail given; the name and address are filled in by the call.
    Put(wanted->serial, sizeof wanted->serial, "SN0002");
    ASSERT_TRUE(panel->GetCam(nullptr, wanted.get()));
    EXPECT_EQ(std::string(wanted->itemText), "Dock");
    EXPECT_EQ(wanted->ip, 0x7F000002u);
    // The selection's MAC as text.
    panel->m_pSelItem = yard;
    panel->CallGetAddress();
    uint8_t mac[6];
    TestMac(0x03, mac);
    char text[24];
    // Six pairs of lower-case hex digits joined by colons, each padded to two digits.
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    EXPECT_EQ(std::string(yard->macText), text);
}

TEST_F(DlgExplore, GetPortAsksTheRecordersSettingsPortForItsPorts)
{
    CTestExplore* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    CCfgPeer peer("admin", "1234");
    ASSERT_TRUE(peer.Start());
    tagCfgPeerReply firewall;
    firewall.body = CWireBuilder().U32(1).U32(9000).bytes();  // one port for every service
    peer.Script(REQ_GET_FIREWALL, firewall);
    struct {
        const char* password;
        uint32_t ports;  // 0: unchanged
    } cases[] = {{"1234", 9000}, {"wrong", 0}};
    for (const auto& c : cases) {
        // The settings port is the peer's, so the question reaches it; the other two ports keep
        // HostItem's 8001 and 8002 until an answer changes them.
        auto item = HostItem("Gate", kLoopback, peer.Port());
        unsigned char user[16] = "admin";
        unsigned char password[16] = {};
        std::strncpy(reinterpret_cast<char*>(password), c.password, sizeof password - 1);
        panel->GetPort(item.get(), user, password);
        // The right password sets all three ports to 9000. With the wrong one the ports stay at
        // 8001, 8002 and the peer's own port.
        EXPECT_EQ(item->port1, c.ports ? c.ports : 8001u) << c.password;
        EXPECT_EQ(item->port2, c.ports ? c.ports : 8002u) << c.password;
        EXPECT_EQ(item->port3, c.ports ? c.ports : peer.Port()) << c.password;
    }
    peer.Stop();
}


// ---- With all three roots: the registration servers ----

// Every node of the panel's tree, roots first in their order.
std::vector<CTreeItem*> AllNodes(CDlgExplore* panel)
{
    std::vector<CTreeItem*> nodes;
    for (CTreeItem* root : panel->Grid()->roots) {
        for (CTreeItem* n = root; n;) {
            nodes.push_back(n);
            CTreeItem* next = panel->Grid()->GetNextTreeItem(root, n);
            // The walk can end in two ways, by null or by getting the same node back. Both are
            // turned into null, or the loop would never finish.
            n = next == n ? nullptr : next;
        }
    }
    return nodes;
}

std::string TreeTexts(CDlgExplore* panel)
{
    // Joins the node texts, each followed by a bar, so that a failed wait can print what the tree
    // held instead.
    std::string all;
    for (CTreeItem* n : AllNodes(panel))
        all += std::string(n->data->itemText) + "|";
    return all;
}

class DlgExploreServers : public DlgExplore {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it points the installation folder at this one and
        // writes its own site file, which is then replaced. No panel has read either yet.
        DlgExplore::SetUp();
        SetNlxFtpLogin(nullptr, nullptr);
        // The server at 127.0.0.1 with two groups; its results carry
        // loopback addresses.
        std::vector<FixtureRecord> records = {TestRecorderRecord(1, 0, "Gate", 0x01, kLoopback, "SN0001")};
        std::vector<FixtureDox> doxes = {FixtureDox(1, 0, "127.0.0.1", true, false, "127.0.0.1", ""),
                                         FixtureDox(2, 1, "G1", false, true, "127.0.0.1", "G1"),
                                         FixtureDox(3, 1, "G2", false, true, "127.0.0.1", "G2")};
        WinWriteBytes(folder.Path("zdvr.info"), SiteFileBytes(kVersion, records, doxes));
    }
    void TearDown() override
    {
        DlgExplore::TearDown();
        // Stopped after the base class has destroyed the panels, so that no query is still using
        // the peer.
        peer.Stop();
    }
    CTestExplore* NewServerPanel()
    {
        // The flag false gives the panel its registration server root as well. The peer must be
        // running before this call, because its port is read here.
        auto panel = std::make_unique<CTestExplore>(&host, false);
        panel->SetDiscoveryTarget(responder.Address().c_str(), responder.Port());
        panel->SetRegServerFtpPort(static_cast<uint16_t>(peer.Port()));
        if (!panel->Create(IDD_EXPLORE, &host))
            return nullptr;
        panel->ShowWindow(SW_SHOW);
        panel->MoveWindow2(0, 0, 300, 400);
        panels.push_back(std::move(panel));
        return panels.back().get();
    }
    int Asked(const char* group)
    {
        int n = 0;
        // The space after the name keeps G1 from matching a longer name such as G10. Asking for
        // start=0 counts a query by its first batch, so a long result still counts once.
        const std::string key = std::string("id=") + group + " ";
        for (const std::string& line : peer.Requests())
            n += line.find(key) != std::string::npos && line.find("start=0 ") != std::string::npos;
        return n;
    }

    CNlxFtpPeer peer;
};

TEST_F(DlgExploreServers, EachGroupAsksTheServerAndItsRecordersAppear)
{
    tagNlxFtpPeerOptions options;
    options.total = 3;
    options.addressPrefix = "127.1.";
    ASSERT_TRUE(peer.Start(options));
    CTestExplore* panel = NewServerPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->Grid()->regServerRoot, nullptr);
    // Nobody asks for these lists in the test: the panel queries both stored groups by itself
    // after it is created.
    ASSERT_TRUE(Pump([&] { return Asked("G1") > 0 && Asked("G2") > 0; }));
    const char kResult[] = "DVR-002-00:1A:2B:00:00:02";  // name and MAC (in capitals) of the third record
    ASSERT_TRUE(Pump([&] { return Node(panel, kResult) != nullptr; })) << TreeTexts(panel);
    CItemInfo* result = Node(panel, kResult)->data;
    EXPECT_EQ(std::string(result->serial), "SN00002");
    EXPECT_EQ(result->ip, 0x7F010002u);
    // The last result's address is awaited; its recorder's answer (a
    // responder cannot answer from 127.1.0.2 under Wine, whose loopback
    // sockets share one port space) updates the result.
    ASSERT_TRUE(Pump([&] { return panel->m_bWaitDoxAnswer != 0; }));
    EXPECT_EQ(std::string(panel->m_strWaitDoxAddr).rfind("127.1.0.", 0), 0u) << panel->m_strWaitDoxAddr.GetString();
    // Copied now, because the answer below ends the wait and the panel's own field can change with
    // it.
    const CString awaited = panel->m_strWaitDoxAddr;
    RES_DISCOVER_IVREL answer = MakeAnswer(ParseDottedNumbers(awaited), 0x02, 8000,
                                           std::string(awaited).substr(8) == "0.1" ? "SN00001" : "SN00002");
    answer.mac[3] = 0x00;
    answer.mac[4] = 0x00;
    answer.mac[5] = static_cast<uint8_t>(ParseDottedNumbers(awaited) & 0xFF);
    Put(answer.swVersion, sizeof answer.swVersion, "SW 7.7");
    panel->ResDiscoverProc(&answer);
    EXPECT_EQ(panel->m_bWaitDoxAnswer, 0);
    bool updated = false;
    // The whole tree is searched, since the test does not fix which of the results is the awaited
    // one.
    for (CTreeItem* n : AllNodes(panel))
        updated = updated || std::string(n->data->swVersion) == "SW 7.7";
    EXPECT_TRUE(updated) << "the awaited recorder is updated from its answer";
    for (const std::string& line : peer.Requests())
        EXPECT_NE(line.find("model=1282"), std::string::npos) << line;
}

TEST_F(DlgExploreServers, AQueryAskedWhileTheThreadIsBusyWaitsItsTurn)
{
    tagNlxFtpPeerOptions options;
    options.total = 600;  // thirty batches: the thread stays busy a while
    options.addressPrefix = "127.1.";
    ASSERT_TRUE(peer.Start(options));
    CTestExplore* panel = NewServerPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Pump([&] { return Asked("G2") > 0; }));
    // Both queries made at creation must be over first, or a late one for G2 could pass for the
    // query tested below. The longer bound allows for 600 results for each group.
    ASSERT_TRUE(Pump([&] { return panel->QueryThread() && !panel->QueryThread()->IsBusy(); }, 60000));
    const int g2 = Asked("G2");
    panel->ReqListMsg("127.0.0.1", "G1");
    // Waits until the thread has really taken up G1, so that the G2 query arrives while it is busy
    // and has to be kept.
    ASSERT_TRUE(Pump([&] { return panel->QueryThread()->IsBusy(); }));
    panel->ReqListMsg("127.0.0.1", "G2");
    // Compared with the count taken before, so only a new first batch for G2 satisfies it.
    EXPECT_TRUE(Pump([&] { return Asked("G2") > g2; }, 60000)) << "the second query was lost";
}

TEST_F(DlgExploreServers, DestroyingThePanelDuringAQueryEndsCleanly)
{
    tagNlxFtpPeerOptions options;
    options.total = 3;
    options.mode = "stall";
    ASSERT_TRUE(peer.Start(options));
    CTestExplore* panel = NewServerPanel();
    ASSERT_NE(panel, nullptr);
    // The peer stalls, so once the thread is busy it stays inside the query while the panel is
    // destroyed.
    ASSERT_TRUE(Pump([&] { return panel->QueryThread() && panel->QueryThread()->IsBusy(); }));
    const DWORD start = ::GetTickCount();
    panels.clear();
    // Destroying the panel has to break off the stalled query. Waiting for the peer to finish
    // would run into the bound.
    EXPECT_LT(::GetTickCount() - start, kBound) << "the thread's query was ended";
    // Messages still in the queue are dispatched now, with the panel already gone.
    PumpFor(100);  // nothing posted to the gone window is touched
}


}  // namespace
