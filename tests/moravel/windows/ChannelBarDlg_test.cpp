// The channel bar under Xvfb: buttons enabled by the recorder's channel
// count, the highlighted choice, presses forwarded as zooms.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"

#include "moravel/windows/ChannelBarDlg.h"
#include "resources/moravel/MoravelRes.h"

#include <vector>

namespace {

// Puts the bar on the test host and collects in zooms each pane number it hands to its zoom
// handler. Tests start with the bar disabled and the list empty.
class ChannelBarTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        bar = std::make_unique<CChannelBarDlg>();
        ASSERT_TRUE(bar->Create(&host));
        bar->MoveWindow(0, 0, 185, 55);
        bar->ShowWindow(SW_SHOWNA);
        bar->SetZoomHandler([this](int pane) { zooms.push_back(pane); });
        mainWnd->m_pChannelBar = bar.get();
        bar->Enable(false);  // as the main window does after creating it
        // Disabling presses All, which sends 0xFF to the handler; that entry must not count in the
        // tests.
        zooms.clear();
    }
    void TearDown() override
    {
        // The bar sits on the host, so it goes before the base fixture is taken down.
        bar.reset();
        PanelTest::TearDown();
    }
    // Sends the notice a real button would send to its parent. It does not go through the button,
    // so it does not test whether that is enabled.
    void Click(int id)
    {
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(bar->m_hWnd, id)));
    }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(bar->m_hWnd, id)) != FALSE; }

    std::unique_ptr<CChannelBarDlg> bar;
    std::vector<int> zooms;
};

TEST_F(ChannelBarTest, DisabledWithAllHighlightedAfterCreation)
{
    // Relies on the five control ids being consecutive, from All to channel 4.
    for (int id = IDC_CB_ALL; id <= IDC_CB_CH4; ++id)
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(bar->Selection(), CChannelBarDlg::kAll);
    EXPECT_EQ(bar->ShownImage(CChannelBarDlg::kAll), static_cast<UINT>(IDB_CB_ALL_ON));
    EXPECT_EQ(bar->ShownImage(1), static_cast<UINT>(IDB_CB_CH1));
    // Buttons are 35 wide with a gap of 2, hence steps of 37. The last ends at 148 + 35 = 183,
    // inside the bar's 185.
    const int x[] = {0, 37, 74, 111, 148};
    const int ids[] = {IDC_CB_ALL, IDC_CB_CH1, IDC_CB_CH2, IDC_CB_CH3, IDC_CB_CH4};
    for (int i = 0; i < 5; ++i) {
        CRect r;
        ::GetWindowRect(::GetDlgItem(bar->m_hWnd, ids[i]), &r);
        bar->ScreenToClient(&r);
        EXPECT_EQ(r, CRect(x[i], 0, x[i] + 35, 35)) << ids[i];
    }
}

TEST_F(ChannelBarTest, TheChannelCountEnablesItsButtons)
{
    // With one channel there is nothing to choose between, so that channel is marked instead of
    // All. This case stands last because the image checks after the loop look at its result.
    const struct {
        int count;
        bool ch[4];
        int selection;
    } cases[] = {
        {2, {true, true, false, false}, CChannelBarDlg::kAll},
        {4, {true, true, true, true}, CChannelBarDlg::kAll},
        {1, {true, false, false, false}, 1},
    };
    for (const auto& c : cases) {
        // Starts each case from the disabled state, so buttons enabled by a larger count before
        // cannot linger.
        bar->Enable(false);
        bar->OnChannels(c.count);
        EXPECT_TRUE(Enabled(IDC_CB_ALL)) << c.count;
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(Enabled(IDC_CB_CH1 + n), c.ch[n]) << c.count << " CH" << n + 1;
        EXPECT_EQ(bar->Selection(), c.selection) << c.count;
    }
    EXPECT_EQ(bar->ShownImage(1), static_cast<UINT>(IDB_CB_CH1_ON));
    EXPECT_EQ(bar->ShownImage(CChannelBarDlg::kAll), static_cast<UINT>(IDB_CB_ALL));
}

TEST_F(ChannelBarTest, DialOutLeavesAllAsItWasAndMarksTheFirstChannel)
{
    mainWnd->m_nDialOut = 1;
    mainWnd->m_channels[0] = 5;  // the recorder's own number of its first channel
    bar->OnChannels(4);
    EXPECT_FALSE(Enabled(IDC_CB_ALL));
    EXPECT_TRUE(Enabled(IDC_CB_CH4));
    // The selection counts the bar's buttons, so it is 1 and not the recorder's number 5.
    EXPECT_EQ(bar->Selection(), 1);
    EXPECT_EQ(bar->ShownImage(1), static_cast<UINT>(IDB_CB_CH1_ON));
}

TEST_F(ChannelBarTest, PressesZoomAndMarkTheirButton)
{
    bar->OnChannels(4);
    Click(IDC_CB_CH2);
    EXPECT_EQ(bar->Selection(), 2);
    EXPECT_EQ(bar->ShownImage(2), static_cast<UINT>(IDB_CB_CH2_ON));
    EXPECT_EQ(bar->ShownImage(CChannelBarDlg::kAll), static_cast<UINT>(IDB_CB_ALL));
    Click(IDC_CB_CH2);
    EXPECT_EQ(bar->ShownImage(2), static_cast<UINT>(IDB_CB_CH2_ON));
    Click(IDC_CB_ALL);
    EXPECT_EQ(bar->Selection(), CChannelBarDlg::kAll);
    EXPECT_EQ(bar->ShownImage(2), static_cast<UINT>(IDB_CB_CH2));
    // Panes count from 0, so channel 2 sends 1, and All sends 0xFF. The second press on a marked
    // button is forwarded as well.
    EXPECT_EQ(zooms, (std::vector<int>{1, 1, 0xFF}));

    // The panes mark the bar themselves on a double click.
    bar->SetSelection(3);
    EXPECT_EQ(bar->ShownImage(3), static_cast<UINT>(IDB_CB_CH3_ON));
    bar->SetSelection(CChannelBarDlg::kAll);
    EXPECT_EQ(bar->ShownImage(3), static_cast<UINT>(IDB_CB_CH3));
    // A value outside 1..5 only removes the highlight.
    bar->SetSelection(0);
    EXPECT_EQ(bar->ShownImage(CChannelBarDlg::kAll), static_cast<UINT>(IDB_CB_ALL));
    // SetSelection changes only the highlight: three calls have added nothing to the three zooms
    // from the presses.
    EXPECT_EQ(zooms.size(), 3u);

    // Disabling presses All: the panes go back to the grid.
    bar->Enable(false);
    EXPECT_EQ(zooms.back(), 0xFF);
    EXPECT_EQ(bar->Selection(), CChannelBarDlg::kAll);
}

}  // namespace
