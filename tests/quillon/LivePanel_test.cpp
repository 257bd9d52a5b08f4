// The main panel with its site tree, recorder table and multi-channel view
// against recorder simulators on loopback: the start-up poll, the first
// online recorder shown, the hand-over to the playback program and site
// changes from the other programs.
#include "framework/Framework.h"

#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/MainFrame.h"
#include "moravel/windows/SiteChange.h"
#include "moravel/windows/SiteInfo.h"
#include "moravel/windows/SystemHelpers.h"
#include "peers/RecorderSim.h"
#include "quillon/LiveApp.h"
#include "quillon/LiveMainWnd.h"
#include "quillon/LiveSettings.h"
#include "orbisk/dialogs/DlgExplore.h"
#include "quillon/GroupStore.h"
#include "quillon/MultiViewDlg.h"
#include "quillon/OptionsDlg.h"
#include "quillon/StatusPoll.h"
#include "quillon/ViewModeDlg.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "tests/quillon/GroupFixtures.h"
#include "support/TitledWnd.h"
#include "support/WindowCapture.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"
#include "tools/sample_archive/SampleMedia.h"
#include "tests/quillon/LivePanelFixture.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The panel is opened on a site file with one simulated recorder, and nothing here asks for a
// view. The layout of 4 and the four pictures therefore come from the start-up poll alone.
TEST_F(LivePanel, TheFirstOnlineRecorderIsShownAfterTheStartUpPoll)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 4);
    WriteSite({SiteRecorder(1, "Yard", "SN1", 1, sim.Port(), "viewer")});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return WindowsWithPictures(4) == 4; }, kGuardMs));
    EXPECT_EQ(panel->View()->GetLayout(), 4);
    const int row = Table().FindRecorderBySerial("SN1");
    ASSERT_GE(row, 0);
    const tagDVrInfo& r = *Table().GetRecord(row);
    EXPECT_EQ(r.status, 2);
    // Channel n has bit n - 1 of the mask, so channels 1 to 4 give 0xF.
    EXPECT_EQ(r.videoChMask[0], 0xFu);
    EXPECT_STREQ(r.version1, "HW-1.20");
    // The channel-name file got a record for it.
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFileBytes(folder.Path("chname.info").c_str(), bytes, 1 << 20));
    // The size matches the header plus exactly one record, so a second record for the same
    // recorder would fail here as well.
    EXPECT_EQ(bytes.size(), kChNameHeaderSize + sizeof(tagChNameRecord));
    EXPECT_EQ(sim.CountRequests(REQ_LIVE_VERSION), 1) << "one poll per recorder";
}

// The images of a recorder's channel nodes in the site tree, by channel.
std::map<int, int> ChannelImages(CDlgExplore* tree, const char* serial)
{
    std::map<int, int> images;
    CMySuperGrid* grid = tree->Grid();
    // Held in a std::function because the lambda calls itself by name. The flag underRecorder is
    // handed down to all descendants, so a channel is found even if it does not hang directly
    // below its recorder.
    std::function<void(CTreeItem*, bool)> walk = [&](CTreeItem* node, bool underRecorder) {
        CItemInfo* info = grid->GetItemInfo(node);
        if (underRecorder && info && info->channelNo > 0)
            images[static_cast<int>(info->channelNo)] = info->GetImage();
        // Recorder nodes are told from channel nodes by channel number 0. The flag takes effect
        // from the children on, which keeps equal channel numbers of other recorders out of the
        // map.
        const bool recorder = info && info->channelNo == 0 && std::strcmp(info->serial, serial) == 0;
        // GetNextChild moves pos on, and a null position ends the loop. A node without children
        // ends the recursion.
        POSITION pos = grid->GetFirstChildPos(node);
        while (pos)
            walk(grid->GetNextChild(node, pos), underRecorder || recorder);
    };
    POSITION pos = grid->GetRootHeadPosition();
    while (pos)
        walk(grid->GetNextRoot(pos), false);
    return images;
}

TEST_F(LivePanel, ChannelsShownStayOnInTheSiteTreeWhenTheRecorderIsPolledAgain)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 4);
    WriteSite({SiteRecorder(1, "Yard", "SN1", 1, sim.Port(), "viewer")});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 4; }, kGuardMs));
    // The recorder offers a fifth channel: the poll redraws its channels.
    sim.Lock().lock();
    // The simulator keeps serving while the test runs and push_back may move the vector's storage,
    // so the script is changed under its lock. The value's low part, 5, is the new channel's
    // number.
    sim.Script().content.push_back({static_cast<uint16_t>((3 << 10) | 0x200 | 5), {}});
    sim.Lock().unlock();
    panel->StartPoll();
    const int row = Table().FindRecorderBySerial("SN1");
    // The mask going from 0xF to 0x1F (bit 4 is channel 5) shows that the second poll's result has
    // been taken in. Reading the tree before that would test the old nodes.
    ASSERT_TRUE(PumpUntil([&] { return Table().GetRecord(row)->videoChMask[0] == 0x1Fu; }, kGuardMs));
    const std::map<int, int> images = ChannelImages(panel->SiteTree(), "SN1");
    // The map keeps one entry per channel number, so five entries mean five different channels.
    // The count is asserted first because at() below throws for a channel that is absent.
    ASSERT_EQ(images.size(), 5u);
    for (int channel = 1; channel <= 4; ++channel)
        EXPECT_EQ(images.at(channel), CSuperGridCtrl::kImageChannelOn) << "shown channel " << channel;
    EXPECT_NE(images.at(5), CSuperGridCtrl::kImageChannelOn) << "not shown";
}

TEST_F(LivePanel, SixteenChannelsFillSixteenWindows)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 16);
    WriteSite({SiteRecorder(1, "Hall", "SN16", 2, sim.Port(), "viewer")});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return WindowsWithPictures(16) == 16; }, kGuardMs))
        << WindowsWithPictures(16) << " with pictures, " << ConnectedWindows() << " connected, layout "
        << panel->View()->GetLayout();
    EXPECT_EQ(panel->View()->GetLayout(), 16);
    EXPECT_EQ(ConnectedWindows(), 16);
    // The main panel's button of layout 16 shows the choice (pressed face).
    CWindowCapture button;
    EXPECT_TRUE(PumpUntil([&] {
        // The layout buttons have consecutive ids: + 1 is layout 4 and + 4 is layout 16. The pixel
        // is read only after a successful capture, and the capture is repeated because the button
        // may not be repainted yet.
        return button.Capture(panel->Button(IDC_LIVE_LAYOUT1 + 4).m_hWnd) &&
               button.Pixel(3, 17) == RGB(0x1B, 0x2E, 0x6B);
    })) << button.SaveForFailure("layout16_button");
    // The start-up's layout 4 is no longer shown as chosen (up face).
    CWindowCapture four;
    EXPECT_TRUE(PumpUntil([&] {
        return four.Capture(panel->Button(IDC_LIVE_LAYOUT1 + 1).m_hWnd) && four.Pixel(3, 17) == RGB(0x3A, 0x5C, 0xC0);
    })) << four.SaveForFailure("layout4_button");
    // Each window is a 175 x 119 cell of the view, drawn with the picture.
    CWindowCapture shot;
    // Windows are numbered from 0, so 15 is the last of sixteen. A picture there needs the
    // sixteenth channel to be running too.
    CChannelViewDlg* last = panel->View()->Window(15);
    CRect cell;
    last->GetClientRect(&cell);
    EXPECT_EQ(cell.Size(), CSize(175, 119));
    // The sample's grey ramp: many levels along a row, mostly not black.
    auto levels = [&] {
        int changes = 0;
        for (int x = 0; x + 4 < 175; x += 8)
            changes += shot.Pixel(x, 60) != shot.Pixel(x + 4, 60) ? 1 : 0;
        return changes;
    };
    ASSERT_TRUE(PumpUntil([&] {
        last->Repaint();
        // The counted area is 175 x 99 pixels, so the limit is 17325 / 2 = 8662 black ones. The
        // window is repainted and captured anew on each try, because the first tries may come
        // before a picture.
        return shot.Capture(last->m_hWnd) && levels() > 12 &&
               shot.CountColor(CRect(0, 10, 175, 109), RGB(0, 0, 0), 8) < 175 * 99 / 2;
    })) << shot.SaveForFailure("sixteen_last");
}

// Starts each test with one sixteen-channel recorder whose channels are connected in all sixteen
// windows. The tests then work on the view through messages and compare the windows with the
// recorder's channel map, which must agree.
class LiveViewWindows : public LivePanel {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since WriteSite and Open below work on what LivePanel
        // provides. If an assertion fails in this function, Google Test skips the test body.
        LivePanel::SetUp();
        ASSERT_TRUE(sim.Start());
        ScriptRecorder(sim, 16);
        WriteSite({SiteRecorder(1, "Hall", "SN16", 2, sim.Port(), "viewer")});
        Open();
        // Waits for connections, not for pictures. A test that needs a picture has to wait for it
        // itself, as the zoom test does.
        ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 16; }, kGuardMs));
        row = Table().FindRecorderBySerial("SN16");
    }
    int ChannelOf(int window) { return panel->View()->Window(window)->m_nChannel; }
    // Channels count from 1 and the map's entries from 0, so channel 3 is looked up at entry 2.
    // The result is the number of the window that shows it.
    int MapWindowOf(int channel) { return Table().GetChannelMap(row)[channel - 1].window; }
    CRecorderSim sim;
    int row = -1;
};

TEST_F(LiveViewWindows, SixteenToFourKeepsTheConnectedWindowsInOrder)
{
    // Leaves gaps between the windows that stay, so keeping simply the first four places would not
    // pass.
    for (int i = 0; i < 16; ++i)
        if (i != 2 && i != 7 && i != 9 && i != 12)
            panel->View()->CloseWindow(i);
    ASSERT_EQ(ConnectedWindows(), 4);
    // SendMessage returns once the layout has been changed, so the checks can follow without
    // pumping messages.
    panel->SendMessage(WM_COMMAND, IDC_LIVE_LAYOUT1 + 1);  // 4 windows
    EXPECT_EQ(panel->View()->GetLayout(), 4);
    // At the start window i shows channel i + 1. Window 2 therefore brings channel 3 to place 0,
    // window 7 brings channel 8 to place 1, and so on.
    const int expected[4] = {3, 8, 10, 13};  // the channels windows 2, 7, 9 and 12 showed
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(panel->View()->Window(i)->IsConnected()) << i;
        EXPECT_EQ(ChannelOf(i), expected[i]) << i;
        EXPECT_EQ(MapWindowOf(expected[i]), i) << "the channel map follows";
        // A moved window must also take the number of its new place, not keep the one it had
        // before.
        EXPECT_EQ(panel->View()->Window(i)->m_nNumber, i);
    }
    EXPECT_EQ(ConnectedWindows(), 4);
}

TEST_F(LiveViewWindows, TheGridLiesInTheGapsAndTheFocusFramesTheCurrentWindow)
{
    const COLORREF grid = RGB(147, 147, 147), focus = RGB(50, 50, 150);
    CMultiViewDlg* view = panel->View();
    // Layout 16 on 710 x 486: cells of 175 x 119, the gaps at x 177-178,
    // 354-355, 531-532 and y 121-122, 242-243, 363-364.
    CWindowCapture shot;
    // Takes 12 samples, six across the vertical gaps at y 60 and six across the horizontal ones at
    // x 300. Six grey ones are enough below, because the focus frame is drawn in the same gaps and
    // may cover some samples.
    auto gapsGrey = [&] {
        int grey = 0;
        for (int x : {177, 178, 354, 355, 531, 532})
            grey += shot.Pixel(x, 60) == grid ? 1 : 0;
        for (int y : {121, 122, 242, 243, 363, 364})
            grey += shot.Pixel(300, y) == grid ? 1 : 0;
        return grey;
    };
    const int current = view->GetCurrent();
    CRect r;
    view->Window(current)->GetWindowRect(&r);
    // GetWindowRect gives screen coordinates; dotted() needs them relative to the view, as that is
    // what the capture shows.
    view->ScreenToClient(&r);
    // Counts focus-coloured pixels in one row along the window whose rectangle is in r, leaving
    // out 4 pixels at each end. It captures r by reference, so it measures another window as soon
    // as r is given a new value.
    auto dotted = [&](int y) {
        int n = 0;
        for (int x = r.left + 4; x < r.right - 4; ++x)
            n += shot.Pixel(x, y) == focus ? 1 : 0;
        return n;
    };
    // UpdateWindow paints at once what Invalidate marked, so the capture sees a fresh view. For a
    // cell 175 wide, dotted() looks at 167 pixels and more than 43 must have the focus colour; a
    // dotted line does not fill them all. The bottom of a CRect is the first row below the cell.
    ASSERT_TRUE(PumpUntil([&] {
        view->Invalidate();
        view->UpdateWindow();
        return shot.Capture(view->m_hWnd) && gapsGrey() >= 6 && dotted(r.top - 1) > r.Width() / 4 &&
               dotted(r.bottom) > r.Width() / 4;
    })) << shot.SaveForFailure("view_grid") << " grey " << gapsGrey() << " focus " << dotted(r.top - 1);
    // The cells themselves carry no grid colour.
    EXPECT_NE(shot.Pixel(90, 60), grid);
    // Selecting another window moves the focus there; the old frame is
    // grid again.
    const int next = (current + 5) % 16;
    // Pressing and releasing on the same window selects it. A release on a different window would
    // be a drag, as in the next test.
    view->Window(next)->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    view->Window(next)->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    ASSERT_EQ(view->GetCurrent(), next);
    // Copied before r is overwritten, since dotted() will from then on measure the newly selected
    // window.
    CRect old = r;
    view->Window(next)->GetWindowRect(&r);
    view->ScreenToClient(&r);
    ASSERT_TRUE(PumpUntil([&] { return shot.Capture(view->m_hWnd) && dotted(r.top - 1) > r.Width() / 4; }))
        << shot.SaveForFailure("view_focus_moved");
    // Counted by hand with the same margins, because dotted() works on r, which no longer holds
    // the old rectangle.
    int oldFocus = 0;
    for (int x = old.left + 4; x < old.right - 4; ++x)
        oldFocus += shot.Pixel(x, old.top - 1) == focus ? 1 : 0;
    EXPECT_EQ(oldFocus, 0) << shot.SaveForFailure("view_focus_left");
}

TEST_F(LiveViewWindows, DraggingFiveOntoTwoSwapsThem)
{
    // The channels are noted before the drag. They must differ, or the swap could not be told from
    // doing nothing.
    const int five = ChannelOf(5), two = ChannelOf(2);
    ASSERT_NE(five, two);
    panel->View()->Window(5)->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(panel->View()->GetCurrent(), 5);
    // The release is sent straight to window 2, so the window that receives it is the drop target.
    // The current window was 5 after the press and follows the dragged channel to 2.
    panel->View()->Window(2)->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(ChannelOf(2), five);
    EXPECT_EQ(ChannelOf(5), two);
    EXPECT_EQ(MapWindowOf(five), 2);
    EXPECT_EQ(MapWindowOf(two), 5);
    EXPECT_EQ(panel->View()->GetCurrent(), 2);
    EXPECT_FALSE(panel->View()->Window(2)->m_bDragMark);
    // The windows moved with their pictures: the one now at place 2 sits
    // in the second cell of the first row.
    CRect cell;
    panel->View()->Window(2)->GetWindowRect(&cell);
    panel->View()->ScreenToClient(&cell);
    // Places count from 0, so place 2 lies between the gaps at x 354-355 and 531-532 and covers x
    // 356 to 530.
    const tagLiveRect expected = ChannelWindowRect(16, 2, 710, 486);
    EXPECT_EQ(cell, CRect(expected.left, expected.top, expected.right, expected.bottom));
}

TEST_F(LiveViewWindows, ADoubleClickZoomsAndASecondOneReturns)
{
    // Zooms a window that already shows its picture, so the test waits for more than the
    // connection made in SetUp.
    ASSERT_TRUE(PumpUntil([&] { return panel->View()->Window(6)->IsPictureShown(); }, kGuardMs));
    panel->View()->Window(6)->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(panel->View()->GetZoomed(), 6);
    CRect zoomed;
    panel->View()->Window(6)->GetClientRect(&zoomed);
    // The view is 710 x 486, and the zoomed window takes all of it but 4 pixels each way. The
    // other windows are hidden meanwhile.
    EXPECT_EQ(zoomed.Size(), CSize(706, 482));
    EXPECT_FALSE(panel->View()->Window(0)->IsWindowVisible());
    panel->View()->Window(6)->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    // -1 stands for no zoomed window. The cell must return to its former size and the hidden
    // windows must come back.
    EXPECT_EQ(panel->View()->GetZoomed(), -1);
    panel->View()->Window(6)->GetClientRect(&zoomed);
    EXPECT_EQ(zoomed.Size(), CSize(175, 119));
    EXPECT_TRUE(panel->View()->Window(0)->IsWindowVisible());
}

TEST_F(LivePanel, ARecorderWithoutALiveUserIsRefusedWithoutARequest)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 4);
    WriteSite({SiteRecorder(1, "Yard", "SN1", 1, sim.Port(), nullptr)});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Table().FindRecorderBySerial("SN1") >= 0; }, kGuardMs));
    const tagDVrInfo& r = *Table().GetRecord(Table().FindRecorderBySerial("SN1"));
    // Status 1 differs from the 0 that an unreachable recorder gets. The simulator is running and
    // could answer, yet it must see no connection, so the refusal is decided from the site record
    // alone.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.videoChMask[0], 0xFu) << "a failed poll leaves four channels";
    EXPECT_EQ(sim.Connections(), 0);
    EXPECT_EQ(ConnectedWindows(), 0);
}

TEST_F(LivePanel, AnUnreachableRecorderIsOfflineWithFourChannels)
{
    int closedPort = 0;
    {
        // A simulator is started just to obtain a port and is destroyed at the end of the block.
        // The number is read before that, and afterwards nothing of this test listens on it.
        CRecorderSim gone;
        ASSERT_TRUE(gone.Start());
        closedPort = gone.Port();
    }
    WriteSite({SiteRecorder(1, "Gone", "SN9", 9, closedPort, "viewer")});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Table().FindRecorderBySerial("SN9") >= 0; }, kGuardMs));
    const tagDVrInfo& r = *Table().GetRecord(Table().FindRecorderBySerial("SN9"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.videoChMask[0], 0xFu);
    // Entry 3 belongs to channel 4, the last of the four channels assumed for a recorder that
    // could not be asked.
    EXPECT_EQ(r.chEnabled[3], 0xFF);
}

TEST_F(LivePanel, NoRecorderStartsNoPoll)
{
    WriteSite({});
    Open();
    // Open has already run the start-up; this second poll is asked for by hand and must also find
    // nothing to do.
    panel->StartPoll();
    EXPECT_EQ(Table().GetUsedCount(), 0);
    // Nothing comes back either.
    MSG msg;
    // The filter lets through just the poll's result message for this panel, and PM_NOREMOVE
    // leaves the queue as it is.
    EXPECT_FALSE(::PeekMessageA(&msg, panel->m_hWnd, WM_POLL_RESULT, WM_POLL_RESULT, PM_NOREMOVE));
}

tagGroupMember GroupMember(const char* serial, uint8_t window)
{
    tagGroupMember m;
    // Clears the whole record first, so the address, the ports and the other window slots are zero
    // unless a test fills them in. The serial is cut to its field and stays terminated.
    std::memset(&m, 0, sizeof m);
    std::snprintf(m.szSerial, sizeof m.szSerial, "%s", serial);
    m.Windows[0] = window;
    return m;
}

TEST_F(LivePanel, TheGroupFileIsCreatedAtStartWhenThereIsNone)
{
    WriteSite({});
    Open();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(folder.Path("group.info").c_str(), bytes, 4096));
    const uint8_t empty[12] = {'G', 'R', 'P', 'D', 1, 3, 1, 0, 0, 0, 0, 0};
    // Comparing vectors also compares their sizes, so the new file must be these 12 bytes and
    // nothing more.
    EXPECT_EQ(bytes, std::vector<uint8_t>(empty, empty + 12));
    EXPECT_EQ(panel->Groups().Groups().GetCount(), 0);
}

TEST_F(LivePanel, GroupsLoseTheRecordersTheSiteFileNoLongerHolds)
{
    // No simulator stands behind port 9. SN16 keeps its entry because the site file lists it, not
    // because it is online.
    WriteSite({SiteRecorder(1, "Hall", "SN16", 2, 9, "viewer")});
    // The group file has to be on disk before Open, as the panel loads it while it is being made.
    // The store needs its folder before it can save.
    CGroupStore before;
    before.SetInstallDir(folder.path().c_str());
    before.Groups().Add(Group("lobby", {GroupMember("SN16", 1), GroupMember("GONE", 2)}));
    ASSERT_TRUE(before.SaveGroups());
    Open();
    ASSERT_EQ(panel->Groups().Groups().GetCount(), 1);
    // A reference into the panel's own store, so the wait below sees the entry count change from 2
    // to 1.
    const tagGroupRecord& g = panel->Groups().Groups().Group(0);
    // The verdict comes from a thread of its own.
    ASSERT_TRUE(PumpUntil([&] { return g.nEntryCount == 1; }, kGuardMs));
    EXPECT_STREQ(g.Entries[0].szSerial, "SN16");
    // A separate store reads the file again, which proves that the change reached the disk and not
    // just the panel's memory.
    CGroupStore after;
    after.SetInstallDir(folder.path().c_str());
    ASSERT_EQ(after.LoadGroups(), CGroupStore::kLoaded);
    EXPECT_EQ(after.Groups().Group(0).nEntryCount, 1) << "the purge is saved";
}

// An entry known only by a host name waits for the resolver's answer; the
// panel is made and answers meanwhile, and the entry goes once the name
// proves to be no recorder of the site.
TEST_F(LivePanel, TheStartUpPurgeLooksNamesUpOffTheWindowThread)
{
    WriteSite({SiteRecorder(1, "Hall", "SN16", 2, 9, "viewer")});
    CGroupStore before;
    before.SetInstallDir(folder.path().c_str());
    // With an empty serial the entry can be matched by its host and port alone. Port 9 is also the
    // port of the site's recorder, so the host makes the difference.
    tagGroupMember named = GroupMember("", 2);
    std::snprintf(named.szAddress, sizeof named.szAddress, "%s", "gone.test");
    named.nPort3 = 9;
    before.Groups().Add(Group("lobby", {GroupMember("SN16", 1), named}));
    ASSERT_TRUE(before.SaveGroups());
    // A manual-reset event stays set once signalled, so any further lookup after that passes
    // without waiting.
    HANDLE answer = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Atomic, because the lookup counts on another thread while the test reads the values here.
    std::atomic<int> asked{0}, answered{0};
    // The callback runs before the panel loads its groups, so the start-up purge already uses this
    // lookup.
    Open([&](CTestPanel& p) {
        p.Groups().SetHostLookup([&, answer](const std::string& host, uint32_t& address) {
            ++asked;
            ::WaitForSingleObject(answer, kGuardMs);
            ++answered;
            // Only the literal loopback address resolves. The name gone.test gives 0 and with it
            // kNoSuchHost, which is what lets the entry be removed.
            address = host == "127.0.0.1" ? 0x7F000001 : 0;
            return address ? HostAnswer::kAddress : HostAnswer::kNoSuchHost;
        });
    });
    ASSERT_TRUE(PumpUntil([&] { return asked > 0; }, kGuardMs));
    // Had the lookup run on the window thread, Open would have come back only after the wait, and
    // the answer would be counted by now.
    EXPECT_EQ(answered, 0) << "the panel was made only once the lookup had answered";
    // The window answers while the lookup waits.
    EXPECT_NE(panel->SendMessage(WM_NCHITTEST, 0, 0), static_cast<LRESULT>(-2));
    // While the answer is outstanding the entry must stay: an undecided name is no reason to
    // remove it.
    EXPECT_EQ(panel->Groups().Groups().Group(0).nEntryCount, 2);
    ::SetEvent(answer);
    const tagGroupRecord& g = panel->Groups().Groups().Group(0);
    ASSERT_TRUE(PumpUntil([&] { return g.nEntryCount == 1; }, kGuardMs));
    EXPECT_STREQ(g.Entries[0].szSerial, "SN16");
    CGroupStore after;
    after.SetInstallDir(folder.path().c_str());
    ASSERT_EQ(after.LoadGroups(), CGroupStore::kLoaded);
    EXPECT_EQ(after.Groups().Group(0).nEntryCount, 1) << "the purge is saved";
    ::CloseHandle(answer);
}

TEST_F(LivePanel, AGroupFileOfAnotherVersionEndsTheProgram)
{
    WriteSite({});
    // Begins with the same four letters as a valid file but goes on with 9, 9 where the file made
    // at start has 1, 3. The file is thus rejected for what follows the mark.
    const char junk[] = "GRPD\x09\x09 not ours";
    ASSERT_TRUE(WriteFileBytes(folder.Path("group.info").c_str(), junk, sizeof junk));
    std::vector<std::string> warnings;
    // Set before Open, since this panel is expected to come up without its site tree and view.
    expectChildren = false;
    Open([&](CTestPanel& p) {
        p.Groups().SetWarningHandler([&](const CString& text) { warnings.push_back(static_cast<LPCSTR>(text)); });
    });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Not supported Group info file."), std::string::npos) << warnings[0];
    EXPECT_EQ(panel->SiteTree(), nullptr) << "creation stopped";
    EXPECT_EQ(panel->View(), nullptr);
    MSG quit;
    // PM_REMOVE takes the quit message out of the thread's queue. Left there, it would end the
    // message loop of a later test.
    EXPECT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the program ends";
    EXPECT_TRUE(FileExists(folder.Path("group.info.bad").c_str())) << "the operator's file kept aside";
}

TEST_F(LivePanel, AtShutdownTheOperatorDecidesAboutTheDialUpLineThisProgramOpened)
{
    WriteSite({});
    const struct {
        // Each case gives the dial-up row and telephone number the panel holds, the button to
        // press and the hang-ups expected. A question is due only when there is both a row and a
        // number; row 2 shows that it need not be the first row.
        int row;
        const char* phone;
        int answer;  // 0: no question expected
        int hangUps;
    } cases[] = {
        {-1, "0301", 0, 0},      // no line of ours
        {0, "", 0, 0},           // no telephone number
        {0, "0301", IDYES, 1},
        {2, "0301", IDNO, 0},
    };
    for (const auto& c : cases) {
        int hangUps = 0;
        std::vector<SeenBox> boxes;
        CDialogAnswerer answerer([&](HWND box) {
            boxes.push_back(CDialogAnswerer::ReadBox(box));
            // A box that nobody expected is answered with No, so the modal call returns and the
            // count of boxes reports the failure.
            CDialogAnswerer::Press(box, c.answer ? c.answer : IDNO);
            return true;
        });
        Open();
        // The panel counts through a pointer to a local variable, because the panel itself is gone
        // when the count is checked.
        panel->hangUps = &hangUps;
        panel->m_nDialUpRow = c.row;
        std::snprintf(panel->m_szDialUpPhone, sizeof panel->m_szDialUpPhone, "%s", c.phone);
        // Destroying the frame runs the shutdown, including the question. The frame is then
        // deleted here, and the pointer is cleared so that it is not used or freed again before
        // the next Open sets it.
        frame->DestroyWindow();
        delete frame;
        frame = nullptr;
        EXPECT_EQ(hangUps, c.hangUps) << c.row << " " << c.phone;
        // Asserted, because the text of the first box is read next.
        ASSERT_EQ(boxes.size(), c.answer ? 1u : 0u) << c.row << " " << c.phone;
        if (c.answer)
            EXPECT_EQ(boxes[0].text, "Close PSTN Connection?");
    }
}

TEST_F(LivePanel, ASequenceCanStartOnceTheFirstRecorderIsPolled)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 4);
    WriteSite({SiteRecorder(1, "Yard", "SN1", 1, sim.Port(), "viewer")});
    Open();
    // Checked before PumpUntil handles any messages; the recorder's row is not in the table yet.
    EXPECT_FALSE(panel->ViewModePanel()->IsSequenceEnabled());
    ASSERT_TRUE(PumpUntil([&] { return Table().GetUsedCount() == 1; }, kGuardMs));
    EXPECT_TRUE(panel->ViewModePanel()->IsSequenceEnabled());
}

TEST_F(LivePanel, WithoutRecordersNoSequenceCanStart)
{
    WriteSite({});
    Open();
    panel->StartPoll();
    // The condition is never true, so this pumps messages for the full 200 ms and gives a late
    // poll result the chance to arrive. The return value carries no news here.
    PumpUntil([] { return false; }, 200);
    EXPECT_FALSE(panel->ViewModePanel()->IsSequenceEnabled());
}

// A recorder that was online and is shown is asked up to six more times,
// 10 s apart (shortened here), before its failure counts.
class PollRetries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These tests call the poll directly and open no panel, so sockets are set up here before
        // the simulator starts.
        ASSERT_TRUE(AfxSocketInit());
        ASSERT_TRUE(sim.Start());
        // Six pauses then take 900 ms in place of a minute. The value is global, so TearDown has
        // to put it back.
        g_nPollRetryPauseMs = 150;
        // The simulator hangs up on the login request, so each attempt fails and leaves exactly
        // one login in the count.
        sim.Script().closeAfterRequest = REQ_LIVE_LOGIN;
        // Cleared before any field is set, so the record holds no stray pointers when TearDown
        // frees what belongs to it.
        std::memset(&param, 0, sizeof param);
        std::strcpy(param.record.address, "127.0.0.1");
        param.record.livePort = sim.Port();
        std::strcpy(param.record.liveLogin.user, "viewer");
        param.record.pwSavedLive = 1;
    }
    void TearDown() override
    {
        g_nPollRetryPauseMs = 10000;
        // Frees what the polls attached to the record. The record itself is a member of param and
        // stays.
        CRecorderTable::FreeRecorderInfo(&param.record, &ProcessBlockHeap());
    }
    // Runs on a thread of its own, because PollRecorder keeps the test's thread busy until it has
    // a verdict. It waits for the second login and then lets the simulator answer logins again.
    static DWORD WINAPI ReopenAfterTwoLogins(void* p)
    {
        auto* self = static_cast<PollRetries*>(p);
        while (self->sim.CountRequests(REQ_LIVE_LOGIN) < 2)
            ::Sleep(5);
        self->sim.Lock().lock();
        self->sim.Script().closeAfterRequest = 0;
        self->sim.Lock().unlock();
        return 0;
    }
    CRecorderSim sim;
    tagPollParam param;
};

TEST_F(PollRetries, OnlyAShownRecorderThatWasOnlineIsAskedAgain)
{
    const struct {
        int tableStatus;
        bool shown;
        // A shown recorder that was online is asked once and then six times more, which makes 7.
        // Each of the other cases lacks one of the two conditions and stays at 1.
        int logins;
    } cases[] = {
        {kPollOnline, true, 7},
        {kPollOnline, false, 1},
        {kPollRefused, true, 1},
        {kPollUnreachable, true, 1},
    };
    for (const auto& c : cases) {
        // The simulator's count runs on through all cases, so each case is judged by the
        // difference.
        const int before = sim.CountRequests(REQ_LIVE_LOGIN);
        param.tableStatus = c.tableStatus;
        param.inTable = true;
        param.shown = c.shown;
        // The verdict is the new poll's own: a recorder listed as refused also becomes unreachable
        // when the connection is cut.
        EXPECT_EQ(PollRecorder(param), kPollUnreachable);
        EXPECT_EQ(sim.CountRequests(REQ_LIVE_LOGIN) - before, c.logins)
            << "status " << c.tableStatus << " shown " << c.shown;
        EXPECT_EQ(param.record.videoChMask[0], 0xFu) << "the failure's four channels";
    }
}

TEST_F(PollRetries, ARecorderBackWithinTheRetriesIsOnline)
{
    param.tableStatus = kPollOnline;
    param.inTable = true;
    param.shown = true;
    // The recorder answers again after its second refusal, while the poll
    // pauses.
    HANDLE watcher = ::CreateThread(nullptr, 0, ReopenAfterTwoLogins, this, 0, nullptr);
    ASSERT_NE(watcher, nullptr);
    // The first two logins are cut off. The watcher looks every 5 ms and the pause lasts 150 ms,
    // so the third attempt normally meets a simulator that answers, which gives the 3 counted
    // below.
    EXPECT_EQ(PollRecorder(param), kPollOnline);
    ::WaitForSingleObject(watcher, INFINITE);
    ::CloseHandle(watcher);
    EXPECT_EQ(sim.CountRequests(REQ_LIVE_LOGIN), 3);
}

// Brings up the panel with one polled recorder whose name, user and password contain spaces, since
// the text for the playback program separates its fields with spaces. The tests send
// WM_OPEN_PLAYBACK or a site change and look at what leaves the panel.
class LiveLaunch : public LivePanel {
protected:
    void SetUp() override
    {
        LivePanel::SetUp();
        ASSERT_TRUE(sim.Start());
        ScriptRecorder(sim, 4);
        FixtureRecord r = SiteRecorder(1, "Front  Gate", "SN7", 7, sim.Port(), "op one");
        r.logins2 = {{"op one", "se cret"}};
        WriteSite({r});
        Open();
        ASSERT_TRUE(PumpUntil([&] { return Table().FindRecorderBySerial("SN7") >= 0; }, kGuardMs));
        // Points at the table's own row, so a test sees later changes to the recorder through it.
        record = Table().GetRecord(Table().FindRecorderBySerial("SN7"));
    }
    CRecorderSim sim;
    tagDVrInfo* record = nullptr;
};

TEST_F(LiveLaunch, ARunningPlaybackProgramGetsTheTextByCopyData)
{
    CTitledWnd playback;
    ASSERT_TRUE(playback.Make("Moravel"));
    // The event time is a global that goes into the text. It is set back to 0 right after the call
    // so that no later test sends it.
    g_nEventTime = 1700000123;
    panel->SendMessage(WM_OPEN_PLAYBACK, 3, reinterpret_cast<LPARAM>(record));
    g_nEventTime = 0;
    ASSERT_EQ(playback.m_texts.size(), 1u);
    // The block sent has a fixed size of 4096 bytes, however short the text is.
    EXPECT_EQ(playback.m_sizes[0], 4096u);
    // rfind with position 0 tests for a prefix. Each space inside a field is sent as \x04, so the
    // two spaces in the name become two such characters and the field stays in one piece.
    EXPECT_EQ(playback.m_texts[0].rfind("auto Front\x04\x04Gate SN7 127.0.0.1 ", 0), 0u) << playback.m_texts[0];
    // The literal is split after \x04 because the c of the next part would otherwise be read as
    // another hex digit.
    EXPECT_NE(playback.m_texts[0].find(" op\x04one se\x04" "cret "), std::string::npos);
    EXPECT_NE(playback.m_texts[0].find(" 3 1700000123"), std::string::npos);
    EXPECT_TRUE(panel->started.empty()) << "no second playback program";
    EXPECT_TRUE(frame->IsIconic());
    playback.DestroyWindow();
}

TEST_F(LiveLaunch, AWindowOfAnotherProgramTitledLikeThePlaybackProgramGetsNothing)
{
    // The text carries the live login: it goes only to the suite's own
    // frame, never to any window that took the title.
    CTitledWnd foreign;
    ASSERT_TRUE(foreign.MakeForeign("Moravel"));
    panel->SendMessage(WM_OPEN_PLAYBACK, 3, reinterpret_cast<LPARAM>(record));
    // Both the texts and the raw data must be empty, so not even an unreadable block may reach
    // that window.
    EXPECT_TRUE(foreign.m_texts.empty());
    EXPECT_TRUE(foreign.m_data.empty());
    ASSERT_EQ(panel->started.size(), 1u) << "the playback program is started instead";
    ASSERT_TRUE(panel->startedWindow);
    ASSERT_EQ(panel->startedWindow->m_texts.size(), 1u);
    EXPECT_EQ(panel->startedWindow->m_texts[0].rfind("auto Front\x04\x04Gate SN7 ", 0), 0u);
    foreign.DestroyWindow();
}

TEST_F(LiveLaunch, AStartedPlaybackProgramGetsNoPasswordOnItsCommandLine)
{
    // No recorder is passed, so the text handed over is just NoneInfo.
    panel->SendMessage(WM_OPEN_PLAYBACK, 255, 0);
    ASSERT_EQ(panel->started.size(), 1u);
    // The whole command is compared, so any argument after the program's path would fail the test.
    EXPECT_EQ(panel->started[0], std::string(folder.path().c_str()) + "\\Moravel.exe");
    ASSERT_TRUE(panel->startedWindow);
    ASSERT_EQ(panel->startedWindow->m_texts.size(), 1u);
    EXPECT_EQ(panel->startedWindow->m_texts[0], "NoneInfo");
}

TEST_F(LiveLaunch, APlaybackProgramWhoseWindowNeverComesIsReported)
{
    std::vector<SeenBox> boxes;
    // The message box is modal and SendMessage does not return while it is open, so something has
    // to press OK.
    CDialogAnswerer answerer([&](HWND box) {
        boxes.push_back(CDialogAnswerer::ReadBox(box));
        CDialogAnswerer::Press(box, IDOK);
        return true;
    });
    // The program counts as started but its window does not appear; the wait for it is cut to 300
    // ms to keep the test short.
    panel->playbackWindowComes = false;
    panel->m_nPlaybackWaitMs = 300;
    panel->SendMessage(WM_OPEN_PLAYBACK, 1, reinterpret_cast<LPARAM>(record));
    ASSERT_EQ(panel->started.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed to open Moravel.");
    EXPECT_FALSE(frame->IsIconic()) << "the live program stays in view";
}

TEST_F(LiveLaunch, WithoutAnInstallationFolderThePlaybackProgramIsTheOneBesideThisOne)
{
    g_LiveSettings.installDir[0] = '\0';
    panel->SendMessage(WM_OPEN_PLAYBACK, 1, reinterpret_cast<LPARAM>(record));
    ASSERT_EQ(panel->started.size(), 1u);
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string folderOfSelf = self;
    // Keeps everything up to and including the last backslash, so the program's name can be added
    // directly.
    folderOfSelf.resize(folderOfSelf.find_last_of('\\') + 1);
    EXPECT_EQ(panel->started[0], folderOfSelf + "Moravel.exe");
}

TEST_F(LiveLaunch, ASiteChangeFromAnotherProgramMovesTheRecorder)
{
    tagDVrSiteInfo oldInfo = {}, newInfo = {};
    std::strcpy(oldInfo.szName, "Front  Gate");
    std::strcpy(oldInfo.szSerial, "SN7");
    oldInfo.Mac[1] = 0x1C;
    oldInfo.Mac[5] = 7;
    std::strcpy(oldInfo.szAddress, "127.0.0.1");
    oldInfo.nPort1 = oldInfo.nPort2 = oldInfo.nPort3 = static_cast<uint32_t>(sim.Port());
    oldInfo.nOrigin = kSiteOriginConfig;
    // Copied once all fields are filled, so that the two descriptions differ in the address alone.
    newInfo = oldInfo;
    // Another name for the same machine, so the simulator can still be reached and its requests
    // counted after the move.
    std::strcpy(newInfo.szAddress, "localhost");
    // The encoded notice carries both descriptions, and the same 968 is passed on as the length of
    // the data.
    std::vector<uint8_t> notice(968);
    EncodeSiteChange(oldInfo, newInfo, notice.data());
    COPYDATASTRUCT data = {COPYDATA_SITE_CHANGE, 968, notice.data()};
    // The start-up poll has already asked for the version, so the test needs the count from before
    // the change.
    const int versionsBefore = sim.CountRequests(REQ_LIVE_VERSION);
    ::SendMessageA(frame->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_STREQ(record->address, "localhost");
    EXPECT_STREQ(record->liveLogin.user, "op one") << "this program's login stays";
    // No messages are pumped after the SendMessage call, so the new request must have been made
    // before it returned.
    EXPECT_EQ(sim.CountRequests(REQ_LIVE_VERSION), versionsBefore + 1) << "asked again at once";
}

// "Use DirectX" in the Options dialog has every channel window make its
// display again at once; Cancel returns them to drawing through GDI.
TEST_F(LivePanel, CancelAfterUseDirectXReturnsEveryWindowToTheFormerDrawing)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 4);
    WriteSite({SiteRecorder(1, "Yard", "SN1", 1, sim.Port(), "viewer")});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return WindowsWithPictures(4) == 4; }, kGuardMs));
    ASSERT_EQ(g_LiveSettings.displayMode, 0);
    std::vector<CChannelViewDlg*> windows;
    std::vector<int> made;
    for (int i = 0; i < 16; ++i)
        if (CChannelViewDlg* w = panel->View()->Window(i))
            if (w->m_hWnd) {
                windows.push_back(w);
                made.push_back(w->m_nRendererCreations);
                EXPECT_FALSE(w->HasRenderer()) << i;
            }
    // The layout is 4, yet all sixteen windows exist. The change of drawing has to reach the
    // hidden ones too.
    ASSERT_EQ(windows.size(), 16u);
    COptionsDlg options(panel);
    ASSERT_TRUE(options.Create(COptionsDlg::IDD, panel));
    CWnd* box = options.DisplayPage()->GetDlgItem(IDC_OPT_DIRECTX);
    // Sends what a click on the control would send to its page: the id with BN_CLICKED and the
    // control's handle.
    options.DisplayPage()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OPT_DIRECTX, BN_CLICKED),
                                       reinterpret_cast<LPARAM>(box->m_hWnd));
    EXPECT_EQ(g_LiveSettings.displayMode, 1);
    for (size_t i = 0; i < windows.size(); ++i) {
        // The count must rise by exactly one per window, so a display made twice fails as well as
        // one not made.
        EXPECT_EQ(windows[i]->m_nRendererCreations, made[i] + 1) << "window " << i;
        EXPECT_TRUE(windows[i]->HasRenderer()) << "window " << i;
    }
    options.SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_EQ(g_LiveSettings.displayMode, 0);
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_FALSE(windows[i]->HasRenderer()) << "window " << i;
    // Cancel may already have destroyed the dialog's window, so it is destroyed here only if it
    // still exists.
    if (options.m_hWnd)
        options.DestroyWindow();
    // The setting is global. The checks above do not stop the test when they fail, so it is put
    // back for later tests even then.
    g_LiveSettings.displayMode = 0;
}

}  // namespace
