// The main panel's recorder commands and the site tree's notices, with the
// recorder simulator on loopback: adding a recorder the table knows, editing
// a folder, the login loop after a refused password, renames, the removal
// of the dial-up recorder and the poll of a recorder the tree just added.
#include "framework/Framework.h"

#include "moravel/media/DvrLoginDlg.h"
#include "moravel/windows/ChannelNameStore.h"
#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/MainFrame.h"
#include "moravel/windows/SystemHelpers.h"
#include "orbisk/ExploreMessages.h"
#include "orbisk/dialogs/DlgExplore.h"
#include "orbisk/tree/DVrNodeInfo.h"
#include "peers/RecorderSim.h"
#include "quillon/DvrItemInfo.h"
#include "quillon/LiveApp.h"
#include "quillon/LiveMainWnd.h"
#include "quillon/LiveSettings.h"
#include "quillon/MultiViewDlg.h"
#include "quillon/RelayPanelDlg.h"
#include "quillon/ViewModeDlg.h"
#include "support/DialogAnswerer.h"
#include "tests/quillon/GroupFixtures.h"
#include "tests/quillon/LivePanelFixture.h"
#include "tessaly/shell/DialOutDlg.h"
#include "tessaly/shell/RasDial.h"
#include "tests/peers/ScriptedRasLine.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The panel with its modal steps answered by the test.
class CCommandPanel : public CLiveMainWnd {
public:
    // Fills the form's record; false is Cancel.
    std::function<bool(tagDVrInfo&, int mode)> entry;
    // One mode for each time the form would have opened, so an empty list proves that no form was
    // shown.
    std::vector<int> entryModes;
    std::vector<UINT> messages;
    // The answer to whatever message comes up. The default IDOK is not IDYES, so a question to
    // close the line counts as refused unless the test sets IDYES.
    int answer = IDOK;
    std::vector<std::string> hungUp;
    std::vector<std::string> dialled;
    bool dialOk = true;
    bool dialNew = true;
    bool realHangUp = false;  // the computer's dial-up layer hangs up too

protected:
    // The mode is noted before the callback runs, so a form that is cancelled counts too. Without
    // a callback the result is false, as after Cancel.
    bool RunDvrEntry(tagDVrInfo& record, int mode) override
    {
        entryModes.push_back(mode);
        return entry && entry(record, mode);
    }
    // Tells the panel whether a new line was made and whether the dial succeeded, both as the test
    // has set them. Nothing is dialled; the number is only noted.
    bool RunDialOut(const char*, const char*, const char* phone, bool& isNew) override
    {
        dialled.push_back(phone);
        isNew = dialNew;
        return dialOk;
    }
    int ShowMessage(UINT id, UINT) override
    {
        messages.push_back(id);
        return answer;
    }
    // Goes through ShowMessage, so the question appears in messages like other texts and takes its
    // answer from the same field.
    bool AskClosePstn() override { return ShowMessage(61058, MB_YESNO) == IDYES; }
    // The number is noted before the real hang-up runs. At most 32 characters are read, so a field
    // that is full and has no ending zero does not run on into its neighbours.
    void HangUpDialUp() override
    {
        hungUp.push_back(std::string(m_szDialUpPhone, strnlen(m_szDialUpPhone, 32)));
        if (realHangUp)
            CLiveMainWnd::HangUpDialUp();
    }
};

class LiveCommands : public LiveFrameTest<CCommandPanel> {
protected:
    void SetUp() override
    {
        LiveFrameTest::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function. Without this check the
        // simulator would be started for a panel that has no folder to work in.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(sim.Start());
        // The two entries come out as 0xE01 and 0xE02. Tests that wait for pictures expect two
        // connected windows from them.
        sim.Script().content = {{static_cast<uint16_t>((3 << 10) | 0x200 | 1), {}},
                                {static_cast<uint16_t>((3 << 10) | 0x200 | 2), {}}};
    }
    // The site file holds the folder "Lot" and the recorder "Yard" at the
    // simulator; the panel opens and polls it.
    void Open(bool waitOnline = true)
    {
        // The site file has to be written before the panel opens. The macro passes on a failure in
        // the helper, which would otherwise end the helper alone and let the test go on.
        ASSERT_NO_FATAL_FAILURE(
            WriteSite({FixtureRecord(2, 0, "Lot", true), SiteRecorder(1, "Yard", "SN1", 1, sim.Port(), "viewer")}));
        ASSERT_NO_FATAL_FAILURE(OpenFrame(new CCommandPanel, "live commands test"));
        ASSERT_TRUE(PumpUntil([&] { return Table().FindRecorderBySerial("SN1") >= 0; }, kGuardMs));
        // Status 2 is a recorder that has answered and is online. Tests with a refused login pass
        // false, since the row then stays at 1 and this wait would fail.
        if (waitOnline) {
            ASSERT_TRUE(PumpUntil([&] { return Yard().status == 2; }, kGuardMs));
        }
    }
    // The recorder's row; a zero record (and a failure) when it is gone.
    tagDVrInfo& Yard()
    {
        // A static record lets the function return a reference even when the row is missing. It is
        // cleared on each such call, because a test may have written into it. The row is looked up
        // anew every time, so the caller should not keep the reference across adds or removals.
        static tagDVrInfo none;
        tagDVrInfo* row = Table().GetRecord(Table().FindRecorderBySerial("SN1"));
        if (!row) {
            ADD_FAILURE() << "SN1 is not in the table";
            none = {};
            return none;
        }
        return *row;
    }
    // Finds a node by the text it shows, so after a rename the old text no longer leads to it. The
    // result is null when there is no such node.
    CTreeItem* Node(const char* text) { return panel->SiteTree()->Grid()->SearchTreeItem(text); }
    void Select(const char* text)
    {
        CTreeItem* node = Node(text);
        ASSERT_NE(node, nullptr) << text;
        // Sets the current node directly, without a click message, so choosing a node here starts
        // no login by itself.
        panel->SiteTree()->Grid()->currentNode = node;
    }

    CRecorderSim sim;
};

// A recorder that the table knows by its serial, its MAC or its address
// and port is not added again.
struct tagKnownCase {
    const char* name;
    const char* serial;
    // The last byte of the MAC, with 0 meaning that the case fills in no MAC.
    uint8_t macLast;
    const char* address;
    bool samePort;
};

TEST_F(LiveCommands, AddingARecorderTheTableKnowsSaysSoAndAddsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const tagKnownCase cases[] = {
        {"by serial", "SN1", 0, "10.9.9.9", false},
        {"by MAC", "", 1, "10.9.9.9", false},
        {"by address and port", "", 0, "127.0.0.1", true},
    };
    for (const tagKnownCase& c : cases) {
        panel->messages.clear();
        panel->entry = [&](tagDVrInfo& r, int mode) {
            EXPECT_EQ(mode, CDvrLoginDlg::kModeAdd);
            std::strcpy(r.name, "Again");
            std::strcpy(r.serial, c.serial);
            if (c.macLast) {
                // Together with the zeros in between these two bytes make 00:1c:00:00:00:01, the
                // MAC by which Yard is known.
                r.mac[1] = 0x1C;
                r.mac[5] = c.macLast;
            }
            std::strcpy(r.address, c.address);
            r.livePort = r.port2 = r.port3 = c.samePort ? sim.Port() : 9;
            std::strcpy(r.liveLogin.user, "viewer");
            return true;
        };
        // Set before the command, so that finding it false afterwards shows that the command
        // cleared it.
        panel->m_bAutoShow = true;
        panel->SendMessage(WM_COMMAND, IDC_LIVE_ADD);
        EXPECT_EQ(panel->messages, std::vector<UINT>{61111}) << c.name;
        EXPECT_EQ(Table().GetUsedCount(), 1) << c.name;
        EXPECT_FALSE(panel->m_bAutoShow) << "a command ends the start-up's showing";
    }
}

TEST_F(LiveCommands, ANewRecorderGetsARowAndIsPolledOnceTheTreeHasIt)
{
    // The new recorder has a simulator of its own. Its request count therefore starts at 0 and
    // contains nothing from the polls of Yard.
    CRecorderSim second;
    ASSERT_TRUE(second.Start());
    second.Script().content = sim.Script().content;
    ASSERT_NO_FATAL_FAILURE(Open());
    panel->entry = [&](tagDVrInfo& r, int) {
        std::strcpy(r.name, "Dock");
        std::strcpy(r.serial, "SN2");
        // Another last byte, serial and port than Yard's, so none of the three comparisons finds a
        // known recorder.
        r.mac[5] = 2;
        std::strcpy(r.address, "127.0.0.1");
        r.livePort = r.port2 = r.port3 = second.Port();
        std::strcpy(r.liveLogin.user, "viewer");
        return true;
    };
    panel->SendMessage(WM_COMMAND, IDC_LIVE_ADD);
    EXPECT_TRUE(panel->messages.empty());
    // The row exists as soon as the command returns, while going online takes further messages.
    // That is why the row is looked up at once and its status is waited for.
    const int row = Table().FindRecorderBySerial("SN2");
    ASSERT_GE(row, 0);
    // The tree answers the add with WM_DVR_ADDED; the poll's result marks
    // the recorder online.
    ASSERT_TRUE(PumpUntil([&] { return Table().GetRecord(row)->status == 2; }, kGuardMs));
    EXPECT_GE(second.CountRequests(REQ_LIVE_VERSION), 1);
    EXPECT_NE(Node("Dock"), nullptr);
    EXPECT_TRUE(panel->dialled.empty()) << "an Ethernet recorder dials nothing";
}

// Lot is a folder, so there is no recorder to edit. The message must come before a form would
// open, which the empty list of modes shows.
TEST_F(LiveCommands, EditingAFolderSaysItCannotAndOpensNoForm)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Select("Lot");
    panel->SendMessage(WM_COMMAND, IDC_LIVE_EDIT);
    EXPECT_EQ(panel->messages, std::vector<UINT>{61112});
    EXPECT_TRUE(panel->entryModes.empty());
}

TEST_F(LiveCommands, EditingARecorderRenamesItInTheTableAndAsksItAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Select("Yard");
    // Open has already polled the recorder, so requests are counted from here. Exactly one more is
    // expected after the edit.
    const int before = sim.CountRequests(REQ_LIVE_VERSION);
    panel->entry = [&](tagDVrInfo& r, int mode) {
        EXPECT_EQ(mode, CDvrLoginDlg::kModeEdit);
        // The form must start with the present data of the chosen recorder; the test then changes
        // the name alone.
        EXPECT_STREQ(r.name, "Yard");
        std::strcpy(r.name, "Back Yard");
        return true;
    };
    panel->SendMessage(WM_COMMAND, IDC_LIVE_EDIT);
    EXPECT_TRUE(panel->messages.empty());
    EXPECT_STREQ(Yard().name, "Back Yard");
    // Checked without pumping messages, so the recorder has been asked and has answered by the
    // time the command returns.
    EXPECT_EQ(Yard().status, 2);
    EXPECT_EQ(sim.CountRequests(REQ_LIVE_VERSION), before + 1);
    EXPECT_NE(Node("Back Yard"), nullptr);
}

TEST_F(LiveCommands, ARefusedPasswordAsksAgainUntilTheRecorderTakesIt)
{
    // Set before the panel opens, so that the first poll is refused too and leaves the row at
    // status 1.
    sim.Script().loginStatus = ST_AUTH_FAILED;
    ASSERT_NO_FATAL_FAILURE(Open(false));
    ASSERT_TRUE(PumpUntil([&] { return Yard().status == 1; }, kGuardMs));
    CItemInfo item;
    ItemInfoFromDvrInfo(item, Yard());
    int forms = 0;
    panel->entry = [&](tagDVrInfo& r, int mode) {
        EXPECT_EQ(mode, CDvrLoginDlg::kModeLogin);
        // The loop under test ends when the recorder accepts or the form is cancelled. A fault in
        // it would hang the test, so the sixth form cancels.
        if (++forms > 5)
            return false;  // a loop that never ends fails here
        std::strcpy(r.liveLogin.user, "viewer");
        std::strcpy(r.liveLogin.password, forms == 1 ? "wrong" : "right");
        if (forms == 2) {
            // The simulator's script may be in use by its own thread while the panel runs, so it
            // is changed under its lock.
            std::lock_guard<std::mutex> hold(sim.Lock());
            sim.Script().loginStatus = 0;
        }
        return true;
    };
    EXPECT_TRUE(panel->LoginRecorder(&item, CDvrLoginDlg::kModeLogin));
    // The first form sends "wrong", is refused and brings message 61018. The second sends "right"
    // just after the simulator was set to accept, so there are two forms, one message and the new
    // password in the table.
    EXPECT_EQ(forms, 2);
    EXPECT_EQ(panel->messages, std::vector<UINT>{61018});
    EXPECT_EQ(Yard().status, 2);
    EXPECT_STREQ(Yard().liveLogin.password, "right");
}

TEST_F(LiveCommands, CancellingTheLoginFormEndsTheLoop)
{
    sim.Script().loginStatus = ST_AUTH_FAILED;
    ASSERT_NO_FATAL_FAILURE(Open(false));
    ASSERT_TRUE(PumpUntil([&] { return Yard().status == 1; }, kGuardMs));
    CItemInfo item;
    ItemInfoFromDvrInfo(item, Yard());
    int forms = 0;
    panel->entry = [&](tagDVrInfo& r, int) {
        std::strcpy(r.liveLogin.user, "viewer");
        // True for the first form and false for the second. The first login is refused with 61018,
        // then Cancel ends the loop with false and without a further message.
        return ++forms == 1;
    };
    EXPECT_FALSE(panel->LoginRecorder(&item, CDvrLoginDlg::kModeLogin));
    EXPECT_EQ(forms, 2);
    EXPECT_EQ(panel->messages, std::vector<UINT>{61018});
}

TEST_F(LiveCommands, AnUnreachableRecorderEndsTheLoginWithConnectionClosed)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CItemInfo item;
    ItemInfoFromDvrInfo(item, Yard());
    // Stopped after the recorder was online and its data copied, so the login itself is what meets
    // a closed connection. Unlike a refused password this does not ask again: one form, one
    // message 61020.
    sim.Stop();
    panel->entry = [&](tagDVrInfo& r, int) {
        std::strcpy(r.liveLogin.user, "viewer");
        return true;
    };
    EXPECT_FALSE(panel->LoginRecorder(&item, CDvrLoginDlg::kModeLogin));
    EXPECT_EQ(panel->messages, std::vector<UINT>{61020});
    EXPECT_EQ(panel->entryModes.size(), 1u);
}

// A channel number above 0 makes the label a channel's name. It goes to the channel name file
// under the recorder's identity, and the recorder's own name stays as it was.
TEST_F(LiveCommands, AChannelRenameChangesOnlyTheChannelNameFile)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CItemInfo item;
    ItemInfoFromDvrInfo(item, Yard());
    item.channelNo = 2;
    item.SetItemText("Door");
    panel->SendMessage(WM_RENAME_DVR, reinterpret_cast<WPARAM>(&item), 0);
    EXPECT_STREQ(Yard().name, "Yard");
    // A fresh store reads the file from disk, so this checks what was saved and not what the panel
    // holds in memory.
    CChannelNameStore store;
    store.SetPath(folder.Path("chname.info").c_str());
    store.Load();
    // The key is built from serial, MAC, address and port, the values by which Yard is known.
    tagChNameRecord key = {};
    std::strcpy(key.szSerial, "SN1");
    key.Mac[1] = 0x1C;
    key.Mac[5] = 1;
    std::strcpy(key.szAddress, "127.0.0.1");
    key.nPort = sim.Port();
    const CChannelNameStore::ChannelNames* names = store.FindNames(key);
    ASSERT_NE(names, nullptr);
    // Channels count from 1 and the names from 0, so channel 2 is found at index 1.
    EXPECT_STREQ((*names)[1], "Door");
    EXPECT_STREQ((*names)[0], "");
}

TEST_F(LiveCommands, ARecorderRenameRenamesTheTablesRecord)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CItemInfo item;
    ItemInfoFromDvrInfo(item, Yard());
    item.SetItemText("A name longer than the thirty-one characters a record holds");
    panel->SendMessage(WM_RENAME_DVR, reinterpret_cast<WPARAM>(&item), 0);
    // The name is cut after 31 characters, which leaves room for the ending zero in a field of 32.
    EXPECT_STREQ(Yard().name, "A name longer than the thirty-o");
    // Nothing for a folder or an empty label.
    item.SetItemText("");
    // An empty label must not wipe out the name, so the cut name from before is still there.
    panel->SendMessage(WM_RENAME_DVR, reinterpret_cast<WPARAM>(&item), 0);
    EXPECT_STREQ(Yard().name, "A name longer than the thirty-o");
}

TEST_F(LiveCommands, RemovingTheRecorderClosesItsWindowsAndDisablesTheSequence)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Both windows must be connected first, or the zero checked after the removal would prove
    // nothing. The sequence button is switched on below for the same reason.
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 2; }, kGuardMs));
    panel->ViewModePanel()->EnableSequenceButton(true);
    CItemInfo item;
    ItemInfoFromDvrInfo(item, Yard());
    // The removal notice carries its item in lParam, while a rename carries it in wParam.
    panel->SendMessage(WM_DELETE_ITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(Table().FindRecorderBySerial("SN1"), -1);
    EXPECT_EQ(Table().GetUsedCount(), 0);
    EXPECT_EQ(ConnectedWindows(), 0);
    EXPECT_FALSE(panel->ViewModePanel()->IsSequenceEnabled());
    EXPECT_TRUE(panel->messages.empty()) << "no line to close";
}

TEST_F(LiveCommands, RemovingTheDialupRecorderOffersToHangUpOnlyThisProgramsLine)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CItemInfo item;
    ItemInfoFromDvrInfo(item, Yard());
    // The table's row is not changed: the copied item alone says that the recorder dials out, and
    // with which number.
    item.dialOut = 1;
    std::strcpy(item.phone, "5557100");
    struct tagCase {
        const char* held;  // the program's line
        int answer;
        std::vector<UINT> asked;
        std::vector<std::string> hungUp;
        const char* heldAfter;  // the line the program still holds
    } cases[] = {
        {"5557100", IDYES, {61058}, {"5557100"}, ""},
        {"5557100", IDNO, {61058}, {}, ""},
        {"5557999", IDYES, {}, {}, "5557999"},  // another recorder's line stays, and stays known
        {"", IDYES, {}, {}, ""},                // no line held
    };
    // The question comes only when the held number equals the item's. Yes hangs up and No does
    // not, yet in both cases the program forgets the line. With another number or no line nothing
    // is asked and nothing changes. The first case already takes Yard out of the table, so the
    // later ones work from the item alone.
    for (const tagCase& c : cases) {
        panel->messages.clear();
        panel->hungUp.clear();
        panel->answer = c.answer;
        // The whole field is cleared because strcpy writes just up to the zero and would leave the
        // rest of a longer number behind.
        std::memset(panel->m_szDialUpPhone, 0, sizeof panel->m_szDialUpPhone);
        std::strcpy(panel->m_szDialUpPhone, c.held);
        panel->m_nDialUpRow = c.held[0] ? 1 : -1;
        panel->SendMessage(WM_DELETE_ITEM, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(panel->messages, c.asked) << c.held << " " << c.answer;
        EXPECT_EQ(panel->hungUp, c.hungUp) << c.held << " " << c.answer;
        EXPECT_EQ(panel->m_nDialUpRow, c.heldAfter[0] ? 1 : -1) << c.held << " " << c.answer;
        EXPECT_STREQ(panel->m_szDialUpPhone, c.heldAfter) << c.held << " " << c.answer;
    }
}

// The program's line is not forgotten when some other recorder leaves the
// site: removing its own recorder afterwards still offers to hang it up.
TEST_F(LiveCommands, AnotherRecorderLeavingKeepsTheProgramsLine)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const int yardRow = Table().FindRecorderBySerial("SN1");
    // Any row other than Yard's will do; it stands for the recorder that holds the line.
    panel->m_nDialUpRow = yardRow + 1;
    std::strcpy(panel->m_szDialUpPhone, "5557100");
    panel->answer = IDYES;
    CItemInfo yard;  // an Ethernet recorder
    ItemInfoFromDvrInfo(yard, Yard());
    panel->SendMessage(WM_DELETE_ITEM, 0, reinterpret_cast<LPARAM>(&yard));
    EXPECT_EQ(Table().GetUsedCount(), 0);
    EXPECT_TRUE(panel->messages.empty());
    EXPECT_EQ(panel->m_nDialUpRow, yardRow + 1);
    EXPECT_STREQ(panel->m_szDialUpPhone, "5557100");

    // This item has no row in the table. Its dial-out mark and its number are enough for the panel
    // to recognise the line as its own.
    CItemInfo dialUp;
    dialUp.dialOut = 1;
    std::strcpy(dialUp.phone, "5557100");
    dialUp.SetItemText("Farm");
    panel->SendMessage(WM_DELETE_ITEM, 0, reinterpret_cast<LPARAM>(&dialUp));
    EXPECT_EQ(panel->messages, std::vector<UINT>{61058});
    EXPECT_EQ(panel->hungUp, std::vector<std::string>{"5557100"});
    EXPECT_EQ(panel->m_nDialUpRow, -1);
    EXPECT_STREQ(panel->m_szDialUpPhone, "");
}

TEST_F(LiveCommands, ANewLineReleasesTheRecorderThatHeldTheOldOne)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 2; }, kGuardMs));
    const int row = Table().FindRecorderBySerial("SN1");
    tagDVrInfo other = {};
    std::strcpy(other.phone, "5557200");
    // Makes Yard the holder of the old line, so that taking a new one has a recorder to release.
    panel->m_nDialUpRow = row;
    std::strcpy(panel->m_szDialUpPhone, "5557100");
    panel->dialNew = true;
    // A new line replaces the old one: the panel notes the new row and number, marks the record as
    // connected and closes the windows of the row noted before.
    EXPECT_TRUE(panel->SelectDialupLine(other, row + 1));
    EXPECT_EQ(panel->dialled, std::vector<std::string>{"5557200"});
    EXPECT_EQ(panel->m_nDialUpRow, row + 1);
    EXPECT_STREQ(panel->m_szDialUpPhone, "5557200");
    EXPECT_EQ(other.connection, 1);
    EXPECT_EQ(ConnectedWindows(), 0) << "the old line's recorder lost its windows";

    // Cancelled: the program holds no line.
    panel->dialOk = false;
    // The line noted a moment ago must be forgotten as well, or a later removal would offer to
    // hang up a line that is not there.
    EXPECT_FALSE(panel->SelectDialupLine(other, row + 1));
    EXPECT_EQ(panel->m_nDialUpRow, -1);
    EXPECT_STREQ(panel->m_szDialUpPhone, "");
}

TEST_F(LiveCommands, AClickOnAnOfflineRecordersChannelLogsInFirst)
{
    sim.Script().loginStatus = ST_AUTH_FAILED;
    ASSERT_NO_FATAL_FAILURE(Open(false));
    ASSERT_TRUE(PumpUntil([&] { return Yard().status == 1; }, kGuardMs));
    // The form's callback also lets the simulator accept from now on, so the first attempt
    // succeeds and one form is enough.
    panel->entry = [&](tagDVrInfo& r, int) {
        std::strcpy(r.liveLogin.user, "viewer");
        std::lock_guard<std::mutex> hold(sim.Lock());
        sim.Script().loginStatus = 0;
        return true;
    };
    Select("Yard");
    // A node as the tree would send it. Its channel number stays 0, so it means the recorder and
    // not one of its channels; serial, MAC, address and port lead to the row.
    tagDVrNodeInfo node = {};
    std::strcpy(node.label, "Yard");
    std::strcpy(node.serial, "SN1");
    node.mac[1] = 0x1C;
    node.mac[5] = 1;
    std::strcpy(node.address, "127.0.0.1");
    node.livePort = static_cast<uint32_t>(sim.Port());
    panel->SendMessage(WM_TREE_ITEM_CLICK, reinterpret_cast<WPARAM>(&node), 1);
    // One login form, then online: the click carries on after the login, so the recorder's windows
    // connect without a second click.
    EXPECT_EQ(panel->entryModes, std::vector<int>{CDvrLoginDlg::kModeLogin});
    EXPECT_EQ(Yard().status, 2);
    EXPECT_EQ(panel->GetNodeKind(), 1);
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 2; }, kGuardMs));
}

// A recorder clicked in the site tree, or logged in to from its menu,
// becomes the relay panel's recorder.
TEST_F(LiveCommands, ARecorderChosenInTheTreeIsTheRelayPanelsRecorder)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CRelayPanelDlg* relays = panel->RelayPanel();
    ASSERT_TRUE(relays && relays->m_hWnd);
    // The names are put in by hand so that there is something to choose between. No recorder
    // called Dock exists; it is a neutral starting choice.
    relays->AddRecorderName("Dock");
    relays->AddRecorderName("Yard");
    // GetLBText needs a valid index, so with nothing selected the text stays empty.
    auto chosen = [&] {
        CString text;
        if (relays->Combo().GetCurSel() >= 0)
            relays->Combo().GetLBText(relays->Combo().GetCurSel(), text);
        return std::string(text);
    };
    tagDVrNodeInfo node = {};
    std::strcpy(node.label, "Yard");
    std::strcpy(node.serial, "SN1");
    node.mac[1] = 0x1C;
    node.mac[5] = 1;
    std::strcpy(node.address, "127.0.0.1");
    node.livePort = static_cast<uint32_t>(sim.Port());
    const struct {
        const char* name;
        UINT message;
        LPARAM kind;
    } cases[] = {
        {"a click beside the state icon", WM_TREE_ITEM_CLICK, 0},
        {"a click on the state icon", WM_TREE_ITEM_CLICK, 1},
        {"the login command", WM_ITEM_LOGIN, 0},
    };
    for (const auto& c : cases) {
        // Back to Dock before each case, otherwise the choice made by the case before would let
        // the next one pass.
        relays->Combo().SelectString(-1, "Dock");
        ASSERT_EQ(chosen(), "Dock");
        Select("Yard");
        // The login command brings no node and goes by the one selected in the tree; a click
        // brings the node itself.
        panel->SendMessage(c.message, c.message == WM_TREE_ITEM_CLICK ? reinterpret_cast<WPARAM>(&node) : 0,
                           c.kind);
        EXPECT_EQ(chosen(), "Yard") << c.name;
    }
    EXPECT_TRUE(panel->entryModes.empty()) << "an online recorder needs no login";

    // A channel click leaves the relay panel as it is.
    relays->Combo().SelectString(-1, "Dock");
    // With a channel number the same node now means a channel, and Dock must stay chosen.
    node.channelNo = 1;
    node.switchedOn = 1;
    panel->SendMessage(WM_TREE_ITEM_CLICK, reinterpret_cast<WPARAM>(&node), 0);
    EXPECT_EQ(chosen(), "Dock");
}

TEST_F(LiveCommands, RefreshPollsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const int before = sim.CountRequests(REQ_LIVE_VERSION);
    panel->SendMessage(WM_COMMAND, IDC_LIVE_REFRESH);
    // The request goes out while messages are pumped, so the count is waited for. More than before
    // is enough, as another poll may fall into the same time.
    EXPECT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_LIVE_VERSION) > before; }, kGuardMs));
}

// A recorder's new name reaches its group entries (and the groups' file);
// a recorder that leaves the site leaves its groups.
TEST_F(LiveCommands, GroupEntriesFollowARenameAndLeaveWithTheRecorder)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    tagGroupMember yard = {};
    std::strcpy(yard.szName, "Yard");
    std::strcpy(yard.szSerial, "SN1");
    yard.Windows[0] = 1;
    tagGroupMember other = {};
    std::strcpy(other.szName, "Yard");  // the same name, another recorder
    std::strcpy(other.szSerial, "SN9");
    other.Windows[1] = 2;
    // Front holds both members and Back holds Yard alone, so the removal below can be seen once as
    // a shorter group and once as a group that disappears.
    ASSERT_TRUE(panel->Groups().Groups().Add(Group("Front", {yard, other})));
    ASSERT_TRUE(panel->Groups().Groups().Add(Group("Back", {yard})));

    CItemInfo item;
    ItemInfoFromDvrInfo(item, Yard());
    item.SetItemText("Gate");
    panel->SendMessage(WM_RENAME_DVR, reinterpret_cast<WPARAM>(&item), 0);
    // Refers to the panel's own list and not to a copy, so it also shows the removal further down.
    const CGroupList& groups = panel->Groups().Groups();
    EXPECT_STREQ(groups.Group(0).Entries[0].szName, "Gate");
    EXPECT_STREQ(groups.Group(0).Entries[1].szName, "Gate") << "entries go by the old name";
    EXPECT_STREQ(groups.Group(1).Entries[0].szName, "Gate");
    // Loaded from disk by a second store, which shows that the rename was saved and not just made
    // in memory.
    CGroupStore saved;
    saved.SetInstallDir(folder.path().c_str());
    ASSERT_EQ(saved.LoadGroups(), CGroupStore::kLoaded);
    EXPECT_STREQ(saved.Groups().Group(1).Entries[0].szName, "Gate");

    // Both entries of Front are called Gate by now, yet only the one with serial SN1 goes. Removal
    // therefore cannot go by the name alone.
    panel->SendMessage(WM_DELETE_ITEM, 0, reinterpret_cast<LPARAM>(&item));
    ASSERT_EQ(groups.GetCount(), 1) << "the group of only this recorder went";
    EXPECT_EQ(groups.Group(0).nEntryCount, 1);
    EXPECT_STREQ(groups.Group(0).Entries[0].szSerial, "SN9");
    ASSERT_EQ(saved.LoadGroups(), CGroupStore::kLoaded);
    EXPECT_EQ(saved.Groups().GetCount(), 1);
}

// An established line of a phone-book entry on the scripted modem.
void ConnectLine(const char* number, const char* device)
{
    // Clears away an entry that an earlier, broken-off run may have left. It fails when there is
    // none, so the result is not checked.
    RasDeleteEntry(nullptr, number);
    RASENTRY entry = {};
    entry.dwSize = sizeof(entry);
    lstrcpyA(entry.szLocalPhoneNumber, number);
    lstrcpyA(entry.szDeviceType, "modem");
    lstrcpyA(entry.szDeviceName, device);
    ASSERT_EQ(RasSetEntryProperties(nullptr, number, &entry, sizeof(entry), nullptr, 0), 0u);
    RASDIALPARAMS params = {};
    params.dwSize = sizeof(params);
    lstrcpyA(params.szEntryName, number);
    HRASCONN connection = nullptr;
    // Without a notification function RasDial returns only when the dial has ended, so the line is
    // up when this returns 0.
    ASSERT_EQ(RasDial(nullptr, nullptr, &params, 0, nullptr, &connection), 0u);
}

// The entries are named after their numbers, so the names can be compared with numbers directly.
// If the list cannot be read the result is empty.
std::vector<std::string> OpenLines()
{
    std::vector<std::string> names;
    int count = 0;
    RASCONN list[kRasDialMaxConnections];
    if (CRasDial::EnumConnections(&count, list))
        for (int i = 0; i < count; ++i)
            names.push_back(list[i].szEntryName);
    return names;
}

// The program's own line goes when its recorder leaves; another dial-up
// connection of the computer stays up.
TEST_F(LiveCommands, OnlyTheProgramsOwnLineIsHungUp)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto ours = std::make_shared<CScriptedRasLine>("Live Modem", std::vector<tagScriptStep>{{RASCS_Connected, 0, false}});
    auto theirs = std::make_shared<CScriptedRasLine>("Other Modem", std::vector<tagScriptStep>{{RASCS_Connected, 0, false}});
    // Replaces the lines for the whole process, so the configured ones have to be put back at the
    // end of the test.
    RasSetLines({ours, theirs});
    ASSERT_NO_FATAL_FAILURE(ConnectLine("5557499", "Other Modem"));
    ASSERT_NO_FATAL_FAILURE(ConnectLine("5557400", "Live Modem"));
    // Both lines must be up before the removal, or a single one left over would prove nothing.
    ASSERT_EQ(OpenLines().size(), 2u);
    // Lets the panel's real hang-up run after the number is noted; the other tests only note it.
    panel->realHangUp = true;
    panel->answer = IDYES;
    panel->m_nDialUpRow = 0;
    std::strcpy(panel->m_szDialUpPhone, "5557400");
    CItemInfo item;
    ItemInfoFromDvrInfo(item, Yard());
    item.dialOut = 1;
    std::strcpy(item.phone, "5557400");
    panel->SendMessage(WM_DELETE_ITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(panel->messages, std::vector<UINT>{61058});
    EXPECT_EQ(OpenLines(), std::vector<std::string>{"5557499"});
    EXPECT_TRUE(ours->WasHungUp());
    EXPECT_FALSE(theirs->WasHungUp());
    // Ends the other connection too, before the scripted lines and the phone-book entries that it
    // uses are taken away.
    CRasDial::HangUpAll();
    RasUseConfiguredLines();
    RasDeleteEntry(nullptr, "5557400");
    RasDeleteEntry(nullptr, "5557499");
}

// The live program's own dial-out form: its progress line is control 1071
// of dialog 134, its texts the live program's; a cancelled dial says so.
TEST(LiveDialOut, TheFormShowsItsProgressInItsOwnLineAndACancelSaysSo)
{
    // The first step is held, so the dial cannot reach the connected step before the test presses
    // Cancel.
    auto modem = std::make_shared<CScriptedRasLine>(
        "Live Modem", std::vector<tagScriptStep>{{RASCS_ConnectDevice, 0, true}, {RASCS_Connected, 0, false}});
    RasSetLines({modem});
    RasDeleteEntry(nullptr, "5557300");
    std::vector<std::string> seen;
    CDialogAnswerer answerer([&](HWND w) {
        const std::string caption = TextOf(w);
        if (caption == "Connecting via Dial-out connection...") {
            if (!modem->WaitHeldOrEnded(kGuardMs))
                return false;
            char text[128] = {};
            // The form may show the number a little after the modem is held, so the line is read
            // every 20 ms until it does. The unsigned difference stays right when the tick counter
            // wraps.
            for (DWORD start = GetTickCount(); GetTickCount() - start < kGuardMs; Sleep(20)) {
                ::GetDlgItemTextA(w, 1071, text, sizeof text);
                if (std::strstr(text, "5557300"))
                    break;
            }
            seen.push_back(text);
            CDialogAnswerer::Press(w, IDCANCEL);
            return true;
        }
        // A window with another caption is the message box that follows the cancel; its caption
        // and text are noted together and OK closes it.
        seen.push_back(caption + "|" + CDialogAnswerer::ReadBox(w).text);
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    CDialOutDlg dialog(nullptr, kLiveDialOutLook);
    std::strcpy(dialog.user, "viewer");
    std::strcpy(dialog.entry, "5557300");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.dialled) << "a dial was started";
    // The order counts as well: first the progress line, then the notice of the cancelled dial.
    EXPECT_EQ(seen, (std::vector<std::string>{"Dialing 5557300 ...",
                                              "Dial-out Connection Error|Dial-out Connection Canceled."}));
    // Cancel must also end the dial in progress, not just close the form.
    EXPECT_TRUE(modem->WasHungUp());
    CRasDial::HangUpAll();
    RasUseConfiguredLines();
    RasDeleteEntry(nullptr, "5557300");
}

}  // namespace
