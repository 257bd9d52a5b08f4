// The view-mode panel and the timed sequence of the live main panel against
// recorder simulators on loopback: the dwell's bounds, the controls a
// running sequence greys, recorder steps one recorder at a time, and group
// mode taking the sequence over.
#include "framework/Framework.h"

#include "moravel/media/EventList.h"
#include "orbisk/ExploreMessages.h"
#include "orbisk/dialogs/DlgExplore.h"
#include "quillon/GroupStore.h"
#include "quillon/DvrItemInfo.h"
#include "quillon/GroupTree.h"
#include "quillon/RelayPanelDlg.h"
#include "quillon/ViewModeDlg.h"
#include "tests/quillon/GroupFixtures.h"
#include "tests/quillon/LivePanelFixture.h"

#include <algorithm>
#include <utility>

namespace {

// Each helper puts a control into a state and then sends the parent the notification itself.
// SendMessage returns after the handler has run, so a test can check the outcome on the next line
// without pumping.
class ViewModeTest : public LivePanel {
protected:
    CViewModeDlg& ViewMode() { return *panel->ViewModePanel(); }
    // The notification goes straight to the dialog, so a greyed button would not hold it back.
    // Tests that start a sequence therefore wait for IsSequenceEnabled first.
    void Click(UINT id)
    {
        ViewMode().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                               reinterpret_cast<LPARAM>(ViewMode().GetDlgItem(id)->m_hWnd));
    }
    void ChooseMode(int mode)
    {
        // SetCurSel does not raise CBN_SELCHANGE, so without the message that follows the panel
        // would keep its old mode.
        ViewMode().ModeCombo().SetCurSel(mode);
        ViewMode().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_VIEW_MODE, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(ViewMode().ModeCombo().m_hWnd));
    }
    // Types a text, leaves the field, and returns the dwell the panel settled on, which may differ
    // from the text: "90" comes back as 60.
    int Dwell(const char* typed)
    {
        ViewMode().SetDlgItemText(IDC_VIEW_DWELL, typed);
        // The text is taken over when the field loses the focus. Setting it from code moves no
        // focus, so the notice is sent by hand.
        ViewMode().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_VIEW_DWELL, EN_KILLFOCUS),
                               reinterpret_cast<LPARAM>(ViewMode().GetDlgItem(IDC_VIEW_DWELL)->m_hWnd));
        return ViewMode().GetDwell();
    }
    // The rows the first `count` windows show (-1 for a free window).
    std::vector<int> Rows(int count)
    {
        std::vector<int> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(panel->View()->Window(i)->m_nRow);
        return rows;
    }
};

TEST_F(ViewModeTest, TheDwellStaysBetweenFiveAndSixtySeconds)
{
    // No recorder is needed: the dwell's bounds hold on an empty site too.
    WriteSite({});
    Open();
    EXPECT_EQ(ViewMode().GetDwell(), 5);
    EXPECT_EQ(Dwell("3"), 5);
    // 90 gives 60 and not the earlier 5, so a value out of range moves to the nearer bound instead
    // of being refused.
    EXPECT_EQ(Dwell("90"), 60);
    EXPECT_EQ(Dwell("17"), 17);
    EXPECT_EQ(ViewMode().GetMode(), 0);
}

TEST_F(ViewModeTest, ARunningSequenceGreysTheDwellAndTheCommands)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 4);
    WriteSite({SiteRecorder(1, "Yard", "SQ1", 1, sim.Port(), "viewer")});
    Open();
    // The panel must have loaded the record and found a sequence possible before the click. The
    // wait after this one adds that the recorder is online, since the first step needs its
    // channels.
    ASSERT_TRUE(PumpUntil([&] { return ViewMode().IsSequenceEnabled() && Table().GetUsedCount() == 1; }, kGuardMs));
    ASSERT_TRUE(PumpUntil([&] { return Table().CountOnlineRecorders() == 1; }, kGuardMs));
    // 30 differs from the initial 5, so finding it in the main panel below proves that the dwell
    // was handed over at the start.
    Dwell("30");
    Click(IDC_VIEW_SEQUENCE);
    EXPECT_TRUE(ViewMode().IsRunning());
    EXPECT_TRUE(panel->IsSequenceRunning());
    EXPECT_EQ(panel->GetDwell(), 30);
    EXPECT_FALSE(ViewMode().GetDlgItem(IDC_VIEW_DWELL)->IsWindowEnabled());
    EXPECT_FALSE(ViewMode().GetDlgItem(IDC_VIEW_DWELL_SPIN)->IsWindowEnabled());
    // Two of the main panel's commands are checked, adding a recorder and choosing a layout.
    // Either would change what a running sequence works on.
    EXPECT_FALSE(panel->Button(IDC_LIVE_ADD).IsWindowEnabled());
    EXPECT_FALSE(panel->Button(IDC_LIVE_LAYOUT1).IsWindowEnabled());
    // The first step shows the recorder's four channels.
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 4; }, kGuardMs));
    // The same button starts and stops. The second click has to give back every control checked as
    // greyed above.
    Click(IDC_VIEW_SEQUENCE);
    EXPECT_FALSE(ViewMode().IsRunning());
    EXPECT_FALSE(panel->IsSequenceRunning());
    EXPECT_TRUE(ViewMode().GetDlgItem(IDC_VIEW_DWELL)->IsWindowEnabled());
    EXPECT_TRUE(ViewMode().GetDlgItem(IDC_VIEW_DWELL_SPIN)->IsWindowEnabled());
    EXPECT_TRUE(panel->Button(IDC_LIVE_ADD).IsWindowEnabled());
    EXPECT_TRUE(panel->Button(IDC_LIVE_LAYOUT1).IsWindowEnabled());
}

TEST_F(ViewModeTest, EachStepShowsTheNextOnlineRecorder)
{
    CRecorderSim sims[3];
    // The three channel counts differ, so the number of connected windows alone tells which
    // recorder a step shows.
    const int channels[3] = {4, 2, 1};
    std::vector<FixtureRecord> site;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sims[i].Start());
        ScriptRecorder(sims[i], channels[i]);
        char name[8], serial[8];
        std::snprintf(name, sizeof name, "R%d", i);
        std::snprintf(serial, sizeof serial, "SQ%d", i);
        site.push_back(SiteRecorder(static_cast<uint32_t>(i + 1), name, serial, static_cast<uint8_t>(10 + i),
                                    sims[i].Port(), "viewer"));
    }
    WriteSite(site);
    Open([](CTestPanel& p) { p.m_bAutoShow = false; });
    ASSERT_TRUE(PumpUntil([&] { return Table().CountOnlineRecorders() == 3; }, kGuardMs));
    ASSERT_TRUE(PumpUntil([&] { return ViewMode().IsSequenceEnabled(); }, kGuardMs));
    // The steps go by the table's rows: (row, channels) in row order.
    std::vector<std::pair<int, int>> order;
    for (int i = 0; i < 3; ++i) {
        char serial[8];
        std::snprintf(serial, sizeof serial, "SQ%d", i);
        // A recorder's row need not follow its place in the site list, so it is looked up by
        // serial. Sorting the pairs then orders them by row, and since rows are distinct the
        // channel count never decides.
        order.emplace_back(Table().FindRecorderBySerial(serial), channels[i]);
    }
    std::sort(order.begin(), order.end());
    panel->SendMessage(WM_COMMAND, IDC_LIVE_LAYOUT1 + 1);  // four windows
    // The longest dwell keeps the timed step out of the way while the loop makes its own steps
    // with SequenceTick.
    Dwell("60");
    Click(IDC_VIEW_SEQUENCE);
    for (int step = 0; step < 4; ++step) {
        // The click has already made step 0, so only steps 1 to 3 need a tick.
        if (step > 0)
            panel->SequenceTick();
        // Step 3 gives index 0 again, which checks that the sequence wraps from the last recorder
        // to the first.
        const auto& [row, count] = order[static_cast<size_t>(step % 3)];
        ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == count; }, kGuardMs))
            << "step " << step << ": " << ConnectedWindows() << " connected, window 0 shows row " << Rows(1)[0];
        // Windows past the recorder's channels must be free. For two channels the expected rows
        // are {row, row, -1, -1}, so nothing of the four-channel step may stay behind.
        std::vector<int> expected(4, -1);
        for (int w = 0; w < count; ++w)
            expected[static_cast<size_t>(w)] = row;
        EXPECT_EQ(Rows(4), expected) << "step " << step;
        // The layout chosen before the start holds through the sequence, even for the recorder
        // with a single channel.
        EXPECT_EQ(panel->View()->GetLayout(), 4);
    }
    Click(IDC_VIEW_SEQUENCE);
}

TEST_F(ViewModeTest, GroupModeTakesTheRunningSequenceOverTheGroups)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 4);
    WriteSite({SiteRecorder(1, "Yard", "SG1", 1, sim.Port(), "viewer")});
    CGroupStore groups;
    // The groups are saved into the fixture's folder before Open, so they are on disk when the
    // panel starts.
    groups.SetInstallDir(folder.path().c_str());
    tagGroupMember member = {};
    std::snprintf(member.szName, sizeof member.szName, "Yard");
    std::snprintf(member.szSerial, sizeof member.szSerial, "SG1");
    // The index is the channel counted from 0, the value the window counted from 1. Entries left
    // at 0 by the initialiser have no window, so this member fills two windows.
    member.Windows[1] = 1;  // channel 2 in window 1
    member.Windows[3] = 2;  // channel 4 in window 2
    groups.Groups().Add(Group("Front", {member}));
    // Both groups hold the same member, so one recorder is enough and the steps differ only in the
    // group.
    groups.Groups().Add(Group("Back", {member}));
    ASSERT_TRUE(groups.SaveGroups());
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Table().CountOnlineRecorders() == 1 && ViewMode().IsSequenceEnabled(); },
                          kGuardMs));
    Click(IDC_VIEW_SEQUENCE);
    ASSERT_TRUE(panel->IsSequenceRunning());
    // The mode changes while the recorder sequence runs. The checks that follow expect the
    // sequence to be running again, now from the first group.
    ChooseMode(1);
    EXPECT_EQ(panel->GetMode(), 1);
    EXPECT_TRUE(panel->IsSequenceRunning()) << "started again over the groups";
    EXPECT_TRUE(ViewMode().IsRunning());
    EXPECT_EQ(panel->CurrentGroup(), 0);
    ASSERT_NE(panel->GroupTree(), nullptr);
    EXPECT_TRUE(panel->GroupTree()->IsWindowVisible());
    EXPECT_FALSE(panel->SiteTree()->IsWindowVisible());
    EXPECT_EQ(panel->GroupTree()->GetItemStateImage(panel->GroupTree()->GroupItem(0)), CGroupTree::kGroupShown);
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 2; }, kGuardMs));
    // Window(0) is the group's window 1. Windows[1] was given to it, and index 1 means channel 2.
    EXPECT_EQ(panel->View()->Window(0)->m_nChannel, 2);
    EXPECT_EQ(panel->View()->Window(1)->m_nChannel, 4);
    // The next dwell shows the next group.
    panel->SequenceTick();
    EXPECT_EQ(panel->CurrentGroup(), 1);
    // A step moves the mark in the group tree: the group left behind goes back to hidden and the
    // new one is marked as shown.
    EXPECT_EQ(panel->GroupTree()->GetItemStateImage(panel->GroupTree()->GroupItem(0)), CGroupTree::kGroupHidden);
    EXPECT_EQ(panel->GroupTree()->GetItemStateImage(panel->GroupTree()->GroupItem(1)), CGroupTree::kGroupShown);
    // Back to the recorders: the site tree shows again.
    ChooseMode(0);
    EXPECT_EQ(panel->GetMode(), 0);
    EXPECT_TRUE(panel->SiteTree()->IsWindowVisible());
    EXPECT_FALSE(panel->GroupTree()->IsWindowVisible());
    // The click toggles, so ending up stopped means that the sequence had kept running through the
    // return to recorder mode.
    Click(IDC_VIEW_SEQUENCE);
    EXPECT_FALSE(panel->IsSequenceRunning());
}

// The last recorder leaves the site tree while a sequence runs: the
// sequence stops, its button is reset and disabled, the dwell usable again.
TEST_F(ViewModeTest, DeletingTheOnlyRecorderStopsTheSequence)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 2);
    WriteSite({SiteRecorder(1, "Yard", "SD1", 1, sim.Port(), "viewer")});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Table().CountOnlineRecorders() == 1 && ViewMode().IsSequenceEnabled(); },
                          kGuardMs));
    Click(IDC_VIEW_SEQUENCE);
    ASSERT_TRUE(panel->IsSequenceRunning());
    // Both channels must be live before the deletion, or the count of 0 connected windows below
    // would prove nothing.
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 2; }, kGuardMs));
    CItemInfo item;
    // The delete message names its recorder by an item filled from the table's record. The item
    // may live on the stack because SendMessage returns only after the handler is done.
    ItemInfoFromDvrInfo(item, *Table().GetRecord(Table().FindRecorderBySerial("SD1")));
    panel->SendMessage(WM_DELETE_ITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(Table().GetUsedCount(), 0);
    EXPECT_FALSE(panel->IsSequenceRunning());
    EXPECT_FALSE(ViewMode().IsRunning());
    EXPECT_FALSE(ViewMode().IsSequenceEnabled());
    EXPECT_TRUE(ViewMode().GetDlgItem(IDC_VIEW_DWELL)->IsWindowEnabled());
    EXPECT_TRUE(panel->Button(IDC_LIVE_ADD).IsWindowEnabled()) << "the commands are back";
    EXPECT_EQ(ConnectedWindows(), 0);
    // No step follows.
    panel->SequenceTick();
    EXPECT_EQ(ConnectedWindows(), 0);
}

// A recorder added to an empty site is polled at once; that poll makes the
// sequence possible, as every poll does.
TEST_F(ViewModeTest, TheFirstAddedRecordersPollEnablesTheSequence)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 2);
    WriteSite({});
    Open([&](CTestPanel& p) {
        // Stands in for the user's entry: it fills the new record and returns true to accept it.
        // The simulator is captured by reference and so must outlive the panel's use of this hook.
        p.entry = [&](tagDVrInfo& r, int) {
            std::strcpy(r.name, "Dock");
            std::strcpy(r.serial, "SD2");
            r.mac[5] = 2;
            std::strcpy(r.address, "127.0.0.1");
            // All three ports lead to the one simulator.
            r.livePort = r.port2 = r.port3 = sim.Port();
            std::strcpy(r.liveLogin.user, "viewer");
            return true;
        };
    });
    // Only the poll of the added recorder runs.
    panel->KillTimer(289);
    EXPECT_FALSE(ViewMode().IsSequenceEnabled());
    panel->SendMessage(WM_COMMAND, IDC_LIVE_ADD);
    ASSERT_TRUE(PumpUntil([&] { return Table().CountOnlineRecorders() == 1; }, kGuardMs));
    // There is no further wait here: the sequence must be possible by the time the recorder counts
    // as online.
    EXPECT_TRUE(ViewMode().IsSequenceEnabled());
}

// The channels of a chosen event are shown: a running group sequence
// stops, recorder mode returns with the event's layout, and the recorder
// is selected in the site tree and in the relay panel.
TEST_F(ViewModeTest, ShowingAnEventsChannelsStopsTheSequenceAndSelectsTheRecorder)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 4);
    sim.Script().content.push_back({7 << 10, {}});  // the log: the relay panel lists the recorder
    WriteSite({SiteRecorder(1, "Yard", "SE1", 1, sim.Port(), "viewer")});
    CGroupStore groups;
    groups.SetInstallDir(folder.path().c_str());
    tagGroupMember member = {};
    std::snprintf(member.szName, sizeof member.szName, "Yard");
    std::snprintf(member.szSerial, sizeof member.szSerial, "SE1");
    // One channel only, so the group step connects one window and is easily told from the four
    // that the event brings later.
    member.Windows[1] = 1;
    groups.Groups().Add(Group("Front", {member}));
    ASSERT_TRUE(groups.SaveGroups());
    Open([](CTestPanel& p) { p.m_bAutoShow = false; });
    ASSERT_TRUE(PumpUntil([&] { return Table().CountOnlineRecorders() == 1 && ViewMode().IsSequenceEnabled(); },
                          kGuardMs));
    // A single recorder makes two entries, so the list holds one entry besides it.
    ASSERT_TRUE(PumpUntil([&] { return panel->RelayPanel()->Combo().GetCount() == 2; }, kGuardMs));
    ChooseMode(1);
    Click(IDC_VIEW_SEQUENCE);
    ASSERT_TRUE(panel->IsSequenceRunning());
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 1; }, kGuardMs));
    // The selection is cleared so that finding the recorder selected later can only come from the
    // event.
    panel->SiteTree()->Grid()->currentNode = nullptr;

    // An event of the recorder without a channel: all its channels.
    tagEVENTITEM event = {};
    event.recorder = Table().FindRecorderBySerial("SE1");
    event.channel = 255;
    panel->View()->SendMessage(WM_LIVE_SHOWEVENT, 1, reinterpret_cast<LPARAM>(&event));
    EXPECT_FALSE(panel->IsSequenceRunning());
    EXPECT_FALSE(ViewMode().IsRunning());
    // The main panel and the view-mode panel each keep a mode, and both must be back at 0.
    EXPECT_EQ(panel->GetMode(), 0);
    EXPECT_EQ(ViewMode().GetMode(), 0);
    EXPECT_TRUE(panel->SiteTree()->IsWindowVisible());
    EXPECT_FALSE(panel->GroupTree()->IsWindowVisible());
    EXPECT_EQ(panel->View()->GetLayout(), 4);
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 4; }, kGuardMs));
    EXPECT_EQ(panel->SiteTree()->Grid()->currentNode, panel->SiteTree()->Grid()->SearchTreeItem("Yard"));
    CString relay;
    panel->RelayPanel()->Combo().GetWindowText(relay);
    EXPECT_STREQ(relay, "Yard");

    // One channel in one window: the site tree's selection stays.
    panel->SiteTree()->Grid()->currentNode = nullptr;
    // The same event now names a channel, so the layout shrinks from four windows to one and no
    // recorder is selected.
    event.channel = 3;
    panel->View()->SendMessage(WM_LIVE_SHOWEVENT, 1, reinterpret_cast<LPARAM>(&event));
    EXPECT_EQ(panel->View()->GetLayout(), 1);
    EXPECT_EQ(panel->SiteTree()->Grid()->currentNode, nullptr);
}

}  // namespace
