// The group editor, its check tree and the main panel's group tree in real
// windows under Xvfb, on a recorder table built in the test: what is checked
// when, the 16 channels and the one dial-up recorder, the group OK writes,
// and the messages the group tree sends its owner.
#include "framework/Framework.h"

#include "quillon/GroupEditDlg.h"
#include "quillon/GroupTree.h"
#include "quillon/RecorderTable.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The ids the editor passes to its message box hook. The tests compare the list of ids it asked
// with, so the order and the number of questions are checked too.
constexpr UINT kTooManyString = 61116;
constexpr UINT kOneDialupString = 61130;
constexpr UINT kNoNameString = 61113;
constexpr UINT kNoChannelString = 61115;
constexpr UINT kDuplicateString = 61114;

// A left press and release on the item's label, as the mouse gives them:
// the tree follows the press until the release, then reports the click.
void ClickLabel(CTreeCtrl& tree, HTREEITEM item)
{
    // TRUE asks for the rectangle of the label's text alone. The call fails for an item whose
    // parent is collapsed, so a channel's recorder must be expanded before the channel is clicked.
    CRect label;
    ASSERT_TRUE(tree.GetItemRect(item, &label, TRUE));
    const LPARAM at = MAKELPARAM(label.left + 2, label.CenterPoint().y);
    // The release is posted before the press is sent. SendMessage returns only when the tree has
    // handled the press, and the tree waits in there for the release; it must already be in the
    // queue or the test would hang.
    tree.PostMessage(WM_LBUTTONUP, 0, at);
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
}

// A connection of 0 stands for a recorder reached by network and 1 for a dial-up one, as the tests
// use them.
tagDVrInfo Recorder(const char* name, const char* serial, int channels, int connection = 0)
{
    tagDVrInfo r = {};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    std::snprintf(r.serial, sizeof r.serial, "%s", serial);
    // The last part of the address is the channel count, so two recorders with four channels share
    // an address. Name and serial keep them apart.
    std::snprintf(r.address, sizeof r.address, "10.0.0.%d", channels);
    std::snprintf(r.phone, sizeof r.phone, "555%s", serial);
    r.port3 = 0x10000 + 8000;
    r.connection = connection;
    r.channelCount = static_cast<uint16_t>(channels);
    return r;
}

// A test first fills the table, and the group list if it needs one, then calls Open and works on
// the real window. The dialog holds pointers to both, so they are declared before it and outlive
// it.
class GroupEditTest : public ::testing::Test {
protected:
    // The function given to the table returns the same number for whatever string it gets, so no
    // result depends on the address text.
    GroupEditTest() : table(16, nullptr, [](const char*) { return 0x0A000001u; }) {}
    void TearDown() override
    {
        // The window goes while the dialog object, the table and the groups still exist. A test
        // that never opened the editor, or whose window is already gone, has nothing to destroy.
        if (dialog && dialog->m_hWnd)
            dialog->DestroyWindow();
    }
    // A refused recorder must fail the test, because Channel() and RecorderItem() find recorders
    // by their position in the tree.
    void Add(const tagDVrInfo& r) { ASSERT_GE(table.AddRecorder(r), 0); }
    // The editor opened modeless; the message boxes answered by `answer`.
    void Open(const char* name = "")
    {
        // An empty name opens the editor for a new group; the name of an existing group opens it
        // to edit that group.
        dialog.reset(new CGroupEditDlg(&groups, &table, name));
        // The hook is set before Create, so questions are recorded from the start. It reads
        // `answer` at the time of each question, which lets a test switch between IDOK and
        // IDCANCEL while the editor is open.
        dialog->m_ask = [this](UINT text, UINT) {
            asked.push_back(text);
            return answer;
        };
        ASSERT_TRUE(dialog->Create(IDD_GROUP_EDIT, nullptr));
        // Create alone does not prove that the editor is usable: with a full group list it leaves
        // no tree.
        ASSERT_NE(dialog->Tree(), nullptr);
    }
    CGroupCheckTree& Tree() { return *dialog->Tree(); }
    // The recorder is counted from 0 in tree order and the channel from 1. A channel that the
    // recorder does not have gives a null item.
    HTREEITEM Channel(int recorder, int channel) { return Tree().ChannelItem(Tree().RecorderItem(recorder), channel); }
    int State(HTREEITEM item) { return Tree().GetCheckState(item); }
    void SetName(const char* name) { dialog->SetDlgItemText(IDC_GROUP_NAME, name); }

    CRecorderTable table;
    CGroupList groups;
    std::unique_ptr<CGroupEditDlg> dialog;
    std::vector<UINT> asked;
    int answer = IDOK;
};

TEST_F(GroupEditTest, TheTreeListsEveryNamedRecorderWithItsChannels)
{
    Add(Recorder("Yard", "S1", 4));
    Add(Recorder("Hall", "S2", 16));
    Open();
    ASSERT_EQ(Tree().Recorders().size(), 2u);
    EXPECT_STREQ(Tree().GetItemText(Tree().RecorderItem(0)), "Yard");
    EXPECT_STREQ(Tree().GetItemText(Channel(1, 16)), "CH16");
    EXPECT_EQ(Channel(0, 5), nullptr);
    EXPECT_EQ(State(Tree().RecorderItem(0)), CGroupCheckTree::kUnchecked);
    EXPECT_EQ(Tree().CheckedCount(), 0);
    // The name's field holds 31 characters.
    EXPECT_EQ(dialog->GetDlgItem(IDC_GROUP_NAME)->SendMessage(EM_GETLIMITTEXT), 31);
}

TEST_F(GroupEditTest, TenCheckedAndASixteenChannelRecorderChecksItsFirstSix)
{
    Add(Recorder("Yard", "S1", 10));
    Add(Recorder("Hall", "S2", 16));
    Open();
    Tree().ClickItem(Tree().RecorderItem(0));
    EXPECT_EQ(Tree().CheckedCount(), 10);
    EXPECT_EQ(State(Tree().RecorderItem(0)), CGroupCheckTree::kChecked);
    Tree().ClickItem(Tree().RecorderItem(1));
    // Yard's ten channels leave room for six, so the click on Hall checks channels 1 to 6 and
    // stops at the limit of sixteen.
    EXPECT_EQ(Tree().CheckedCount(), 16);
    EXPECT_EQ(State(Tree().RecorderItem(1)), CGroupCheckTree::kPartlyChecked);
    for (int c = 1; c <= 16; ++c)
        EXPECT_EQ(State(Channel(1, c)), c <= 6 ? CGroupCheckTree::kChecked : CGroupCheckTree::kUnchecked) << c;
    // A seventeenth channel is refused with the message.
    Tree().ClickItem(Channel(1, 7));
    EXPECT_EQ(State(Channel(1, 7)), CGroupCheckTree::kUnchecked);
    // One entry only: filling Hall up to the limit asked nothing, and just the click on a single
    // channel beyond it did.
    EXPECT_EQ(asked, std::vector<UINT>{kTooManyString});
    // Unchecking a recorder gives its channels back.
    Tree().ClickItem(Tree().RecorderItem(0));
    // A click on a fully checked recorder unchecks all its channels: 16 - 10 = 6. The channel
    // refused before can then be checked.
    EXPECT_EQ(Tree().CheckedCount(), 6);
    Tree().ClickItem(Channel(1, 7));
    EXPECT_EQ(Tree().CheckedCount(), 7);
}

TEST_F(GroupEditTest, OneDialupRecorderWithOneChannel)
{
    Add(Recorder("Farm", "D1", 4, 1));
    Add(Recorder("Barn", "D2", 4, 1));
    Open();
    Tree().ClickItem(Tree().RecorderItem(0));
    // A dial-up recorder gets only its first channel from a click on its own item, where a network
    // recorder would get all four.
    EXPECT_EQ(Tree().CheckedCount(), 1);
    EXPECT_EQ(State(Channel(0, 1)), CGroupCheckTree::kChecked);
    EXPECT_EQ(State(Channel(0, 2)), CGroupCheckTree::kUnchecked);
    EXPECT_EQ(State(Tree().RecorderItem(0)), CGroupCheckTree::kPartlyChecked);
    // Another channel of it moves the check there.
    Tree().ClickItem(Channel(0, 3));
    EXPECT_EQ(Tree().CheckedCount(), 1);
    EXPECT_EQ(State(Channel(0, 1)), CGroupCheckTree::kUnchecked);
    EXPECT_EQ(State(Channel(0, 3)), CGroupCheckTree::kChecked);
    // A second dial-up recorder asks; Cancel changes nothing.
    answer = IDCANCEL;
    Tree().ClickItem(Tree().RecorderItem(1));
    // This is the first question of the test, so moving the check from channel 1 to channel 3 of
    // the same recorder went without one.
    EXPECT_EQ(asked, std::vector<UINT>{kOneDialupString});
    EXPECT_EQ(State(Tree().RecorderItem(1)), CGroupCheckTree::kUnchecked);
    // The tree remembers which dial-up recorder holds the channel. After Cancel that must still be
    // Farm, or the next click would be judged against the wrong recorder.
    EXPECT_EQ(Tree().MarkedDialup(), Tree().RecorderItem(0));
    // OK moves the single channel to the new recorder.
    answer = IDOK;
    Tree().ClickItem(Tree().RecorderItem(1));
    // The count stays 1 because Farm's channel is unchecked in the same step that checks Barn's
    // first.
    EXPECT_EQ(Tree().CheckedCount(), 1);
    EXPECT_EQ(State(Tree().RecorderItem(0)), CGroupCheckTree::kUnchecked);
    EXPECT_EQ(State(Channel(1, 1)), CGroupCheckTree::kChecked);
    EXPECT_EQ(Tree().MarkedDialup(), Tree().RecorderItem(1));
}

TEST_F(GroupEditTest, DisplayPositionsRunOverTheWholeGroup)
{
    Add(Recorder("Yard", "S1", 8));
    Add(Recorder("Hall", "S2", 4));
    Open();
    // Ticked in another order than the tree's.
    Tree().ClickItem(Channel(1, 1));
    Tree().ClickItem(Channel(0, 5));
    Tree().ClickItem(Channel(0, 2));
    SetName("Front");
    dialog->OnOK();
    ASSERT_EQ(groups.GetCount(), 1);
    const tagGroupRecord& g = groups.Group(0);
    EXPECT_STREQ(g.szName, "Front");
    EXPECT_EQ(g.nEntryCount, 2);
    EXPECT_EQ(g.nWindowCount, 3);
    EXPECT_STREQ(g.Entries[0].szName, "Yard");
    // Windows is indexed by channel - 1 and holds the display position, with 0 for a channel not
    // in the group. Positions follow the tree and not the clicks: Yard's channel 2 gets 1, its
    // channel 5 gets 2, and Hall's channel 1 gets 3.
    EXPECT_EQ(g.Entries[0].Windows[1], 1);
    EXPECT_EQ(g.Entries[0].Windows[4], 2);
    EXPECT_EQ(g.Entries[0].Windows[0], 0);
    EXPECT_STREQ(g.Entries[1].szName, "Hall");
    EXPECT_STREQ(g.Entries[1].szSerial, "S2");
    EXPECT_EQ(g.Entries[1].Windows[0], 3);
    // The recorder's port3 is 0x10000 + 8000 = 73536. The group's record keeps the low 16 bits,
    // 8000.
    EXPECT_EQ(g.Entries[1].nPort3, 8000);
    EXPECT_TRUE(asked.empty());
}

TEST_F(GroupEditTest, RefusedOksLeaveTheGroupsAsTheyWere)
{
    Add(Recorder("Yard", "S1", 4));
    tagGroupRecord existing = {};
    std::strcpy(existing.szName, "Front");
    existing.nEntryCount = 1;
    existing.nWindowCount = 1;
    std::strcpy(existing.Entries[0].szName, "Yard");
    existing.Entries[0].Windows[0] = 1;
    ASSERT_TRUE(groups.Add(existing));
    Open();
    SetName("");
    // The name is empty and no channel is checked, yet only the name is complained of: the name is
    // tested before the channels.
    dialog->OnOK();
    SetName("Front");
    Tree().ClickItem(Channel(0, 2));
    dialog->OnOK();
    SetName("Back");
    Tree().ClickItem(Channel(0, 2));  // unchecked again: nothing chosen
    dialog->OnOK();
    // One message for each OK, in the order of the attempts. The editor stays usable after a
    // refusal, so one dialog serves all three.
    EXPECT_EQ(asked, (std::vector<UINT>{kNoNameString, kDuplicateString, kNoChannelString}));
    ASSERT_EQ(groups.GetCount(), 1);
    // The whole record is compared byte by byte, so a refused OK may not touch even the unused
    // entries.
    EXPECT_EQ(std::memcmp(&groups.Group(0), &existing, sizeof existing), 0);
}

TEST_F(GroupEditTest, EditingKeepsTheNameAndChecksTheGroupsChannels)
{
    Add(Recorder("Yard", "S1", 4));
    tagGroupRecord existing = {};
    std::strcpy(existing.szName, "Front");
    existing.nEntryCount = 1;
    existing.nWindowCount = 2;
    // The entry carries the recorder's name but no serial or port; the editor finds the recorder
    // in the table by the name.
    std::strcpy(existing.Entries[0].szName, "Yard");
    existing.Entries[0].Windows[1] = 1;
    existing.Entries[0].Windows[3] = 2;
    ASSERT_TRUE(groups.Add(existing));
    Open("Front");
    EXPECT_TRUE(dialog->IsEditing());
    EXPECT_EQ(Tree().CheckedCount(), 2);
    EXPECT_EQ(State(Channel(0, 2)), CGroupCheckTree::kChecked);
    EXPECT_EQ(State(Tree().RecorderItem(0)), CGroupCheckTree::kPartlyChecked);
    Tree().ClickItem(Channel(0, 1));
    dialog->OnOK();  // the unchanged name passes the duplicate test
    EXPECT_TRUE(asked.empty());
    // Still one group: OK replaces the edited record and does not add a second.
    ASSERT_EQ(groups.GetCount(), 1);
    EXPECT_EQ(groups.Group(0).nWindowCount, 3);
    EXPECT_EQ(groups.Group(0).Entries[0].Windows[0], 1);
    // Positions are given anew on OK. Channels 1, 2 and 4 now get 1, 2 and 3, so channel 4 moves
    // from 2 to 3.
    EXPECT_EQ(groups.Group(0).Entries[0].Windows[3], 3);
}

TEST_F(GroupEditTest, ASeventeenthGroupIsRefusedAndLongNamesAreCut)
{
    Add(Recorder("Yard", "S1", 4));
    for (int g = 0; g < 15; ++g) {
        tagGroupRecord group = {};
        std::snprintf(group.szName, sizeof group.szName, "G%d", g);
        ASSERT_TRUE(groups.Add(group));
    }
    Open();
    // Text set by the program is not held back by the edit field's limit of 31, so all forty
    // characters reach OK, which has to cut them.
    SetName("A name of forty characters, far too long");
    Tree().ClickItem(Channel(0, 1));
    dialog->OnOK();
    ASSERT_EQ(groups.GetCount(), 16);
    EXPECT_EQ(std::string(groups.Group(15).szName, 31), std::string("A name of forty characters, far"));
    // The 32nd byte must stay zero, so that the cut name still ends inside its field.
    EXPECT_EQ(groups.Group(15).szName[31], '\0');
    // With sixteen groups the editor does not open for a new one.
    CGroupEditDlg full(&groups, &table, "");
    // The result of Create is not tested. What counts is that no tree was made and the list is
    // unchanged.
    full.Create(IDD_GROUP_EDIT, nullptr);
    EXPECT_EQ(full.Tree(), nullptr);
    EXPECT_EQ(groups.GetCount(), 16);
    if (full.m_hWnd)
        full.DestroyWindow();
}

// A group saved with a dial-up recorder is edited: the tree marks no
// dial-up recorder yet, and moving that recorder's channel must count the
// channels that the move unchecks.
TEST_F(GroupEditTest, MovingAnEditedGroupsDialupChannelKeepsTheCount)
{
    Add(Recorder("Farm", "D1", 4, 1));
    Add(Recorder("Yard", "S1", 16));
    tagGroupRecord existing = {};
    std::strcpy(existing.szName, "Front");
    existing.nEntryCount = 2;
    existing.nWindowCount = 15;
    std::strcpy(existing.Entries[0].szName, "Farm");
    // Two channels: the recorder was reached by network when they were chosen.
    existing.Entries[0].Windows[0] = 1;
    existing.Entries[0].Windows[1] = 2;
    std::strcpy(existing.Entries[1].szName, "Yard");
    // Yard's channels 1 to 13 take positions 3 to 15, after Farm's two, which gives the fifteen
    // windows of the record.
    for (int c = 0; c < 13; ++c)
        existing.Entries[1].Windows[c] = static_cast<uint8_t>(3 + c);
    ASSERT_TRUE(groups.Add(existing));
    Open("Front");
    ASSERT_EQ(Tree().CheckedCount(), 15);
    Tree().ClickItem(Channel(0, 3));
    EXPECT_EQ(State(Channel(0, 1)), CGroupCheckTree::kUnchecked);
    EXPECT_EQ(State(Channel(0, 2)), CGroupCheckTree::kUnchecked);
    EXPECT_EQ(State(Channel(0, 3)), CGroupCheckTree::kChecked);
    // The move unchecks Farm's channels 1 and 2 and checks channel 3: 15 - 2 + 1 = 14. Taking off
    // only one would leave the count too high and refuse the sixteenth channel below.
    EXPECT_EQ(Tree().CheckedCount(), 14);
    // Moving it again, now that the recorder is the marked one.
    Tree().ClickItem(Channel(0, 4));
    // This time one channel goes and one comes, so the count does not change.
    EXPECT_EQ(Tree().CheckedCount(), 14);
    // Two more channels make sixteen; a third is refused.
    Tree().ClickItem(Channel(1, 14));
    Tree().ClickItem(Channel(1, 15));
    // Neither the moves nor the channels up to the sixteenth raise a question.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(State(Channel(1, 15)), CGroupCheckTree::kChecked);
    EXPECT_EQ(Tree().CheckedCount(), 16);
    Tree().ClickItem(Channel(1, 16));
    EXPECT_EQ(asked, std::vector<UINT>{kTooManyString});
    EXPECT_EQ(State(Channel(1, 16)), CGroupCheckTree::kUnchecked);
}

TEST_F(GroupEditTest, APressAndReleaseOnALabelTicksTheItem)
{
    Add(Recorder("Yard", "S1", 4));
    Open();
    dialog->ShowWindow(SW_SHOW);
    ClickLabel(Tree(), Tree().RecorderItem(0));
    // All four channels are checked, so the press and release together count as one click. Two
    // would have unchecked them again.
    EXPECT_EQ(Tree().CheckedCount(), 4);
    EXPECT_EQ(State(Tree().RecorderItem(0)), CGroupCheckTree::kChecked);
    // The channel needs a visible label to be clicked on, and it has none while its recorder is
    // collapsed.
    Tree().Expand(Tree().RecorderItem(0), TVE_EXPAND);
    ClickLabel(Tree(), Channel(0, 2));
    EXPECT_EQ(Tree().CheckedCount(), 3);
    EXPECT_EQ(State(Channel(0, 2)), CGroupCheckTree::kUnchecked);
    EXPECT_EQ(State(Tree().RecorderItem(0)), CGroupCheckTree::kPartlyChecked);
}

// The group tree's owner: records the group messages, shows what it is asked.
class CGroupOwner : public CWnd {
public:
    // The two parameters of each WM_GROUP_SELECT. With a second number above 0, the first is 1 to
    // show and 0 to hide that group, counted from 1: {1, 3} shows the third group. {0, 0} reports
    // that group 0's name was selected, and {-1, -1} a selection that is no group.
    std::vector<std::pair<int, int>> selects;
    std::vector<int> commands;
    // The owner's answer to a select message. With 0 the tree leaves the group marked as hidden.
    LRESULT showResult = 1;

protected:
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        // Both group messages are recorded and end here; other messages go on to CWnd, which the
        // window needs to work at all.
        if (message == WM_GROUP_SELECT) {
            selects.emplace_back(static_cast<int>(w), static_cast<int>(l));
            return showResult;
        }
        if (message == WM_GROUP_COMMAND) {
            commands.push_back(static_cast<int>(w));
            return 0;
        }
        return CWnd::WindowProc(message, w, l);
    }
};

class GroupTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "group owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   CRect(0, 0, 1100, 760), nullptr, 0));
        // Three equal groups, each with one recorder that shows channel 1 in the first window and
        // channel 3 in the second. They are added before the tree is created, which takes its
        // items from this list.
        for (int g = 0; g < 3; ++g) {
            tagGroupRecord group = {};
            std::snprintf(group.szName, sizeof group.szName, "Group %d", g + 1);
            group.nEntryCount = 1;
            group.nWindowCount = 2;
            std::strcpy(group.Entries[0].szName, "Yard");
            group.Entries[0].Windows[0] = 1;
            group.Entries[0].Windows[2] = 2;
            ASSERT_TRUE(groups.Add(group));
        }
        tree.reset(new CGroupTree(&groups, &owner));
        ASSERT_TRUE(tree->CreateTree(&owner));
        tree->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // The tree goes first: it is a child of the owner's window and keeps pointers to the owner
        // and the list.
        tree.reset();
        if (owner.m_hWnd)
            owner.DestroyWindow();
    }
    CGroupOwner owner;
    CGroupList groups;
    std::unique_ptr<CGroupTree> tree;
};

TEST_F(GroupTreeTest, GroupsRecordersAndChannels)
{
    // Each group takes four items: its own, one recorder and two channels.
    EXPECT_EQ(tree->GetCount(), 3u * 4u);
    HTREEITEM first = tree->GroupItem(0);
    EXPECT_STREQ(tree->GetItemText(first), "Group 1");
    HTREEITEM recorder = tree->GetChildItem(first);
    EXPECT_STREQ(tree->GetItemText(recorder), "Yard");
    EXPECT_EQ(tree->GetItemStateImage(recorder), CGroupTree::kRecorder);
    EXPECT_STREQ(tree->GetItemText(tree->GetChildItem(recorder)), "CH1");
    EXPECT_EQ(tree->GetItemStateImage(first), CGroupTree::kGroupHidden);
    EXPECT_EQ(tree->GetSelectedItem(), first);
    // Creating the tree selects the first group and tells the owner so, before any click. The
    // other tests clear the list first to see only their own messages.
    ASSERT_FALSE(owner.selects.empty());
    EXPECT_EQ(owner.selects.back(), std::make_pair(0, 0));  // the name of group 0
}

TEST_F(GroupTreeTest, AClickShowsAGroupAndHidesTheShownOneFirst)
{
    owner.selects.clear();
    tree->ClickItem(tree->GroupItem(0));
    // The group's number in the message is its index + 1.
    EXPECT_EQ(owner.selects, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(tree->GetItemStateImage(tree->GroupItem(0)), CGroupTree::kGroupShown);
    owner.selects.clear();
    tree->ClickItem(tree->GroupItem(2));
    // The hide of the old group comes before the show of the new one, so the owner is never asked
    // to show two groups at once.
    EXPECT_EQ(owner.selects, (std::vector<std::pair<int, int>>{{0, 1}, {1, 3}}));
    EXPECT_EQ(tree->GetItemStateImage(tree->GroupItem(0)), CGroupTree::kGroupHidden);
    EXPECT_EQ(tree->GetItemStateImage(tree->GroupItem(2)), CGroupTree::kGroupShown);
    // A click on the shown group hides it.
    owner.selects.clear();
    tree->ClickItem(tree->GroupItem(2));
    EXPECT_EQ(owner.selects, (std::vector<std::pair<int, int>>{{0, 3}}));
    EXPECT_EQ(tree->GetItemStateImage(tree->GroupItem(2)), CGroupTree::kGroupHidden);
    // A group the owner cannot show stays hidden.
    owner.showResult = 0;
    tree->ClickItem(tree->GroupItem(1));
    // The tree asks the owner before it changes the mark, and the answer 0 keeps the old one.
    EXPECT_EQ(tree->GetItemStateImage(tree->GroupItem(1)), CGroupTree::kGroupHidden);
    // A recorder's item only disables the group buttons.
    owner.selects.clear();
    tree->ClickItem(tree->GetChildItem(tree->GroupItem(1)));
    EXPECT_EQ(owner.selects, (std::vector<std::pair<int, int>>{{-1, -1}}));
}

TEST_F(GroupTreeTest, WhileTheSequenceRunsClicksAndCommandsDoNothing)
{
    bool running = true;
    // The tree calls this function when it needs to know, so changing `running` takes effect on
    // the next click or command.
    tree->m_sequenceRunning = [&] { return running; };
    owner.selects.clear();
    tree->ClickItem(tree->GroupItem(0));
    EXPECT_TRUE(owner.selects.empty());
    EXPECT_FALSE(tree->IsCommandEnabled(ID_GROUP_ADD, false));
    EXPECT_FALSE(tree->IsCommandEnabled(ID_GROUP_EDIT, true));
    // The command is sent straight to the tree, past the menu, so the tree itself has to drop it
    // while the sequence runs.
    tree->SendMessage(WM_COMMAND, ID_GROUP_DELETE);
    EXPECT_TRUE(owner.commands.empty());
    running = false;
    tree->SendMessage(WM_COMMAND, ID_GROUP_DELETE);
    // The same command now reaches the owner; Delete arrives as number 2.
    EXPECT_EQ(owner.commands, std::vector<int>{2});
}

TEST_F(GroupTreeTest, AddIsRefusedWhileSixteenGroupsExist)
{
    EXPECT_TRUE(tree->IsCommandEnabled(ID_GROUP_ADD, false));
    // Thirteen groups join the three from SetUp. They go into the list only, so the tree must
    // judge Add by the list's count and not by its own items.
    for (int g = 3; g < kMaxGroups; ++g) {
        tagGroupRecord group = {};
        std::snprintf(group.szName, sizeof group.szName, "Group %d", g + 1);
        ASSERT_TRUE(groups.Add(group));
    }
    EXPECT_FALSE(tree->IsCommandEnabled(ID_GROUP_ADD, false));
    tree->SendMessage(WM_COMMAND, ID_GROUP_ADD);
    EXPECT_TRUE(owner.commands.empty());
    // A full list turns off Add alone; an existing group can still be edited.
    EXPECT_TRUE(tree->IsCommandEnabled(ID_GROUP_EDIT, true));
}

TEST_F(GroupTreeTest, APressAndReleaseOnAGroupsLabelShowsIt)
{
    owner.selects.clear();
    ClickLabel(*tree, tree->GroupItem(1));
    // A single message for the whole press and release, with index 1 sent as group 2. A second one
    // would have hidden the group again.
    EXPECT_EQ(owner.selects, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(tree->GetItemStateImage(tree->GroupItem(1)), CGroupTree::kGroupShown);
}

}  // namespace
