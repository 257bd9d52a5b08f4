// One device list in a window of the test's own that stands in for the
// pane and writes down every record the list sends it: the merge of
// discovery answers with its two waits, the commands of the context menu,
// the notices to the other programs' windows, the name column and the
// add-recorder dialog against a discovery responder on loopback.
#include "framework/Framework.h"

#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/AddDvrDlg.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/MySuperGrid.h"
#include "tessaly/shell/InsertDox.h"
#include "tessaly/shell/InsertDoxGroupId.h"
#include "tessaly/shell/NewGroupDlg.h"
#include "protocol/DeviceUtil.h"
#include "tessaly/shell/SiteFilePaths.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"
#include "tests/peers/DiscoveryAnswer.h"
#include "tests/peers/DiscoveryResponder.h"
#include "tessaly/pages/celledit/ListCellEdit.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr DWORD kBound = 20000;
constexpr const char* kKey = "SOFTWARE\\Pelmora\\Velko Manager";
constexpr uint32_t kVersion = 0x1000003;
// Record i of the site file starts at 132 + i * 1064, so record 0 is at 132 and record 1 at 1196.
// A file holding a single record is therefore 1196 bytes long.
constexpr size_t kHeaderSize = 132;
constexpr size_t kRecordSize = 1064;
const uint8_t kGateMac[6] = {0x00, 0x1A, 0x2B, 0xAC, 0xBD, 0xCE};
const uint8_t kYardMac[6] = {0x00, 0x1A, 0x2B, 0x11, 0x22, 0x33};

// Writes below HKEY_LOCAL_MACHINE, so the test process needs the right to write there. The stored
// length counts the terminating zero, which REG_SZ data has to include.
void SetInstallDir(const std::string& folder)
{
    HKEY key;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(key, "InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                     DWORD(folder.size() + 1));
    ::RegCloseKey(key);
}

// Removes the value and leaves the key. A key that cannot be opened is passed over without a
// failure, since TearDown also runs after a SetUp that stopped early.
void ClearInstallDir()
{
    HKEY key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        ::RegDeleteValueA(key, "InstallDir");
        ::RegCloseKey(key);
    }
}

FixtureRecord Recorder(uint32_t no, uint32_t parent, const char* name, const char* serial, uint32_t ip,
                       const uint8_t mac[6], uint32_t port3, uint32_t port1 = 8001, uint32_t port2 = 8002)
{
    FixtureRecord r(no, parent, name, false);
    r.serial = serial;
    r.ip = ip;
    if (mac)
        std::memcpy(r.mac, mac, 6);
    r.port1 = port1;
    r.port2 = port2;
    r.port3 = port3;
    r.model = "TELVA";
    r.swVersion = "SW 2.3";
    char dotted[20];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    r.address = dotted;
    return r;
}

// A record as the list sent it.
struct SentRecord {
    UINT message;
    LPARAM lParam;
    // Copied while the message is handled, so a test can read it after the list has moved on. It
    // stays all zero for a message that carries no record.
    DVR_SELECT_INFO record;
    int rowsThen;  // rows of the list when it came
};

// The pane's stand-in.
class CListHost : public CWnd, public IDeviceListPane {
public:
    std::vector<SentRecord> sent;
    int logins = 0;
    int loginsIfReady = 0;
    int addressWaitsEnded = 0;
    int dialOuts = 0;
    int hangUps = 0;
    // Set by a test to play an open session; IsSessionOpen answers with it.
    bool sessionOpen = false;
    std::vector<std::string> probes;
    std::vector<std::string> deletedPhones;
    // Set by Open once the list window exists. A message that comes before that is noted with -1
    // rows.
    CListCtrl* list = nullptr;

    // The message numbers alone, in order of arrival. Comparing the whole vector makes an extra
    // message, a lost one or a changed order fail alike.
    std::vector<UINT> Messages() const
    {
        std::vector<UINT> out;
        for (const SentRecord& s : sent)
            out.push_back(s.message);
        return out;
    }

    void Login() override { ++logins; }
    void LoginIfReady() override { ++loginsIfReady; }
    void EndAddressWait() override { ++addressWaitsEnded; }
    bool ReqUniQuestMsg(const CString& address) override
    {
        probes.push_back(address.GetString());
        return true;
    }
    void AwaitDoxAnswer(const CString&) override {}
    bool IsSessionOpen() override { return sessionOpen; }
    void DialOut() override { ++dialOuts; }
    void HangUp() override { ++hangUps; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only this range is written down and answered here. The rest has to reach CWnd, above all
        // WM_NOTIFY, which MFC reflects to the list and which the Enter test depends on.
        if (message >= WM_USER + 100 && message <= WM_USER + 116) {
            SentRecord s = {};
            s.message = message;
            s.lParam = lParam;
            // Counted on arrival, so a test can tell whether a row was already gone when its
            // message came.
            s.rowsThen = list ? list->GetItemCount() : -1;
            // What wParam holds depends on the message: a telephone number as text for a deleted
            // dial-out recorder, no record for WM_DEVICE_NONE and WM_DEVICE_NEW_ADDRESS, and
            // otherwise a pointer to a record or null. Reading one kind as another would follow a
            // wrong pointer.
            if (message == WM_DEVICE_DIALOUT_DELETED)
                deletedPhones.push_back(reinterpret_cast<const char*>(wParam));
            else if (message != WM_DEVICE_NONE && message != WM_DEVICE_NEW_ADDRESS && wParam)
                s.record = *reinterpret_cast<const DVR_SELECT_INFO*>(wParam);
            sent.push_back(s);
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The list with the operator's answers scripted: the add dialog's result,
// the message boxes' buttons.
class CTestList : public shell::CMySuperGrid {
public:
    // What the next run of the add or edit dialog hands back. The defaults are OK, connection 0
    // and port 80, and assigning {} brings them back between two runs. Connection 1 is a dial-out
    // recorder and goes with a phone number.
    struct DialogAnswer {
        INT_PTR button = IDOK;
        CString name;
        CString address;
        int connection = 0;
        CString phone;
        UINT port = 80;
        RES_DISCOVER_IVREL result = {};
    } answer;
    // String identifiers of the message boxes asked for, in order. A box can also come with
    // identifier 0, as the one for a failed save does.
    std::vector<UINT> boxes;
    int boxButton = IDYES;
    int dialogsRun = 0;

    // No window opens, so a question cannot block the test. With the default IDYES each question
    // is confirmed, which is why the delete tests need no further step.
    int TreeMessageBox(UINT stringId, const CString&, UINT) override
    {
        boxes.push_back(stringId);
        return boxButton;
    }
    // A drag of one row ended over another.
    void Drop(int from, int to)
    {
        dragRow = from;
        dropRow = to;
        dragging = 1;
        DropDraggedNode();
    }

protected:
    // Stands in for the modal run. What the list filled in is noted before the scripted answer
    // overwrites it, and with any button but OK the dialog's fields stay as the list set them.
    INT_PTR RunAddDialog(CAddDvrDlg& dialog) override
    {
        ++dialogsRun;
        seenEditMode = dialog.editMode;
        seenName = dialog.name;
        if (answer.button != IDOK)
            return answer.button;
        dialog.name = answer.name;
        dialog.address = answer.address;
        dialog.connection = answer.connection;
        dialog.phone = answer.phone;
        dialog.port = answer.port;
        dialog.result = answer.result;
        return IDOK;
    }

public:
    // What the list had put into the dialog before showing it. An edit passes the recorder's
    // address here, 0x7F000001 for Gate.
    uint32_t seenEditMode = 0;
    CString seenName;
};

// SetUp prepares the folder and the globals but no window: each test calls Open first with the
// records it wants. After that Node finds a node, Select makes it the current one, and the test
// drives the list and reads what the host noted.
class DeviceTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit());
        // The session record is global to the process; what an earlier test left in it would
        // otherwise carry over into this one.
        std::memset(&g_SessionDevice, 0, sizeof g_SessionDevice);
        // The same 4 is passed to ResetFileIfNoFileIs in Open and expected as listNo in the
        // records sent.
        g_LastFamily = 4;
        // The folder has to be in the registry before ReadSiteFilePaths runs, so that the paths
        // point into this test's own folder.
        SetInstallDir(folder.path());
        ASSERT_TRUE(ReadSiteFilePaths());
    }
    void TearDown() override
    {
        // Destroying the host takes the list, its child window, along. The handle is null when a
        // test stopped before Open had made the window.
        if (host.m_hWnd)
            host.DestroyWindow();
        ClearInstallDir();
        AfxDeleteTempObjects();
    }

    std::string SitePath() const { return folder.Path("zdvr.info"); }

    // Writes the site file, creates both windows and takes the list through its start.
    // lastCamSlotRecord is an index into records, not a node number: with HallAndYard, 1 means
    // Gate, whose node number is 2. The default -1 leaves the header's slot as SiteFileBytes made
    // it.
    void Open(const std::vector<FixtureRecord>& records, int lastCamSlotRecord = -1)
    {
        std::vector<uint8_t> bytes = SiteFileBytes(kVersion, records);
        if (lastCamSlotRecord >= 0) {
            // Header slot 0: the record's node number, serial and MAC.
            const FixtureRecord& r = records[size_t(lastCamSlotRecord)];
            PutLE32At(bytes, 8, r.nodeNo);
            // The serial is copied without its zero and has the 24 bytes from 12 up to the MAC at
            // 36. "SN0001" fills bytes 12 to 17.
            std::memcpy(&bytes[12], r.serial.c_str(), r.serial.size());
            std::memcpy(&bytes[36], r.mac, 6);
        }
        WinWriteBytes(SitePath(), bytes);
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "Device list host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CRect(40, 40, 400, 440), nullptr, 0));
        // Both flags are set before the list is built, so the user's root is the only one and
        // stands in row 0, where the name column test clicks its expand box.
        list.lanRootWanted = false;
        list.serverRootWanted = false;
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, CRect(0, 0, 340, 380),
                                &host, IDC_DEVICE_LIST));
        host.list = &list;
        // The steps build on each other: the grid and its column come before any row, the file is
        // read before the tree is made from it, and the list read from the file is deleted only
        // after that. The last login's recorder is looked up once its node exists.
        list.ResetFileIfNoFileIs(4);
        list.InitializeGrid();
        list.UpdateColumn(200);
        list.ReadTreeFileAndConsistLlist();
        list.CreateTreeCtrl();
        list.DeleteLlist();
        list.OpenLastCam(0);
        list.treeChanged = 1;
        list.RedrawTree();
    }

    // The row count is read anew on each pass, so rows added by an opened folder are visited by
    // the same loop and nested folders open too. With the root in row 0, opening Hall in row 1
    // brings in Gate and Yard as rows 2 and 3. A folder without children is left alone.
    void ExpandAll()
    {
        for (int row = 0; row < list.GetItemCount(); ++row) {
            CTreeItem* node = list.GetTreeItemOfRow(row);
            if (node && node->data->folder && node->collapsed && !node->children.empty())
                list.ExpandItem(node, row);
        }
    }

    // Finds the first node with exactly this label, or null when there is none, which the delete
    // tests use as proof. It opens every folder on the way, so row numbers taken before the call
    // may no longer fit.
    CTreeItem* Node(const char* name)
    {
        ExpandAll();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            CTreeItem* node = list.GetTreeItemOfRow(row);
            if (node && node->data->itemText == name)
                return node;
        }
        return nullptr;
    }

    // Sets the current and the anchor node along with the selected row, since the commands work on
    // the current node. The node must have a row, which holds for one that Node has just returned.
    void Select(CTreeItem* node)
    {
        list.SelectRow(list.GetRowOfItem(node));
        list.currentNode = list.anchorNode = node;
    }

    // An answer whose model and software version equal what Recorder writes, so a test decides
    // through address, MAC, port and serial what differs from the file. Unlike in Recorder, mac
    // must not be null, and serial has to fit its field, as strcpy does not check.
    static RES_DISCOVER_IVREL Answer(uint32_t ip, const uint8_t mac[6], uint32_t port, const char* serial = "SN0001")
    {
        RES_DISCOVER_IVREL a = {};
        std::strcpy(a.model, "TELVA");
        std::strcpy(a.hwVersion, "HW 1.0");
        std::strcpy(a.swVersion, "SW 2.3");
        std::strcpy(a.serial, serial);
        a.address = ip;
        std::memcpy(a.mac, mac, 6);
        std::strcpy(a.description, "Front door");
        a.settingsPort = port;
        return a;
    }

    // The index counts records in file order, not node numbers: with HallAndYard, Hall is 0, Gate
    // 1 and Yard 2. Record 1 covers bytes 1196 to 2259. A file too short for the record gives an
    // empty vector.
    std::vector<uint8_t> RecordOnDisk(size_t index)
    {
        std::vector<uint8_t> bytes = WinReadBytes(SitePath());
        const size_t at = kHeaderSize + index * kRecordSize;
        if (bytes.size() < at + kRecordSize)
            return {};
        return std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + kRecordSize);
    }

    // Lets posted work (the burst write of merged records) run.
    void Settle() { PumpUntil([] { return false; }, 200); }

    // Members are destroyed in reverse order: the list before its host, and the folder with the
    // site file last.
    CWinSiteFolder folder;
    CListHost host;
    CTestList list;
};

// The standard tree: folder Hall with node number 1 and two recorders whose parent is 1. Gate
// listens on port 9000 and Yard on 80, and both differ in serial, address and MAC, so an answer
// can match only one of them.
std::vector<FixtureRecord> HallAndYard()
{
    return {FixtureRecord(1, 0, "Hall", true), Recorder(2, 1, "Gate", "SN0001", 0x7F000001, kGateMac, 9000),
            Recorder(3, 1, "Yard", "SN0002", 0x7F000002, kYardMac, 80)};
}

// ---- Merging answers ----

TEST_F(DeviceTreeTest, AnAnswerWithTheSamePortChangesNoPortAndAnIdenticalOneWritesNothingButIsSent)
{
    Open(HallAndYard());
    CTreeItem* gate = Node("Gate");
    ASSERT_NE(gate, nullptr);
    Select(gate);
    RES_DISCOVER_IVREL answer = Answer(0x7F000001, kGateMac, 9000);
    std::strcpy(answer.description, "");
    std::strcpy(answer.hwVersion, "");
    list.ResDiscoverProc(&answer);
    Settle();
    EXPECT_EQ(gate->data->port3, 9000u);
    EXPECT_EQ(gate->data->port1, 8001u) << "port 9000 = port 3 changes no port";
    EXPECT_EQ(gate->data->port2, 8002u);
    // Read only after the first answer has settled. The write of merged records is posted, so
    // without the pumping in between it could land after this read and look like a write caused by
    // the second answer.
    const std::vector<uint8_t> before = WinReadBytes(SitePath());
    host.sent.clear();
    list.ResDiscoverProc(&answer);
    Settle();
    EXPECT_EQ(WinReadBytes(SitePath()), before) << "an identical answer writes nothing";
    ASSERT_EQ(host.Messages(), std::vector<UINT>{WM_DEVICE_SELECTED});
    EXPECT_STREQ(host.sent[0].record.name, "Gate");
    EXPECT_EQ(host.sent[0].record.savedPasswordFlag, 0);
    EXPECT_EQ(host.sent[0].record.listNo, 4u);
}

TEST_F(DeviceTreeTest, TheLastLoginsAnswerAsksForTheAutoLoginOnceThenOnlyTheSelection)
{
    // Record 1 is Gate, so the header names Gate as the last login.
    Open(HallAndYard(), 1);
    CTreeItem* gate = Node("Gate");
    ASSERT_NE(gate, nullptr);
    ASSERT_EQ(list.currentNode, gate) << "the last login's recorder is selected at start";
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent.back().message, UINT(WM_DEVICE_SELECTED_IN_LIST));
    // Drops what the start itself sent, so the next comparison covers the answer alone.
    host.sent.clear();
    RES_DISCOVER_IVREL answer = Answer(0x7F000001, kGateMac, 9000);
    list.ResDiscoverProc(&answer);
    ASSERT_EQ(host.Messages(), (std::vector<UINT>{WM_DEVICE_UPDATED, WM_DEVICE_SELECTED}));
    EXPECT_EQ(host.sent[0].lParam, 1);
    EXPECT_EQ(host.sent[0].record.fromFile, 1);
    host.sent.clear();
    // The same answer again. The first one used up the wait for the last login, so no second
    // WM_DEVICE_UPDATED may come.
    list.ResDiscoverProc(&answer);
    EXPECT_EQ(host.Messages(), std::vector<UINT>{WM_DEVICE_SELECTED});
}

TEST_F(DeviceTreeTest, NoAutoLoginOnceAnotherRecorderWasSelected)
{
    Open(HallAndYard(), 1);
    CTreeItem* yard = Node("Yard");
    ASSERT_NE(yard, nullptr);
    // Moves the current node away from Gate, which the start had selected. The answer below still
    // comes from Gate.
    Select(yard);
    host.sent.clear();
    RES_DISCOVER_IVREL answer = Answer(0x7F000001, kGateMac, 9000);
    list.ResDiscoverProc(&answer);
    for (const SentRecord& s : host.sent)
        EXPECT_NE(s.message, UINT(WM_DEVICE_UPDATED));
    EXPECT_EQ(list.lastCamPending, 0) << "the wait is over all the same";
}

TEST_F(DeviceTreeTest, AReaddressedRecorderIsSelectedAndReportedWithItsPort)
{
    Open(HallAndYard());
    ExpandAll();
    list.awaitedAddress = 0x7F000009;
    list.addressWait = true;
    RES_DISCOVER_IVREL answer = Answer(0x7F000009, kYardMac, 8123, "SN0002");
    list.ResDiscoverProc(&answer);
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent[0].message, UINT(WM_DEVICE_ADDRESS_REACHED));
    EXPECT_EQ(host.sent[0].record.port3, 8123u);
    EXPECT_EQ(host.sent[0].record.ip, 0x7F000009u);
    EXPECT_EQ(host.addressWaitsEnded, 1);
    EXPECT_FALSE(list.addressWait);
    EXPECT_EQ(list.GetTreeItemOfRow(list.GetSelectedRow()), Node("Yard"));
}

TEST_F(DeviceTreeTest, AReaddressedRecorderAnsweringWithoutAPortIsReportedAtPort80)
{
    Open(HallAndYard());
    list.awaitedAddress = 0x7F000009;
    list.addressWait = true;
    RES_DISCOVER_IVREL answer = Answer(0x7F000009, kYardMac, 0, "SN0002");
    list.ResDiscoverProc(&answer);
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent[0].message, UINT(WM_DEVICE_ADDRESS_REACHED));
    EXPECT_EQ(host.sent[0].record.port3, 80u);
    // A second answer from there is merged as any other.
    host.sent.clear();
    list.ResDiscoverProc(&answer);
    for (const SentRecord& sent : host.sent)
        EXPECT_NE(sent.message, UINT(WM_DEVICE_ADDRESS_REACHED));
    EXPECT_EQ(host.addressWaitsEnded, 1);
}

TEST_F(DeviceTreeTest, AnAnswerFromTheAwaitedAddressOfNoListedRecorderEndsOnlyTheListsWait)
{
    Open(HallAndYard());
    list.awaitedAddress = 0x7F000009;
    list.addressWait = true;
    // Neither this MAC nor the serial below is in the list, so the answer fits the wait by its
    // address alone.
    const uint8_t stranger[6] = {0x00, 0x99, 0x88, 0x77, 0x66, 0x55};
    RES_DISCOVER_IVREL answer = Answer(0x7F000009, stranger, 80, "SN0999");
    list.ResDiscoverProc(&answer);
    EXPECT_FALSE(list.addressWait);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.addressWaitsEnded, 0);
}

TEST_F(DeviceTreeTest, ADialOutRecorderIsLeftAsItIsByAnAnswerCarryingItsMac)
{
    std::vector<FixtureRecord> records = HallAndYard();
    Open(records);
    CTreeItem* yard = Node("Yard");
    ASSERT_NE(yard, nullptr);
    // Made a dial-out recorder in memory, after loading; the file still holds it as an ordinary
    // one.
    yard->data->dialOut = 1;
    SetField(yard->data->address, sizeof yard->data->address, "modem line");
    // MAC and serial are Yard's, while address and port differ from the stored ones, so a merge
    // would show in the checks below.
    RES_DISCOVER_IVREL answer = Answer(0x7F000042, kYardMac, 7000, "SN0002");
    list.ResDiscoverProc(&answer);
    EXPECT_STREQ(yard->data->address, "modem line");
    EXPECT_EQ(yard->data->port3, 80u);
    EXPECT_EQ(yard->data->itemText, "Yard");
    EXPECT_EQ(yard->data->ip, 0x7F000002u);
}

// ---- Commands ----

TEST_F(DeviceTreeTest, TheMenuEnablesWhatEachNodeAllows)
{
    Open(HallAndYard());
    // The identifiers are listed in menu order, because they are collected by position and
    // compared as a sequence.
    struct Case {
        const char* node;
        std::vector<UINT> enabled;
    } cases[] = {
        {"List of DVRs", {IDM_ADD_FOLDER, IDM_ADD_DVR}},
        {"Hall", {IDM_ADD_FOLDER, IDM_DELETE_FOLDER, IDM_ADD_DVR}},
        {"Gate", {IDM_DELETE_DVR, IDM_EDIT_DVR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        CTreeItem* node = Node(c.node);
        ASSERT_NE(node, nullptr);
        HMENU loaded = nullptr;
        // The function returns the menu to look at and, through loaded, the one to free. Only
        // loaded is destroyed below, as DestroyMenu takes submenus along.
        HMENU menu = list.MakeContextMenu(node, &loaded);
        ASSERT_NE(menu, nullptr);
        std::vector<UINT> enabled;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            const UINT id = ::GetMenuItemID(menu, i);
            // For an item it does not find, GetMenuState returns -1. That value has the MF_GRAYED
            // bit set, so such an item counts as disabled.
            if (!(::GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED))
                enabled.push_back(id);
        }
        EXPECT_EQ(enabled, c.enabled);
        ::DestroyMenu(loaded);
    }
}

TEST_F(DeviceTreeTest, AddingWithARecorderSelectedAddsToItsFolderWithThePortsOfItsKind)
{
    Open(HallAndYard());
    // The columns run port 3, port 2, port 1. The scripted port is 80 in both passes, so 8405,
    // 8105 and 8001 come from the dial-out kind and not from the dialog.
    struct Case {
        int connection;
        const char* phone;
        uint32_t port3, port2, port1;
    } cases[] = {{1, "5550100", 8405, 8105, 8001}, {0, "", 80, 80, 80}};
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        // Selected anew on each pass, since the recorder added before was reported as the selected
        // one.
        Select(Node("Gate"));
        // Clears the telephone number and the result of the previous pass, which would otherwise
        // be part of the second recorder.
        list.answer = {};
        list.answer.name = c.connection ? "Modem" : "Door";
        list.answer.address = c.connection ? "10.9.9.9" : "10.0.0.50";
        list.answer.connection = c.connection;
        list.answer.phone = c.phone;
        list.answer.result.address = c.connection ? 0x0A090909 : 0x0A000032;
        // The dialog itself gives this model to a dial-out recorder typed by hand; the other kind
        // is left without one.
        if (c.connection)
            std::strcpy(list.answer.result.model, "TELVA");
        host.sent.clear();
        host.probes.clear();
        list.OnPopupInsertIvrel();
        CTreeItem* node = Node(list.answer.name);
        ASSERT_NE(node, nullptr);
        ++added;
        EXPECT_EQ(node->parent, Node("Hall")) << "the selected recorder's folder";
        EXPECT_EQ(node->data->port3, c.port3);
        EXPECT_EQ(node->data->port2, c.port2);
        EXPECT_EQ(node->data->port1, c.port1);
        EXPECT_EQ(node->data->dialOut, c.connection);
        ASSERT_FALSE(host.sent.empty());
        EXPECT_EQ(host.sent.back().message, UINT(WM_DEVICE_SELECTED));
        EXPECT_STREQ(host.sent.back().record.name, list.answer.name.GetString());
        EXPECT_FALSE(host.probes.empty()) << "an undetected recorder is probed";
    }
    // Both reach the file: Hall, then its recorders sorted (Door, Gate, Modem, Yard).
    EXPECT_EQ(TextAt(RecordOnDisk(1), 8, 50), "Door");
    EXPECT_EQ(TextAt(RecordOnDisk(3), 8, 50), "Modem");
    EXPECT_EQ(added, 2);
}

TEST_F(DeviceTreeTest, TheSameTelephoneNumberTwiceIsRefused)
{
    Open(HallAndYard());
    Select(Node("Hall"));
    list.answer.name = "Modem";
    list.answer.address = "10.9.9.9";
    list.answer.connection = 1;
    list.answer.phone = "5550100";
    list.answer.result.address = 0x0A090909;
    list.OnPopupInsertIvrel();
    ASSERT_NE(Node("Modem"), nullptr);
    EXPECT_TRUE(list.boxes.empty());
    // Everything but the name stays from the first add, the telephone number included.
    list.answer.name = "Second modem";
    list.OnPopupInsertIvrel();
    EXPECT_EQ(list.boxes, std::vector<UINT>{IDS_DVR_EXISTS});
    EXPECT_EQ(Node("Second modem"), nullptr);
}

TEST_F(DeviceTreeTest, DeletingAFoldersLastRecorderClosesTheFolder)
{
    std::vector<FixtureRecord> records = {FixtureRecord(1, 0, "Hall", true),
                                          Recorder(2, 1, "Gate", "SN0001", 0x7F000001, kGateMac, 80)};
    Open(records);
    CTreeItem* hall = Node("Hall");
    // Set to the other value by hand, so that the 1 expected below has to come from the deletion.
    hall->data->image = 0;
    Select(Node("Gate"));
    list.OnDelete();
    EXPECT_EQ(list.boxes, std::vector<UINT>{IDS_DELETE_DVR_QUESTION});
    EXPECT_EQ(Node("Gate"), nullptr);
    EXPECT_EQ(hall->data->image, 1);
    EXPECT_EQ(WinReadBytes(SitePath()).size(), kHeaderSize + kRecordSize) << "only the folder is left";
}

TEST_F(DeviceTreeTest, DeletingADialOutRecorderOffersTheHangUpFirst)
{
    Open(HallAndYard());
    CTreeItem* yard = Node("Yard");
    yard->data->dialOut = 1;
    SetField(yard->data->phone, sizeof yard->data->phone, "5550199");
    Select(yard);
    // Counted after Node has opened all folders and before the deletion, so it can be compared
    // with the rows the host saw when the notice came.
    const int rowsBefore = list.GetItemCount();
    host.sent.clear();
    list.OnDelete();
    ASSERT_EQ(host.deletedPhones, std::vector<std::string>{"5550199"});
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent[0].message, UINT(WM_DEVICE_DIALOUT_DELETED));
    EXPECT_EQ(host.sent[0].rowsThen, rowsBefore) << "sent while the recorder is still listed";
    EXPECT_EQ(Node("Yard"), nullptr);
}

TEST_F(DeviceTreeTest, DialOutDuringASessionIsRefusedAndTheSessionKept)
{
    Open(HallAndYard());
    Select(Node("Gate"));
    // The refusal has to come before anything is sent: with a session open, the pane gets neither
    // the record nor the call to dial.
    host.sessionOpen = true;
    host.sent.clear();
    list.OnDialUp();
    EXPECT_EQ(list.boxes, std::vector<UINT>{IDS_LOGOUT_BEFORE_DIAL});
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.dialOuts, 0);
    // The same command with the session closed, which shows that the session alone stood in the
    // way.
    host.sessionOpen = false;
    list.OnDialUp();
    EXPECT_EQ(host.dialOuts, 1);
    ASSERT_FALSE(host.sent.empty());
    EXPECT_STREQ(host.sent[0].record.name, "Gate");
}

// ---- Notices to the other programs ----

// Stand-ins for the playback and live monitoring programs' windows, on a
// thread of their own: each notice they get is written down.
class CStandIns {
public:
    // One notice with its own copy of the bytes, as the data of WM_COPYDATA is valid only while
    // the message is handled.
    struct Got {
        std::string title;
        std::string windowClass;
        uint32_t size;
        std::vector<uint8_t> bytes;
    };
    // Returns once the windows exist, or after kBound. The windows need a thread of their own: a
    // message to a window of the sending thread is a direct call, and a receiver asleep in it
    // would hold up the test itself. The notices are static, so only one object may exist at a
    // time.
    explicit CStandIns(bool hang = false) : m_bHang(hang)
    {
        // Made before the thread starts, because the thread signals it through self.
        m_hReady = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_hThread = ::CreateThread(nullptr, 0, Run, this, 0, &m_nThreadId);
        ::WaitForSingleObject(m_hReady, kBound);
    }
    // WM_QUIT ends the thread's loop. A handler still asleep has to return first, which fits into
    // the wait, as kHangMs is half of kBound. The handles are closed only after that wait.
    ~CStandIns()
    {
        ::PostThreadMessageA(m_nThreadId, WM_QUIT, 0, 0);
        ::WaitForSingleObject(m_hThread, kBound);
        ::CloseHandle(m_hThread);
        ::CloseHandle(m_hReady);
    }
    static bool HandlerDone() { return s_handlerDone; }
    // Returns a copy made under the lock, so a caller can go through it while the other thread is
    // still adding notices.
    std::vector<Got> Notices()
    {
        std::lock_guard<std::mutex> hold(s_lock);
        return s_got;
    }

private:
    // A window procedure gets no object, so what it records and the hang switch are static.
    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            char title[64] = {};
            ::GetWindowTextA(w, title, sizeof title);
            char windowClass[64] = {};
            ::GetClassNameA(w, windowClass, sizeof windowClass);
            {
                // The lock is held only while the notice is stored and is released before the
                // sleep below. Otherwise Notices would block until the hanging handler came back.
                std::lock_guard<std::mutex> hold(s_lock);
                const auto* bytes = static_cast<const uint8_t*>(data->lpData);
                s_got.push_back({title, windowClass, uint32_t(data->cbData),
                                 std::vector<uint8_t>(bytes, bytes + data->cbData)});
            }
            if (s_hang) {
                ::Sleep(kHangMs);  // a receiver that does not come back in time
                s_handlerDone = true;
            }
            // Tells the sender that the notice was taken.
            return 1;
        }
        return ::DefWindowProcA(w, message, wParam, lParam);
    }
    static DWORD WINAPI Run(LPVOID p)
    {
        auto* self = static_cast<CStandIns*>(p);
        s_hang = self->m_bHang;
        // Cleared together with the notices before the ready event is set, so nothing from an
        // earlier object is read as a result of this one.
        s_handlerDone = false;
        {
            std::lock_guard<std::mutex> hold(s_lock);
            s_got.clear();
        }
        // The programs' frames are of the suite's class; any program can make
        // a window of another class with their titles.
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        for (const char* name : {"DeviceTreeStandIn", kSuiteFrameClass}) {
            wc.lpszClassName = name;
            ::RegisterClassA(&wc);
        }
        HWND live = ::CreateWindowA(kSuiteFrameClass, "Quillon", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                    wc.hInstance, nullptr);
        // Made after the live window and so ahead of it in the windows' order. The live program is
        // still expected to get its notice first, which the order of the windows alone would not
        // give.
        HWND playback = ::CreateWindowA(kSuiteFrameClass, "Moravel", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                        nullptr, wc.hInstance, nullptr);
        // One whose title merely begins with a receiver's is no receiver.
        HWND other = ::CreateWindowA(kSuiteFrameClass, "Quillon 2", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                     wc.hInstance, nullptr);
        // The suite's class may be registered already, by a frame of an
        // earlier test of this process: the stand-ins take their own
        // procedure whichever registered it.
        for (HWND w : {live, playback, other})
            ::SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc));
        // Made last, these come first in the windows' order.
        HWND foreignLive = ::CreateWindowA("DeviceTreeStandIn", "Quillon", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                           nullptr, wc.hInstance, nullptr);
        // A search by title alone would meet these two before the real receivers; the edit test
        // therefore checks the class of the window each notice arrived at.
        HWND foreignPlayback = ::CreateWindowA("DeviceTreeStandIn", "Moravel", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                               nullptr, wc.hInstance, nullptr);
        ::SetEvent(self->m_hReady);
        MSG msg;
        // Notices sent from the test's thread are delivered inside GetMessageA, without being
        // returned by it. Comparing with > 0 ends the loop on WM_QUIT, which gives 0, and also on
        // an error, which gives -1.
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageA(&msg);
        ::DestroyWindow(live);
        ::DestroyWindow(playback);
        ::DestroyWindow(other);
        ::DestroyWindow(foreignLive);
        ::DestroyWindow(foreignPlayback);
        return 0;
    }

    bool m_bHang;
    HANDLE m_hReady = nullptr;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadId = 0;
    static std::mutex s_lock;
    static std::vector<Got> s_got;
    static bool s_hang;
    static std::atomic<bool> s_handlerDone;
    // Long enough for the edit to return first, and short enough for the destructor's wait to
    // outlast it.
    static constexpr DWORD kHangMs = 10000;
};
std::atomic<bool> CStandIns::s_handlerDone{false};
std::mutex CStandIns::s_lock;
std::vector<CStandIns::Got> CStandIns::s_got;
bool CStandIns::s_hang = false;

TEST_F(DeviceTreeTest, AnEditSendsBothRecordsToTheLiveThenThePlaybackProgram)
{
    Open(HallAndYard());
    CTreeItem* gate = Node("Gate");
    // Logins are planted in the node so that the zero bytes checked below mean something; without
    // them those bytes would be zero anyway.
    std::strcpy(gate->data->logins2[0].user, "guard");
    std::strcpy(gate->data->logins2[0].password, "pw-live");
    Select(gate);
    // The windows have to exist before the edit runs, since that is when the receivers are looked
    // up.
    CStandIns standIns;
    list.answer.name = "Front gate";
    list.answer.address = "127.0.0.1";
    // Port 9100 instead of the stored 9000, so the old and the new record can be told apart. The
    // scripted dialog port stays 80, so 9100 can only come from this result.
    list.answer.result = Answer(0x7F000001, kGateMac, 9100);
    list.OnPopupRenameIvrel();
    EXPECT_EQ(list.seenEditMode, 0x7F000001u);
    EXPECT_EQ(list.seenName, "Gate");
    const std::vector<CStandIns::Got> got = standIns.Notices();
    ASSERT_EQ(got.size(), 2u) << "the windows of another class with the same titles get nothing";
    EXPECT_EQ(got[0].title, "Quillon");
    EXPECT_EQ(got[1].title, "Moravel");
    for (const CStandIns::Got& g : got) {
        EXPECT_EQ(g.windowClass, kSuiteFrameClass);
        // Two records of 484 bytes each, the old one first and the new one from byte 484.
        ASSERT_EQ(g.size, 968u);
        const uint8_t* oldRec = g.bytes.data();
        const uint8_t* newRec = g.bytes.data() + 484;
        auto text = [](const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p)); };
        // Reads four bytes, lowest first. The top byte is cast before the shift, since shifting it
        // as an int could run into the sign bit.
        auto u32 = [](const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
        EXPECT_EQ(u32(oldRec + 0), 0u) << "origin: the configuration program";
        EXPECT_EQ(text(oldRec + 4), "Gate");
        EXPECT_EQ(text(newRec + 4), "Front gate");
        EXPECT_EQ(u32(oldRec + 324), 0x7F000001u);
        EXPECT_EQ(u32(oldRec + 328), 9000u);
        EXPECT_EQ(u32(newRec + 328), 9100u);
        // A changed port goes to all three: Gate had 8001, 8002 and 9000 and now has 9100 in each
        // place.
        EXPECT_EQ(u32(newRec + 332), 9100u);
        EXPECT_EQ(u32(newRec + 336), 9100u);
        EXPECT_EQ(text(newRec + 340), "SN0001");
        // The MAC takes bytes 364 to 369, the login part follows from 370 to 479, and the saved
        // mark at 480 ends the record at 484.
        EXPECT_EQ(std::memcmp(newRec + 364, kGateMac, 6), 0);
        // No user name, no password and no saved mark leaves the program in
        // a notice: the receivers read the logins from the site file.
        for (const uint8_t* rec : {oldRec, newRec}) {
            const std::vector<uint8_t> logins(rec + 370, rec + 480);
            EXPECT_EQ(logins, std::vector<uint8_t>(110, 0));
        }
        EXPECT_EQ(u32(newRec + 480), 0u);
    }
    EXPECT_EQ(TextAt(RecordOnDisk(1), 8, 50), "Front gate") << "the file is rewritten";
}

TEST_F(DeviceTreeTest, AnEditWithoutChangeStillSendsTwoEqualRecords)
{
    Open(HallAndYard());
    Select(Node("Yard"));
    CStandIns standIns;
    list.answer.name = "Yard";
    list.answer.address = "127.0.0.2";
    list.answer.port = 80;
    // Port 80 is already Yard's port 3, so ports 1 and 2 keep 8001 and 8002. Setting them to 80 as
    // well would make the two records differ.
    list.answer.result = Answer(0x7F000002, kYardMac, 80, "SN0002");
    std::strcpy(list.answer.result.swVersion, "SW 2.3");
    list.OnPopupRenameIvrel();
    const std::vector<CStandIns::Got> got = standIns.Notices();
    ASSERT_EQ(got.size(), 2u);
    // Compares the first half of the notice with the second, the old record with the new one.
    EXPECT_EQ(std::memcmp(got[0].bytes.data(), got[0].bytes.data() + 484, 484), 0);
}

// A storage on which every write fails, as on a full or read-only disk.
class CNoWriteStorage : public CWin32SiteStorage {
public:
    // Only the two writing calls are replaced; reading is inherited, so the file can still be read
    // while every save fails.
    bool ReplaceFile(const std::string&, const std::string&, const std::vector<uint8_t>&) override { return false; }
    bool WriteAt(const std::string&, uint64_t, const void*, size_t) override { return false; }
};

TEST_F(DeviceTreeTest, AnEditTheFileDidNotGetIsToldAndNotAnnounced)
{
    Open(HallAndYard());
    Select(Node("Gate"));
    CStandIns standIns;
    CNoWriteStorage noWrites;
    // The storage is a local object, so ReadSiteFilePaths has to put the usual one back before the
    // test returns. No ASSERT may stand in between, as it would leave the function with the
    // pointer still set.
    SetSiteStorage(&noWrites);
    const std::vector<uint8_t> before = WinReadBytes(SitePath());
    list.answer.name = "Front gate";
    list.answer.address = "127.0.0.1";
    list.answer.result = Answer(0x7F000001, kGateMac, 9100);
    list.OnPopupRenameIvrel();
    ReadSiteFilePaths();  // the program's own storage again
    EXPECT_TRUE(standIns.Notices().empty()) << "no program is told of a change the file has not got";
    // The box for the failed save comes with string identifier 0 instead of one of the IDS_
    // values.
    EXPECT_EQ(list.boxes, std::vector<UINT>{0}) << "the operator is told, once";
    EXPECT_EQ(WinReadBytes(SitePath()), before);
    // The list remembers the failed save, and the RedrawTree below then writes the change without
    // a second edit.
    EXPECT_TRUE(list.SaveStillPending());
    // Once the file can be written, the change reaches it.
    list.RedrawTree();
    EXPECT_EQ(TextAt(RecordOnDisk(1), 8, 50), "Front gate");
    EXPECT_FALSE(list.SaveStillPending());
}

TEST_F(DeviceTreeTest, AHungReceiverDoesNotHangTheProgram)
{
    Open(HallAndYard());
    Select(Node("Yard"));
    CStandIns standIns(true);
    list.answer.name = "Yard";
    list.answer.address = "127.0.0.2";
    list.answer.result = Answer(0x7F000002, kYardMac, 80, "SN0002");
    list.OnPopupRenameIvrel();
    // The handler sleeps for ten seconds after noting its notice, so this holds only if the sender
    // stopped waiting before the receiver answered.
    EXPECT_FALSE(CStandIns::HandlerDone()) << "the edit came back while the receiver still sleeps in its handler";
    // One notice is enough: both receivers live on the same sleeping thread, so the second may not
    // have been reached.
    EXPECT_GE(standIns.Notices().size(), 1u);
}

// ---- The name column ----

TEST_F(DeviceTreeTest, AWideLabelWidensTheNameColumnAndAnExpandBoxClickResetsIt)
{
    std::vector<FixtureRecord> records = {
        FixtureRecord(1, 0, "Hall", true),
        Recorder(2, 1, "A recorder whose name is far wider than the column", "SN0001", 0x7F000001, kGateMac, 80)};
    Open(records);
    // Replaces the 200 set in Open as the base width, to which the column has to return at the
    // end.
    list.UpdateColumn(150);
    ExpandAll();
    // The column is widened while rows are drawn. UpdateWindow forces that drawing at once;
    // without it the old width would still be read below.
    list.Invalidate();
    list.UpdateWindow();
    EXPECT_GT(list.GetColumnWidth(0), 150);
    EXPECT_EQ(list.GetColumnWidth(0), list.firstColumnWidth);
    // A click on the user root's expand box closes it: the long label is no
    // longer drawn, and the column goes back to its base width.
    CRect row;
    list.GetItemRect(0, &row, LVIR_BOUNDS);
    // The middle of the first image width in the row, where the expand box is drawn.
    const int boxX = row.left + list.imageWidth / 2;
    const int y = row.top + row.Height() / 2;
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(boxX, y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(boxX, y));
    list.Invalidate();
    list.UpdateWindow();
    EXPECT_EQ(list.GetColumnWidth(0), 150);
}

// ---- Enter and double click ----

TEST_F(DeviceTreeTest, EnterOnARecorderLogsInAndADoubleClickAsksTheLoginPanel)
{
    Open(HallAndYard());
    CTreeItem* gate = Node("Gate");
    Select(gate);
    // Built as the list control would send it. The host passes WM_NOTIFY on to CWnd, which
    // reflects it to the window named in hwndFrom, so the list's own handler runs.
    NMLVKEYDOWN key = {};
    key.hdr.hwndFrom = list.m_hWnd;
    key.hdr.idFrom = IDC_DEVICE_LIST;
    key.hdr.code = LVN_KEYDOWN;
    key.wVKey = VK_RETURN;
    host.SendMessage(WM_NOTIFY, IDC_DEVICE_LIST, reinterpret_cast<LPARAM>(&key));
    EXPECT_EQ(host.logins, 1);
    Select(Node("Hall"));
    host.SendMessage(WM_NOTIFY, IDC_DEVICE_LIST, reinterpret_cast<LPARAM>(&key));
    EXPECT_EQ(host.logins, 1) << "Enter on a folder logs in nowhere";

    Select(gate);
    // A double click goes to LoginIfReady and leaves Login to the Enter key.
    list.IsDblclk(gate->data);
    EXPECT_EQ(host.loginsIfReady, 1);
}

// ---- Drops and the name editor ----

TEST_F(DeviceTreeTest, ADroppedRecorderIsReportedByWhatIsKnownOfIt)
{
    std::vector<FixtureRecord> records = HallAndYard();
    records.push_back(FixtureRecord(4, 0, "Shed", true));
    Open(records);
    // All folders are opened before any row is looked up. The two lookups in a Drop call are
    // arguments whose order C++ leaves open, and a folder opened by one of them could shift the
    // row found by the other.
    ExpandAll();
    const std::vector<uint8_t> before = WinReadBytes(SitePath());
    // Gate has not answered: only its identity goes out.
    host.sent.clear();
    list.Drop(list.GetRowOfItem(Node("Gate")), list.GetRowOfItem(Node("Shed")));
    // Looked up again, since the pointer from before the drop need not be the node that now stands
    // under Shed.
    CTreeItem* gate = Node("Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->parent, Node("Shed"));
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent.back().message, UINT(WM_DEVICE_REFRESHED));
    EXPECT_STREQ(host.sent.back().record.serial, "SN0001");
    EXPECT_EQ(host.sent.back().record.ip, 0x7F000001u);
    EXPECT_EQ(std::memcmp(host.sent.back().record.mac, kGateMac, 6), 0);
    EXPECT_STREQ(host.sent.back().record.name, "");
    // The file does hold a name and the model "TELVA" for Gate, so the empty texts show that they
    // are held back until the recorder answers.
    EXPECT_STREQ(host.sent.back().record.model, "");
    EXPECT_NE(WinReadBytes(SitePath()), before) << "the move reaches the file";

    // Yard has answered: its whole record goes out.
    RES_DISCOVER_IVREL answer = Answer(0x7F000002, kYardMac, 80, "SN0002");
    list.ResDiscoverProc(&answer);
    host.sent.clear();
    // Dropped on a recorder, it goes into that recorder's folder.
    list.Drop(list.GetRowOfItem(Node("Yard")), list.GetRowOfItem(Node("Gate")));
    CTreeItem* yard = Node("Yard");
    ASSERT_NE(yard, nullptr);
    EXPECT_EQ(yard->parent, Node("Shed"));
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent.back().message, UINT(WM_DEVICE_SELECTED));
    EXPECT_STREQ(host.sent.back().record.name, "Yard");
    EXPECT_STREQ(host.sent.back().record.model, "TELVA");
    EXPECT_EQ(host.sent.back().record.fromFile, 1);
}

TEST_F(DeviceTreeTest, ASecondClickOpensTheNameEditorForSixteenCharacters)
{
    Open(HallAndYard());
    ExpandAll();
    EXPECT_EQ(list.NameEditDelay(), 500u);
    CTreeItem* gate = Node("Gate");
    CRect row;
    list.GetItemRect(list.GetRowOfItem(gate), &row, LVIR_BOUNDS);
    // 100 pixels from the left edge, clear of the expand box, so the click lands on the label.
    const CPoint at(row.left + 100, row.top + row.Height() / 2);
    host.SetForegroundWindow();
    list.SetFocus();
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(list.GetNameEditor(), nullptr) << "a first click opens nothing";
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    // The editor opens some time after the second click, so messages have to be pumped until it is
    // there.
    ASSERT_TRUE(PumpUntil([&] { return list.GetNameEditor() != nullptr; }, kBound));
    CListCellEdit* editor = list.GetNameEditor();
    EXPECT_EQ(::SendMessageA(editor->m_hWnd, EM_GETLIMITTEXT, 0, 0), 16);
    ::SendMessageA(editor->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    // Waits for Escape to take effect, so the editor is not still open when TearDown destroys the
    // windows.
    PumpUntil([&] { return list.GetNameEditor() == nullptr; }, kBound);
}

// ---- Logins kept for the other programs ----

TEST_F(DeviceTreeTest, AnEleventhUserOfASlotTakesTheFirstEntryAndTheRecordFollows)
{
    std::vector<FixtureRecord> records = HallAndYard();
    // Fills all ten entries of the slot with user0 to user9, so the next user finds none free and
    // replaces entry 0.
    for (int i = 0; i < 10; ++i)
        records[1].logins1.push_back({"user" + std::to_string(i), "pw" + std::to_string(i)});
    Open(records);
    CTreeItem* gate = Node("Gate");
    ASSERT_NE(gate, nullptr);
    // The bytes after the text are zero, which ends the password inside its 16 bytes.
    const BYTE password[16] = {'n', 'e', 'w', 'p', 'w'};
    list.SetPasswd(gate->data, 1, "eleventh", password, true);
    EXPECT_STREQ(gate->data->logins1[0].user, "eleventh");
    EXPECT_STREQ(gate->data->logins1[1].user, "user1");
    CString read;
    ASSERT_TRUE(list.GetPasswd(gate->data, 1, "eleventh", read));
    EXPECT_EQ(read, "newpw") << "the record holds it, masked and read back";
    EXPECT_FALSE(list.GetPasswd(gate->data, 1, "user0", read)) << "the first user is gone";
    // In the recorder list a removed login keeps its entry without a password.
    list.SetPasswd(gate->data, 1, "user1", nullptr, false);
    EXPECT_STREQ(gate->data->logins1[1].user, "user1");
    EXPECT_STREQ(gate->data->logins1[1].password, "");
    EXPECT_STREQ(gate->data->logins1[2].user, "user2");
}

TEST_F(DeviceTreeTest, SlotZeroKeepsOnlyTheFixedUserAndIsReadWhateverUserIsAsked)
{
    Open(HallAndYard());
    CTreeItem* gate = Node("Gate");
    ASSERT_NE(gate, nullptr);
    const BYTE password[16] = {'s', 'e', 'c', 'r', 'e', 't'};
    list.SetPasswd(gate->data, 0, "someone", password, true);
    EXPECT_STREQ(gate->data->login0.user, "") << "slot 0 is the fixed user's";
    list.SetPasswd(gate->data, 0, CFG_FIXED_USER, password, true);
    EXPECT_STREQ(gate->data->login0.user, CFG_FIXED_USER);
    CString read;
    // The name asked for is not the stored one; slot 0 still gives the fixed user's password.
    ASSERT_TRUE(list.GetPasswd(gate->data, 0, "anyone", read));
    EXPECT_EQ(read, "secret");
    // Read straight after the call and without Settle, so SetPasswd has to have written the record
    // before it returned.
    EXPECT_EQ(LE32(RecordOnDisk(1), 320), 1u) << "the record's slot-0 flag";
    EXPECT_NE(TextAt(RecordOnDisk(1), 348, 16), "secret") << "the record keeps it masked";
}

// ---- The add-recorder dialog ----

class CTestAddDlg : public CAddDvrDlg {
public:
    // Identifiers of the messages the dialog would have shown. They are noted instead of
    // displayed, so pressing OK with wrong input does not block the test.
    std::vector<UINT> told;

protected:
    void Tell(UINT stringId) override { told.push_back(stringId); }
};

class AddDvrDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AfxSocketInit()); }
    // The window may not exist, when a test stopped before Show, or may still be open, as it is
    // after a refused OK.
    void TearDown() override
    {
        if (dialog.m_hWnd && ::IsWindow(dialog.m_hWnd))
            dialog.DestroyWindow();
    }
    void Show()
    {
        // Created modeless, so the test keeps control and can type and press. Fields such as
        // editMode and name have to be set before this call, because the dialog takes them over
        // when it is created.
        ASSERT_TRUE(dialog.Create(IDD_ADD_DVR, nullptr));
        dialog.ShowWindow(SW_SHOW);
    }
    // Sends the click notice alone and returns after the handler has run. It does not move a radio
    // button's mark, so that has to be set separately.
    void Press(int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    void Type(int id, const char* text) { dialog.SetDlgItemText(id, text); }

    CTestAddDlg dialog;
};

std::vector<uint8_t> AnswerFor(uint32_t bodyAddress, const uint8_t mac[6], const char* serial)
{
    tagDiscoveryAnswerSpec s;
    s.code = 0x1111;
    s.settingsPort = 8123;
    s.address = bodyAddress;
    std::memcpy(s.mac, mac, 6);
    s.serial = serial;
    return BuildDiscoveryAnswer(s);
}

TEST_F(AddDvrDlgTest, RepeatedAnswersGiveOneRowPerMacSortedByAddressText)
{
    CDiscoveryResponder responder{"127.0.0.1"};
    ASSERT_TRUE(responder.Start());
    // The first two answers are the same, so only the third may add a second row.
    responder.Script(0x0101, {AnswerFor(0x0A000009, kGateMac, "SN0001"), AnswerFor(0x0A000009, kGateMac, "SN0001"),
                              AnswerFor(0x0A00000A, kYardMac, "SN0002")});
    // Points the search at the responder on loopback; it has to be set before Detect is pressed.
    dialog.SetDiscoveryTarget("127.0.0.1", responder.Port());
    Show();
    Press(IDC_ADD_DETECT);
    ASSERT_TRUE(PumpUntil([&] { return dialog.detected.GetItemCount() == 2; }, kBound));
    // Two rows may be there before the last answer is in, so a little more time is given for a
    // wrong third row to show up.
    PumpUntil([] { return false; }, 300);
    ASSERT_EQ(dialog.detected.GetItemCount(), 2) << "one row per MAC";
    // Texts compare byte by byte: "10.0.0.10" before "10.0.0.9".
    EXPECT_EQ(std::string(dialog.detected.GetItemText(0, 0)), "10.0.0.10");
    EXPECT_EQ(std::string(dialog.detected.GetItemText(1, 0)), "10.0.0.9");
    EXPECT_EQ(std::string(dialog.detected.GetItemText(1, 2)), "SN0001");

    // A typed address of a row that was not clicked takes that row's identity.
    Type(IDC_ADD_NAME, "Gate");
    Type(IDC_ADD_ADDRESS, "10.0.0.9");
    // Port 80 is typed on purpose, so the 8123 expected below can only come from the recorder's
    // answer.
    Type(IDC_ADD_PORT, "80");
    Press(IDOK);
    EXPECT_TRUE(dialog.told.empty());
    EXPECT_EQ(dialog.result.address, 0x0A000009u);
    EXPECT_EQ(std::memcmp(dialog.result.mac, kGateMac, 6), 0);
    EXPECT_STREQ(dialog.result.serial, "SN0001");
    EXPECT_EQ(dialog.result.settingsPort, 8123u) << "the port it reported";
    // The 32-byte field holds the text cut to 31 characters and its zero.
    EXPECT_STREQ(dialog.result.description, "Velko TELVA Digital Video Recor");
}

TEST_F(AddDvrDlgTest, ADialOutRecorderTypedByHandIsATelvaWithoutMac)
{
    Show();
    Type(IDC_ADD_NAME, "Modem");
    Type(IDC_ADD_ADDRESS, "10.9.9.9");
    Type(IDC_ADD_PORT, "8405");
    // The mark is set first, as Press only tells the dialog that the button was clicked.
    dialog.CheckRadioButton(IDC_ADD_ETHERNET, IDC_ADD_DIAL_OUT, IDC_ADD_DIAL_OUT);
    Press(IDC_ADD_DIAL_OUT);
    EXPECT_TRUE(dialog.GetDlgItem(IDC_ADD_PHONE)->IsWindowEnabled());
    Type(IDC_ADD_PHONE, "5550100");
    Press(IDOK);
    EXPECT_TRUE(dialog.told.empty());
    EXPECT_STREQ(dialog.result.model, "TELVA");
    const uint8_t zero[6] = {};
    EXPECT_EQ(std::memcmp(dialog.result.mac, zero, 6), 0);
    EXPECT_EQ(dialog.result.address, 0x0A090909u);
    EXPECT_EQ(dialog.connection, 1);
    EXPECT_EQ(dialog.phone, "5550100");
}

TEST_F(AddDvrDlgTest, EmptyNamesAndAddressesThatDoNotResolveAreRefused)
{
    Show();
    // The three refusals come in the order of the checks: name, then address, then whether the
    // address resolves. Each step fills in just enough to reach the next.
    Press(IDOK);
    EXPECT_EQ(dialog.told, std::vector<UINT>{IDS_ENTER_NAME});
    Type(IDC_ADD_NAME, "Gate");
    Press(IDOK);
    EXPECT_EQ(dialog.told.back(), UINT(IDS_ENTER_ADDRESS));
    // Names under .invalid are reserved and never resolve, so the outcome does not depend on the
    // network.
    Type(IDC_ADD_ADDRESS, "no-such-recorder.invalid");
    Press(IDOK);
    EXPECT_EQ(dialog.told.back(), UINT(IDS_INVALID_ADDRESS));
    EXPECT_EQ(dialog.result.address, 0u);
    EXPECT_TRUE(dialog.IsWindowVisible()) << "the dialog stays open";
}

TEST_F(AddDvrDlgTest, TheEditFormKeepsTheConnectionKind)
{
    dialog.editMode = 0x0A000009;
    dialog.name = "Gate";
    dialog.address = "10.0.0.9";
    Show();
    EXPECT_EQ(TextOf(dialog.m_hWnd), "Edit DVR");
    EXPECT_FALSE(dialog.GetDlgItem(IDC_ADD_DETECT)->IsWindowEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(IDC_ADD_ETHERNET)->IsWindowEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(IDC_ADD_DIAL_OUT)->IsWindowEnabled());
}

// ---- The folder dialog ----

TEST(NewGroupDlgTest, OkWaitsForANameAndCharactersSentToTheDialogItselfAreDropped)
{
    shell::CNewGroupDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_NEW_FOLDER, nullptr));
    EXPECT_EQ(TextOf(dialog.m_hWnd), "Add New Folder");
    EXPECT_FALSE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
    // Setting the text makes the edit control notify its parent within the call, so the button and
    // m_strName are already up to date on the next line.
    dialog.SetDlgItemText(IDC_FOLDER_NAME, "Yard");
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_EQ(dialog.m_strName, "Yard");
    // Passed straight to PreTranslateMessage, where true means that the message loop would not
    // dispatch the message any further.
    MSG msg = {dialog.m_hWnd, WM_CHAR, 'x', 0};
    EXPECT_TRUE(dialog.PreTranslateMessage(&msg)) << "dropped: the title is longer than five characters";
    // Typing into the edit is not affected.
    HWND edit = dialog.GetDlgItem(IDC_FOLDER_NAME)->m_hWnd;
    ::SendMessageA(edit, EM_SETSEL, 4, 4);
    MSG toEdit = {edit, WM_CHAR, 's', 0};
    // Does what a message loop does: only a message the dialog leaves alone is dispatched. The
    // caret stands behind "Yard", so the character ends up as the fifth.
    if (!dialog.PreTranslateMessage(&toEdit))
        ::DispatchMessageA(&toEdit);
    EXPECT_EQ(TextOf(edit), "Yards");
    dialog.SetDlgItemText(IDC_FOLDER_NAME, "");
    EXPECT_FALSE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
    dialog.DestroyWindow();
}

// ---- The registration-server dialogs ----

TEST(InsertDoxDlgTest, OkWaitsForAServerAndAGroupName)
{
    shell::CInsertDox server;
    ASSERT_TRUE(server.Create(IDD_INSERT_NLX, nullptr));
    EXPECT_EQ(TextOf(server.m_hWnd), "Add NLX");
    EXPECT_FALSE(server.GetDlgItem(IDOK)->IsWindowEnabled());
    server.SetDlgItemText(IDC_NLX_ID, "17");
    EXPECT_FALSE(server.GetDlgItem(IDOK)->IsWindowEnabled()) << "an identifier alone is not enough";
    server.SetDlgItemText(IDC_NLX_SERVER, "nlx.example");
    EXPECT_TRUE(server.GetDlgItem(IDOK)->IsWindowEnabled());
    // The identifier 17 is still filled in, so the button depends on the server field alone.
    server.SetDlgItemText(IDC_NLX_SERVER, "");
    EXPECT_FALSE(server.GetDlgItem(IDOK)->IsWindowEnabled());
    server.DestroyWindow();

    // The group dialog follows the same rule with its single field, and it hands the typed text
    // over in m_strGroupId while the dialog is still open.
    shell::CInsertDoxGroupId group;
    ASSERT_TRUE(group.Create(IDD_INSERT_GROUP, nullptr));
    EXPECT_EQ(TextOf(group.m_hWnd), "Add Group Name");
    EXPECT_FALSE(group.GetDlgItem(IDOK)->IsWindowEnabled());
    group.SetDlgItemText(IDC_GROUP_NAME, "North");
    EXPECT_TRUE(group.GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_EQ(group.m_strGroupId, "North");
    group.DestroyWindow();
}

}  // namespace
