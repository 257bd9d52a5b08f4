// The main panel's group commands against a recorder simulator on
// loopback: Add, Edit and Delete in group mode through the panel's buttons
// and the group tree's shortcut menu, with the group editor made real (not
// modal) by the test; the shown group's windows; the groups' file; and the
// login of a group's offline recorders before the group shows.
#include "framework/Framework.h"

#include "moravel/media/DvrLoginDlg.h"
#include "quillon/GroupCheckTree.h"
#include "quillon/GroupEditDlg.h"
#include "quillon/GroupStore.h"
#include "quillon/GroupTree.h"
#include "quillon/ViewModeDlg.h"
#include "tests/quillon/GroupFixtures.h"
#include "tests/quillon/LivePanelFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT kDeleteQuestion = 61109;
constexpr UINT kGroupNotChanged = 61117;

// A member showing the given channels of the recorder, in window order.
tagGroupMember Member(const char* name, const char* serial, std::initializer_list<int> channels)
{
    tagGroupMember m = {};
    std::snprintf(m.szName, sizeof m.szName, "%s", name);
    std::snprintf(m.szSerial, sizeof m.szSerial, "%s", serial);
    uint8_t window = 0;
    for (int c : channels)
        m.Windows[c - 1] = ++window;
    return m;
}

class GroupCommandsTest : public LivePanel {
protected:
    void SetUp() override
    {
        LivePanel::SetUp();
        ASSERT_TRUE(sim.Start());
        ScriptRecorder(sim, 4);
    }
    // The groups' file before the panel opens, then the panel in group
    // mode with the recorder online.
    void OpenWithGroups(const std::vector<tagGroupRecord>& groups)
    {
        WriteSite({SiteRecorder(1, "Yard", "SG1", 1, sim.Port(), "viewer")});
        CGroupStore store;
        store.SetInstallDir(folder.path().c_str());
        for (const tagGroupRecord& g : groups)
            ASSERT_TRUE(store.Groups().Add(g));
        ASSERT_TRUE(store.SaveGroups());
        Open([this](CTestPanel& p) {
            p.m_bAutoShow = false;
            p.message = [this](UINT id, UINT) {
                messages.push_back(id);
                return answer;
            };
        });
        ASSERT_TRUE(PumpUntil([&] { return Table().CountOnlineRecorders() == 1; }, kGuardMs));
        ChooseMode(1);
        ASSERT_EQ(panel->GetMode(), 1);
    }
    void ChooseMode(int mode)
    {
        CViewModeDlg& view = *panel->ViewModePanel();
        view.ModeCombo().SetCurSel(mode);
        view.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_VIEW_MODE, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(view.ModeCombo().m_hWnd));
    }
    CGroupTree& Tree() { return *panel->GroupTree(); }
    std::vector<std::string> TreeGroups()
    {
        std::vector<std::string> names;
        for (HTREEITEM item = Tree().GetRootItem(); item; item = Tree().GetNextSiblingItem(item))
            names.push_back(static_cast<LPCSTR>(Tree().GetItemText(item)));
        return names;
    }
    std::vector<std::string> StoredGroups()
    {
        CGroupStore saved;
        saved.SetInstallDir(folder.path().c_str());
        std::vector<std::string> names;
        if (saved.LoadGroups() != CGroupStore::kLoaded)
            return {"(no file)"};
        for (int g = 0; g < saved.Groups().GetCount(); ++g)
            names.push_back(saved.Groups().Group(g).szName);
        return names;
    }
    // Shows group g as a click on its item does.
    void ShowGroup(int g)
    {
        Tree().ClickItem(Tree().GroupItem(g));
        ASSERT_EQ(panel->CurrentGroup(), g);
    }
    // The channels the first `count` windows show (0 for a free window).
    std::vector<int> Channels(int count)
    {
        std::vector<int> channels;
        for (int i = 0; i < count; ++i) {
            CChannelViewDlg* w = panel->View()->Window(i);
            channels.push_back(w->IsConnected() ? w->m_nChannel : 0);
        }
        return channels;
    }
    // The editor opened by the panel, made a real window that the test
    // fills: the recorder's channels to click and the name; true when its
    // OK closed it.
    void AnswerEditor(const std::vector<int>& clicks, const char* name)
    {
        panel->groupEditor = [this, clicks, name](CGroupEditDlg& dialog) {
            ++editorRuns;
            if (!dialog.Create(IDD_GROUP_EDIT, nullptr) || !dialog.Tree())
                return false;
            dialog.ShowWindow(SW_SHOW);
            CString title;
            dialog.GetWindowText(title);
            editorTitles.push_back(static_cast<LPCSTR>(title));
            CString shownName;
            dialog.GetDlgItemText(IDC_GROUP_NAME, shownName);
            editorNames.push_back(static_cast<LPCSTR>(shownName));
            CGroupCheckTree& tree = *dialog.Tree();
            for (int channel : clicks)
                tree.ClickItem(tree.ChannelItem(tree.RecorderItem(0), channel));
            dialog.SetDlgItemText(IDC_GROUP_NAME, name);
            dialog.OnOK();
            const bool closed = !dialog.IsWindowVisible();
            dialog.DestroyWindow();
            return closed;
        };
    }

    CRecorderSim sim;
    std::vector<UINT> messages;
    int answer = IDOK;
    int editorRuns = 0;
    std::vector<std::string> editorTitles;
    std::vector<std::string> editorNames;
};

TEST_F(GroupCommandsTest, DeletingTheShownGroupClosesEveryWindow)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithGroups({Group("Front", {Member("Yard", "SG1", {2, 4})}),
                                            Group("Back", {Member("Yard", "SG1", {1})}),
                                            Group("Side", {Member("Yard", "SG1", {3})})}));
    ShowGroup(0);
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 2; }, kGuardMs));
    EXPECT_EQ(Channels(2), (std::vector<int>{2, 4}));
    Tree().SelectItem(Tree().GroupItem(0));

    // Cancel keeps the group.
    answer = IDCANCEL;
    panel->SendMessage(WM_COMMAND, IDC_LIVE_DELETE);
    EXPECT_EQ(messages, std::vector<UINT>{kDeleteQuestion});
    EXPECT_EQ(panel->Groups().Groups().GetCount(), 3);
    EXPECT_EQ(ConnectedWindows(), 2);

    answer = IDOK;
    messages.clear();
    panel->SendMessage(WM_COMMAND, IDC_LIVE_DELETE);
    EXPECT_EQ(messages, std::vector<UINT>{kDeleteQuestion});
    EXPECT_EQ(ConnectedWindows(), 0);
    EXPECT_EQ(panel->CurrentGroup(), -1);
    EXPECT_EQ(TreeGroups(), (std::vector<std::string>{"Back", "Side"}));
    EXPECT_EQ(StoredGroups(), (std::vector<std::string>{"Back", "Side"}));
    for (HTREEITEM item = Tree().GetRootItem(); item; item = Tree().GetNextSiblingItem(item))
        EXPECT_EQ(Tree().GetItemStateImage(item), CGroupTree::kGroupHidden);
    EXPECT_TRUE(panel->ViewModePanel()->IsSequenceEnabled());

    // The last groups go: the sequence has nothing left to show.
    for (int left = 2; left > 0; --left) {
        Tree().SelectItem(Tree().GroupItem(0));
        panel->SendMessage(WM_COMMAND, IDC_LIVE_DELETE);
    }
    EXPECT_TRUE(TreeGroups().empty());
    EXPECT_TRUE(StoredGroups().empty());
    EXPECT_FALSE(panel->ViewModePanel()->IsSequenceEnabled());
    // With no group Delete asks nothing.
    messages.clear();
    panel->SendMessage(WM_COMMAND, IDC_LIVE_DELETE);
    EXPECT_TRUE(messages.empty());
}

// A group deleted before the shown one: the shown group stays current
// under its new place, and its windows write a swap into its own record.
TEST_F(GroupCommandsTest, DeletingAnEarlierGroupKeepsTheShownOneUnderItsNewIndex)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithGroups({Group("Front", {Member("Yard", "SG1", {2})}),
                                            Group("Back", {Member("Yard", "SG1", {1})}),
                                            Group("Side", {Member("Yard", "SG1", {3, 4})})}));
    ShowGroup(2);
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 2; }, kGuardMs));
    Tree().SelectItem(Tree().GroupItem(0));
    panel->SendMessage(WM_COMMAND, IDC_LIVE_DELETE);
    EXPECT_EQ(TreeGroups(), (std::vector<std::string>{"Back", "Side"}));
    EXPECT_EQ(panel->CurrentGroup(), 1);
    EXPECT_EQ(Tree().GetItemStateImage(Tree().GroupItem(1)), CGroupTree::kGroupShown);
    EXPECT_EQ(Tree().GetItemStateImage(Tree().GroupItem(0)), CGroupTree::kGroupHidden);
    EXPECT_EQ(ConnectedWindows(), 2) << "the shown group stays shown";

    // Swapping the two windows renumbers the shown group's channels, and
    // only them.
    panel->View()->SwapWindows(0, 1);
    const CGroupList& groups = panel->Groups().Groups();
    EXPECT_EQ(groups.Group(1).Entries[0].Windows[2], 2);
    EXPECT_EQ(groups.Group(1).Entries[0].Windows[3], 1);
    EXPECT_EQ(groups.Group(0).Entries[0].Windows[0], 1);
    tagGroupRecord zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&groups.Group(2), &zero, sizeof zero), 0) << "the freed record stays zero";
}

TEST_F(GroupCommandsTest, AddFromThePanelMakesAGroupAndTheFirstEnablesTheSequence)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithGroups({}));
    EXPECT_FALSE(panel->ViewModePanel()->IsSequenceEnabled()) << "no group to show";
    AnswerEditor({1, 3}, "Gate");
    panel->SendMessage(WM_COMMAND, IDC_LIVE_ADD);
    EXPECT_EQ(editorTitles, std::vector<std::string>{"Add New Group"});
    EXPECT_EQ(editorNames, std::vector<std::string>{""});
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(TreeGroups(), std::vector<std::string>{"Gate"});
    EXPECT_EQ(StoredGroups(), std::vector<std::string>{"Gate"});
    const tagGroupRecord& gate = panel->Groups().Groups().Group(0);
    EXPECT_EQ(gate.nWindowCount, 2);
    EXPECT_STREQ(gate.Entries[0].szSerial, "SG1");
    EXPECT_TRUE(panel->ViewModePanel()->IsSequenceEnabled());

    // A cancelled editor changes nothing.
    panel->groupEditor = [this](CGroupEditDlg&) {
        ++editorRuns;
        return false;
    };
    panel->SendMessage(WM_COMMAND, IDC_LIVE_ADD);
    EXPECT_EQ(editorRuns, 2);
    EXPECT_EQ(TreeGroups(), std::vector<std::string>{"Gate"});

    // The new group is shown by a click; a second group added meanwhile
    // leaves the shown one marked.
    ShowGroup(0);
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 2; }, kGuardMs));
    AnswerEditor({2}, "Door");
    panel->SendMessage(WM_COMMAND, IDC_LIVE_ADD);
    EXPECT_EQ(TreeGroups(), (std::vector<std::string>{"Gate", "Door"}));
    EXPECT_EQ(StoredGroups(), (std::vector<std::string>{"Gate", "Door"}));
    EXPECT_EQ(panel->CurrentGroup(), 0);
    EXPECT_EQ(Tree().GetItemStateImage(Tree().GroupItem(0)), CGroupTree::kGroupShown);
    EXPECT_EQ(ConnectedWindows(), 2);
}

// The table holds sixteen groups: while it is full the panel's Add is
// off in group mode, and a deleted group turns it on again.
TEST_F(GroupCommandsTest, AddIsOffWhileSixteenGroupsExist)
{
    std::vector<tagGroupRecord> fifteen;
    for (int g = 0; g < 15; ++g) {
        char name[16];
        std::snprintf(name, sizeof name, "G%d", g + 1);
        fifteen.push_back(Group(name, {Member("Yard", "SG1", {1})}));
    }
    ASSERT_NO_FATAL_FAILURE(OpenWithGroups(fifteen));
    CWnd& add = panel->Button(IDC_LIVE_ADD);
    EXPECT_TRUE(add.IsWindowEnabled());
    AnswerEditor({2}, "Last");
    panel->SendMessage(WM_COMMAND, IDC_LIVE_ADD);
    ASSERT_EQ(panel->Groups().Groups().GetCount(), 16);
    EXPECT_FALSE(add.IsWindowEnabled()) << "a seventeenth group has no room";
    // Back to recorder mode and again to groups: Add follows the mode.
    ChooseMode(0);
    EXPECT_TRUE(add.IsWindowEnabled()) << "recorders can still be added";
    ChooseMode(1);
    EXPECT_FALSE(add.IsWindowEnabled());
    // A deleted group makes room.
    Tree().SelectItem(Tree().GroupItem(3));
    panel->SendMessage(WM_COMMAND, IDC_LIVE_DELETE);
    ASSERT_EQ(panel->Groups().Groups().GetCount(), 15);
    EXPECT_TRUE(add.IsWindowEnabled());
}

TEST_F(GroupCommandsTest, AGroupThatCannotBeSavedSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithGroups({Group("Front", {Member("Yard", "SG1", {1})})}));
    // A folder where the groups' file goes: the file cannot be replaced.
    const std::string path = folder.Path("group.info");
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    AnswerEditor({2}, "Back");
    panel->SendMessage(WM_COMMAND, IDC_LIVE_ADD);
    EXPECT_EQ(messages, std::vector<UINT>{kGroupNotChanged});
    EXPECT_EQ(TreeGroups(), (std::vector<std::string>{"Front", "Back"})) << "the group is kept in memory";
    messages.clear();
    Tree().SelectItem(Tree().GroupItem(0));
    panel->SendMessage(WM_COMMAND, IDC_LIVE_DELETE);
    EXPECT_EQ(messages, (std::vector<UINT>{kDeleteQuestion, kGroupNotChanged}));
    ASSERT_TRUE(RemoveDirectoryA(path.c_str()));
}

// The group tree's shortcut menu: its commands reach the panel as group
// commands (posted as the menu posts them).
TEST_F(GroupCommandsTest, TheTreesMenuCommandsAddEditAndDeleteGroups)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithGroups({Group("Front", {Member("Yard", "SG1", {2, 4})}),
                                            Group("Back", {Member("Yard", "SG1", {1})})}));
    ShowGroup(0);
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 2; }, kGuardMs));
    EXPECT_EQ(Channels(2), (std::vector<int>{2, 4}));

    // Edit of the shown group: channel 4 out, channel 1 in; it is shown
    // again as it is now.
    Tree().SelectItem(Tree().GroupItem(0));
    AnswerEditor({4, 1}, "Front");
    Tree().PostMessage(WM_COMMAND, ID_GROUP_EDIT);
    ASSERT_TRUE(PumpUntil([&] { return editorRuns == 1; }, kGuardMs));
    EXPECT_EQ(editorTitles, std::vector<std::string>{"Edit Group"});
    EXPECT_EQ(editorNames, std::vector<std::string>{"Front"});
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 2 && Channels(2) == std::vector<int>{1, 2}; }, kGuardMs))
        << Channels(2)[0] << "," << Channels(2)[1];
    EXPECT_EQ(panel->CurrentGroup(), 0);
    EXPECT_EQ(Tree().GetItemStateImage(Tree().GroupItem(0)), CGroupTree::kGroupShown);

    // Add from the menu on empty space.
    Tree().SelectItem(nullptr);
    AnswerEditor({3}, "Side");
    Tree().PostMessage(WM_COMMAND, ID_GROUP_ADD);
    ASSERT_TRUE(PumpUntil([&] { return editorRuns == 2; }, kGuardMs));
    EXPECT_EQ(TreeGroups(), (std::vector<std::string>{"Front", "Back", "Side"}));

    // Delete of the second group.
    Tree().SelectItem(Tree().GroupItem(1));
    Tree().PostMessage(WM_COMMAND, ID_GROUP_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return TreeGroups().size() == 2; }, kGuardMs));
    EXPECT_EQ(TreeGroups(), (std::vector<std::string>{"Front", "Side"}));
    EXPECT_EQ(StoredGroups(), (std::vector<std::string>{"Front", "Side"}));
    EXPECT_EQ(messages, std::vector<UINT>{kDeleteQuestion});
    EXPECT_EQ(panel->CurrentGroup(), 0);

    // Any other group command does nothing.
    panel->SendMessage(WM_GROUP_COMMAND, 3);
    EXPECT_EQ(editorRuns, 2);
    EXPECT_EQ(TreeGroups().size(), 2u);
}

// Before a group shows, its recorders that are not online are logged in
// to; an online recorder is not asked.
TEST_F(GroupCommandsTest, ShowingAGroupLogsInToItsOfflineRecordersFirst)
{
    CRecorderSim gone;
    ASSERT_TRUE(gone.Start());
    const int gonePort = gone.Port();
    gone.Stop();
    WriteSite({SiteRecorder(1, "Yard", "SG1", 1, sim.Port(), "viewer"),
               SiteRecorder(2, "Shed", "SG2", 2, gonePort, "viewer")});
    CGroupStore store;
    store.SetInstallDir(folder.path().c_str());
    tagGroupMember shed = Member("Shed", "SG2", {1});
    shed.Windows[0] = 2;
    ASSERT_TRUE(store.Groups().Add(Group("Both", {Member("Yard", "SG1", {3}), shed})));
    ASSERT_TRUE(store.SaveGroups());
    std::vector<std::string> asked;
    std::vector<int> modes;
    Open([&](CTestPanel& p) {
        p.m_bAutoShow = false;
        p.message = [](UINT, UINT) { return IDOK; };
        p.entry = [&](tagDVrInfo& r, int mode) {
            asked.push_back(r.name);
            modes.push_back(mode);
            return false;  // the operator cancels the login
        };
    });
    ASSERT_TRUE(PumpUntil([&] {
        const tagDVrInfo* s = Table().GetRecord(Table().FindRecorderBySerial("SG2"));
        return Table().CountOnlineRecorders() == 1 && s && s->status < kPollOnline;
    }, kGuardMs));
    ChooseMode(1);
    ShowGroup(0);
    EXPECT_EQ(asked, std::vector<std::string>{"Shed"});
    EXPECT_EQ(modes, std::vector<int>{CDvrLoginDlg::kModeLogin});
    EXPECT_EQ(Tree().GetItemStateImage(Tree().GroupItem(0)), CGroupTree::kGroupShown) << "the group shows anyway";
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 1; }, kGuardMs));
    EXPECT_EQ(Channels(1), std::vector<int>{3});
}

}  // namespace
